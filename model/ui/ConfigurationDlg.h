#pragma once
// The options dialog "Options et valeurs par défaut": a thin form over a Settings. Showing it
// refills every control from the settings; OK copies the controls back and writes the files.
// Accepted test conditions and a loaded calibration are stored at once (Cancel keeps them).
#include "model/Settings.h"

#include <QByteArray>
#include <QDialog>

class ImageBox;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

class TConfigurationDlg : public QDialog {
    Q_OBJECT
public:
    explicit TConfigurationDlg(Settings& settings, QWidget* parent = nullptr);

    Settings& settings() { return m_settings; }
    // The logo bytes "Charger" and "Défaut" work on until OK.
    const QByteArray& workingLogo() const { return m_logo; }

    // Refills every control from the settings and shows the first tab (run by each show).
    void FormShow();
    // Copies every control into the settings, writes Configuration.ini and LogoCofrac.image.
    // Throws std::runtime_error when a file cannot be written.
    void SaveSettings();

    // Handlers (each runs inside plat::guarded when reached from a signal).
    void OKBtnClick();
    void LMDBtnchargeEtalonOrboClick();
    bool edtSurfacePointeExit();
    bool edtMasseTigesExit();
    bool edtEnclumeExit();
    bool edtMassePointeExit();
    void BtnLogoDefCofracClick();
    void LMDCBCofracChange();
    void BtnChargeLogoCofracClick();
    void BrowseRapportsClick();

    // Controls, named as on the form.
    QTabWidget* NoteBook = nullptr;
    QCheckBox* LMDCBParams = nullptr;
    QCheckBox* LMDCBOSD = nullptr;
    QCheckBox* LMDCBGPS = nullptr;
    QCheckBox* LMDCBBMS = nullptr;
    QComboBox* CBPortParams = nullptr;
    QComboBox* CBPortOSD = nullptr;
    QComboBox* CBPortGPS = nullptr;
    QComboBox* CBPortBMS = nullptr;
    QComboBox* CBModeleGPS = nullptr;
    QLineEdit* LMDBrowseEdit = nullptr;
    QPushButton* BtnBrowseRapports = nullptr;
    QCheckBox* LMDCBStoreImpulsions = nullptr;
    QSpinBox* SpinPolice = nullptr;
    QSpinBox* SpinPremPage = nullptr;
    QSpinBox* SpinMargeG = nullptr;
    QSpinBox* SpinMargeH = nullptr;
    QLineEdit* EditCartouche1 = nullptr;
    QLineEdit* EditCartouche2 = nullptr;
    QLineEdit* EditCartouche3 = nullptr;
    QLineEdit* EditPages1 = nullptr;
    QLineEdit* EditPages2 = nullptr;
    QLineEdit* EditEtalonnePar = nullptr;   // the calibrating laboratory of the penetrogram pages
    QLineEdit* EditEtabli = nullptr;
    QLineEdit* EditVerifie = nullptr;
    QLineEdit* EditApprouve = nullptr;
    QGroupBox* CLOptionsRap = nullptr;
    QCheckBox* CLOptionsRapItems[5] = {};
    QGroupBox* LMDRGNbreSignatures = nullptr;
    QButtonGroup* LMDRGNbreSignaturesGroup = nullptr;
    QCheckBox* LMDCBCofrac = nullptr;
    QLineEdit* EditNumCofrac = nullptr;
    QPlainTextEdit* MemoMentionsCofrac = nullptr;
    ImageBox* LogoCofracDef = nullptr;
    QPushButton* BtnChargeLogoCofrac = nullptr;
    QPushButton* BtnLogoDefCofrac = nullptr;
    QLabel* LabOrboNumSerie = nullptr;
    QLabel* LabOrboDateEtalon = nullptr;
    QLabel* LabOrboPdsMouton = nullptr;
    QLabel* LabOrboHChute = nullptr;
    QPushButton* LMDBtnchargeEtalonOrbo = nullptr;
    QLineEdit* edtSurfacePointe = nullptr;
    QLineEdit* edtMasseTiges = nullptr;
    QLineEdit* edtEnclume = nullptr;
    QLineEdit* edtMassePointe = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    void reject() override;

private:
    void buildForm();
    QWidget* buildSerieTab();
    QGroupBox* buildLiaisonsGroup();
    QGroupBox* buildCheminGroup();
    QWidget* buildImpressionTab();
    QGroupBox* buildPolicesGroup();
    QGroupBox* buildNumerotationGroup();
    QGroupBox* buildMargeGroup();
    QGroupBox* buildAdresseGroup();
    QGroupBox* buildSignatairesGroup();
    QWidget* buildModeleTab();
    void buildOptionsRapGroup();
    void buildSignaturesGroup();
    QGroupBox* buildCofracGroup();
    QWidget* buildEtalonTab();
    QWidget* buildConditionsTab();
    QDialogButtonBox* buildButtons();
    void connectHandlers();
    void showEtalon();
    // Checks one test-condition edit; stores an accepted text at once. With showMessage false a
    // refusal only reports false.
    bool checkCondition(QLineEdit* edit, ConditionEssai kind, QString& field, bool showMessage);
    void runPendingCheck();

    Settings& m_settings;
    QByteArray m_logo;
    // The four test conditions as they were at show: their exit checks store into the
    // settings, and a failed OK puts them back.
    QString m_conditionsAtShow[4];
    QLineEdit* m_pendingCheck = nullptr;   // edit left, checked once the focus change is done
    bool m_checking = false;               // a check's message box is up
};
