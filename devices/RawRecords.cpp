/*
 * Compresses each rod's raw impulse bytes into one zlib stream, either in one call or bit by bit
 * through StreamCompressor, and inflates stored records back under a size cap. inflate and
 * inflateToFile share one chunked inflater that hands its output to a sink, so the memory and disk
 * paths apply the same cap and the same corruption checks. extract names one .bin file per record
 * beside the job file and writes each one through inflateToFile, collecting a French message for
 * each record that fails. replaySeries rebuilds the numbered series from one chosen file.
 */
#include "devices/RawRecords.h"

#include "model/Folders.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

namespace rawrecords {

QByteArray compress(const QByteArray& raw)
{
    // compressBound is the worst-case output size for this input, so one compress2 call always has
    // room; size then becomes the real length, and the buffer is trimmed to it below.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                             reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()), 9);
    if (rc != Z_OK)
        throw std::runtime_error("zlib compress2 failed");
    out.resize(qsizetype(size));
    return out;
}

struct StreamCompressor::State {
    z_stream zs{};
};

StreamCompressor::StreamCompressor() : m_z(new State)
{
    // A throwing constructor means the destructor never runs, so State is freed here by hand.
    if (deflateInit(&m_z->zs, 9) != Z_OK) {
        delete m_z;
        throw std::runtime_error("zlib deflateInit failed");
    }
}

StreamCompressor::~StreamCompressor()
{
    deflateEnd(&m_z->zs);
    delete m_z;
}

// Deflates through a 16 KiB stack buffer and appends each filled part to m_out. With Z_NO_FLUSH
// the loop ends once deflate has taken all input and left room in the buffer; with Z_FINISH it
// repeats until Z_STREAM_END, because the pending output may need several buffers.
void StreamCompressor::run(const char* data, qsizetype size, int flush)
{
    z_stream& zs = m_z->zs;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zs.avail_in = uInt(size);
    char chunk[16384];
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        const int rc = deflate(&zs, flush);
        if (rc == Z_STREAM_ERROR)
            throw std::runtime_error("zlib deflate failed");
        m_out.append(chunk, qsizetype(sizeof chunk - zs.avail_out));
        if (flush == Z_FINISH ? rc == Z_STREAM_END : (zs.avail_out != 0 && zs.avail_in == 0))
            break;
    }
}

void StreamCompressor::feed(const char* data, qsizetype size)
{
    if (size <= 0)
        return;
    run(data, size, Z_NO_FLUSH);
    // Counts input bytes, not compressed ones.
    m_fed += size;
}

QByteArray StreamCompressor::finish()
{
    run(nullptr, 0, Z_FINISH);
    // Copied before reset, which empties m_out and resets the deflate state so the next feed
    // starts a new stream.
    QByteArray out = m_out;
    reset();
    return out;
}

void StreamCompressor::reset()
{
    deflateReset(&m_z->zs);
    m_out = QByteArray();
    m_fed = 0;
}

namespace {
// Inflates record, handing each chunk to sink; stops at the cap.
template <typename Sink>
InflateStatus inflateChunks(const QByteArray& record, qint64 cap, Sink&& sink)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return InflateStatus::Corrupt;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(record.constData()));
    zs.avail_in = uInt(record.size());
    char chunk[65536];
    qint64 total = 0;
    InflateStatus status = InflateStatus::Corrupt;
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        const int rc = ::inflate(&zs, Z_NO_FLUSH);
        const qint64 produced = qint64(sizeof chunk) - zs.avail_out;
        // Z_BUF_ERROR is tolerated only when the call still produced output.
        if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && produced > 0))
            break;   // data error, or input ended before the stream did
        total += produced;
        // The cap is checked on the running total before the sink sees the chunk. With the default
        // cap of 4065536, a stream that inflates further stops at the 63rd 65536-byte chunk (total
        // 4128768): the sink has received only 4063232 bytes.
        if (total > cap) {
            status = InflateStatus::TooLarge;
            break;
        }
        // A sink that returns false ends the loop with the status still Corrupt.
        if (produced > 0 && !sink(chunk, produced))
            break;
        if (rc == Z_STREAM_END) {
            status = InflateStatus::Ok;
            break;
        }
        if (produced == 0 && zs.avail_in == 0)
            break;   // truncated stream
    }
    inflateEnd(&zs);
    return status;
}
}

InflateStatus inflate(const QByteArray& record, QByteArray& out, qint64 cap)
{
    QByteArray result;
    const InflateStatus st = inflateChunks(record, cap, [&](const char* p, qint64 n) {
        result.append(p, qsizetype(n));
        return true;
    });
    // out is left untouched unless the whole stream inflated.
    if (st == InflateStatus::Ok)
        out = result;
    return st;
}

InflateStatus inflateToFile(const QByteArray& record, const QString& path, QString& error,
                            qint64 cap)
{
    // Written whole beside its name, then put in its place: a link of that name is replaced,
    // never written through, and a failed extraction leaves nothing.
    plat::NewFile f(path);
    if (!f.open()) {
        error = QStringLiteral("Impossible de créer le fichier %1.").arg(QDir::toNativeSeparators(path));
        return InflateStatus::Corrupt;
    }
    bool writeFailed = false;
    InflateStatus st = inflateChunks(record, cap, [&](const char* p, qint64 n) {
        if (!f.write(p, n)) {
            writeFailed = true;
            return false;
        }
        return true;
    });
    // A refused write already ended inflateChunks as Corrupt; writeFailed makes the message name
    // the writing, not the data. A commit that fails after a good inflate is treated the same way.
    if (st == InflateStatus::Ok && (writeFailed || !f.commit(plat::NewFile::Sync::No))) {
        writeFailed = true;
        st = InflateStatus::Corrupt;
    }
    if (st != InflateStatus::Ok) {
        f.cancel();
        if (writeFailed)
            error = QStringLiteral("Erreur d'écriture du fichier %1.").arg(QDir::toNativeSeparators(path));
        else if (st == InflateStatus::TooLarge)
            error = QStringLiteral("Les impulsions enregistrées sont trop volumineuses : le fichier %1 n'a pas été créé.")
                        .arg(QDir::toNativeSeparators(path));
        else
            error = QStringLiteral("Les impulsions enregistrées sont endommagées : le fichier %1 n'a pas été créé.")
                        .arg(QDir::toNativeSeparators(path));
    }
    return st;
}

QString safeNamePart(const QString& numEssai)
{
    QString s = numEssai;
    for (QChar& c : s) {
        // A slash or backslash in the test number would otherwise put the file into another
        // folder.
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    }
    return s;
}

QString extractionFileName(const QString& jobPath, const QString& numEssai, int index)
{
    // With a job path "/d/job.pen", the test number "A/1" and index 2, this gives "/d/job - A_1 -
    // 2.bin".
    return LessLastFour(jobPath) + QStringLiteral(" - ") + safeNamePart(numEssai)
         + QStringLiteral(" - ") + QString::number(index) + QStringLiteral(".bin");
}

ExtractionResult extract(const QString& jobPath, const QString& numEssai,
                         const QList<QByteArray>& records)
{
    ExtractionResult result;
    const QString folder = QFileInfo(jobPath).absolutePath();
    for (int i = 0; i < records.size(); ++i) {
        const QString name = extractionFileName(jobPath, numEssai, i + 1);
        const QFileInfo fi(name);
        // A name that resolves outside the job's folder, or that has no file name, is reported and
        // skipped. The index stays i + 1, so the file numbers still match the record positions.
        if (fi.absolutePath() != folder || fi.fileName().isEmpty()) {
            result.errors << QStringLiteral("Le nom de fichier %1 n'est pas valide.")
                                 .arg(QDir::toNativeSeparators(name));
            continue;
        }
        QString error;
        if (inflateToFile(records[i], name, error) == InflateStatus::Ok)
            result.written << name;
        else
            result.errors << error;
    }
    return result;
}

QStringList replaySeries(const QString& chosenFile)
{
    // Drops ".bin" and the one character before it: "J - T - 1.bin" gives the base "J - T - ".
    // Counting then starts at 1, whichever file was chosen.
    const QString base = chosenFile.left(qMax<qsizetype>(0, chosenFile.size() - 5));
    int n = 1;
    // The first missing number ends the series; file 1 is listed without a check that it exists.
    while (QFileInfo::exists(base + QString::number(n + 1) + QStringLiteral(".bin")))
        ++n;
    QStringList files;
    for (int i = 1; i <= n; ++i)
        files << base + QString::number(i) + QStringLiteral(".bin");
    return files;
}

} // namespace rawrecords
