#include "app/Forms.h"

#include "app/MainWindow.h"
#include "app/Splash.h"
#include "devices/AcquisitionForm.h"
#include "devices/GereEtalonForm.h"
#include "devices/SaisieNouveauTestForm.h"
#include "model/ui/ConfigurationDlg.h"
#include "report/ImpDlg.h"
#include "view/CourbeEtal.h"

TGereEtalonForm* GereEtalonForm = nullptr;
TAcquisitionForm* AcquisitionForm = nullptr;
TfrmAPropoDe* frmAPropoDe = nullptr;
TConfigurationDlg* ConfigurationDlgForm = nullptr;

void CreateForms(TMainWindow& main, const std::function<void(const QString&)>& created)
{
    auto done = [&](const char* name) {
        if (created) created(QString::fromLatin1(name));
    };
    // The order matters: the curve list comes after the test view, which fills the built-in
    // reference curves. Forms of commands not yet present take their place in this list.
    GereEtalonForm = new TGereEtalonForm(main.Links(), &main);
    done("GereEtalonForm");
    AcquisitionForm = new TAcquisitionForm(main.History, &main);
    AcquisitionForm->setDeviceLinks(&main.Links());
    done("AcquisitionForm");
    SaisieNouveauTestForm = new TSaisieNouveauTestForm(&main);
    done("SaisieNouveauTestForm");
    // SaisieCoupleRotationForm, EditParamsCourbesForm.
    main.CreateDockedViews();   // AfficheEssaiForm and PageDeGardeForm, docked in FormDisplay
    done("AfficheEssaiForm");
    new TfrmCourbeEtal(&main);   // sets frmCourbeEtal
    done("frmCourbeEtal");
    // frmAfficheData.
    frmAPropoDe = new TfrmAPropoDe(&main);
    done("frmAPropoDe");
    // frmAjouterCourbe (made by the curve list), frmTypeImpression, frmNiveauEau,
    // frmCanalisation, frmProfondeur.
    ConfigurationDlgForm = new TConfigurationDlg(ConfigurationDlg(), &main);
    done("ConfigurationDlg");
    // AdresseLogoForm (made by the cover page).
    ImpDlg = new TImpDlg(&main);
    done("ImpDlg");
    // PreviewProForm, ImpressionDlg, ExportPDFForm, MiseEnPageDlg, PageDeGardeForm (docked
    // above), EditDonneesForm, OrdonneEssaisDlg, DupliqueDonneesForm, SupprimeEssaiDlg,
    // TransMailForm, TranfertOrboDlg.
}

void ReleaseForms()
{
    GereEtalonForm = nullptr;
    AcquisitionForm = nullptr;
    SaisieNouveauTestForm = nullptr;
    frmAPropoDe = nullptr;
    ConfigurationDlgForm = nullptr;
    ImpDlg = nullptr;
}

int ShowAPropos()
{
    return frmAPropoDe ? frmAPropoDe->exec() : 0;
}
