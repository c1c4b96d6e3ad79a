#pragma once
// The main window: menus and toolbars, the explorer bar with the test tree, the docked views,
// the status bar and the device links. The test tree (TTestTree), the job file commands
// (TJobFileCommands) and the report commands (TReportCommands) are objects of their own that
// the window makes and wires; the other command groups each have their own MainWindow*.cpp.
#include "devices/ConfigBlock.h"
#include "devices/DeviceLinks.h"
#include "devices/GpsLink.h"
#include "devices/ui/DeviceForms.h"
#include "devices/ui/GpsPanel.h"
#include "devices/ImpulseDecoder.h"
#include "model/MainWindowLink.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QTreeWidget;
class TExplorerBar;
class TfrmCourbeEtal;
class TJobFileCommands;
class TRapportPenetro;
class TReportCommands;
class TTestTree;
class TfrmAPropoDe;
class TConfigurationDlg;


// The command line: "Debug" (exact case) first, then an optional decimal integer (else 20).
struct CommandLine {
    bool ModeDebug = false;
    int ParamDebug = 20;
};
CommandLine ParseCommandLine(const QStringList& arguments);   // arguments without the program

class TMainWindow : public QMainWindow, public IMainWindowLink {
    Q_OBJECT
public:
    // The creation step: the job, the command line (arguments without the program), GPS values,
    // caption and battery gauge. Publishes itself as MainWindowLink.
    explicit TMainWindow(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // --- IMainWindowLink ----------------------------------------------------------------
    bool ModeDebug() const override { return m_modeDebug; }
    int ParamDebug() const override { return m_paramDebug; }
    void SetCurrentNodeText(const QString& text) override;
    void SetCurrentNodeImage(int imageIndex) override;
    void FillTestTree() override;
    void UpdateCommands() override;
    void DockedShowCurrent() override;
    QWidget* Window() override { return this; }

    // --- The first show, run once the event loop runs --------------------------------
    void FormShow();
    // Maximised; sized to the screen where no window manager does it.
    void maximise();
    // True once the first show has run to its end (not while it lets window messages run).
    bool FirstShowDone() const { return m_firstShowDone; }
    // The docked views: the cover page and the test view join FormDisplay here.
    void CreateDockedViews();
    // The list of the user's reference curves, made with the other forms.
    TfrmCourbeEtal* CurveList = nullptr;

    // --- Objects of their own --------------------------------------------------------
    // The test tree, its selection, the docked views and the test list commands.
    TTestTree& Tree() { return *m_tree; }
    // New, open, save, recent files, merge, archive.
    TJobFileCommands& FileCommands() { return *m_fileCommands; }
    // The engine and dialog glue of the report commands (tests answer its dialogs).
    TReportCommands& ReportCommands() { return *m_reportCommands; }

    // --- Other own commands ----------------------------------------------------------
    // Made by CreateForms; null until then.
    TfrmAPropoDe* AProposForm = nullptr;
    TConfigurationDlg* ConfigurationForm = nullptr;   // over the settings holder ConfigurationDlg()
    void ExitItemClick();
    void MenuListedescourbesClick();
    void BtnGereEtalonClick();
    void BtnParametresClick();
    void BtnAProposClick();
    void MenuExtractImpulsClick();

    // --- Device links ----------------------------------------------------------------
    TDeviceLinks& Links() { return m_links; }
    void OpenLinks();
    // Replaces the opening of the links (tests); the default opens them from the settings.
    std::function<void()> OpenLinksOverride;

    TConfigAppareil& ConfigAppareil;          // the links' copy of the configuration block
    TPositionGPS PositionGPS;
    BlowHistory History;                      // the acquisition's last three blows, whole run
    TDeviceForms DeviceForms;                 // made by CreateForms

    // --- Acquisition (new test) ------------------------------------------------------
    void MenuAcquisitionQuiloClick();
    // --- GPS link and export ---------------------------------------------------------
    void VaCommGPSRxChar();
    void BtnExportGPSClick();
    // The GPS section's panel (lamp, fix, satellites, values) inside PanelGPS.
    void BuildPanelGPS();
    TGpsLink& Gps() { return m_gps; }
    TPanelGPS* PanelGPSValues = nullptr;
    // --- Data box -------------------------------------------------------------------
    void MenuAcquisitionOrboClick();
    void MenuAjouterEssaiFichClick();
    // --- Firmware ---------------------------------------------------------------------
    void dxBarLargeButton1Click();   // "Update OSD"

    // --- Widgets ---------------------------------------------------------------------
    QTreeWidget* TreeRapports = nullptr;
    QStackedWidget* FormDisplay = nullptr;
    TExplorerBar* LMDExplorerBar1 = nullptr;
    QWidget* PanelGPS = nullptr;              // the GPS section's body (144 px)
    QSplitter* Splitter = nullptr;
    std::array<QLabel*, 7> StatusPanels{};
    QProgressBar* ProgressBarBatt = nullptr;
    QTimer TimerCommGPS;                      // 2 s GPS silence watchdog

    // --- Commands (one action per item, shared by menu and toolbar) -------------------
    QMenu* MenuFichier = nullptr;
    QMenu* MenuPenetrogramme = nullptr;
    QMenu* MenuOutils = nullptr;
    QMenu* MenuAide = nullptr;
    QMenu* dxBarSubExport = nullptr;
    QToolBar* ToolBarStandard = nullptr;
    QToolBar* ToolBarQuitter = nullptr;
    QAction* btnNouveau = nullptr;
    QAction* btnOpen = nullptr;
    QAction* btnSave = nullptr;
    QAction* btnSaveAs = nullptr;
    QAction* BtnFusionner = nullptr;
    QAction* BtnArchivageVers = nullptr;
    QAction* BtnExportPDF = nullptr;
    QAction* BtnExportGPS = nullptr;
    QAction* BtnSendMail = nullptr;
    QAction* dxBarLargeButton5 = nullptr;
    QAction* BtnImprimer = nullptr;
    QAction* btnPrintPreview = nullptr;
    std::array<QAction*, 4> BtnLastFile{};    // BtnLastFile01 .. BtnLastFile04
    QAction* btnExit = nullptr;
    QAction* MenuAcquisitionQuilo = nullptr;
    QAction* MenuAcquisitionOrbo = nullptr;
    QAction* MenuAjouterEssaiFich = nullptr;
    QAction* MenuSupprimerEssai = nullptr;
    QAction* MenuOrdonnerEssais = nullptr;
    QAction* MenuDupliquerDonnees = nullptr;
    QAction* BtnCourbesEtalon = nullptr;
    QAction* BtnGereEtalon = nullptr;
    QAction* BtnParametres = nullptr;
    QAction* BtnAPropos = nullptr;
    QAction* dxBarLargeButton2 = nullptr;     // "Update Mesures", never visible
    QAction* MenuExtractImpuls = nullptr;     // debug mode only
    QAction* dxBarLargeButton1 = nullptr;     // "Update OSD", debug mode only

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildCentre();
    void buildStatusBar();
    void wireLinks();

    bool m_modeDebug = false;
    int m_paramDebug = 20;
    bool m_shown = false;
    bool m_firstShowDone = false;
    TDeviceLinks m_links;

    // GPS link; the objects of their own (children of the window).
    TGpsLink m_gps{m_links, TimerCommGPS, PositionGPS};
    TTestTree* m_tree = nullptr;
    TJobFileCommands* m_fileCommands = nullptr;
    TReportCommands* m_reportCommands = nullptr;
    void CreateReportCommands();
};
