/*
 * Keeps the items in a QStringList and adds range-checked indexing, case-insensitive lookup,
 * Name=Value access and two text forms. Each Name=Value method splits an item at its first '=',
 * and the lookups skip items that have none. commaText and setCommaText carry a list through
 * quoting and comma splitting; text and setText carry it through CR LF lines. An index outside the
 * list throws std::out_of_range.
 */
#include "platform/StringList.h"

#include <stdexcept>

namespace plat {

namespace {
[[noreturn]] void indexError(int i)
{
    throw std::out_of_range(
        QString::fromUtf8("Index de liste hors limites (%1)").arg(i).toStdString());
}

// Covers characters 1 to 32 only; NUL is left out because the comma parser reads NUL as the end of
// the text.
bool isBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= u' '; }
} // namespace

const QString& StringList::at(int i) const
{
    if (i < 0 || i >= count())
        indexError(i);
    return m_items.at(i);
}

QString& StringList::operator[](int i)
{
    if (i < 0 || i >= count())
        indexError(i);
    return m_items[i];
}

void StringList::insert(int i, const QString& s)
{
    if (i < 0 || i > count())
        indexError(i);
    m_items.insert(i, s);
}

void StringList::remove(int i)
{
    if (i < 0 || i >= count())
        indexError(i);
    m_items.removeAt(i);
}

void StringList::move(int from, int to)
{
    // Equal indexes return before any range check, so move(5, 5) on a short list does nothing.
    if (from == to)
        return;
    if (from < 0 || from >= count())
        indexError(from);
    if (to < 0 || to >= count())
        indexError(to);
    // The item taken out ends at index to: on [a, b, c], move(0, 2) gives [b, c, a].
    const QString s = m_items.takeAt(from);
    m_items.insert(to, s);
}

int StringList::indexOf(const QString& s) const
{
    for (int i = 0; i < count(); ++i)
        if (m_items[i].compare(s, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString StringList::name(int i) const
{
    const QString& s = at(i);
    const qsizetype p = s.indexOf(u'=');
    return p < 0 ? QString() : s.left(p);
}

QString StringList::valueFromIndex(int i) const
{
    const QString& s = at(i);
    const qsizetype p = s.indexOf(u'=');
    return p < 0 ? QString() : s.mid(p + 1);
}

int StringList::indexOfName(const QString& name) const
{
    for (int i = 0; i < count(); ++i) {
        const QString& s = m_items[i];
        const qsizetype p = s.indexOf(u'=');
        // Only items holding '=' count, and only the part before their first '=' is compared,
        // case-insensitively.
        if (p >= 0 && QStringView(s).left(p).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString StringList::value(const QString& name) const
{
    const int i = indexOfName(name);
    return i < 0 ? QString() : m_items[i].mid(name.size() + 1);
}

void StringList::setValue(const QString& name, const QString& value)
{
    const int i = indexOfName(name);
    // An empty value removes the line; a found line is rewritten with the name as passed here, so
    // its stored case follows the caller.
    if (!value.isEmpty()) {
        if (i < 0)
            m_items.append(name + u'=' + value);
        else
            m_items[i] = name + u'=' + value;
    } else if (i >= 0) {
        m_items.removeAt(i);
    }
}

QString StringList::commaText() const
{
    // A lone empty item is written as two quotes so that it reads back as one item; written as
    // nothing, it would read back as an empty list.
    if (count() == 1 && m_items[0].isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    for (int i = 0; i < count(); ++i) {
        const QString& s = m_items[i];
        bool quote = false;
        // Only the characters before a NUL decide the quoting, but the whole item is still
        // written.
        for (QChar c : s) {
            if (c.unicode() == 0)
                break;   // a NUL character ends the text
            if (c.unicode() <= u' ' || c == u'"' || c == u',') {
                quote = true;
                break;
            }
        }
        // For [a b, x"y, z] the result is "a b","x""y",z.
        if (quote) {
            QString q = s;
            q.replace(u'"', QStringLiteral("\"\""));
            out += u'"' + q + u'"';
        } else {
            out += s;
        }
        if (i + 1 < count())
            out += u',';
    }
    return out;
}

void StringList::setCommaText(const QString& text)
{
    m_items.clear();
    const qsizetype n = text.size();
    // at() yields NUL past the end, so the end of the text and a NUL inside it both stop the
    // parse.
    auto at = [&](qsizetype k) { return k < n ? text[k] : QChar(0); };
    qsizetype p = 0;
    while (isBlank(at(p)))
        ++p;
    while (at(p).unicode() != 0) {
        QString s;
        if (at(p) == u'"') {
            // AnsiExtractQuotedStr: up to the closing quote, doubled quotes read as one; without
            // a closing quote the rest of the text less its last character.
            ++p;
            bool closed = false;
            while (at(p).unicode() != 0) {
                if (text[p] == u'"') {
                    if (at(p + 1) == u'"') {
                        s += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    closed = true;
                    break;
                }
                s += text[p++];
            }
            if (!closed)
                s.chop(1);
        } else {
            const qsizetype start = p;
            // An unquoted item ends at a blank as well as at a comma, so a b reads as the two
            // items a and b.
            while (at(p).unicode() > u' ' && at(p) != u',')
                ++p;
            s = text.mid(start, p - start);
        }
        m_items.append(s);
        while (isBlank(at(p)))
            ++p;
        // One comma is consumed after an item; a comma that ends the text adds an empty last item,
        // so "a," reads as [a, ""], and a leading comma yields an empty first item.
        if (at(p) == u',') {
            if (at(p + 1).unicode() == 0)
                m_items.append(QString());
            do {
                ++p;
            } while (isBlank(at(p)));
        }
    }
}

QString StringList::text() const
{
    QString out;
    for (const QString& s : m_items) {
        out += s;
        out += QStringLiteral("\r\n");
    }
    return out;
}

void StringList::setText(const QString& text)
{
    // A NUL is a character like any other: text from a device or a memo may hold one, and
    // stopping there would drop every line after it without a word.
    m_items.clear();
    const qsizetype n = text.size();
    qsizetype p = 0;
    // A text that ends in a break adds no empty line, and LF followed by CR counts as two breaks:
    // a, LF, CR, b gives [a, "", b].
    while (p < n) {
        const qsizetype start = p;
        while (p < n && text[p] != u'\r' && text[p] != u'\n')
            ++p;
        m_items.append(text.mid(start, p - start));
        if (p < n && text[p] == u'\r')
            ++p;
        if (p < n && text[p] == u'\n')
            ++p;
    }
}

} // namespace plat
