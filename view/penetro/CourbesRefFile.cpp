/*
 * Converts the user-curve rows to and from a binary stream, and reads or writes that stream as a
 * file. Encode writes a fixed header (stamp, total length, section name, one type name per
 * column), then each row as a mark, a flag and eleven flagged texts, then one node record (index,
 * state) per row. Decode checks each part in the same order and returns the rows in the order the
 * node records give. Read checks the stamp and the recorded length against the file size before
 * reading the rest and handing it to Decode.
 */
#include "view/penetro/CourbesRefFile.h"

#include "model/Folders.h"
#include "platform/Cp1252.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>

namespace CurveFile {

namespace {

constexpr char Stamp[4] = {0x02, 0x00, 0x04, 0x00};
constexpr char Section[] = "DataController1";
constexpr char ValueType[] = "TcxStringValueType";
constexpr char RowMark[] = "DXAFMT";
// Encode writes a state of 0 for every node; Decode refuses any state with this bit set.
constexpr quint32 NodeHasChildren = 4;

void putInt(QByteArray& out, qint32 value)
{
    char b[4];
    qToLittleEndian(value, b);
    out.append(b, 4);
}

void putText(QByteArray& out, const QByteArray& text)
{
    putInt(out, qint32(text.size()));
    out.append(text);
}

// Reads the stream with every length checked against the bytes left.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}

    qsizetype left() const { return m_bytes.size() - m_pos; }
    // A negative length read from the stream, or one past the end, raises FormatError before
    // anything is copied, so mid never reads out of range and no oversized buffer is built.
    QByteArray take(qsizetype n)
    {
        if (n < 0 || n > left())
            throw FormatError();
        QByteArray out = m_bytes.mid(m_pos, n);
        m_pos += n;
        return out;
    }
    quint8 byte() { return quint8(take(1).at(0)); }
    // take(4) either returns exactly 4 bytes or throws, so constData always has 4 bytes to
    // convert.
    qint32 int32() { return qFromLittleEndian<qint32>(take(4).constData()); }
    QByteArray text() { return take(int32()); }
    void expectText(const char* expected)
    {
        if (text() != QByteArray(expected))
            throw FormatError();
    }

private:
    // Held by reference: the byte array must outlive the reader, as it does within Decode.
    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
};

} // namespace

QByteArray Encode(const QList<CurveRow>& rows)
{
    QByteArray out;
    out.append(Stamp, 4);
    // Placeholder at offset 4, overwritten at the end with the whole stream's size, these first 8
    // bytes included.
    putInt(out, 0);   // total length, filled in at the end
    putText(out, Section);
    putInt(out, CurveTable::ColumnCount);
    for (int c = 0; c < CurveTable::ColumnCount; ++c)
        putText(out, ValueType);
    putInt(out, qint32(rows.size()));
    for (const CurveRow& row : rows) {
        out.append(RowMark, 6);
        out.append('\0');   // the row exists
        for (int c = 0; c < CurveTable::ColumnCount; ++c) {
            out.append('\0');   // the cell holds a text
            // Cells past the row's end are written as empty texts, so every row has exactly
            // ColumnCount cells, each with flag 0 and never the 1 that Decode accepts as no value.
            putText(out, plat::toCp1252(c < row.size() ? row.at(c) : QString()));
        }
    }
    putInt(out, qint32(rows.size()));
    // Node records list the rows in their own order, so Decode gives back the same order.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        putInt(out, qint32(i));
        putInt(out, 0);   // node state: no children
    }
    qToLittleEndian(qint32(out.size()), out.data() + 4);
    return out;
}

QList<CurveRow> Decode(const QByteArray& bytes)
{
    Reader r(bytes);
    if (r.take(4) != QByteArray(Stamp, 4))
        throw FormatError();
    // The recorded total length must equal the buffer size exactly, so a truncated or extended
    // stream is refused here.
    if (r.int32() != bytes.size())
        throw FormatError();
    r.expectText(Section);
    if (r.int32() != CurveTable::ColumnCount)
        throw FormatError();
    for (int c = 0; c < CurveTable::ColumnCount; ++c)
        r.expectText(ValueType);

    // Example: with 60 bytes left, the count may be at most (60 - 4) / 26 = 2.
    const qint32 count = r.int32();
    // A row takes at least 18 bytes (mark, flag, eleven empty cells) plus its 8-byte node,
    // after which the node count follows: a count beyond what is left is a damaged file.
    if (count < 0 || count > (r.left() - 4) / 26)
        throw FormatError();
    QList<CurveRow> records;
    records.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        if (r.take(6) != QByteArray(RowMark) || r.byte() != 0)
            throw FormatError();
        CurveRow row;
        for (int c = 0; c < CurveTable::ColumnCount; ++c) {
            const quint8 flag = r.byte();
            if (flag == 0)
                row.append(plat::fromCp1252(r.text()));
            else if (flag == 1)
                row.append(QString());   // no value
            else
                throw FormatError();
        }
        records.append(row);
    }

    // The node count must repeat the row count.
    if (r.int32() != count)
        throw FormatError();
    QList<CurveRow> rows;
    rows.reserve(count);
    QList<bool> used(count, false);
    // Each node names one record by index. Duplicate or out-of-range indexes, and nodes with
    // children, are refused, so each record is used exactly once and the rows come back as a
    // reordering of the records.
    for (qint32 i = 0; i < count; ++i) {
        const qint32 index = r.int32();
        const quint32 state = quint32(r.int32());
        if (index < 0 || index >= count || used.at(index) || (state & NodeHasChildren))
            throw FormatError();
        used[index] = true;
        rows.append(records.at(index));
    }
    // Trailing bytes make the stream invalid, so the parsed content must use exactly the recorded
    // length.
    if (r.left() != 0)
        throw FormatError();
    return rows;
}

QString DataFilePath()
{
    return GetDataFolder() + QLatin1String(FileName);
}

QString FileToRead(const QString& dataFile, const QString& programFile)
{
    // The data folder's file wins even when a copy beside the program also exists; an empty
    // programFile skips the second check.
    if (QFileInfo::exists(dataFile))
        return dataFile;
    if (!programFile.isEmpty() && QFileInfo::exists(programFile))
        return programFile;
    return QString();
}

QString FileToRead()
{
    return FileToRead(DataFilePath(), GetProgramFolder() + QLatin1String(FileName));
}

QList<CurveRow> Read(const QString& path)
{
    const auto cannotRead = [&path] {
        return std::runtime_error(QStringLiteral("Impossible de lire le fichier %1 !").arg(path).toStdString());
    };
    QFile file(path);
    qint64 size = 0;
    try {
        // Any failure to open is raised again with the French message naming the path; the
        // returned size drives the checks below.
        size = plat::openForReading(file);
    } catch (const std::runtime_error&) {
        throw cannotRead();
    }
    // The stamp and the file's recorded length come first: a file they do not describe is
    // refused before the rest of it is read.
    QByteArray bytes = file.read(8);
    if (bytes.size() < 8 || !bytes.startsWith(QByteArray(Stamp, 4))
        || qFromLittleEndian<qint32>(bytes.constData() + 4) != size)
        throw FormatError();
    // Grows the buffer to the full recorded size, keeping the 8 bytes already read at its start;
    // the rest is read straight after them.
    bytes.resize(qsizetype(size));
    if (file.read(bytes.data() + 8, size - 8) != size - 8)
        throw cannotRead();
    return Decode(bytes);
}

void Write(const QString& path, const QList<CurveRow>& rows)
{
    // The folder is created first, so a data folder that does not exist yet does not make the save
    // fail.
    QDir().mkpath(QFileInfo(path).absolutePath());
    plat::SaveError error;
    if (!plat::saveWholeFile(path, Encode(rows), error))
        throw std::runtime_error(
            QStringLiteral("Impossible d'enregistrer les courbes dans le fichier %1 !\n%2")
                .arg(path, error.text)
                .toStdString());
}

} // namespace CurveFile
