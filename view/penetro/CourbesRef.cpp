/*
 * Fills the reference-curve table CourbesRef in two stages: the built-in rows from a
 * semicolon-separated resource, then the user rows appended after them. NbCourbesRef counts the
 * filled entries, and builtinCount marks where the built-in ones end. The lookup has to tell
 * built-in entries from user entries, because a built-in row whose eight values are all missing
 * gives way to the first user curve of the same key. Calls must go built-in first:
 * LoadUserCourbesRef appends after whatever NbCourbesRef holds, and the built-in-row queries read
 * builtinCount from the last built-in filling.
 */
#include "view/penetro/CourbesRef.h"

#include "model/TextNumbers.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <stdexcept>

namespace CurveTable {

QString CourbeRefText(const QString& text)
{
    return text == QLatin1String("*") ? QString() : text;
}

double CourbeRefValue(const QString& text)
{
    // Unlike the user loader, a built-in cell that is neither "*" nor a number lets the conversion
    // error escape to the caller.
    return text == QLatin1String("*") ? CourbeRefValueMissing : StrToFloatDot(text);
}

QString UserRowKey(const CurveRow& row)
{
    QString key;
    // The loop stops at the row's size, so a row with fewer than three cells gives a shorter key
    // rather than an index error; cells are joined with no separator.
    for (int k = 0; k < 3 && k < row.size(); ++k)
        key += row.at(k);
    return key;
}

QStringList BuiltinLines()
{
    QFile file(QString::fromLatin1(BuiltinResource));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Les courbes de référence intégrées sont introuvables !");
    QString text = QString::fromUtf8(file.readAll());
    // Resource lines may end in CRLF; normalising them first keeps a trailing \r out of the last
    // field, zDR.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(u'\n');
    // A final newline leaves one empty string after the split; dropping it keeps that string from
    // being read as a data row.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

namespace {

// Cuts the text up to the first ";" (removed with it); the whole rest when there is none.
QString cutField(QString& rest)
{
    const qsizetype p = rest.indexOf(u';');
    if (p < 0) {
        QString field = rest;
        rest.clear();
        return field;
    }
    QString field = rest.left(p);
    rest.remove(0, p + 1);
    return field;
}

// Entries 0 .. builtinCount - 1 are the built-in rows of the last built-in filling.
int builtinCount = 0;

bool hasNoValue(const TCourbeRef& c)
{
    for (double v : {c.eL20, c.eL60, c.eLpr, c.zDL, c.eR20, c.eR60, c.eRpr, c.zDR})
        if (!CourbeRefMissing(v))
            return false;
    return true;
}

void setValues(TCourbeRef& c, const double (&v)[8])
{
    c.eL20 = v[0]; c.eL60 = v[1]; c.eLpr = v[2]; c.zDL = v[3];
    c.eR20 = v[4]; c.eR60 = v[5]; c.eRpr = v[6]; c.zDR = v[7];
}

} // namespace

void LoadBuiltinCourbesRef(const QStringList& lines)
{
    NbCourbesRef = 0;
    // Starting at 1 skips the header line, and stopping at capacity leaves surplus lines out
    // instead of writing past the array.
    for (qsizetype i = 1; i < lines.size() && NbCourbesRef < CourbesRefCapacity; ++i) {
        QString rest = lines.at(i);
        QString f[ColumnCount];
        // The first ten fields are cut at semicolons and the eleventh keeps whatever remains, so
        // any extra semicolons stay inside zDR's text.
        for (int k = 0; k < ColumnCount - 1; ++k)
            f[k] = cutField(rest);
        f[ColumnCount - 1] = rest;
        TCourbeRef& c = CourbesRef[NbCourbesRef];
        c.Nature = CourbeRefText(f[0]);
        c.Etat = CourbeRefText(f[1]);
        c.Couche = CourbeRefText(f[2]);
        double v[8];
        for (int k = 0; k < 8; ++k)
            v[k] = CourbeRefValue(f[3 + k]);
        setValues(c, v);
        ++NbCourbesRef;
        c.Cle = c.Nature + c.Etat + c.Couche;
    }
    // Set after the loop, so it equals the number of built-in rows actually kept; user rows
    // appended later sit at this index and above.
    builtinCount = NbCourbesRef;
}

void LoadBuiltinCourbesRef()
{
    LoadBuiltinCourbesRef(BuiltinLines());
}

int LoadUserCourbesRef(const QList<CurveRow>& rows)
{
    int added = 0;
    for (const CurveRow& row : rows) {
        // Room is checked before each row, so the rows that do not fit are always the tail of the
        // list.
        if (NbCourbesRef + added >= CourbesRefCapacity)
            break;
        // Missing cells read as empty texts, so even a row with no cells makes an entry.
        auto cell = [&row](int k) { return k < row.size() ? row.at(k) : QString(); };
        TCourbeRef& c = CourbesRef[NbCourbesRef + added];
        c.Nature = cell(0);
        c.Etat = cell(1);
        c.Couche = cell(2);
        double v[8];
        for (int k = 0; k < 8; ++k) {
            // A hand-edited file must not stop the start-up: an unreadable cell is missing.
            try {
                v[k] = StrToFloatDot(cell(3 + k));
            } catch (const std::exception&) {
                v[k] = CourbeRefValueMissing;
            }
        }
        setValues(c, v);
        // Built from the row's cells with the same padding as cell(), so it gives the same text as
        // Nature + Etat + Couche set above.
        c.Cle = UserRowKey(row);
        ++added;
    }
    NbCourbesRef += added;
    // Example: 5 rows with room left for 3 writes 3 entries and returns 2.
    return int(rows.size()) - added;
}

int LoadCourbesRef(const QList<CurveRow>& userRows)
{
    LoadBuiltinCourbesRef();
    return LoadUserCourbesRef(userRows);
}

// Example: built-in row 4 has key "ABC" and all values missing, user row 40 has key "abc". At i =
// 4, first becomes 4 but is not returned; at i = 40, the index is at or past builtinCount, so 40
// is returned. Another built-in duplicate in between is skipped, because it is below builtinCount.
int IndexOfCourbeRef(const QString& key)
{
    const QString lowered = key.toLower();
    int first = -1;
    for (int i = 0; i < NbCourbesRef; ++i) {
        if (CourbesRef[i].Cle.toLower() != lowered)
            continue;
        if (first < 0) {
            first = i;
            if (!IsEmptyBuiltinRow(i))
                return i;
        } else if (i >= builtinCount) {
            return i;   // the user's curve fills the built-in row that has no value
        }
    }
    return first;   // an empty built-in row without user curve: the key still exists
}

bool IsEmptyBuiltinRow(int index)
{
    // An index outside the built-in rows, or past the filled entries, is never an empty built-in
    // row.
    return index >= 0 && index < builtinCount && index < NbCourbesRef && hasNoValue(CourbesRef[index]);
}

int EmptyBuiltinRowCount()
{
    int count = 0;
    for (int i = 0; i < builtinCount && i < NbCourbesRef; ++i)
        count += hasNoValue(CourbesRef[i]) ? 1 : 0;
    return count;
}

QList<int> BuiltinRowsFilled(const QList<CurveRow>& userRows)
{
    // Built-in keys are unique whatever the case, so one lowered key names one built-in row.
    QHash<QString, int> empty;
    for (int i = 0; i < builtinCount && i < NbCourbesRef; ++i)
        if (hasNoValue(CourbesRef[i]))
            empty.insert(CourbesRef[i].Cle.toLower(), i);
    QList<int> filled;
    filled.reserve(userRows.size());
    // Only the first room user rows can be loaded behind the built-in ones, so later rows fill
    // nothing and get -1.
    const qsizetype room = CourbesRefCapacity - builtinCount;
    for (qsizetype r = 0; r < userRows.size(); ++r) {
        const auto found = r < room ? empty.find(UserRowKey(userRows.at(r)).toLower()) : empty.end();
        if (found == empty.end()) {
            filled.append(-1);
            continue;
        }
        filled.append(found.value());
        empty.erase(found);   // the first curve of the key is the one the lookup finds
    }
    return filled;
}

int UnfilledBuiltinRowCount(const QList<CurveRow>& userRows)
{
    const QList<int> filled = BuiltinRowsFilled(userRows);
    // The empty built-in rows minus those some user row fills; a built-in row is counted once at
    // most, because its key leaves the map when matched.
    return EmptyBuiltinRowCount() - int(std::count_if(filled.begin(), filled.end(), [](int i) { return i >= 0; }));
}

} // namespace CurveTable
