// Start-up time: from the process's start to its main window fully on screen (the program's
// first show run, the window and its docked view painted, the event loop quiet), against a
// plain Qt Widgets program with a comparable window shown the same way. Each is a program of
// its own linking only what it needs, so the plain one does not load the program's libraries.
// Measured on the offscreen platform, and under Xvfb when it is installed.
#include "Figures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int Rounds = 21;

// A display of our own: Xvfb picks a free number and writes it once it accepts clients. Without
// -noreset it would reset each time a start's window goes, refusing the next start meanwhile.
class OwnXvfb {
public:
    bool start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return false;
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-noreset")});
        QByteArray number;
        QElapsedTimer t;
        t.start();
        while (!number.contains('\n') && t.elapsed() < 10000 && m_server.waitForReadyRead(int(10000 - t.elapsed())))
            number += m_server.readAllStandardOutput();
        bool ok = false;
        const int n = number.trimmed().toInt(&ok);
        if (!ok) {
            stop();
            return false;
        }
        m_display = QStringLiteral(":%1").arg(n);
        return true;
    }
    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    ~OwnXvfb() { stop(); }
    QString display() const { return m_display; }
    QByteArray errors() { return m_server.readAllStandardError(); }
    bool running() const { return m_server.state() == QProcess::Running; }

private:
    QProcess m_server;
    QString m_display;
};

// One timed start; -1 when the window was not fully painted. Each start gets a runtime folder
// of its own: a run ends without unlocking, and the next one would otherwise measure the
// clean-up after a crashed instance instead of a plain start. The home and data folders are
// the bench's, kept from run to run as a user's are.
double runMs(const QString& program, const QProcessEnvironment& base, const QTemporaryDir& dir)
{
    QProcess p;
    QProcessEnvironment env = base;
    const QTemporaryDir runtime(dir.filePath(QStringLiteral("run-XXXXXX")));
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    p.waitForFinished(60000);
    const double ms = t.nsecsElapsed() / 1e6;
    if (p.readAllStandardOutput().contains("painted\n") && p.exitCode() == 0)
        return ms;
    // What the failed start said; a start that works says nothing worth showing.
    std::fprintf(stderr, "%s", p.readAllStandardError().constData());
    return -1;
}

bool measure(const QString& platform, const QProcessEnvironment& env, const QTemporaryDir& dir)
{
    const QString folder = QStringLiteral(STRATIVORE_BENCH_PROGRAMS "/");
    const QString program = folder + QStringLiteral("bench_start_program");
    const QString plain = folder + QStringLiteral("bench_start_plain");
    std::vector<double> programs, plains;
    if (!bench::inTurns(Rounds, [&] { return runMs(program, env, dir); }, [&] { return runMs(plain, env, dir); },
                        programs, plains)) {
        bench::printFailure(QStringLiteral("start-up (%1)").arg(platform), QStringLiteral("a window was not fully painted"));
        return false;
    }
    const bench::Spread p = bench::spread(programs);
    bench::print({QStringLiteral("start-up to the window fully painted after the first show (%1)").arg(platform),
                  QStringLiteral("ms"), p, QStringLiteral("plain Qt Widgets program"), bench::spread(plains), 1.5});
    bench::print({QStringLiteral("start-up to the window fully painted after the first show (%1), time").arg(platform),
                  QStringLiteral("ms"), p, QStringLiteral("limit"), bench::limit(1000), 1.0});
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Nothing of a start reaches the user's own folders.
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("home/.local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home/.config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("home/.cache")));
    QDir().mkpath(dir.filePath(QStringLiteral("home")));

    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DISPLAY"));
    bool ok = measure(QStringLiteral("offscreen"), env, dir);

    OwnXvfb xvfb;
    if (xvfb.start()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        ok = measure(QStringLiteral("Xvfb"), env, dir) && ok;
        if (!ok)
            std::fprintf(stderr, "Xvfb %s running; it said:\n%s", xvfb.running() ? "still" : "no longer",
                         xvfb.errors().constData());
    } else {
        bench::printFailure(QStringLiteral("start-up (Xvfb)"), QStringLiteral("no Xvfb could be started"));
    }
    return ok ? 0 : 1;
}
