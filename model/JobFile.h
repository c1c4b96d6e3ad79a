#pragma once
// Byte layout of the *.KLD job file: little-endian numbers packed by hand, strings as an int32
// length and the bytes (Windows-1252 for texts), lists as an int16 count and strings.
// The scramble of texts is obfuscation only; nothing secret depends on it.
#include <QByteArray>
#include <QString>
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

// Appends little-endian items to a byte buffer.
class KldWriter {
public:
    void u8(std::uint8_t v) { m_data.append(char(v)); }
    void boolean(bool v) { u8(v ? 1 : 0); }
    void u16(std::uint16_t v);
    void i16(std::int16_t v) { u16(std::uint16_t(v)); }
    void i32(std::int32_t v);
    void f32(float v);
    void f64(double v);
    void raw(const QByteArray& bytes) { m_data.append(bytes); }
    // int32 length then the bytes, scrambled when asked.
    void bytes(const QByteArray& value, bool scrambled);

    const QByteArray& data() const { return m_data; }

private:
    QByteArray m_data;
};

// Reads items from a byte buffer; every read is checked against the bytes left.
// The reader context carries the version of the file and the settings that give absent
// test conditions their values.
class KldReader {
public:
    KldReader(const QByteArray& data, std::int32_t version, const Settings& settings)
        : m_data(data), m_version(version), m_settings(settings) {}

    std::uint8_t u8();
    bool boolean() { return u8() != 0; }
    std::uint16_t u16();
    std::int16_t i16() { return std::int16_t(u16()); }
    std::int32_t i32();
    float f32();
    double f64();
    // int32 length then the bytes; a length of 0 or less is empty. Unscrambles when asked.
    QByteArray bytes(bool scrambled);
    // An int16 count; 0 or less is empty. Checked so that each item can still hold its length.
    int listCount();

    std::int32_t version() const { return m_version; }
    bool from(std::int32_t version) const { return m_version >= version; }
    const Settings& settings() const { return m_settings; }
    qsizetype position() const { return m_pos; }
    qsizetype remaining() const { return m_data.size() - m_pos; }

private:
    const char* take(qsizetype count);

    const QByteArray& m_data;
    qsizetype m_pos = 4;   // after the version word
    std::int32_t m_version;
    const Settings& m_settings;
};

// A text item: Windows-1252 bytes, scrambled when asked.
void WriteStreamString(const QString& text, KldWriter& stream, bool scrambled);
void ReadStreamString(QString& text, KldReader& stream, bool scrambled);

// The version word at the start of data; false when the data is shorter than 4 bytes.
bool ReadVersionWord(const QByteArray& data, std::int32_t& version);

// The file name part of a path written with "/" or "\".
QString StripFolder(const QString& path);
