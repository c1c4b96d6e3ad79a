#pragma once
// A Windows-style initialisation file read and written with the Windows profile rules, so files
// move between installations unchanged. QSettings must not be used for these files: it escapes
// keys and backslashes, splits values at commas, reads UTF-8 only and rewrites the whole file.
//
// Rules: 1252 bytes; CRLF written, LF or CRLF read. Sections and keys match without regard to
// case, the first match wins. Values are trimmed of blanks and lose one pair of matching quotes
// (" or '), and read back to at most 2,047 characters. Lines the program does not know (comments,
// blanks, other sections) are kept. A value with leading or trailing blanks or already wrapped in
// quotes is written inside "..." so it reads back unchanged. CR and LF become a blank on writing;
// a section name holding "]" or a key holding "=" is refused.
#include <QString>
#include <QStringList>

class IniFile {
public:
    static constexpr int MaxValueLength = 2047;

    // Nothing is read yet; load() reads the file.
    explicit IniFile(const QString& path);

    // Reads the file; a missing or unreadable file gives an empty one. True when it was read.
    bool load();
    // Writes every line atomically (temporary file then rename), creating the folder if needed.
    // False when the file could not be written; the previous file is then left as it was.
    bool save() const;

    const QString& path() const { return m_path; }

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;

    // A missing section or key gives def; a present empty key gives "".
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // Decimal, "0x"/"0X" or "$" hexadecimal; anything else gives def.
    int readInteger(const QString& section, const QString& key, int def) const;
    // An integer not 0 is true; a value that is not a number gives def.
    bool readBool(const QString& section, const QString& key, bool def) const;

    // Replaces the key in place, else appends it to its section, else appends the section.
    // False (nothing changed) when the section or key name cannot be stored.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);

    // Removes the section's header and every line up to the next section.
    void eraseSection(const QString& section);
    // Removes the key's line (the first match) from its section.
    void deleteKey(const QString& section, const QString& key);

    // The file's lines as they will be written (without line ends).
    const QStringList& lines() const { return m_lines; }

    // Parsing helpers, shared with the tests.
    static bool parseInteger(const QString& text, int& value);
    static QString unquote(const QString& raw);

private:
    // Index of the section's header line, or -1.
    int findSection(const QString& section) const;
    // Index of the key's line within the section starting at header, or -1.
    int findKey(int header, const QString& key) const;
    // Index one past the section's last line.
    int sectionEnd(int header) const;

    QString m_path;
    QStringList m_lines;
};
