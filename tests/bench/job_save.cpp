// Saving and loading a 500-test job (about 30 MB) against the plain system calls the same bytes
// need: a save (backup included, over an existing job file) against a raw write of as many
// bytes plus fdatasync, a load against a raw read of the file, both from the disk. The load is
// also timed from the page cache, where the parsing alone makes the difference.
#include "model/RapportPenetro.h"
#include "support/KldFixtures.h"
#include "support/KldJson.h"
#include "support/KldLargeJob.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double elapsedMs(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// A new file written in one call and synced, as the save's own write is.
bool rawWrite(const QByteArray& path, const QByteArray& bytes)
{
    ::unlink(path.constData());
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

// Drops the file's pages from the page cache, so the next read comes from the disk as when a
// job is opened long after it was written. The pages are clean: every write here was synced.
bool dropCached(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool dropped = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return dropped;
}

qsizetype rawRead(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    QByteArray buffer(qsizetype(size), Qt::Uninitialized);
    qsizetype done = 0;
    for (ssize_t n; done < buffer.size() && (n = ::read(fd, buffer.data() + done, size_t(buffer.size() - done))) > 0;)
        done += n;
    ::close(fd);
    return done;
}

int run(QTextStream& out)
{
    QTemporaryDir dir;
    const QString reports = dir.path() + QStringLiteral("/rapports/");
    QDir().mkpath(reports + QStringLiteral("Sauvegardes"));
    const Settings settings = kld::fixtureSettings(reports);
    TRapportPenetro job(settings);
    kld::fromJson(kld::largeJob(500), job);
    job.NomFichier = reports + QStringLiteral("Chantier.KLD");
    job.PremiereSauvegarde = false;
    job.SaveToFile();   // the job file each timed save replaces and backs up

    QElapsedTimer t;
    std::vector<double> builds;
    QByteArray bytes;
    for (int i = 0; i < 7; ++i) {
        t.start();
        bytes = job.SaveToBytes();
        builds.push_back(elapsedMs(t));
    }
    const QByteArray raw = QFile::encodeName(reports + QStringLiteral("raw.bin"));
    const QByteArray jobPath = QFile::encodeName(job.NomFichier);

    // The kinds of run take turns, so a disk or machine busy with other work slows all alike;
    // the first round warms the caches.
    std::vector<double> saves, writes, loads, reads, cachedLoads, cachedReads;
    for (int i = 0; i < 12; ++i) {
        t.start();
        if (!rawWrite(raw, bytes)) {
            out << "job save: cannot write " << raw << "\n";
            return 1;
        }
        const double write = elapsedMs(t);
        job.Modifie = true;
        t.start();
        job.SaveToFile();
        const double save = elapsedMs(t);
        dropCached(jobPath);
        t.start();
        if (rawRead(jobPath) != bytes.size()) {
            out << "job save: the saved file is not the size of the job's bytes\n";
            return 1;
        }
        const double read = elapsedMs(t);
        TRapportPenetro loaded(settings);
        dropCached(jobPath);
        t.start();
        if (loaded.LoadFile(job.NomFichier) != LoadResult::Loaded || loaded.NbTests() != 500) {
            out << "job save: the saved file does not load\n";
            return 1;
        }
        const double load = elapsedMs(t);
        // The same again with the file's pages still in the cache.
        t.start();
        rawRead(jobPath);
        const double cachedRead = elapsedMs(t);
        TRapportPenetro reloaded(settings);
        t.start();
        if (reloaded.LoadFile(job.NomFichier) != LoadResult::Loaded) {
            out << "job save: the saved file does not load\n";
            return 1;
        }
        const double cachedLoad = elapsedMs(t);
        if (i > 0) {
            writes.push_back(write);
            saves.push_back(save);
            reads.push_back(read);
            loads.push_back(load);
            cachedReads.push_back(cachedRead);
            cachedLoads.push_back(cachedLoad);
        }
    }
    const double save = median(saves), write = median(writes), load = median(loads), read = median(reads);
    out << QStringLiteral("job save: 500 tests, %1 MB: save %2 ms (building the bytes %3 ms), raw write+fdatasync "
                          "%4 ms, ratio %5 (goal <= 2.0)\n")
               .arg(double(bytes.size()) / 1e6, 0, 'f', 1)
               .arg(save, 0, 'f', 0)
               .arg(median(builds), 0, 'f', 0)
               .arg(write, 0, 'f', 0)
               .arg(save / write, 0, 'f', 2);
    out << QStringLiteral("job load: load %1 ms, raw read %2 ms, both from the disk, ratio %3 (goal <= 3.0)\n")
               .arg(load, 0, 'f', 0)
               .arg(read, 0, 'f', 0)
               .arg(load / read, 0, 'f', 2);
    const double cachedLoad = median(cachedLoads), cachedRead = median(cachedReads);
    out << QStringLiteral("job load from the page cache: load %1 ms, raw read %2 ms, ratio %3\n")
               .arg(cachedLoad, 0, 'f', 0)
               .arg(cachedRead, 0, 'f', 0)
               .arg(cachedLoad / cachedRead, 0, 'f', 2);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    try {
        return run(out);
    } catch (const std::exception& e) {
        out << "job save: " << e.what() << "\n";
        return 1;
    }
}
