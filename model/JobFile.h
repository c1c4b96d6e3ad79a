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

// Lays items out little-endian in a byte buffer. A job's bytes are built in two passes over the
// same items: a measuring writer counts them, then a writer of that capacity fills one buffer
// without ever growing it. A default writer grows as items come.
class KldWriter {
public:
    KldWriter() = default;
    explicit KldWriter(qsizetype capacity);
    // A writer that counts the bytes of the items written to it and keeps none.
    struct Measuring {};
    explicit KldWriter(Measuring) : m_measuring(true) {}
    KldWriter(const KldWriter&) = delete;
    KldWriter& operator=(const KldWriter&) = delete;

    void u8(std::uint8_t v)
    {
        if (char* p = room(1))
            *p = char(v);
    }
    void boolean(bool v) { u8(v ? 1 : 0); }
    void u16(std::uint16_t v);
    void i16(std::int16_t v) { u16(std::uint16_t(v)); }
    void i32(std::int32_t v);
    void f32(float v);
    void f64(double v);
    void raw(const QByteArray& bytes);
    // int32 length then the bytes, scrambled when asked.
    void bytes(const QByteArray& value, bool scrambled);
    // int32 length then the Windows-1252 bytes of the text, scrambled when asked.
    void text(QStringView value, bool scrambled);

    qsizetype size() const { return m_size; }
    // A copy of the bytes written so far.
    QByteArray data() const { return QByteArray(m_buffer.constData(), m_size); }
    // The bytes written, without a copy; the writer is left empty.
    QByteArray take();

private:
    // Where the next n bytes go; nullptr for a measuring writer.
    char* room(qsizetype n)
    {
        if (m_measuring) {
            m_size += n;
            return nullptr;
        }
        if (n > m_buffer.size() - m_size)
            grow(n);
        char* p = m_next;
        m_next += n;
        m_size += n;
        return p;
    }
    void grow(qsizetype n);
    static std::int32_t lengthOf(qsizetype size);

    QByteArray m_buffer;   // its size is the capacity; the first m_size bytes are written
    char* m_next = nullptr;
    qsizetype m_size = 0;
    bool m_measuring = false;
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
