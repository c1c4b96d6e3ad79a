#pragma once
// Raw impulse records: each rod's stream bytes kept as one bare zlib stream (level 9),
// their extraction to ".bin" files and the ".bin" series read back by the replay.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace rawrecords {

// Largest record a rod can hold, and what inflating accepts (a job file is outside input).
constexpr qint64 MaxRawBytes = 4000000;
constexpr qint64 InflateCap = MaxRawBytes + 65536;

// One RFC 1950 stream at level 9 (never qCompress, which adds a length prefix).
QByteArray compress(const QByteArray& raw);

// Builds one record as the rod's bytes arrive, so that the rod end only finishes the stream:
// compressing a whole rod at level 9 in one call takes seconds on the window's thread.
// The result is the same kind of stream as compress() gives.
class StreamCompressor {
public:
    StreamCompressor();
    ~StreamCompressor();
    StreamCompressor(const StreamCompressor&) = delete;
    StreamCompressor& operator=(const StreamCompressor&) = delete;

    void feed(const char* data, qsizetype size);
    // Bytes fed since the last finish or reset.
    qint64 fed() const { return m_fed; }
    // The complete stream of everything fed; the compressor then starts a new record.
    QByteArray finish();
    void reset();

private:
    void run(const char* data, qsizetype size, int flush);
    struct State;
    State* m_z;
    QByteArray m_out;
    qint64 m_fed = 0;
};

enum class InflateStatus { Ok, Corrupt, TooLarge };
// Inflates a whole stream, refusing anything beyond cap bytes.
InflateStatus inflate(const QByteArray& record, QByteArray& out, qint64 cap = InflateCap);
// Streams the inflated bytes into path; on any failure the partial file is removed.
// error receives a French text for the user.
InflateStatus inflateToFile(const QByteArray& record, const QString& path, QString& error,
                            qint64 cap = InflateCap);

// The test number as it may appear in a file name: separators and control characters become "_".
QString safeNamePart(const QString& numEssai);
// "<job less its last 4 characters> - <NumEssai> - <i>.bin", always in the job file's folder.
QString extractionFileName(const QString& jobPath, const QString& numEssai, int index);

struct ExtractionResult {
    QStringList written;
    QStringList errors;       // one French message per record not written
};
// Writes every record (from 1) beside the job file. Records that fail leave no file.
ExtractionResult extract(const QString& jobPath, const QString& numEssai,
                         const QList<QByteArray>& records);

// The replay series of a chosen file "<base><i>.bin": base + 1 ... base + n while the next exists.
QStringList replaySeries(const QString& chosenFile);

} // namespace rawrecords
