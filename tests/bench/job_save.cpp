// The user's first save after opening a job, against the plain system calls the same bytes
// need. Each run is a process of its own, as a user's session is: it opens the job file from
// the disk (its pages dropped from the cache), then saves it once (backup included); the plain
// run reads the same file from the disk, then writes as many bytes to a new file and syncs
// them. Neither starts with memory an earlier save left behind, so both pay what fresh pages cost
// here. The loads are compared too, from the disk and from the page cache, and the memory the
// save needs beside the job is held against the job file's size.
#include "model/RapportPenetro.h"
#include "support/ChildProcess.h"
#include "support/KldFixtures.h"
#include "support/KldJson.h"
#include "support/KldLargeJob.h"
#include "Figures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Sizes[] = {500, 1000, 2000};
constexpr int Rounds = 11;

double elapsedMs(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Drops the file's pages from the page cache, so the next read comes from the disk as when a
// job is opened long after it was written. The pages are clean: every write here was synced.
bool dropCached(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool dropped = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return dropped;
}

QByteArray rawRead(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    QByteArray buffer(qsizetype(size), Qt::Uninitialized);
    qsizetype done = 0;
    for (ssize_t n; done < buffer.size() && (n = ::read(fd, buffer.data() + done, size_t(buffer.size() - done))) > 0;)
        done += n;
    ::close(fd);
    buffer.truncate(done);
    return buffer;
}

// A new file written in one call and synced.
bool rawWrite(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        ok = n > 0;
        done += n;
    }
    ok = ::fdatasync(fd) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

// The times of one run, in ms: opening from the disk, saving, opening from the page cache; and
// the peak memory the save added, in kB.
struct Run {
    double load = 0, save = 0, cachedLoad = 0, saveMemory = 0;
};

void report(const Run& r, qsizetype bytes)
{
    QTextStream(stdout) << "times " << r.load << ' ' << r.save << ' ' << r.cachedLoad << ' ' << r.saveMemory << ' '
                        << bytes << '\n';
}

// The program: opens the job, saves it once (the first save keeps the opened file as its first
// backup), then opens the saved file again from the page cache.
int runProgram(const QString& path, const QString& reports)
{
    const Settings settings = kld::fixtureSettings(reports);
    const QByteArray native = QFile::encodeName(path);
    if (!dropCached(native))
        return 2;
    Run r;
    TRapportPenetro job(settings);
    QElapsedTimer t;
    t.start();
    if (job.LoadFile(path) != LoadResult::Loaded)
        return 3;
    r.load = elapsedMs(t);
    const testsupport::PeakMemory peak;
    t.start();
    job.SaveToFile();
    r.save = elapsedMs(t);
    r.saveMemory = double(peak.growthKb());
    TRapportPenetro again(settings);
    t.start();
    if (again.LoadFile(path) != LoadResult::Loaded || again.NbTests() != job.NbTests())
        return 4;
    r.cachedLoad = elapsedMs(t);
    report(r, QFileInfo(path).size());
    return 0;
}

// The plain program: reads the file whole, writes its bytes to a new file and syncs it, reads
// that file back.
int runPlain(const QString& path, const QString& copy)
{
    const QByteArray native = QFile::encodeName(path), out = QFile::encodeName(copy);
    if (!dropCached(native))
        return 2;
    Run r;
    QElapsedTimer t;
    t.start();
    const QByteArray bytes = rawRead(native);
    r.load = elapsedMs(t);
    if (bytes.size() != QFileInfo(path).size())
        return 3;
    t.start();
    if (!rawWrite(out, bytes))
        return 4;
    r.save = elapsedMs(t);
    t.start();
    if (rawRead(out).size() != bytes.size())
        return 5;
    r.cachedLoad = elapsedMs(t);
    report(r, bytes.size());
    return 0;
}

// One run in a process of its own; false when it failed.
bool child(const QStringList& arguments, Run& r, qsizetype& bytes)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), arguments);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    QString word;
    QTextStream in(p.readAllStandardOutput());
    in >> word >> r.load >> r.save >> r.cachedLoad >> r.saveMemory >> bytes;
    return word == QLatin1String("times") && in.status() == QTextStream::Ok;
}

// The times of the runs of one kind, the first run (the warm-up) left out.
struct Series {
    std::vector<Run> runs;
    std::vector<double> times(double Run::*field) const
    {
        std::vector<double> v;
        for (size_t i = 1; i < runs.size(); ++i)
            v.push_back(runs[i].*field);
        return v;
    }
};

int run()
{
    QTemporaryDir dir;
    const QString reports = dir.path() + QStringLiteral("/rapports/");
    QDir().mkpath(reports + QStringLiteral("Sauvegardes"));
    std::map<int, QString> jobs;
    for (int tests : Sizes) {
        const Settings settings = kld::fixtureSettings(reports);
        TRapportPenetro job(settings);
        kld::fromJson(kld::largeJob(tests), job);
        job.NomFichier = reports + QStringLiteral("Chantier%1.KLD").arg(tests);
        job.PremiereSauvegarde = false;
        job.SaveToFile();
        jobs[tests] = job.NomFichier;
    }

    std::map<int, Series> programs, plains;
    std::map<int, qsizetype> sizes;
    const QString copy = reports + QStringLiteral("copie.bin");
    for (int tests : Sizes) {
        auto once = [&](Series& series, const QStringList& arguments) {
            Run r;
            QFile::remove(copy);
            if (!child(arguments, r, sizes[tests]))
                return -1.0;
            series.runs.push_back(r);
            return r.save;
        };
        std::vector<double> unused;
        if (!bench::inTurns(
                Rounds, [&] { return once(programs[tests], {QStringLiteral("--program"), jobs[tests], reports}); },
                [&] { return once(plains[tests], {QStringLiteral("--plain"), jobs[tests], copy}); }, unused, unused)) {
            bench::printFailure(QStringLiteral("job save, %1 tests").arg(tests), QStringLiteral("a run failed"));
            return 1;
        }
        QFile::remove(copy);
    }

    for (int tests : Sizes) {
        const QString size = QStringLiteral("%1 tests, %2 MB").arg(tests).arg(double(sizes[tests]) / 1e6, 0, 'f', 1);
        const Series &p = programs[tests], &b = plains[tests];
        bench::print({QStringLiteral("job save, %1: the first save after opening the job").arg(size),
                      QStringLiteral("ms"), bench::spread(p.times(&Run::save)),
                      QStringLiteral("raw write+fdatasync to a new file"), bench::spread(b.times(&Run::save)), 2.0});
    }
    for (int tests : Sizes) {
        // A save that built the file whole beside the job would add the file's size.
        std::vector<double> mb = programs[tests].times(&Run::saveMemory);
        for (double& v : mb)
            v *= 1024 / 1e6;
        bench::print({QStringLiteral("job save, %1 tests: memory the save adds at its peak").arg(tests),
                      QStringLiteral("MB"), bench::spread(mb), QStringLiteral("the job file's size"),
                      bench::limit(double(sizes[tests]) / 1e6), 0.1});
    }
    for (int tests : Sizes) {
        const Series &p = programs[tests], &b = plains[tests];
        bench::print({QStringLiteral("job load, %1 tests, from the disk").arg(tests), QStringLiteral("ms"),
                      bench::spread(p.times(&Run::load)), QStringLiteral("raw read"), bench::spread(b.times(&Run::load)), 3.0});
    }
    for (int tests : Sizes) {
        const Series &p = programs[tests], &b = plains[tests];
        bench::print({QStringLiteral("job load, %1 tests, from the page cache").arg(tests), QStringLiteral("ms"),
                      bench::spread(p.times(&Run::cachedLoad)), QStringLiteral("raw read"),
                      bench::spread(b.times(&Run::cachedLoad)), 0});
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        if (argc == 4 && std::strcmp(argv[1], "--program") == 0)
            return runProgram(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        if (argc == 4 && std::strcmp(argv[1], "--plain") == 0)
            return runPlain(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        return run();
    } catch (const std::exception& e) {
        bench::printFailure(QStringLiteral("job save"), QString::fromUtf8(e.what()));
        return 1;
    }
}
