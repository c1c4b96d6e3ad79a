/*
 * Keeps the file as a list of decoded lines in m_lines. load fills the list, the read and write
 * calls search it by index, and save writes it back. A section runs from its header to the next
 * header, and keys are looked up only within that span. Writes replace, insert or append single
 * lines, so lines the program does not know survive. Call load before reading; nothing reaches
 * disk until save.
 */
#include "model/IniFile.h"

#include "platform/Numbers.h"
#include "platform/Cp1252.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Only space and tab count as blanks, unlike QString::trimmed.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimBlanks(const QString& s)
{
    int b = 0;
    int e = int(s.size());
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

// "[name]" -> name; false for any other line.
bool sectionName(const QString& line, QString& name)
{
    const QString t = trimBlanks(line);
    if (!t.startsWith(u'['))
        return false;
    const qsizetype close = t.indexOf(u']');
    name = trimBlanks(close < 0 ? t.mid(1) : t.mid(1, close - 1));
    return true;
}

// "key=value" -> key and raw value; false for a line without "=".
bool keyLine(const QString& line, QString& key, QString& value)
{
    // The key ends at the first "=", so "a=b=c" gives key "a" and value "b=c". The value stays
    // raw; unquote trims it later.
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    key = trimBlanks(line.left(eq));
    value = line.mid(eq + 1);
    return true;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString oneLine(QString s)
{
    // CR LF is replaced first, so it becomes one blank, not two.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(u'\r', u' ');
    s.replace(u'\n', u' ');
    return s;
}

bool wrappedInQuotes(const QString& s)
{
    return s.size() >= 2 && (s.front() == u'"' || s.front() == u'\'') && s.back() == s.front();
}

// The value as it must stand in the file so that a reader gives it back unchanged.
QString storedValue(const QString& value)
{
    const QString v = oneLine(value);
    if (v.isEmpty())
        return v;
    if (isBlank(v.front()) || isBlank(v.back()) || wrappedInQuotes(v))
        return u'"' + v + u'"';
    return v;
}

} // namespace

IniFile::IniFile(const QString& path) : m_path(path) {}

bool IniFile::load()
{
    // Cleared first, so a failed read leaves the object empty.
    m_lines.clear();
    QByteArray bytes;
    if (plat::readRegularFile(m_path, bytes) != plat::ReadStatus::Ok)
        return false;
    if (bytes.isEmpty())
        return true;
    const QList<QByteArray> raw = bytes.split('\n');
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QByteArray l = raw.at(i);
        // Only the empty piece after the final LF is skipped: "a\r\nb\r\n" gives "a" and "b",
        // while inner blank lines are kept.
        if (i == raw.size() - 1 && l.isEmpty())
            break;   // the file's final line end
        if (l.endsWith('\r'))
            l.chop(1);
        m_lines.append(plat::fromCp1252(l));
    }
    return true;
}

bool IniFile::save() const
{
    const QFileInfo info(m_path);
    QDir().mkpath(info.absolutePath());
    QByteArray bytes;
    // Every line, the last included, ends with CR LF, which load reads back without adding an
    // empty line.
    for (const QString& l : m_lines) {
        bytes += plat::toCp1252(l);
        bytes += "\r\n";
    }
    return plat::saveWholeFile(m_path, bytes);
}

int IniFile::findSection(const QString& section) const
{
    // Looked up as the writer stores it, so a name written with a line break is found again.
    const QString wanted = trimBlanks(oneLine(section));
    QString name;
    // The first matching header wins; later sections with the same name are never reached.
    for (int i = 0; i < m_lines.size(); ++i)
        if (sectionName(m_lines.at(i), name) && sameName(name, wanted))
            return i;
    return -1;
}

int IniFile::sectionEnd(int header) const
{
    QString name;
    // Stops at the next header, or at the line count when this is the last section.
    int i = header + 1;
    while (i < m_lines.size() && !sectionName(m_lines.at(i), name))
        ++i;
    return i;
}

int IniFile::findKey(int header, const QString& key) const
{
    const int end = sectionEnd(header);
    const QString wanted = trimBlanks(oneLine(key));
    QString k, v;
    // Lines without "=" (comments, blanks) are skipped.
    for (int i = header + 1; i < end; ++i)
        if (keyLine(m_lines.at(i), k, v) && sameName(k, wanted))
            return i;
    return -1;
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    const int h = findSection(section);
    return h >= 0 && findKey(h, key) >= 0;
}

QString IniFile::unquote(const QString& raw)
{
    QString v = trimBlanks(raw);
    if (wrappedInQuotes(v))
        v = v.mid(1, v.size() - 2);
    // Truncated after the quotes are stripped, so the limit counts only the value's own
    // characters.
    return v.left(MaxValueLength);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const int h = findSection(section);
    if (h < 0)
        return def;
    const int i = findKey(h, key);
    if (i < 0)
        return def;
    QString k, v;
    keyLine(m_lines.at(i), k, v);
    return unquote(v);
}

bool IniFile::parseInteger(const QString& text, int& value)
{
    // Values are read trimmed: trailing blanks are no error here.
    return plat::TryStrToInt(trimBlanks(text), value);
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    // A missing key reads as "", which fails to parse and so gives def, as does a present value
    // that is not a number.
    const QString s = readString(section, key, QString());
    int v = 0;
    return parseInteger(s, v) ? v : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    // def is passed as 1 or 0, so a value that is not a number gives def back.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString sec = trimBlanks(oneLine(section));
    const QString k = trimBlanks(oneLine(key));
    // Checked before any change. A key starting with "[" would read back as a section header.
    if (sec.contains(u']') || k.isEmpty() || k.contains(u'=') || k.startsWith(u'['))
        return false;
    const QString line = k + u'=' + storedValue(value);
    const int h = findSection(sec);
    // A new section goes at the end of the file, together with its first key.
    if (h < 0) {
        m_lines.append(u'[' + sec + u']');
        m_lines.append(line);
        return true;
    }
    const int i = findKey(h, k);
    if (i >= 0) {
        m_lines[i] = line;
        return true;
    }
    // After the section's last non-blank line, so blank separators stay before the next section.
    int at = sectionEnd(h);
    while (at > h + 1 && trimBlanks(m_lines.at(at - 1)).isEmpty())
        --at;
    m_lines.insert(at, line);
    return true;
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::eraseSection(const QString& section)
{
    const int h = findSection(section);
    if (h < 0)
        return;
    // The header and every line up to the next header go, blanks and comments included.
    m_lines.remove(h, sectionEnd(h) - h);
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    const int h = findSection(section);
    const int i = h < 0 ? -1 : findKey(h, key);
    // Only the first match goes; a duplicate key further down is then the one found.
    if (i >= 0)
        m_lines.removeAt(i);
}
