// The program on a real X server: started as a user starts it, a job opened once the window's
// first show is done and a test shown, then a screenshot of the screen. Skipped when Xvfb is
// not installed.
#include "AppFixture.h"

#include "app/Startup.h"
#include "model/AppInfo.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "support/UnexpectedBoxes.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <cstring>

namespace {
QString selfPath;

// The child side: the program with a job opened once it runs, then a screenshot.
int runProgram(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString job = args.value(2), shot = args.value(3), logoFolder = args.value(4);
    QTextStream out(stdout);
    // No box is expected: one that comes up is reported at once instead of waiting for an answer.
    testsupport::RealBoxes realBoxes;
    testsupport::ModalDriver driver;
    driver.onShown = [&](QWidget* w) {
        const auto* box = qobject_cast<QMessageBox*>(w);
        out << "box: " << (box ? box->text() : w->windowTitle()) << "\n";
        out.flush();
        std::_Exit(3);
    };
    StartupOptions o;
    o.instanceName = "strativore-smoke";
    auto screenshot = [&] {
        out << "tests " << apptest::mainWindow()->TreeRapports->topLevelItemCount() << "\n";
        out << "title " << apptest::mainWindow()->windowTitle() << "\n";
        out << "view " << (apptest::mainWindow()->Tree().CoverPageShown() ? "cover" : "test") << "\n";
        out << "logo " << RapportPenetro->Cartouche.FichierLogo << "\n";
        const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(shot, "PNG");
        out << (saved ? "shot" : "no shot") << "\n";
        out.flush();
        QCoreApplication::exit(0);
    };
    // The test view is up once the tree has reported the selection; then it is given time to paint.
    QTimer viewShown;
    viewShown.setInterval(20);
    QObject::connect(&viewShown, &QTimer::timeout, qApp, [&] {
        if (apptest::mainWindow()->Tree().CoverPageShown()) return;
        viewShown.stop();
        QTimer::singleShot(500, qApp, screenshot);
    });
    o.trace = [&](const QString& step) {
        // The job's logo lies in this program folder, so opening it asks nothing.
        if (step == "loop") ConfigurationDlg().RepertoireBase = logoFolder;
        if (step != "shown") return;
        out << "first show " << (apptest::mainWindow()->FirstShowDone() ? "done" : "not done") << "\n";
        // A user's command comes from the event loop, after the first show: so does this one.
        QTimer::singleShot(0, qApp, [&] {
            out << "opened " << (apptest::mainWindow()->FileCommands().OpenReport(job) ? "yes" : "no") << "\n";
            apptest::mainWindow()->Tree().SelectTest(1);
            viewShown.start();
        });
    };
    return RunProgram(app, {}, o);
}
}

class TestXvfb : public QObject {
    Q_OBJECT
private slots:
    void programOnXServer()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty()) QSKIP("Xvfb is not installed");
        QTemporaryDir dir;
        QProcess server;
        server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        QVERIFY(server.waitForStarted(5000));
        QString display;
        QElapsedTimer t;
        t.start();
        while (display.isEmpty() && t.elapsed() < 10000) {
            server.waitForReadyRead(200);
            display = QString::fromLatin1(server.readAllStandardOutput()).trimmed();
        }
        QVERIFY2(!display.isEmpty(), "Xvfb gave no display number");

        const QString job = dir.filePath("Chantier.KLD");
        QVERIFY(QFile::copy(testsupport::dataPath("kld/rich.KLD"), job));
        const QString shot = dir.filePath("shot.png");
        const QString logoFolder = dir.filePath("program/");
        QDir().mkpath(logoFolder);
        QImage logo(120, 60, QImage::Format_RGB32);
        logo.fill(Qt::darkGreen);
        QVERIFY(logo.save(logoFolder + "LOGO.JPG", "JPG"));
        QDir().mkpath(dir.filePath("run"));
        QFile::setPermissions(dir.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", ":" + display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("HOME", dir.path());
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(selfPath, {"--program", job, shot, logoFolder});
        const bool finished = program.waitForFinished(60000);
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        if (!finished) program.kill();
        server.kill();
        server.waitForFinished(5000);
        QVERIFY2(finished && program.exitCode() == 0, qPrintable(out));
        QVERIFY2(out.contains("first show done\n"), qPrintable(out));
        QVERIFY2(out.contains("opened yes\n"), qPrintable(out));
        QVERIFY2(out.contains("tests 2\n"), qPrintable(out));
        QVERIFY2(out.contains("view test\n"), qPrintable(out));
        QVERIFY2(out.contains("logo LOGO.JPG\n"), qPrintable(out));
        QVERIFY2(out.contains("title " + GetApplicationTitle() + " - Chantier.KLD\n"), qPrintable(out));
        QVERIFY2(out.contains("shot\n"), qPrintable(out));

        QImage image(shot);
        QCOMPARE(image.size(), QSize(1280, 800));
        // A painted window has many colours; a blank or black screen has one or two.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
        if (qEnvironmentVariableIsSet("STRATIVORE_KEEP_SHOT")) QFile::copy(shot, qEnvironmentVariable("STRATIVORE_KEEP_SHOT"));
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--program") == 0) return runProgram(argc, argv);
    QApplication app(argc, argv);
    selfPath = QCoreApplication::applicationFilePath();
    TestXvfb t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_xvfb.moc"
