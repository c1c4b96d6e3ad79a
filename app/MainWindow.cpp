/*
 * Builds the main window in a fixed order and runs it from first show to close. The constructor
 * makes the report object and reads the command line. It then builds the actions, the menus and
 * toolbars, the splitter with the explorer bar and the view stack, the file commands, the status
 * bar and the device-link connections. Every action handler runs inside plat::guarded and reaches
 * the tree, file or report commands only when triggered. FormShow runs once to create the docked
 * views, start a new report and open the links. closeEvent asks for confirmation and a save before
 * stopping the timers and closing the links.
 */
#include "app/MainWindow.h"

#include "app/CommandIcons.h"
#include "app/ExplorerBar.h"
#include "app/Forms.h"
#include "app/JobFileCommands.h"
#include "app/ReportCommands.h"
#include "app/Splash.h"
#include "app/TestTree.h"
#include "devices/ui/AcquisitionForm.h"
#include "devices/ui/DeviceNotices.h"
#include "devices/ui/GereEtalonForm.h"
#include "view/AfficheEssai.h"
#include "view/CourbeEtal.h"
#include "model/AppInfo.h"
#include "model/ui/ConfigurationDlg.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/Numbers.h"
#include "platform/Dialogs.h"
#include "platform/Guard.h"
#include "platform/WindowState.h"
#include "report/PageDeGardeForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine c;
    // Debug mode needs the first argument to be exactly "Debug", with case counting; an empty list
    // leaves it false.
    c.ModeDebug = !arguments.isEmpty() && arguments[0] == QLatin1String("Debug");
    // The second argument is parsed whatever the first one is; for example "35" gives 35, while
    // "abc" or an empty string falls back to 20.
    if (arguments.size() >= 2) c.ParamDebug = plat::StrToIntDef(arguments[1], 20);
    return c;
}

// ---------------------------------------------------------------------------------------------
// Creation

TMainWindow::TMainWindow(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), ConfigAppareil(m_links.ConfigAppareil)
{
    setObjectName(QStringLiteral("MainWindow"));
    // Published before anything else is built, so code that reaches the window through
    // MainWindowLink during construction already finds it.
    MainWindowLink = this;
    // 1. The job, for the whole run.
    RapportPenetro = new TRapportPenetro(ConfigurationDlg());
    // 2-3. Command line.
    const CommandLine cl = ParseCommandLine(arguments);
    m_modeDebug = cl.ModeDebug;
    m_paramDebug = cl.ParamDebug;
    // The debug values are kept twice: in the window for the IMainWindowLink getters, and in the
    // links object for the device code.
    m_links.ModeDebug = m_modeDebug;
    m_links.ParamDebug = m_paramDebug;
    // 4. GPS values are zero (PositionGPS's defaults). 5. Caption.
    setWindowTitle(GetApplicationTitle());
    setMinimumSize(640, 431);

    // Order matters. buildMenus adds the actions made here, and buildCentre creates m_tree, which
    // the file commands take by reference just below.
    buildActions();
    buildMenus();
    buildCentre();
    // Takes the tree, the window and the four recent-file actions, so it has to come after
    // buildActions and buildCentre.
    m_fileCommands = new TJobFileCommands(*m_tree, *this, BtnLastFile);
    // Lets the file commands refresh the window's enabled commands after they change the job.
    m_fileCommands->UpdateCommands = [this] { UpdateCommands(); };
    // 6. Status bar with the battery gauge over panel 1.
    buildStatusBar();
    // The handlers connected here write into StatusPanels and ProgressBarBatt, so the status bar
    // must exist first.
    wireLinks();
    // Until this runs m_reportCommands is null; the report actions dereference it only when they
    // are triggered.
    CreateReportCommands();

    // Only sets the period; the watchdog starts when the links emit gpsOpened.
    TimerCommGPS.setInterval(2000);
}

TMainWindow::~TMainWindow()
{
    // The forms borrow the links and the blow history: they go before those members do.
    for (QDialog* form : findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) delete form;
    // Stops the tree's selection delay and the GPS watchdog before the links close, so neither
    // times out against closed links during teardown.
    m_tree->StopSelectionDelay();
    TimerCommGPS.stop();
    m_links.CloseLinks();
    // Cleared only if it still points at this window, so another window's registration is not
    // erased.
    if (MainWindowLink == this) MainWindowLink = nullptr;
    delete RapportPenetro;
    RapportPenetro = nullptr;
}

void TMainWindow::buildActions()
{
    // The handlers run on the objects of their own, made after the actions.
    auto make = [this](const QString& caption, std::function<void()> handler, const QIcon& icon = {}) {
        auto* a = new QAction(icon, caption, this);
        // A command that fails inside plat::guarded does not propagate out of the triggered slot.
        connect(a, &QAction::triggered, this, [handler = std::move(handler)] { plat::guarded(handler); });
        return a;
    };
    // Adapts a TMainWindow member-function pointer into a plain callable for make.
    auto own = [this](void (TMainWindow::*handler)()) { return [this, handler] { (this->*handler)(); }; };
    // The objects' handlers go through std::function: built from member-function pointers in
    // nested lambdas, GCC 12 read a wrong window pointer in them.
    auto file = [this](std::function<void(TJobFileCommands&)> handler) {
        // file, tree and report capture only this and dereference their pointer at trigger time.
        // That is why actions can be made while m_fileCommands, m_tree and m_reportCommands are
        // still null.
        return [this, handler = std::move(handler)] { handler(*m_fileCommands); };
    };
    auto tree = [this](std::function<void(TTestTree&)> handler) {
        return [this, handler = std::move(handler)] { handler(*m_tree); };
    };
    auto report = [this](std::function<void(TReportCommands&)> handler) {
        return [this, handler = std::move(handler)] { handler(*m_reportCommands); };
    };
    btnNouveau = make(QStringLiteral("&Nouveau"), file(&TJobFileCommands::NouveauItemClick), CommandIcon(CommandPicture::New));
    btnNouveau->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    btnOpen = make(QStringLiteral("&Ouvrir..."), file(&TJobFileCommands::OpenItemClick), CommandIcon(CommandPicture::Open));
    btnOpen->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    btnSave = make(QStringLiteral("&Enregistrer"), file(&TJobFileCommands::SaveItemClick), CommandIcon(CommandPicture::Save));
    btnSave->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    btnSaveAs = make(QStringLiteral("E&nregistrer sous..."), file(&TJobFileCommands::EnregistrersousItemClick));
    BtnFusionner = make(QStringLiteral("Fusionner..."), file(&TJobFileCommands::BtnFusionnerClick));
    BtnFusionner->setStatusTip(QStringLiteral("Fusionner deux dossiers"));
    BtnFusionner->setToolTip(BtnFusionner->statusTip());
    BtnArchivageVers = make(QStringLiteral("Archivage vers..."), file(&TJobFileCommands::BtnArchivageVersClick),
                            CommandIcon(CommandPicture::Archive));
    BtnArchivageVers->setStatusTip(QStringLiteral("Archivage vers un lecteur externe"));
    BtnArchivageVers->setToolTip(BtnArchivageVers->statusTip());
    BtnExportPDF = make(QStringLiteral("E&xport PDF"), report(&TReportCommands::ExportPDFBtnClick),
                        CommandIcon(CommandPicture::ExportPdf));
    BtnExportGPS = make(QStringLiteral("Données GPS"), own(&TMainWindow::BtnExportGPSClick));
    BtnSendMail = make(QStringLiteral("Envoyer par email..."), report(&TReportCommands::BtnSendMailClick));
    dxBarLargeButton5 = make(QStringLiteral("Mise en &page..."), report(&TReportCommands::ConfigImpItemClick));
    BtnImprimer = make(QStringLiteral("&Imprimer..."), report(&TReportCommands::PrintItemClick),
                       CommandIcon(CommandPicture::Print));
    btnPrintPreview = make(QStringLiteral("&Aperçu avant impression"), report(&TReportCommands::PreviewItemClick),
                           CommandIcon(CommandPicture::Preview));
    // Four recent-file actions, captioned "&1 " through "&4 ", start hidden. MRUListClick receives
    // the triggering action itself.
    for (size_t i = 0; i < BtnLastFile.size(); ++i) {
        QAction* a = new QAction(QStringLiteral("&%1 ").arg(i + 1), this);
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, a] { plat::guarded([this, a] { m_fileCommands->MRUListClick(a); }); });
        BtnLastFile[i] = a;
    }
    btnExit = make(QStringLiteral("&Quitter"), own(&TMainWindow::ExitItemClick), CommandIcon(CommandPicture::Exit));
    MenuAcquisitionQuilo = make(QStringLiteral("&Aquisition Quilo..."), own(&TMainWindow::MenuAcquisitionQuiloClick),
                                CommandIcon(CommandPicture::Acquisition));
    MenuAcquisitionOrbo = make(QStringLiteral("Lecture &Orbo..."), own(&TMainWindow::MenuAcquisitionOrboClick));
    MenuAcquisitionOrbo->setStatusTip(QStringLiteral("Lecture des données du boitier Orbo"));
    MenuAcquisitionOrbo->setToolTip(MenuAcquisitionOrbo->statusTip());
    MenuAjouterEssaiFich = make(QStringLiteral("&Insérer d'un fichier..."), own(&TMainWindow::MenuAjouterEssaiFichClick));
    MenuSupprimerEssai = make(QStringLiteral("S&upprimer..."), tree(&TTestTree::MenuSupprimerEssaiClick));
    MenuOrdonnerEssais = make(QStringLiteral("&Ordonner..."), tree(&TTestTree::MenuOrdonnerEssaisClick));
    MenuDupliquerDonnees = make(QStringLiteral("&Duplication des données..."), tree(&TTestTree::MenuDupliquerDonneesClick));
    BtnCourbesEtalon = make(QStringLiteral("Cour&bes d'étalonnage..."), own(&TMainWindow::MenuListedescourbesClick));
    BtnGereEtalon = make(QStringLiteral("Données d'étalonnage..."), own(&TMainWindow::BtnGereEtalonClick));
    BtnGereEtalon->setEnabled(false);   // until the measures link opens
    BtnParametres = make(QStringLiteral("Paramètres..."), own(&TMainWindow::BtnParametresClick));
    BtnAPropos = make(QStringLiteral("&A propos de..."), own(&TMainWindow::BtnAProposClick));
    // Calls the links object directly, with no own/file wrapper; the action stays hidden.
    dxBarLargeButton2 = make(QStringLiteral("Update Mesures"), [this] { m_links.dxBarLargeButton2Click(); });
    dxBarLargeButton2->setVisible(false);
    MenuExtractImpuls = make(QStringLiteral("Extraction des impulsions"), own(&TMainWindow::MenuExtractImpulsClick),
                             CommandIcon(CommandPicture::ExtractImpulses));
    MenuExtractImpuls->setVisible(false);
    MenuExtractImpuls->setEnabled(false);
    dxBarLargeButton1 = make(QStringLiteral("Update OSD"), own(&TMainWindow::dxBarLargeButton1Click),
                             CommandIcon(CommandPicture::UpdateOsd));
    dxBarLargeButton1->setVisible(false);
    // Enabled by the first show.
    MenuAcquisitionQuilo->setEnabled(false);
    MenuAcquisitionOrbo->setEnabled(false);
}

// The same QAction objects go into both the menus and the toolbars, so enabling or hiding one
// changes every place it appears.
void TMainWindow::buildMenus()
{
    MenuFichier = menuBar()->addMenu(QStringLiteral("&Fichier"));
    MenuFichier->addActions({btnNouveau, btnOpen, btnSave, btnSaveAs, BtnFusionner});
    MenuFichier->addSeparator();
    MenuFichier->addAction(BtnArchivageVers);
    dxBarSubExport = MenuFichier->addMenu(QStringLiteral("Export"));
    dxBarSubExport->addActions({BtnExportPDF, BtnExportGPS});
    MenuFichier->addAction(BtnSendMail);
    MenuFichier->addSeparator();
    MenuFichier->addActions({dxBarLargeButton5, BtnImprimer, btnPrintPreview});
    MenuFichier->addSeparator();
    // The recent-file slots are added in array order and stay invisible until something shows
    // them.
    for (QAction* a : BtnLastFile) MenuFichier->addAction(a);
    MenuFichier->addSeparator();
    MenuFichier->addAction(btnExit);

    MenuPenetrogramme = menuBar()->addMenu(QStringLiteral("&Pénétrogramme"));
    MenuPenetrogramme->addActions({MenuAcquisitionQuilo, MenuAcquisitionOrbo, MenuAjouterEssaiFich});
    MenuPenetrogramme->addSeparator();
    MenuPenetrogramme->addActions({MenuSupprimerEssai, MenuOrdonnerEssais, MenuDupliquerDonnees});

    MenuOutils = menuBar()->addMenu(QStringLiteral("&Outils"));
    MenuOutils->addActions({BtnCourbesEtalon, BtnGereEtalon, BtnParametres});

    MenuAide = menuBar()->addMenu(QStringLiteral("&Aide"));
    MenuAide->addAction(BtnAPropos);

    // The object names identify the toolbars in QMainWindow's saved state.
    ToolBarStandard = addToolBar(QStringLiteral("Standard"));
    ToolBarStandard->setObjectName(QStringLiteral("Standard"));
    ToolBarStandard->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBarStandard->setMovable(false);
    ToolBarStandard->addActions({btnNouveau, btnOpen, btnSave});
    ToolBarStandard->addSeparator();
    ToolBarStandard->addActions({BtnImprimer, btnPrintPreview, BtnExportPDF, BtnArchivageVers});
    ToolBarStandard->addSeparator();
    // Three of these four actions start hidden, so in normal mode the toolbar shows only the
    // acquisition button here.
    ToolBarStandard->addActions({MenuAcquisitionQuilo, dxBarLargeButton2, MenuExtractImpuls, dxBarLargeButton1});

    ToolBarQuitter = addToolBar(QStringLiteral("Quitter"));
    ToolBarQuitter->setObjectName(QStringLiteral("Quitter"));
    ToolBarQuitter->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBarQuitter->setMovable(false);
    ToolBarQuitter->addAction(btnExit);
}

void TMainWindow::buildCentre()
{
    // Both panes go into the splitter while still empty: each widget it takes makes it measure
    // every pane, which would lay out the filled explorer bar before the window exists.
    Splitter = new QSplitter(Qt::Horizontal, this);
    LMDExplorerBar1 = new TExplorerBar;
    FormDisplay = new QStackedWidget;
    FormDisplay->setObjectName(QStringLiteral("FormDisplay"));
    Splitter->addWidget(LMDExplorerBar1);
    Splitter->addWidget(FormDisplay);

    auto* document = new TExplorerItem(QStringLiteral("Page de garde"));
    LMDExplorerBar1->addSection(QStringLiteral("Document"), document, 0, true);

    TreeRapports = new QTreeWidget;
    TreeRapports->setObjectName(QStringLiteral("TreeRapports"));
    TreeRapports->setHeaderHidden(true);
    TreeRapports->setRootIsDecorated(false);
    TreeRapports->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeRapports->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeRapports->setIndentation(21);
    TreeRapports->setMouseTracking(true);
    TreeRapports->setStyleSheet(QStringLiteral(
        "QTreeWidget { background: rgb(214, 223, 247); border: 1px solid #8da5d9; }"
        "QTreeWidget::item:hover { color: #3b6ad6; }"));
    LMDExplorerBar1->addSection(QStringLiteral("Pénétrogrammes"), TreeRapports, 1, true);

    PanelGPS = new QWidget;
    PanelGPS->setObjectName(QStringLiteral("PanelGPS"));
    PanelGPS->setFixedHeight(144);
    LMDExplorerBar1->addSection(QStringLiteral("GPS"), PanelGPS, 0, false);
    // Runs after PanelGPS exists, because it builds the GPS panel inside that widget.
    BuildPanelGPS();

    // The tree wraps TreeRapports and FormDisplay, so both must exist before it. It is also the
    // receiver of the two connects below.
    m_tree = new TTestTree(*TreeRapports, *FormDisplay, *this);
    m_tree->UpdateCommands = [this] { UpdateCommands(); };
    connect(document, &TExplorerItem::clicked, m_tree, plat::guardedSlot(m_tree, &TTestTree::ShowCoverPage));
    // Folding the GPS section open or shut with no test selected shows the cover page again.
    connect(LMDExplorerBar1, &TExplorerBar::beforeToggle, m_tree, [this](int section, bool) {
        // Section 2 is the third section added, GPS, counting Document as 0 and Pénétrogrammes as
        // 1.
        if (section != 2) return;
        plat::guarded([this] {
            // SelectedTest returns 0 when no test is selected.
            if (m_tree->SelectedTest() == 0) m_tree->ShowCoverPage();
        });
    });

    // The explorer bar keeps its width when the window resizes and the view area takes the change;
    // they start at 190 and 800 pixels.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({190, 800});
    setCentralWidget(Splitter);
}

namespace {
// A status panel as wide as its longest expected text while the window has room; it narrows
// (clipping its text) rather than running over its neighbours in a small window.
class StatusPanel : public QLabel {
public:
    StatusPanel(const QString& text, const QStringList& widest, QWidget* parent) : QLabel(text, parent)
    {
        // The preferred width is the widest listed text plus 14 pixels for frame and margins. With
        // an empty list m_width stays 0 and sizeHint falls back to QLabel's.
        for (const QString& w : widest)
            m_width = std::max(m_width, fontMetrics().horizontalAdvance(w) + 14);
        setFrameShape(QFrame::StyledPanel);
        setFrameShadow(QFrame::Sunken);
        setContentsMargins(3, 0, 3, 0);
        setMinimumWidth(24);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override
    {
        QSize s = QLabel::sizeHint();
        if (m_width > 0) s.setWidth(m_width);
        return s;
    }
    // A 24-pixel minimum lets the status bar squeeze the panel below its text width, clipping the
    // text.
    QSize minimumSizeHint() const override { return QSize(24, QLabel::minimumSizeHint().height()); }

private:
    int m_width = 0;
};

// Command hints are tooltips: shown in the status bar, they would hide the device panels.
class HintsOffStatusBar : public QObject {
public:
    using QObject::QObject;
    // Returns true only for status-tip events sent to the window, so QMainWindow never writes hint
    // text into the status bar; every other event passes on.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::StatusTip; }
};
}

void TMainWindow::buildStatusBar()
{
    // The longest texts the device links write into each panel; the last takes the rest.
    const QString lost = TDeviceLinks::lostLinkPanelText(16);
    // Seven lists, matched by index with m_links.Panels. The seventh is empty and gets stretch 1,
    // so it takes the remaining width.
    const QStringList widest[7] = {
        {QStringLiteral("Batterie interne : 88.888V / 8.888A / 88°C")}, {QStringLiteral("888888888")},
        {QStringLiteral("100% (fin charge 88h88)"), lost}, {QStringLiteral("Batterie pénétromètre : 88.888V - 8.888A")},
        {QStringLiteral("FW Quilo : 88.88.88"), lost}, {QStringLiteral("FW Tarsk : 88.88.88"), lost}, {}};
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBarMain"));
    installEventFilter(new HintsOffStatusBar(this));
    bar->setSizeGripEnabled(true);
    for (int i = 0; i < 7; ++i) {
        auto* label = new StatusPanel(m_links.Panels[size_t(i)], widest[i], bar);
        StatusPanels[size_t(i)] = label;
        bar->addWidget(label, i == 6 ? 1 : 0);
    }
    // Panel 1 holds the battery gauge through a layout. Its text is then cleared, and panelChanged
    // never writes index 1.
    ProgressBarBatt = new QProgressBar(StatusPanels[1]);
    ProgressBarBatt->setObjectName(QStringLiteral("ProgressBarBatt"));
    ProgressBarBatt->setRange(0, 100);
    ProgressBarBatt->setValue(0);
    ProgressBarBatt->setTextVisible(false);
    auto* layout = new QVBoxLayout(StatusPanels[1]);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(ProgressBarBatt);
    StatusPanels[1]->setText(QString());
}

void TMainWindow::wireLinks()
{
    ShowNoticesInBoxes(m_links);
    connect(&m_links, &TDeviceLinks::panelChanged, this, [this](int index, const QString& text) {
        // Indexes outside 0 to 6 are ignored, and so is 1, the gauge panel.
        if (index >= 0 && index < 7 && index != 1) StatusPanels[size_t(index)]->setText(text);
    });
    connect(&m_links, &TDeviceLinks::gaugeChanged, this, [this](int position, bool red) {
        ProgressBarBatt->setValue(position);
        // The gauge ranges from 0 to 100. For example, gaugeChanged(15, true) shows a red bar at
        // 15 %, and false would make it lime.
        ProgressBarBatt->setStyleSheet(red ? QStringLiteral("QProgressBar::chunk { background: red; }")
                                           : QStringLiteral("QProgressBar::chunk { background: lime; }"));
    });
    // The calibration-data command follows the links' state; it starts disabled in buildActions.
    connect(&m_links, &TDeviceLinks::btnGereEtalonEnabledChanged, BtnGereEtalon, &QAction::setEnabled);
    // GPS link: the frame decoder restarts at each opening, the watchdog starts with the link.
    connect(&m_links, &TDeviceLinks::gpsReset, this, plat::guardedSlot(&m_gps, &TGpsLink::ResetFrame));
    // Restarted at every opening, with the 2000 ms period set in the constructor.
    connect(&m_links, &TDeviceLinks::gpsOpened, this, [this] { TimerCommGPS.start(); });
    connect(&TimerCommGPS, &QTimer::timeout, this, plat::guardedSlot(&m_gps, &TGpsLink::TimerCommGPSTimer));
    // Each frame the capture delivers is decoded under plat::guarded, so a bad frame does not
    // escape the slot.
    connect(&m_links.VaCaptureGPS, &plat::FrameCapture::message, this,
            [this](const QByteArray& frame) { plat::guarded([&] { m_gps.VaCaptureGPSMessage(frame); }); });
    // The receiver's own frames (model 0) are read byte by byte. NMEA (model 1) goes through the
    // capture, which gets its own copy: the handler then drops the link's bytes so they do not
    // pile up. The model is the one the link was opened with, whatever the settings say since.
    connect(&m_links.VaCommGPS, &plat::SerialLink::received, this,
            [this] { plat::guarded([this] { VaCommGPSRxChar(); }); });
}

// ---------------------------------------------------------------------------------------------
// First show

void TMainWindow::CreateDockedViews()
{
    // Returns if either view already exists, so a second call creates nothing.
    if (m_tree->PageDeGardeForm() || m_tree->AfficheEssaiForm()) return;
    auto* cover = new TPageDeGardeForm;
    // The file commands receive the cover form's Logo and Situation before the tree takes
    // ownership of the form.
    m_fileCommands->CoverLogo = cover->Logo;
    m_fileCommands->CoverSituation = cover->Situation;
    m_tree->setDockedViews(cover, new TAfficheEssaiForm(this));
}

void TMainWindow::FormShow()
{
    // m_shown is set on entry and m_firstShowDone only at the end. Code reached while a step runs
    // an event loop therefore sees FirstShowDone false but cannot start FormShow again.
    if (m_shown) return;
    m_shown = true;
    // 1. Backup folder.
    const QString backups = ConfigurationDlg().RepertoireRapports + QStringLiteral("Sauvegardes");
    // The reports directory is joined to "Sauvegardes" with no separator added. A failed mkpath
    // only shows an error, and the show goes on.
    if (!QDir().mkpath(backups))
        plat::MessageDlg(QStringLiteral("Impossible de créer le répertoire :\n\"") + backups + QStringLiteral("\""),
                         plat::MsgType::Error, plat::mbOK);
    // 2. Docked views, the cover page shown.
    CreateDockedViews();
    // The cover page is shown before the new report and the tree fill that follow.
    m_tree->ShowDocked(m_tree->PageDeGardeForm());
    // 3-5.
    RapportPenetro->NewReport();
    m_tree->FillTestTree();
    m_tree->ShowCoverOfNewJob();
    // 6-7.
    UpdateCommands();
    // The recent-files list is loaded after UpdateCommands has run.
    m_fileCommands->LoadMRU();
    setWindowTitle(GetApplicationTitle());
    maximise();
    // The window is already up: the layout the steps above asked for is done now, so that its
    // first paint (at the latest while the links below wait on devices) shows the window as it
    // stays instead of a layout that changes, and is painted again, a moment later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // 8. Links.
    MenuAcquisitionQuilo->setEnabled(true);
    // Acquisition Quilo is enabled before the links open, and Orbo only after OpenLinks returns.
    OpenLinks();
    MenuAcquisitionOrbo->setEnabled(true);
    // The firmware versions of the open links, into their status panels. A query that
    // fails must not skip the steps after it.
    plat::guarded([this] { m_links.ReadFirmwares(); });
    // 11.
    if (m_links.VaCommBMS.isOpen()) StatusPanels[2]->setText(QString());
    // 12. Debug commands.
    if (m_modeDebug) {
        // Both debug commands were hidden in buildActions and appear only when the first argument
        // was "Debug".
        MenuExtractImpuls->setVisible(true);
        dxBarLargeButton1->setVisible(true);
    }
    m_firstShowDone = true;
}

void TMainWindow::maximise() { plat::Maximise(*this); }

void TMainWindow::OpenLinks()
{
    // When the hook is set, the settings path is not copied and the real links are not opened.
    if (OpenLinksOverride) {
        OpenLinksOverride();
        return;
    }
    // The links read their settings from CheminConfigIni, copied at each call.
    m_links.IniPath = CheminConfigIni;
    m_links.OpenLinks();
}

// ---------------------------------------------------------------------------------------------
// Closing

void TMainWindow::ExitItemClick() { close(); }

void TMainWindow::closeEvent(QCloseEvent* event)
{
    // The close is accepted only when every step inside the guarded block completes. A No answer,
    // AskSaveReport returning true, or a failure leaves accept false and the window open.
    bool accept = false;
    plat::guarded([&] {
        if (plat::MessageDlg(QStringLiteral("Voulez-vous quitter le logiciel ?"), plat::MsgType::Confirmation,
                             plat::mbYesNo) != plat::mrYes)
            return;
        if (m_fileCommands->AskSaveReport()) return;
        // The same stops the destructor repeats later; they come here so nothing runs between an
        // accepted close and destruction.
        m_tree->StopSelectionDelay();
        TimerCommGPS.stop();
        m_links.CloseLinks();
        accept = true;
    });
    if (accept) event->accept();
    else event->ignore();
}

// ---------------------------------------------------------------------------------------------
// The tree's side of the views' link

void TMainWindow::SetCurrentNodeText(const QString& text) { m_tree->SetCurrentNodeText(text); }

void TMainWindow::SetCurrentNodeImage(int imageIndex) { m_tree->SetCurrentNodeImage(imageIndex); }

void TMainWindow::FillTestTree() { m_tree->FillTestTree(); }

void TMainWindow::DockedShowCurrent() { m_tree->DockedShowCurrent(); }

void TMainWindow::UpdateCommands()
{
    // Test numbers are 1-based, and 0 means no selection.
    const int selected = m_tree->SelectedTest();
    const int n = RapportPenetro->NbTests();
    MenuAcquisitionQuilo->setEnabled(true);
    MenuAjouterEssaiFich->setEnabled(true);
    // Delete, reorder and duplicate need at least two tests; with one test all three are disabled.
    MenuSupprimerEssai->setEnabled(n > 1);
    MenuOrdonnerEssais->setEnabled(n > 1);
    MenuDupliquerDonnees->setEnabled(n > 1);
    bool impulses = false;
    // The selection must lie in 1 to NbTests and the test must have impulses. For example,
    // selection 3 with only 2 tests leaves impulse extraction disabled.
    if (selected > 0 && selected <= n) impulses = !RapportPenetro->GetTest(selected)->Impulsions.isEmpty();
    MenuExtractImpuls->setEnabled(impulses);
    // IsNewJob decides this: a new, unnamed job disables archiving and mailing.
    const bool named = !IsNewJob();   // a named job can be archived and mailed
    BtnArchivageVers->setEnabled(named);
    BtnSendMail->setEnabled(named);
}

// ---------------------------------------------------------------------------------------------
// Tools and help

void TMainWindow::MenuListedescourbesClick()
{
    // CurveList stays null until the forms are made; until then the command does nothing.
    if (CurveList) CurveList->ShowCurveList();
}

void TMainWindow::BtnGereEtalonClick()
{
    // Runs the calibration dialog modally, and only once CreateForms has made it.
    if (DeviceForms.calibration) DeviceForms.calibration->exec();
}

void TMainWindow::BtnParametresClick()
{
    // ConfigurationForm is null before CreateForms, so early clicks do nothing.
    if (ConfigurationForm) ConfigurationForm->exec();
}

void TMainWindow::BtnAProposClick()
{
    // The about box is shown modally, and only when AProposForm has been created.
    if (AProposForm) AProposForm->exec();
}

void TMainWindow::MenuExtractImpulsClick()
{
    const int selected = m_tree->SelectedTest();
    // Uses the same 1-based bounds as UpdateCommands. The :: prefix calls the free function of the
    // same name, not this member.
    if (selected < 1 || selected > RapportPenetro->NbTests()) return;
    ::MenuExtractImpulsClick(RapportPenetro->NomFichier, *RapportPenetro->GetTest(selected));
}
