#pragma once
// The cover-page view: the job's title block and its address lines, docked by the main window
// for the root of the test tree. Every edit goes straight into the job; there is no OK or cancel.
#include "model/MainWindowLink.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QWidget>

class ImageBox;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Settings;
class TAdresseLogoForm;
class TRapportPenetro;

class TPageDeGardeForm : public QWidget, public IDockedView {
    Q_OBJECT
public:
    // job and settings default to the global RapportPenetro and ConfigurationDlg(), read at
    // each use (the main window replaces nothing, but tests pass their own).
    explicit TPageDeGardeForm(QWidget* parent = nullptr, TRapportPenetro* job = nullptr,
                              Settings* settings = nullptr);

    // Fills every control from the job; never writes into it nor marks it modified (the two
    // check boxes excepted, which copy their mark back).
    void ShowCurrentData();
    void BeforeSave() override {}
    void BeforeLeaveTest() override { BeforeSave(); }
    void ShowCurrent() override { ShowCurrentData(); }

    // After ShowCurrentData: false when the job names a logo that could not be shown.
    bool logoLoaded() const;
    const QString& FichierLogo() const { return m_fichierLogo; }
    bool Chargement() const { return m_chargement; }

    // A signature larger than 800 pixels is scaled: width first, then height, each side rounded
    // to the nearest pixel with halves to the even neighbour.
    static QSize SignatureSize(QSize size);

    // Event handlers.
    void EditChange(QObject* sender);
    void LMDCBPointsTracesChange();
    void LMDCBPasFichesChange();
    void BtnChargeLogoClick(QObject* sender);
    void BtnSansLogoClick();
    void BtnSansSituClick();
    void BtnAdresseLogoClick();
    void LMDCBCofracChange();
    void BtnChargeSignEtabliClick();
    void BtnChargeSignVerifieClick();
    void BtnChargeSignApprouveClick();
    void BtnSansSignEtabliClick();
    void BtnSansSignVerifieClick();
    void BtnSansSignApprouveClick();
    void BtnObservLitPoseClick();

    // "Caractéristiques du chantier"
    QLineEdit* EditCommune = nullptr;
    QLineEdit* EditAdresse = nullptr;
    QDateEdit* DatePick = nullptr;
    QLineEdit* EditNum = nullptr;
    QLineEdit* EditDevis = nullptr;
    QComboBox* CBIntitulOuvrage = nullptr;
    QLineEdit* EditOuvrage = nullptr;
    QLineEdit* EditOeuvre = nullptr;
    QLineEdit* EditEntreprise = nullptr;
    QComboBox* ComboObjectifs = nullptr;
    QComboBox* ComboTypeReseau = nullptr;
    QPlainTextEdit* MemoObs = nullptr;
    QPushButton* BtnObservLitPose = nullptr;
    QCheckBox* LMDCBPointsTraces = nullptr;
    QCheckBox* LMDCBPasFiches = nullptr;
    // "Logo"
    ImageBox* Logo = nullptr;
    QPushButton* BtnChargeLogo = nullptr;
    QPushButton* BtnSansLogo = nullptr;
    QPushButton* BtnAdresseLogo = nullptr;
    // "Logo suppl. / COFRAC"
    ImageBox* Situation = nullptr;
    QPushButton* BtnChargeSitu = nullptr;
    QPushButton* BtnSansSitu = nullptr;
    QCheckBox* LMDCBCofrac = nullptr;
    QLineEdit* EditNumCofrac = nullptr;
    QPlainTextEdit* MemoMentionsCofrac = nullptr;
    // "Signatures"
    QDateEdit* LMDCalEditEtabli = nullptr;
    QLineEdit* EditEtabli = nullptr;
    ImageBox* PhotoSignEtabli = nullptr;
    QPushButton* BtnChargeSignEtabli = nullptr;
    QPushButton* BtnSansSignEtabli = nullptr;
    QDateEdit* LMDCalEditVerifie = nullptr;
    QLineEdit* EditVerifie = nullptr;
    ImageBox* PhotoSignVerifie = nullptr;
    QPushButton* BtnChargeSignVerifie = nullptr;
    QPushButton* BtnSansSignVerifie = nullptr;
    QDateEdit* LMDCalEditApprouve = nullptr;
    QLineEdit* EditApprouve = nullptr;
    ImageBox* PhotoSignApprouve = nullptr;
    QPushButton* BtnChargeSignApprouve = nullptr;
    QPushButton* BtnSansSignApprouve = nullptr;

    TAdresseLogoForm* adresseLogoForm() const { return m_adresseLogoForm; }

protected:

private:
    void buildForm();
    void fill();
    void loadMainLogo();
    bool showLogoFile(const QString& path);
    void chargeSignature(ImageBox* picture, QByteArray& field);
    void sansSignature(ImageBox* picture, QByteArray& field);
    void applyDefaultAddress();
    void setModifie();
    QString pictureFile(bool inBaseFolder);
    bool inBaseFolder(const QString& file) const;
    TRapportPenetro& job() const;
    Settings& settings() const;

    TRapportPenetro* m_job;
    Settings* m_settings;
    TAdresseLogoForm* m_adresseLogoForm = nullptr;
    QString m_fichierLogo;
    QByteArray m_logoBytes;     // the file bytes the logo box shows, decoded
    qint64 m_logoShown = 0;     // that picture's key, so that a picture put there since is seen
    bool m_chargement = false;
    bool m_refillPending = false;   // a fill asked for while one lets window messages run
};

// The one instance, created at start-up with the other forms.
