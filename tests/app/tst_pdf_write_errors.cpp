// A PDF that cannot be written, run in a child process: past a file-size limit and on a small
// full file system, the report tool and the program's PDF export end normally with "Impossible
// d'écrire le fichier …", leave nothing in the folder and keep an earlier file of that name
// whole; the program goes on and exports elsewhere afterwards.
#include "app/JobFileCommands.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "report/SuperPrint.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {
QString selfPath;
const QByteArray Earlier = "ancien rapport, gardé tel quel\n";
const QString Target = QStringLiteral("rapport.PDF");

// The child side: the program started as it starts, the job (args[2]) opened, then the PDF
// export run through its button into the target (args[3]), then again into a folder with room
// (args[4]). Every box and every file handed to the viewer goes to stdout.
int runProgramExport(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream out(stdout);
    auto say = [&out](const QString& line) {
        out << line << '\n';
        out.flush();
    };
    plat::ScriptedDialogs dialogs;
    dialogs.onMessage = [&](const plat::ScriptedDialogs::Shown& s) {
        say("box: " + s.text);
        return int(plat::mrNone);
    };
    StartupOptions o;
    o.instanceName = QStringLiteral("strativore-pdf-errors");
    o.trace = [&](const QString& step) {
        if (step != QLatin1String("shown"))
            return;
        TMainWindow* w = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<TMainWindow*>(top))
                w = m;
        if (!w) {
            say("no main window");
            QCoreApplication::exit(1);
            return;
        }
        SuperPrint.OpenFile = [&](const QString& f) { say("open: " + f); };
        say(w->FileCommands().OpenReport(args[2]) ? "opened" : "not opened");
        dialogs.answerFile(args[3]);
        w->BtnExportPDF->trigger();
        // Room again, as when the user has made some: a file-size limit is lifted.
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        dialogs.answerFile(args[4]);
        w->BtnExportPDF->trigger();
        say("done");
        QCoreApplication::exit(0);
    };
    return RunProgram(app, {}, o);
}

QByteArray noisyJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(20261217);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Mounts of this test's own: the test thread gets a private mount namespace once (its children
// inherit it); false where the system refuses one.
bool privateMounts()
{
    static const bool made = ::unshare(CLONE_NEWNS) == 0
                             && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return made;
}

// A file system of `bytes` (whole pages) over a folder, for as long as it lives.
struct SmallDisk {
    QByteArray path;
    bool mounted = false;
    SmallDisk(const QString& folder, qint64 bytes) : path(QFile::encodeName(folder))
    {
        const QByteArray size = "size=" + QByteArray::number((bytes + 4095) / 4096 * 4096);
        mounted = ::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, size.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2(path.constData(), MNT_DETACH);
    }
};
} // namespace

class TestPdfWriteErrors : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_job;
    qint64 m_photo = 0;    // size of the job's photo, which only the finishing puts in
    qint64 m_pdf[2] = {};  // size of the finished report: the tool's, the program's

    // Runs the tool, or the program's export (which then exports again into `elsewhere`),
    // with a file-size limit when limit > 0; its stdout and stderr.
    QString run(QProcess& p, bool program, const QString& target, const QString& elsewhere, qint64 limit)
    {
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", m_dir.filePath("share"));
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        if (program)
            env.insert("ASAN_OPTIONS", "detect_leaks=0");
        p.setProcessEnvironment(env);
        if (limit > 0) {
            // The program ignores the limit's signal from its start; the tool is made to here.
            const rlim_t size = rlim_t(limit);
            const bool ignoreSignal = !program;
            p.setChildProcessModifier([size, ignoreSignal] {
                if (ignoreSignal)
                    std::signal(SIGXFSZ, SIG_IGN);
                rlimit r{};
                ::getrlimit(RLIMIT_FSIZE, &r);
                r.rlim_cur = size;
                ::setrlimit(RLIMIT_FSIZE, &r);
            });
        }
        if (program)
            p.start(selfPath, {"--export", m_job, target, elsewhere});
        else
            p.start(testsupport::toolPath("report"), {m_job, target, "--encrypt"});
        if (!p.waitForFinished(180000))
            return QStringLiteral("(still running)");
        return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The rich job with a photo: the draft holds a small stand-in picture, the finished
        // file the photo's own bytes, so the finishing writes much more than the draft.
        TRapportPenetro job(ConfigurationDlg());
        QCOMPARE(job.LoadFromFile(testsupport::dataPath("kld/rich.KLD")), LoadResult::Loaded);
        const QByteArray photo = noisyJpeg(240, 180);
        m_photo = photo.size();
        job.GetTest(1)->Photo = photo;
        m_job = m_dir.filePath("CHANTIER.KLD");
        job.NomFichier = m_job;
        job.SaveToFile();

        if (!QFile::exists(testsupport::toolPath("report")))
            return;
        // The whole report once each, with room: its size; the owner secret is made here.
        for (const bool program : {false, true}) {
            const QString folder = m_dir.filePath(program ? "whole-program" : "whole-tool");
            QVERIFY(QDir().mkpath(folder));
            QProcess p;
            const QString out = run(p, program, folder + "/" + Target, folder + "/again.PDF", 0);
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(out));
            m_pdf[program] = QFileInfo(folder + "/" + Target).size();
            QVERIFY2(m_pdf[program] > m_photo + 20000, qPrintable(out));
        }
    }

    void writeFailure_data()
    {
        QTest::addColumn<bool>("program");   // the export command, else the report tool
        QTest::addColumn<bool>("disk");      // a small full file system, else a file-size limit
        QTest::addColumn<QString>("when");   // where the room runs out
        QTest::addColumn<bool>("earlier");   // a file of the target's name is there before
        for (const bool program : {false, true}) {
            const QString who = program ? "export command" : "report tool";
            for (const bool disk : {false, true}) {
                const QString what = disk ? ", full disk" : ", file-size limit";
                QTest::addRow("%s%s, draft", qPrintable(who), qPrintable(what)) << program << disk << "draft" << true;
                QTest::addRow("%s%s, finishing", qPrintable(who), qPrintable(what)) << program << disk << "finishing" << !disk;
                QTest::addRow("%s%s, last block", qPrintable(who), qPrintable(what)) << program << disk << "end" << disk;
            }
        }
    }
    void writeFailure()
    {
        QFETCH(bool, program);
        QFETCH(bool, disk);
        QFETCH(QString, when);
        QFETCH(bool, earlier);
        if (m_pdf[program] == 0)
            QSKIP("the report tool is not built");
        if (disk && !privateMounts())
            QSKIP("no private mount namespace here (needs CAP_SYS_ADMIN)");

        // Room for: part of the draft; the whole draft and half the finished file; the draft
        // and all of the finished file but its last blocks. The draft is about the finished
        // file less its photo.
        const qint64 pdf = m_pdf[program];
        const qint64 draft = pdf - m_photo;
        qint64 room = when == "draft" ? draft / 4 : when == "finishing" ? pdf - m_photo / 2 : pdf - 1;
        if (disk && when == "finishing")
            room = draft + pdf / 2;
        else if (disk && when == "end")
            room = draft + pdf - 16384;

        static int n = 0;
        const QString folder = m_dir.filePath(QString("run%1").arg(++n));
        QVERIFY(QDir().mkpath(folder));
        std::unique_ptr<SmallDisk> small;
        if (disk) {
            small = std::make_unique<SmallDisk>(folder, room + (earlier ? 4096 : 0));
            QVERIFY(small->mounted);
        }
        const QString target = folder + "/" + Target;
        if (earlier)
            testsupport::writeBytes(target, Earlier);
        const QString elsewhere = m_dir.filePath(QString("elsewhere%1.PDF").arg(n));

        QProcess p;
        const QString both = run(p, program, target, elsewhere, disk ? 0 : room);
        // Ended by itself, not aborted, with the message.
        QVERIFY2(p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit, qPrintable(both));
        const QString message = "Impossible d'écrire le fichier " + target;
        const QStringList lines = both.split('\n', Qt::SkipEmptyParts);
        if (program) {
            QCOMPARE(p.exitCode(), 0);
            QVERIFY2(lines.contains("opened"), qPrintable(both));
            QVERIFY2(lines.contains("box: " + message), qPrintable(both));
            QVERIFY2(!lines.contains("open: " + target), qPrintable(both));
            // The program goes on: the next export, with room, is written and shown.
            QVERIFY2(lines.contains("open: " + elsewhere), qPrintable(both));
            QVERIFY2(lines.contains("done"), qPrintable(both));
            QVERIFY(testsupport::readBytes(elsewhere).startsWith("%PDF-"));
        } else {
            QCOMPARE(p.exitCode(), 1);
            QVERIFY2(lines.contains("report: " + message), qPrintable(both));
        }
        // Nothing new in the folder; an earlier file is as it was.
        QCOMPARE(entries(folder), earlier ? QStringList{Target} : QStringList{});
        if (earlier)
            QCOMPARE(testsupport::readBytes(target), Earlier);
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--export") == 0)
        return runProgramExport(argc, argv);
    QApplication app(argc, argv);
    selfPath = QCoreApplication::applicationFilePath();
    TestPdfWriteErrors t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_pdf_write_errors.moc"
