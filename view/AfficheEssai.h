#pragma once
// The test view: shows the current test of the job and writes the user's edits back into it.
// Docked by the main window for a test node; its chart is also the one the report pages draw.
#include "model/MainWindowLink.h"
#include "view/penetro/PenetroChart.h"

#include <QComboBox>
#include <QWidget>
#include <functional>
#include <map>

class ImageBox;
class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTimeEdit;
class TEditDonneesForm;
class TSaisieCoupleRotationForm;
class TTestPenetro;
class TEditParamsCourbesForm;
class TfrmCanalisation;
class TfrmNiveauEau;
class TfrmProfondeur;
namespace plat::chart { class ChartWidget; }

// The colour of a result item: backfill and
// bedding lists differ at items 3 and 4.
QColor ResultItemColor(bool bedding, int index);
// The tree image of a test after its two results: 196, 198 or 197.
int ResultNodeImage(int resultatRemblai, int resultatEnrobage);

// A result list: items coloured by index, bold but the first, white when selected.
class ResultCombo : public QComboBox {
    Q_OBJECT
public:
    ResultCombo(bool bedding, QWidget* parent = nullptr);
    bool bedding() const { return m_bedding; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_bedding;
};

// The vertical gauge of the backfill/bedding limit: backfill colour from the top over the
// bedding colour.
class RemblaiGauge : public QWidget {
    Q_OBJECT
public:
    explicit RemblaiGauge(QWidget* parent = nullptr);
    int maximum() const { return m_maximum; }
    int value() const { return m_value; }
    void setMaximum(int maximum);
    void setValue(int value);   // kept within 0..maximum
signals:
    void pressed(int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_maximum = 0;
    int m_value = 0;
};

class TAfficheEssaiForm : public QWidget, public IDockedView {
    Q_OBJECT
public:
    explicit TAfficheEssaiForm(QWidget* parent = nullptr);
    ~TAfficheEssaiForm() override;

    // IDockedView
    void BeforeSave() override;
    void BeforeLeaveTest() override;
    void ShowCurrent() override { ShowCurrentTest(); }

    void ShowCurrentTest();
    void LoadTestIntoForm();
    // Rebuilds the chart for test k of the job (1-based); the report pages call it too.
    void DrawPenetrogram(int k);
    penetro::PenetroChart& Chart() { return m_chart; }
    double BorneMaxAxe = 0;
    bool AffichageEnCours = false;
    int DrawCount = 0;   // drawings so far, for the tests

    void FillMeasuresGrid();
    void FillTorqueGrid();
    void FillZonesGrid();
    // The automatic graph depth, shown and stored.
    void SetAutoGraphDepth();

    // ---- handlers --------------------------------------------------------------------
    void EditChange(QObject* sender);
    void edtProfViseeChange();
    bool edtProfViseeExit();
    bool edtProfGraphiqueExit();
    bool edtProfPreTrouExit();
    bool edtBorneMinExit();
    bool edtBorneMaxExit();
    bool edtConditionExit(QLineEdit* edit);
    void chkProfAutoClick();
    void LMDRBFonctionBClick();
    void LMDRBFonctionGClick();
    void cmbhChange();
    void rbNonNormeClick();
    void rbNormeClick();
    void rbEchLogClick();
    void rbEchLinClick();
    void LMDRadioLocalisClick(bool regard);
    void chkRefusClick();
    void cmbResultatChange(bool bedding);
    void LMDPgsRemblaiMouseDown(int y);
    void BtnAddCourbeClick();
    void BtnDelCourbeClick();
    void GrilleCourbes1DblClick();
    void btAddCoupleClick();
    void btDelCoupleClick();
    void GrilleCoupleDblClick();
    void actCanalisationExecute();
    void actNiveauEauExecute();
    void LMDBtnValDefCondEssaiClick();
    void BtnChargePhotoPointClick();
    void BtnSansPhotoPointClick();
    void BtnShowDataClick();
    void BtnExportDonneesExcelClick();
    void BtnExportMPAClick();
    void Label3DblClick();

    // ---- controls --------------------------------------------------------------------
    plat::chart::ChartWidget* Graphique = nullptr;
    QSplitter* Splitter = nullptr;
    QTabWidget* LMDPageControl = nullptr;
    QWidget* LMDTSParametres = nullptr;
    QWidget* LMDTSZones = nullptr;
    QWidget* LMDTSFonctionG = nullptr;
    QWidget* LMDTSDonnees = nullptr;
    QWidget* LMDTSObservations = nullptr;

    QLineEdit* edtNumEssai = nullptr;
    QLabel* Label3 = nullptr;
    QDateEdit* DatePick = nullptr;
    QTimeEdit* TimePick = nullptr;
    QComboBox* CBTypeOuvrage = nullptr;
    QLineEdit* EditAdresse = nullptr;
    QLineEdit* edtProfVisee = nullptr;
    QLineEdit* edtProfAtteinte = nullptr;
    QLineEdit* edtProfGraphique = nullptr;
    QCheckBox* chkProfAuto = nullptr;
    QLineEdit* edtPoidsMouton = nullptr;
    QLineEdit* edtNbrTiges = nullptr;
    QLineEdit* edtProfPreTrou = nullptr;
    QLineEdit* edtNbrCoups = nullptr;
    QLineEdit* edtOriginesClassif = nullptr;
    QLabel* lblBorneMin = nullptr;
    QLabel* lblBorneMax = nullptr;
    QLineEdit* edtBorneMin = nullptr;
    QLineEdit* edtBorneMax = nullptr;
    QLineEdit* EditOperateur = nullptr;
    QRadioButton* LMDRadioLocalisRegard = nullptr;
    QLineEdit* EditRegardAmont = nullptr;
    QLineEdit* EditRegardAval = nullptr;
    QLineEdit* EditDistance = nullptr;
    QComboBox* LMDCBPositionTest = nullptr;
    QRadioButton* LMDRadioLocalisAutre = nullptr;
    QLineEdit* LMDEditLocalisAutre = nullptr;
    QRadioButton* LMDRBFonctionB = nullptr;
    QRadioButton* LMDRBFonctionG = nullptr;

    QTableWidget* GrilleCourbes1 = nullptr;
    QPushButton* BtnAddCourbe = nullptr;
    QPushButton* BtnDelCourbe = nullptr;
    RemblaiGauge* LMDPgsRemblai = nullptr;
    QLabel* LMDSimpleLabel1 = nullptr;
    QLabel* LMDSimpleLabel2 = nullptr;

    QComboBox* cmbh = nullptr;
    QRadioButton* rbNonNorme = nullptr;
    QRadioButton* rbNorme = nullptr;
    QRadioButton* rbEchLin = nullptr;
    QRadioButton* rbEchLog = nullptr;
    QLineEdit* edtSurfacePointe = nullptr;
    QLineEdit* edtMasseTiges = nullptr;
    QLineEdit* edtEnclume = nullptr;
    QLineEdit* edtMassePointe = nullptr;
    QPushButton* LMDBtnValDefCondEssai = nullptr;

    QTableWidget* Donnees = nullptr;
    QPushButton* BtnExportDonneesExcel = nullptr;
    QPushButton* BtnExportMPA = nullptr;
    QPushButton* BtnShowData = nullptr;

    QPlainTextEdit* Observations = nullptr;
    QCheckBox* chkRefus = nullptr;
    QTableWidget* GrilleCouple = nullptr;
    QPushButton* btAddCouple = nullptr;
    QPushButton* btDelCouple = nullptr;
    QPushButton* BtnCanalisation = nullptr;
    QPushButton* BtnNiveauEau = nullptr;
    ResultCombo* cmbResultatRemblai = nullptr;
    ResultCombo* cmbResultatEnrobage = nullptr;
    QLabel* LMDLabelResRemblai = nullptr;
    QLabel* LMDLabelResEnrobage = nullptr;
    QFrame* BevelResultat = nullptr;
    QPlainTextEdit* Accreditation = nullptr;
    ImageBox* PhotoPoint = nullptr;
    QPushButton* BtnChargePhotoPoint = nullptr;
    QPushButton* BtnSansPhotoPoint = nullptr;

    // ---- entry dialogs, children of the view ----------------------------------------
    TfrmProfondeur* frmProfondeur = nullptr;
    TfrmCanalisation* frmCanalisation = nullptr;
    TfrmNiveauEau* frmNiveauEau = nullptr;
    TEditParamsCourbesForm* EditParamsCourbesForm = nullptr;   // also the new-test form's
    TSaisieCoupleRotationForm* SaisieCoupleRotationForm = nullptr;
    TEditDonneesForm* EditDonneesForm = nullptr;

    // The file the test's photo is written to for display, in the data folder.
    static QString TempPhotoPath();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One builder per tab (AfficheEssaiTabs.cpp): it makes the page, adds its tab and creates
    // the page's controls.
    void buildParametres();
    void buildZones();
    void buildFonctionG();
    void buildDonnees();
    void buildObservations();
    void connectHandlers();
    void clearControls();
    void showPhoto(const TTestPenetro& test);
    void setResultWidgetsVisible(bool visible);
    void setLocalisEnabled(bool regard);
    void setRefusColour();
    void setBoundEdits(const TTestPenetro& test);
    void setFonction(bool g);
    void setNorme(bool norme);
    void setEchelle(bool log);
    void setGraphDepthEditState(bool automatic);
    void redraw();
    void modified();
    // What an edit of the test shows again, after it marked the job modified.
    enum class Refresh { Nothing, Chart, Zones, Torques, Whole };
    // The tail of every edit handler: marks the job modified when the test changed, then
    // refreshes the view: the chart, the zone grid and the chart, the torque grid, or all.
    void edited(Refresh what, bool changed = true);
    bool loading() const;
    TTestPenetro* test() const;
    // A watched edit: its exit handler runs when it is left, and before a save while focused.
    void onExit(QLineEdit* edit, std::function<bool()> handler);
    QString m_viseeError;   // the target depth text that could not be read, reported on exit

    penetro::PenetroChart m_chart;
    class QVBoxLayout* m_gaugeColumn = nullptr;
    bool m_chargement = false;
    std::map<QWidget*, std::function<bool()>> m_exitHandlers;
};
