#pragma once
// Byte layout of the *.KLD job file: little-endian numbers packed by hand, strings as an int32
// length and the bytes (Windows-1252 for texts), lists as an int16 count and strings.
// The scramble of texts is obfuscation only; nothing secret depends on it.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QtEndian>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

class Settings;

constexpr std::int32_t VersionFichierCourante = 48271;
constexpr std::int32_t VersionFichierMax = 48383;
constexpr std::int32_t VersionFichierMin = 48256;
// Files from this version on hold scrambled texts (every accepted version does).
constexpr std::int32_t VersionFichierBrouille = 48130;
// Counts are stored as signed 16-bit numbers.
constexpr int MaxItemsFichier = 32767;

// A read past the end of the data or a length that cannot fit in it.
class KldReadError : public std::runtime_error {
public:
    KldReadError() : std::runtime_error("Erreur de lecture du flux") {}
};

// Lays items out little-endian and hands them to a sink (the job file being written, or bytes
// kept in memory) through a buffer of bounded size, so that a job of any size is written without
// a second copy of it: texts are converted and scrambled straight into the buffer, records longer
// than the buffer go to the sink mostly from where the job holds them. The buffer is kept for the
// thread from one save to the next, so a save after the first touches no fresh memory.
class KldWriter {
public:
    // Takes the next piece of the bytes; false when it could not, after which nothing more is
    // handed on.
    using Sink = std::function<bool(const char* data, qint64 size)>;   // as plat::ByteSink

    explicit KldWriter(Sink sink);
    ~KldWriter();
    KldWriter(const KldWriter&) = delete;
    KldWriter& operator=(const KldWriter&) = delete;

    // The bytes of the items write gives a writer, in memory.
    static QByteArray collect(const std::function<void(KldWriter&)>& write);

    void u8(std::uint8_t v) { *room(1) = char(v); }
    void boolean(bool v) { u8(v ? 1 : 0); }
    void u16(std::uint16_t v) { qToLittleEndian(v, room(2)); }
    void i16(std::int16_t v) { u16(std::uint16_t(v)); }
    void i32(std::int32_t v) { qToLittleEndian(v, room(4)); }
    void f32(float v) { qToLittleEndian(std::bit_cast<std::uint32_t>(v), room(4)); }
    void f64(double v) { qToLittleEndian(std::bit_cast<std::uint64_t>(v), room(8)); }
    // int32 length then the bytes, scrambled when asked.
    void bytes(const QByteArray& value, bool scrambled);
    // int32 length then the Windows-1252 bytes of the text, scrambled when asked.
    void text(QStringView value, bool scrambled);

    // Hands what the buffer still holds to the sink; false when any piece could not be handed on.
    bool finish();
    // Bytes written so far.
    qsizetype size() const { return m_size; }

    // The size of the buffer, and of the pieces handed on but the last.
    static constexpr qsizetype BufferSize = 1024 * 1024;

private:
    // Where the next n bytes go (n <= 8).
    char* room(qsizetype n)
    {
        if (n > m_end - m_next)
            flush();
        char* p = m_next;
        m_next += n;
        m_size += n;
        return p;
    }
    void flush();
    void hand(const char* data, qsizetype size);
    static std::int32_t lengthOf(qsizetype size);

    Sink m_sink;
    std::unique_ptr<char[]> m_own;   // when the thread's kept buffer is taken by another writer
    char* m_begin = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    qsizetype m_size = 0;
    bool m_kept = false;   // writes through the thread's kept buffer
    bool m_ok = true;      // every piece handed on was taken
};

// Reads items from a job file as parsing goes, a window of the file at a time: the disk keeps
// reading ahead while the items already read are decoded, and long records go from the file
// straight into their own buffer. Every read is checked against the bytes the file held when it
// was opened. The reader context carries the version of the file and the settings that give
// absent test conditions their values.
class KldReader {
public:
    // file is open for reading at its start and holds size bytes.
    KldReader(QIODevice& file, qint64 size, const Settings& settings)
        : m_file(file), m_size(size), m_settings(settings) {}
    KldReader(const KldReader&) = delete;
    KldReader& operator=(const KldReader&) = delete;

    // The version word at the start of the file, which the version-dependent reads then test;
    // false when the file is shorter than 4 bytes.
    bool readVersion();

    std::uint8_t u8() { return std::uint8_t(*take(1)); }
    bool boolean() { return u8() != 0; }
    std::uint16_t u16() { return qFromLittleEndian<std::uint16_t>(take(2)); }
    std::int16_t i16() { return std::int16_t(u16()); }
    std::int32_t i32() { return qFromLittleEndian<std::int32_t>(take(4)); }
    float f32() { return std::bit_cast<float>(qFromLittleEndian<std::uint32_t>(take(4))); }
    double f64() { return std::bit_cast<double>(qFromLittleEndian<std::uint64_t>(take(8))); }
    // int32 length then the bytes; a length of 0 or less is empty. Unscrambles when asked.
    QByteArray bytes(bool scrambled);
    // The same item read as Windows-1252 text.
    QString text(bool scrambled);
    // An int16 count; 0 or less is empty. Checked so that each item can still hold its length.
    int listCount();

    std::int32_t version() const { return m_version; }
    bool from(std::int32_t version) const { return m_version >= version; }
    const Settings& settings() const { return m_settings; }
    qsizetype position() const { return m_pos; }
    qsizetype remaining() const { return m_size - m_pos; }

    // Bytes read from the file at a time.
    static constexpr qsizetype WindowSize = 256 * 1024;

private:
    // The next count bytes; throws when fewer are left.
    const char* take(qsizetype count)
    {
        if (count < 0 || count > remaining())
            throw KldReadError();
        if (count > m_end - m_next)
            fill(count);
        const char* p = m_next;
        m_next += count;
        m_pos += count;
        return p;
    }
    // Reads on until the window holds at least count bytes (count <= remaining()).
    void fill(qsizetype count);
    // Exactly count bytes from the file; throws when it ends first or cannot be read.
    void readFile(char* into, qsizetype count);

    QIODevice& m_file;
    qsizetype m_size;
    qsizetype m_pos = 0;   // of the next item in the file
    QByteArray m_window;   // bytes read from the file and not yet taken: [m_next, m_end)
    const char* m_next = nullptr;
    const char* m_end = nullptr;
    std::int32_t m_version = VersionFichierCourante;
    const Settings& m_settings;
};

// A text item: Windows-1252 bytes, scrambled when asked.
void WriteStreamString(const QString& text, KldWriter& stream, bool scrambled);
void ReadStreamString(QString& text, KldReader& stream, bool scrambled);

// The file name part of a path written with "/" or "\".
QString StripFolder(const QString& path);
