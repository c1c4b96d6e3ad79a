#include "app/Forms.h"

#include "app/MainWindow.h"
#include "app/Splash.h"
#include "app/TestTree.h"
#include "devices/ui/AcquisitionForm.h"
#include "devices/ui/GereEtalonForm.h"
#include "devices/ui/SaisieNouveauTestForm.h"
#include "model/ui/ConfigurationDlg.h"
#include "report/ImpDlg.h"
#include "report/SuperPrint.h"
#include "view/AfficheEssai.h"
#include "view/CourbeEtal.h"

void CreateForms(TMainWindow& main, const std::function<void(const QString&)>& created)
{
    auto done = [&](const char* name) {
        if (created) created(QString::fromLatin1(name));
    };
    // The order is the one the start-up trace reports.
    main.DeviceForms.calibration = new TGereEtalonForm(main.Links(), &main);
    done("GereEtalonForm");
    main.DeviceForms.acquisition = new TAcquisitionForm(main.History, &main);
    main.DeviceForms.acquisition->setDeviceLinks(&main.Links());
    done("AcquisitionForm");
    main.DeviceForms.newTest = new TSaisieNouveauTestForm(&main);
    done("SaisieNouveauTestForm");
    main.CreateDockedViews();   // AfficheEssaiForm and PageDeGardeForm, docked in FormDisplay
    done("AfficheEssaiForm");
    // The new-test form edits its zones with the test view's zone dialog, which keeps its last
    // fields for both.
    if (auto* testView = qobject_cast<TAfficheEssaiForm*>(main.Tree().AfficheEssaiForm()))
        main.DeviceForms.newTest->ProgramZoneDialog = testView->EditParamsCourbesForm;
    main.CurveList = new TfrmCourbeEtal(&main);
    done("frmCourbeEtal");
    main.AProposForm = new TfrmAPropoDe(&main);
    done("frmAPropoDe");
    main.ConfigurationForm = new TConfigurationDlg(ConfigurationDlg(), &main);
    done("ConfigurationDlg");
    SuperPrint.ProgressDialog = new TImpDlg(&main);
    done("ImpDlg");
}

void ReleaseForms()
{
    SuperPrint.ProgressDialog = nullptr;
}
