#pragma once
// The main window: menus and toolbars, the explorer bar with the test tree, the docked views,
// the status bar and the device links. Its job file commands are in MainWindowFile.cpp; the
// other command groups each have their own MainWindow*.cpp.
#include "devices/ConfigBlock.h"
#include "devices/DeviceLinks.h"
#include "devices/GpsLink.h"
#include "devices/ui/DeviceForms.h"
#include "devices/ui/GpsPanel.h"
#include "devices/ImpulseDecoder.h"
#include "model/MainWindowLink.h"

#include <QByteArray>
#include <QIcon>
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
class QTreeWidgetItem;
class TExplorerBar;
class TfrmCourbeEtal;
class ImageBox;
class TRapportPenetro;
class TReportCommands;
class TfrmAPropoDe;
class TConfigurationDlg;
class TSupprimeEssaiDlg;
class TOrdonneEssaisDlg;
class TDupliqueDonneesForm;

// The record of a test tree node, kept in the item's Qt::UserRole data.
struct TNoeudEssai {
    std::uint8_t Genre = 0;        // 7 = a test
    std::int32_t IndexEssai = 0;   // 1-based test index
};
Q_DECLARE_METATYPE(TNoeudEssai)

inline constexpr std::uint8_t GenreEssai = 7;

// The node images: result not determined, not accepted, accepted.
enum NodeImage { ImageNonDetermine = 196, ImageNonAcceptable = 197, ImageAcceptable = 198 };
// The image of a test node from its backfill and bedding results.
int ImageResultat(int resultatRemblai, int resultatEnrobage);


// The command line: "Debug" (exact case) first, then an optional decimal integer (else 20).
struct CommandLine {
    bool ModeDebug = false;
    int ParamDebug = 20;
};
CommandLine ParseCommandLine(const QStringList& arguments);   // arguments without the program

// Free space of a volume for the archive command; tests replace it. -1 when unreadable.
using VolumeFreeSpace = std::function<qint64(const QString& root)>;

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
    // For tests: views that stand for the cover page and the test view.
    void setDockedViews(QWidget* pageDeGarde, QWidget* afficheEssai);
    QWidget* PageDeGardeForm() const { return m_pageDeGarde; }
    QWidget* AfficheEssaiForm() const { return m_afficheEssai; }
    // The list of the user's reference curves, made with the other forms.
    TfrmCourbeEtal* CurveList = nullptr;

    // --- Tree and views --------------------------------------------------------------
    // Sender: the tree for a selection change, the window for a direct call.
    void TreeRapportsChange(QObject* sender, QTreeWidgetItem* node);
    void DockedBeforeSave();
    void DockedBeforeLeaveTest();
    // Shows the cover page ("Page de garde" of the explorer bar).
    void LMDExplorerBar1Sections0Items0Click();
    void LMDExplorerBar1Sections2BeforeExpand();
    void LMDExplorerBar1Sections2BeforeCollapse();
    // Selects the node of a test (1-based) as a user would; 0 clears the selection.
    void SelectTest(int index);
    // The test node selected, or 0.
    int SelectedTest() const;
    bool CoverPageShown() const;
    // The icon of a node image (196, 197, 198).
    QIcon NodeIcon(int imageIndex) const;

    // --- Job file commands -----------------------------------------------------------
    bool AskSaveReport();                     // true: the calling action must stop
    bool OpenReport(QString fileName);        // true when loaded
    void LoadMRU();
    void AddToMRU(const QString& fileName);
    qint64 GetReportFileSize() const;
    void NouveauItemClick();
    void OpenItemClick();
    // True when the job was written (or nothing had to be written); false when the save failed
    // or the save-as dialog was cancelled.
    bool SaveItemClick();
    bool EnregistrersousItemClick();
    void MRUListClick(QAction* sender);
    void BtnFusionnerClick();
    void BtnArchivageVersClick();
    // The archive's volume: shows the "Lecteur" dialog; false when not confirmed. Tests replace it.
    std::function<bool(QString& root)> ChooseArchiveVolume;
    VolumeFreeSpace FreeSpaceOf;              // VolumeFreeBytes by default
    // The cover page's two picture boxes (logo, second logo), set when the cover page docks;
    // the open command checks and refills them.
    ImageBox* CoverLogo = nullptr;
    ImageBox* CoverSituation = nullptr;

    // --- Other own commands ----------------------------------------------------------
    // Made by CreateForms; null until then.
    TfrmAPropoDe* AProposForm = nullptr;
    TConfigurationDlg* ConfigurationForm = nullptr;   // over the settings holder ConfigurationDlg()
    void ExitItemClick();
    void MenuListedescourbesClick();
    void BtnGereEtalonClick();
    void BtnParametresClick();
    void BtnAProposClick();
    void dxBarLargeButton2Click();
    void MenuExtractImpulsClick();

    // --- Device links ----------------------------------------------------------------
    TDeviceLinks& Links() { return m_links; }
    void OpenLinks();
    void CloseLinks();
    bool WaitAck(int timeoutMs) { return m_links.WaitAck(timeoutMs); }
    bool WaitByte(std::uint8_t& b, int timeoutMs) { return m_links.WaitByte(b, timeoutMs); }
    void ReadMeasuresFirmware() { m_links.ReadMeasuresFirmware(); }
    void ReadOsdFirmware() { m_links.ReadOsdFirmware(); }
    // Replaces the opening of the links (tests); the default opens them from the settings.
    std::function<void()> OpenLinksOverride;

    TConfigAppareil& ConfigAppareil;          // the links' copy of the configuration block
    TPositionGPS PositionGPS;
    BlowHistory History;                      // the acquisition's last three blows, whole run
    TDeviceForms DeviceForms;                 // made by CreateForms

    // --- Acquisition (new test) ------------------------------------------------------
    void MenuAcquisitionQuiloClick();
    // After the command: the tree rebuilt, the current test selected and shown (the cover page
    // when the job has no test), without the leave hook.
    void ShowTestAfterAcquisition();
    // --- GPS link and export ---------------------------------------------------------
    void ResetGpsFrame();              // each opening of the GPS link
    void VaCommGPSRxChar();
    void VaCaptureGPSMessage(const QByteArray& data);
    void TimerCommGPSTimer();
    void BtnExportGPSClick();
    // The GPS section's panel (lamp, fix, satellites, values) inside PanelGPS.
    void BuildPanelGPS();
    TGpsLink& Gps() { return m_gps; }
    TPanelGPS* PanelGPSValues = nullptr;
    // --- Data box -------------------------------------------------------------------
    void MenuAcquisitionOrboClick();
    void MenuAjouterEssaiFichClick();
    // --- Test list dialogs ----------------------------------------------------------
    void MenuSupprimerEssaiClick();
    void MenuOrdonnerEssaisClick();
    void MenuDupliquerDonneesClick();
    // --- Report commands ------------------------------------------------------------
    void PrintItemClick();
    void PreviewItemClick();
    void ExportPDFBtnClick();
    void ExportReportPDF(const QString& fileName, bool autoLaunch);
    void ConfigImpItemClick();
    void BtnSendMailClick();
    void dxBarLargeButton1Click();   // "Update OSD"
    // The engine and dialog glue of these commands (tests answer its dialogs).
    TReportCommands& ReportCommands() { return *m_reportCommands; }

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
    void showDocked(QWidget* view);
    void deselectTree();
    void setCaptionForJob();
    void showCoverOfNewJob();
    // The job has no name of its own yet ("NOUVEAU.KLD").
    static bool isNewJob();
    // Recent files: the non-empty entries in key order, and their rewrite.
    QStringList readMRU() const;
    void writeMRU(const QStringList& entries);

    bool m_modeDebug = false;
    int m_paramDebug = 20;
    bool m_shown = false;
    bool m_firstShowDone = false;
    bool m_inSelection = false;
    TDeviceLinks m_links;
    QTimer m_selectionDelay;                  // the tree reports a selection change 50 ms later
    QWidget* m_emptyPage = nullptr;           // stands in the slot until a view is docked
    QWidget* m_pageDeGarde = nullptr;
    QWidget* m_afficheEssai = nullptr;
    std::array<QIcon, 3> m_nodeIcons;

    // GPS link and report commands.
    TGpsLink m_gps{m_links, TimerCommGPS, PositionGPS};
    TReportCommands* m_reportCommands = nullptr;
    void CreateReportCommands();
    // The test list dialogs, made at their first use.
    TSupprimeEssaiDlg* m_supprimeEssai = nullptr;
    TOrdonneEssaisDlg* m_ordonneEssais = nullptr;
    TDupliqueDonneesForm* m_dupliqueDonnees = nullptr;
};
