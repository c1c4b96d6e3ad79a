// Start-up time: from process start to the main window shown and painted, against a bare
// QMainWindow with the same menus and toolbars started the same way. The splash is clicked at
// once, as a user in a hurry would; its 1,500 ms minimum is the program's rule, not its cost.
#include "app/MainWindow.h"
#include "app/Splash.h"
#include "app/Startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolBar>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {
QElapsedTimer stepClock;
bool showSteps() { return qEnvironmentVariableIsSet("STRATIVORE_BENCH_STEPS"); }

// Ends the process at the window's first paint.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && qobject_cast<QWidget*>(o) && static_cast<QWidget*>(o)->isWindow()) {
            if (showSteps()) QTextStream(stderr) << "painted " << stepClock.nsecsElapsed() / 1000 << " us\n";
            QTextStream(stdout) << "painted\n";
            std::_Exit(0);   // the time to the first paint is all this run measures
        }
        return false;
    }
};

int runProgram(int argc, char** argv)
{
    QApplication app(argc, argv);
    FirstPaint paint;
    StartupOptions o;
    o.instanceName = "strativore-bench";
    stepClock.start();
    o.trace = [&](const QString& step) {
        if (showSteps()) QTextStream(stderr) << step << " " << stepClock.nsecsElapsed() / 1000 << " us\n";
        if (step == "splash")
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* s = qobject_cast<TfrmSplash*>(w)) s->Image1Click();
        if (step == "MainWindow")
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* main = qobject_cast<TMainWindow*>(w)) main->installEventFilter(&paint);
    };
    return RunProgram(app, {}, o);
}

int runBare(int argc, char** argv)
{
    QApplication app(argc, argv);
    stepClock.start();
    FirstPaint paint;
    QMainWindow w;
    const std::vector<std::pair<const char*, int>> menus = {{"&Fichier", 19}, {"&Pénétrogramme", 6}, {"&Outils", 3}, {"&Aide", 1}};
    QToolBar* bar = w.addToolBar("Standard");
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const auto& [title, n] : menus) {
        QMenu* m = w.menuBar()->addMenu(QString::fromUtf8(title));
        for (int i = 0; i < n; ++i) {
            QAction* a = m->addAction(QStringLiteral("Commande %1").arg(i));
            if (bar->actions().size() < 10) bar->addAction(a);
        }
    }
    w.addToolBar("Quitter")->addAction("&Quitter");
    w.statusBar()->showMessage("Prêt");
    w.installEventFilter(&paint);
    w.showMaximized();
    return app.exec();
}

// One timed start of this program in the given mode; -1 when it did not paint. Each start
// gets a runtime folder of its own: a run ends without unlocking, and the next one would
// otherwise measure the clean-up after a crashed instance instead of a plain start.
double runMs(const QString& self, const QString& mode, const QTemporaryDir& dir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QTemporaryDir runtime(dir.filePath("run-XXXXXX"));
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(self, {mode});
    p.waitForFinished(30000);
    const double ms = t.nsecsElapsed() / 1e6;
    return p.readAllStandardOutput().contains("painted") ? ms : -1;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--program") == 0) return runProgram(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) return runBare(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString self = QCoreApplication::applicationFilePath();
    // The two kinds of start take turns, so a machine busy with other work slows both alike;
    // the first pair warms the caches.
    std::vector<double> programs, bares;
    QTextStream out(stdout);
    for (int i = 0; i < 16; ++i) {
        const double program = runMs(self, "--program", dir);
        const double bare = runMs(self, "--bare", dir);
        if (program < 0 || bare < 0) {
            out << "startup: a run did not paint its window\n";
            return 1;
        }
        if (i > 0) {
            programs.push_back(program);
            bares.push_back(bare);
        }
    }
    const double program = median(programs), bare = median(bares);
    out << QStringLiteral("startup: %1 ms to the painted main window, bare QMainWindow %2 ms, ratio %3 (goal <= 1.5, < 1000 ms)\n")
               .arg(program, 0, 'f', 0)
               .arg(bare, 0, 'f', 0)
               .arg(program / bare, 0, 'f', 2);
    return 0;
}
