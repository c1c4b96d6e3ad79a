// Program start: version text, splash timing, the order of the steps, a failing form, the
// printer check and the single-instance hand-over between two processes.
#include "AppFixture.h"
#include "support/ScriptedDialogs.h"

#include "app/Forms.h"
#include "app/SingleInstance.h"
#include "app/Splash.h"
#include "app/Startup.h"
#include "model/Folders.h"
#include "platform/Guard.h"
#include "platform/ui/Printers.h"
#include "report/ImpDlg.h"
#include "report/SuperPrint.h"
#include "view/CourbeEtal.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <csignal>
#include <cstring>

using namespace apptest;

namespace {
// Tests the program's start in-process through RunProgram, whose options supply a printer lister,
// a trace callback called with each step's name and a switch to skip the event loop. It also tests
// the start out-of-process by launching this same executable again. main picks a mode:
// "--instance" runs runInstance, which starts the program and writes each traced step and each
// message box as one stdout line; "--main" runs RunMain; no flag runs the tests. RuntimeDir and
// Instance give each start its own XDG runtime folder, so single-instance starts meet only when a
// test shares that folder. selfPath is set in main before the tests run.
QString selfPath;

// A runtime folder of our own (user-only, as the desktop makes it).
struct RuntimeDir {
    QTemporaryDir dir;
    // Makes a fresh owner-only folder and points XDG_RUNTIME_DIR at it for this process, so a
    // SingleInstance made in-process uses it.
    RuntimeDir()
    {
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    }
};

// Runs this test program as one instance of the program (see main below).
struct Instance {
    QProcess p;
    QString out;
    // The child inherits our environment with its own runtime and data folders and ASan leak
    // detection off. Its stderr goes to ours, and its stdout is kept for waitFor.
    void start(const QString& runtime, const QString& data, const QStringList& extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("XDG_DATA_HOME", data);
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(selfPath, QStringList{"--instance"} + extra);
    }
    // Gathers the child's stdout and returns true once some whole line equals `line`. If the child
    // has ended, one last read is checked; otherwise it waits up to 100 ms for more output, until
    // `ms` runs out.
    bool waitFor(const QString& line, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            out += QString::fromUtf8(p.readAllStandardOutput());
            if (out.split('\n').contains(line)) return true;
            if (p.state() == QProcess::NotRunning) {
                out += QString::fromUtf8(p.readAllStandardOutput());
                return out.split('\n').contains(line);
            }
            p.waitForReadyRead(100);
        }
        return false;
    }
    // Waits for the child to end and returns every non-empty stdout line, including those already
    // read by waitFor.
    QStringList finish(int ms = 20000)
    {
        p.waitForFinished(ms);
        out += QString::fromUtf8(p.readAllStandardOutput());
        return out.split('\n', Qt::SkipEmptyParts);
    }
    // A child still running when the test ends is killed, so it never holds the single-instance
    // lock for the next test.
    ~Instance()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
};

// The child side: the program's start with every step and box written to stdout.
int runInstance(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream out(stdout);
    plat::ScriptedDialogs dialogs;
    // Every box is answered OK and printed as "box: text", with its line breaks turned into
    // spaces, so each box is exactly one line the tests can compare.
    dialogs.onMessage = [&](const plat::ScriptedDialogs::Shown& s) {
        out << "box: " << QString(s.text).replace('\n', ' ') << "\n";
        out.flush();
        return int(plat::mrOk);
    };
    StartupOptions o;
    // All children use the same instance name, so two children in one runtime folder compete for
    // one lock and socket.
    o.instanceName = "strativore-test";
    // --no-printer makes the printer list empty, to test the printer check in a second instance.
    if (args.contains("--no-printer")) o.printers = [] { return QStringList(); };
    o.trace = [&](const QString& step) {
        out << step << "\n";
        out.flush();
    };
    // RunProgram's return value becomes the child's exit code, which the tests compare (0 or 1).
    return RunProgram(app, {}, o);
}
}

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void versionText()
    {
        // The parts are joined with a dot: ("", "") gives "." and the defaults give "v8.00.40".
        QCOMPARE(VersionText("v8.00", "40"), QString("v8.00.40"));
        QCOMPARE(VersionText("", ""), QString("."));
        QCOMPARE(VersionText(), QString("v8.00.40"));
    }

    void splashMinimum()
    {
        // The minimum is reached only past 1500 ms: 1500 is still false and 1501 is true.
        QVERIFY(!splashMinimumReached(0));
        QVERIFY(!splashMinimumReached(1500));
        QVERIFY(splashMinimumReached(1501));
    }

    void splashLabels()
    {
        // The debug splash shows "DEBUG !" in red instead of the product name.
        TfrmSplash normal(false), debug(true);
        QCOMPARE(normal.lblNom->text(), ProductName());
        QCOMPARE(debug.lblNom->text(), QString("DEBUG !"));
        QVERIFY(debug.lblNom->styleSheet().contains("red"));
        QCOMPARE(normal.lblVersion->text(), QString("v8.00.40"));
        TfrmAPropoDe about;
        QCOMPARE(about.windowTitle(), QString("A propos de..."));
        QCOMPARE(about.lblVersion->text(), QString("v8.00.40"));
    }

    void splashWaitsOrClick()
    {
        {
            TfrmSplash s(false);
            s.showNow();
            // A click at 100 ms ends the wait early (under 1400 ms); without a click the second
            // splash waits past 1500 ms.
            QTimer::singleShot(100, &s, [&] { QTest::mouseClick(&s, Qt::LeftButton); });
            s.waitMinimum();
            QVERIFY(s.clicked());
            QVERIFY(s.elapsed() < 1400);
        }
        {
            TfrmSplash s(false);
            s.waitMinimum();
            QVERIFY(s.elapsed() > 1500);
        }
    }

    void printersHoldThePdfPrinter()
    {
        // The PDF file printer is always listed, so the real printer check passes on any test
        // machine.
        QVERIFY(plat::installedPrinters().contains(plat::PdfFilePrinterName));
        // The start's check answers as the list does.
        QCOMPARE(plat::anyPrinterInstalled(), !plat::installedPrinters().isEmpty());
    }

    void startOrder()
    {
        RuntimeDir runtime;
        AppEnv env;
        // Settings come first: a value from the file is there when the window is made.
        CheminConfigIni = GetDataFolder() + "Configuration.ini";
        QDir().mkpath(GetDataFolder());
        Settings s;
        s.NomEtabli = "Dupont";
        s.SaveSettings();
        ConfigurationDlg() = Settings();
        QStringList steps;
        QString nameAtWindow;
        StartupOptions o;
        o.instanceName = "order";
        o.printers = [] { return QStringList{"Fichier PDF"}; };
        // With enterLoop false, RunProgram returns right after the "loop" step instead of running
        // the event loop.
        o.enterLoop = false;
        o.trace = [&](const QString& step) {
            steps << step;
            if (step == "MainWindow") nameAtWindow = ConfigurationDlg().NomEtabli;
            // At "loop" the main window, both device forms and the curve list all exist.
            if (step == "loop") QVERIFY(apptest::mainWindow() && apptest::mainWindow()->DeviceForms.acquisition && apptest::mainWindow()->DeviceForms.calibration && apptest::mainWindow()->CurveList);
        };
        QCOMPARE(RunProgram(*qApp, {}, o), 0);
        QCOMPARE(steps, QStringList({"printers", "settings", "MainWindow", "splash", "GereEtalonForm",
                                     "AcquisitionForm", "SaisieNouveauTestForm", "AfficheEssaiForm", "frmCourbeEtal", "frmAPropoDe",
                                     "ConfigurationDlg", "ImpDlg", "splash released", "loop"}));
        QCOMPARE(nameAtWindow, QString("Dupont"));
        QCOMPARE(CheminConfigIni, GetDataFolder() + "Configuration.ini");
        // Everything went with the window.
        QVERIFY(!apptest::mainWindow() && !MainWindowLink && !SuperPrint.ProgressDialog);
    }

    void unreadableSettingsLogo()
    {
        // The settings' logo that cannot be read: its error box comes with the settings, before
        // any window, and the start goes on.
        RuntimeDir runtime;
        AppEnv env;
        const QString logo = GetDataFolder() + "LogoCofrac.image";
        // A folder with the logo's file name cannot be read as a file, which triggers the error
        // box.
        QVERIFY(QDir().mkpath(logo));
        plat::ScriptedDialogs dialogs;
        QStringList steps;
        dialogs.onMessage = [&](const plat::ScriptedDialogs::Shown&) {
            steps << "box";
            return int(plat::mrOk);
        };
        StartupOptions o;
        o.instanceName = "logo";
        o.printers = [] { return QStringList{"Fichier PDF"}; };
        o.enterLoop = false;
        o.trace = [&](const QString& step) { steps << step; };
        QCOMPARE(RunProgram(*qApp, {}, o), 0);
        // The box is logged through onMessage between "printers" and "settings", so it comes
        // before any window.
        QCOMPARE(steps.mid(0, 4), QStringList({"printers", "box", "settings", "MainWindow"}));
        QCOMPARE(int(dialogs.shown().size()), 1);
        QCOMPARE(dialogs.shown()[0].text, "Impossible de lire le fichier " + logo);
        QCOMPARE(dialogs.shown()[0].type, plat::MsgType::Error);
        QCOMPARE(dialogs.shown()[0].buttons, plat::MsgButtons(plat::mbOK));
        QVERIFY(ConfigurationDlg().LogoCofrac.isEmpty());
    }

    void secondStartDuringTheSplash()
    {
        // The splash's wait runs every window message. A window brought up by a second start
        // there would take commands before its first show, which then replaces their job.
        RuntimeDir runtime;
        AppEnv env;
        plat::ScriptedDialogs dialogs;
        QLocalSocket second;
        QStringList steps;
        bool visibleAfterSplash = true;
        StartupOptions o;
        o.instanceName = "splash-raise";
        o.printers = [] { return QStringList{"Fichier PDF"}; };
        o.enterLoop = false;
        o.trace = [&](const QString& step) {
            steps << step;
            if (step == "splash") {
                // Connects to the first instance's socket during the splash step and sends the
                // raise command the way a second start would.
                second.connectToServer(SingleInstance(o.instanceName).socketPath());
                second.write("raise\n");
            }
            if (step == "splash released") visibleAfterSplash = apptest::mainWindow()->isVisible();
        };
        QCOMPARE(RunProgram(*qApp, {}, o), 0);
        // The raise is handled inside the splash wait, yet the window is still hidden when the
        // splash is released.
        QVERIFY2(steps.indexOf("raise") >= 0 && steps.indexOf("raise") < steps.indexOf("splash released"),
                 qPrintable(steps.join(", ")));
        QVERIFY(!visibleAfterSplash);
    }

    void failingFormEndsTheStart()
    {
        RuntimeDir runtime;
        AppEnv env;
        plat::ScriptedDialogs dialogs;
        QStringList steps;
        StartupOptions o;
        o.instanceName = "failing";
        o.printers = [] { return QStringList{"Fichier PDF"}; };
        o.trace = [&](const QString& step) {
            steps << step;
            // The exception comes out of the trace hook at the AcquisitionForm step, just as a
            // failing form constructor would.
            if (step == "AcquisitionForm") throw std::runtime_error("Création impossible");
        };
        // guarded returns false when the call throws; the box then starts with the exception's
        // text.
        QVERIFY(!plat::guarded([&] { RunProgram(*qApp, {}, o); }));
        QVERIFY(dialogs.shown().back().text.startsWith("Création impossible"));
        // Even on failure the splash is released and no splash window is left. The main window is
        // gone and the loop never starts.
        QVERIFY(steps.contains("splash released"));
        QVERIFY(!steps.contains("loop"));
        for (QWidget* w : QApplication::topLevelWidgets()) QVERIFY(!qobject_cast<TfrmSplash*>(w));
        QVERIFY(!apptest::mainWindow());
    }

    void noPrinter()
    {
        RuntimeDir runtime;
        AppEnv env;
        plat::ScriptedDialogs dialogs;
        QStringList steps;
        StartupOptions o;
        o.instanceName = "noprinter";
        o.printers = [] { return QStringList(); };
        o.trace = [&](const QString& step) { steps << step; };
        // With no printer the start returns 1 after the printers step alone, with a single error
        // box.
        QCOMPARE(RunProgram(*qApp, {}, o), 1);
        QCOMPARE(steps, QStringList{"printers"});
        QCOMPARE(int(dialogs.shown().size()), 1);
        QCOMPARE(dialogs.shown()[0].text, QString("Au moins une imprimante doit être installée sur le système\npour que "
                                                  "le logiciel puisse fonctionner correctement.\nL'application va se "
                                                  "terminer..."));
        QCOMPARE(dialogs.shown()[0].type, plat::MsgType::Error);
    }

    void fileSizeLimitSignalIgnored()
    {
        // Ignored from the start, a write past the limit fails with an error the save reports.
        RuntimeDir runtime;
        AppEnv env;
        plat::ScriptedDialogs dialogs;
        // Setting the default first means the check below can only pass if the start itself
        // ignores SIGXFSZ. It is set even though the start ends at the printer check with exit 1.
        std::signal(SIGXFSZ, SIG_DFL);
        StartupOptions o;
        o.instanceName = "sizelimit";
        o.printers = [] { return QStringList(); };
        QCOMPARE(RunProgram(*qApp, {}, o), 1);
        struct sigaction action {};
        QCOMPARE(sigaction(SIGXFSZ, nullptr, &action), 0);
        QVERIFY(action.sa_handler == SIG_IGN);
    }

    // The program's start makes the error box the reporter of guarded handlers: an exception in
    // a slot of the device libraries, which know of no box, reaches the user as the box.
    void startInstallsTheErrorBox()
    {
        RuntimeDir runtime;
        AppEnv env;
        plat::ScriptedDialogs dialogs;
        // The reporter is cleared so that only the start can install the box; the old one is put
        // back at the end.
        const plat::ExceptionReporter before = plat::setExceptionReporter(nullptr);
        StartupOptions o;
        o.instanceName = "errorbox";
        o.printers = [] { return QStringList(); };
        QCOMPARE(RunProgram(*qApp, {}, o), 1);
        QCOMPARE(int(dialogs.shown().size()), 1);   // the missing printer's box

        struct Handler {
            void tick() { throw std::runtime_error("Liaison perdue avec le p\u00E9n\u00E9trom\u00E8tre"); }
        } handler;
        QTimer timer;
        timer.setSingleShot(true);
        // guardedSlot wraps tick so its exception is caught and passed to the reporter the start
        // installed. The box text gets a full stop added.
        QObject::connect(&timer, &QTimer::timeout, plat::guardedSlot(&handler, &Handler::tick));
        timer.start(0);
        QTRY_COMPARE(int(dialogs.shown().size()), 2);
        QCOMPARE(dialogs.shown()[1].text, QStringLiteral("Liaison perdue avec le p\u00E9n\u00E9trom\u00E8tre."));
        QCOMPARE(dialogs.shown()[1].type, plat::MsgType::Error);
        QCOMPARE(dialogs.shown()[1].buttons, plat::MsgButtons(plat::mbOK));
        plat::setExceptionReporter(before);
    }

    void noDisplay()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With every display variable removed, the "--main" child must fail with exit 1, one
        // stderr line naming DISPLAY and no stdout.
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(v);
        p.setProcessEnvironment(env);
        p.start(selfPath, {"--main"});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 1);
        const QStringList err = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(err.size(), 1);
        QVERIFY(err[0].contains("DISPLAY"));
        QVERIFY(p.readAllStandardOutput().isEmpty());
    }

    void secondInstanceHandsOver()
    {
        QTemporaryDir data;
        RuntimeDir runtime;
        Instance a;
        a.start(runtime.dir.path(), data.path());
        // The first instance reaches the event loop and holds the lock and the socket.
        QVERIFY2(a.waitFor("loop"), qPrintable(a.out));
        {
            Instance b;
            b.start(runtime.dir.path(), data.path());
            const QStringList lines = b.finish();
            QCOMPARE(b.p.exitCode(), 0);
            // The second start exits 0 after tracing "second" and then the printer check, and does
            // not go on to a window.
            QCOMPARE(lines, QStringList({"second", "printers"}));
        }
        // The first instance traces "raise" once the hand-over reaches it.
        QVERIFY2(a.waitFor("raise"), qPrintable(a.out));
        // The first dies hard: the next start takes its place.
        a.p.kill();
        a.p.waitForFinished(5000);
        Instance c;
        c.start(runtime.dir.path(), data.path());
        QVERIFY2(c.waitFor("MainWindow"), qPrintable(c.out));
    }

    // The command is the line "raise\n". Split writes must be joined before it is read, while
    // another command or a leading stray byte must not raise.
    void raiseInPieces_data()
    {
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<bool>("raised");
        QTest::newRow("whole") << QByteArrayList{"raise\n"} << true;
        QTest::newRow("two pieces") << QByteArrayList{"ra", "ise\n"} << true;
        QTest::newRow("other command") << QByteArrayList{"quit\n"} << false;
        QTest::newRow("wrong start") << QByteArrayList{"x", "raise\n"} << false;
    }
    void raiseInPieces()
    {
        QFETCH(QByteArrayList, pieces);
        QFETCH(bool, raised);
        RuntimeDir runtime;
        SingleInstance first("pieces");
        // The lock is taken first and then the socket listens; raiseRequested comes from that
        // socket.
        QVERIFY(first.tryLock() && first.listen());
        bool got = false;
        connect(&first, &SingleInstance::raiseRequested, this, [&] { got = true; });
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        QVERIFY(socket.waitForConnected(2000));
        for (const QByteArray& piece : pieces) {
            socket.write(piece);
            socket.flush();
            // 50 ms between writes makes the pieces arrive separately rather than as one read.
            QTest::qWait(50);
        }
        if (raised) QTRY_VERIFY(got);
        else {
            // For the rows that must not raise, 100 ms more gives a late raiseRequested time to
            // show.
            QTest::qWait(100);
            QVERIFY(!got);
        }
    }

    void secondInstanceWithoutFirstWindow()
    {
        QTemporaryDir data;
        RuntimeDir runtime;
        // The lock is held, but nobody answers on the socket.
        SingleInstance holder("strativore-test");
        QVERIFY(holder.tryLock());
        {
            Instance b;
            b.start(runtime.dir.path(), data.path());
            const QStringList lines = b.finish();
            QCOMPARE(b.p.exitCode(), 0);
            // The child traces "second", shows the error box, runs the printer check and exits 0.
            QCOMPARE(lines, QStringList({"second", "box: Une erreur est survenue lors de la lecture dans la base de "
                                                   "registre.", "printers"}));
        }
        {
            // The printer check runs in a second instance too.
            Instance b;
            b.start(runtime.dir.path(), data.path(), {"--no-printer"});
            const QStringList lines = b.finish();
            QCOMPARE(b.p.exitCode(), 1);
            // Four lines: "second", the error box, "printers", then the no-printer box, with exit
            // 1.
            QCOMPARE(lines.size(), 4);
            QVERIFY(lines[3].startsWith("box: Au moins une imprimante"));
        }
    }
};

int main(int argc, char** argv)
{
    // A child launched by Instance or noDisplay takes its branch before any test object or
    // QApplication is made here.
    if (argc > 1 && std::strcmp(argv[1], "--instance") == 0) return runInstance(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--main") == 0) return RunMain(argc, argv);
    QApplication app(argc, argv);
    selfPath = QCoreApplication::applicationFilePath();
    TestStartup t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_startup.moc"
