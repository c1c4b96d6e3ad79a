#pragma once
// Routines the original took from its class library, with that library's exact behaviour.
// Never use printf, QString::number or the C locale for a text a user or a file sees.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace plat {

// The class library's conversion error (EConvertError); its message is the French text shown.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// FloatToStr: 15 significant digits, exponent form below 1E-5 and from 1E15 ("1E-6", "1E15").
QString FloatToStr(double value, QChar decimalSeparator = u'.');
// FormatFloat with patterns such as "0", "0.0", "0.000", "#,##0.0###";
// halves round away from zero on the decimal expansion.
QString FormatFloat(const QString& pattern, double value, QChar decimalSeparator = u'.',
                    QChar thousandSeparator = u' ');
// StrToInt: leading blanks accepted, trailing refused, "$" hexadecimal; throws ConvertError.
int StrToInt(const QString& text);
bool TryStrToInt(const QString& text, int& value);
int StrToIntDef(const QString& text, int defaultValue);
// The class library's message for a text that is not a float (StrToFloat's ConvertError).
QString FloatConvertMessage(const QString& text);

QString IntToStr(qint64 value);

// Trim, TrimLeft, TrimRight: remove the characters <= space (not Unicode white space).
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

// 1-based Copy and Pos. Copy with a count below 1 or an index past the end gives "".
QString Copy(const QString& s, int index, int count);
int Pos(const QString& sub, const QString& s);   // 0 when absent

// Date-times are doubles counting days since 1899-12-30 (fraction = time of day).
using TDateTime = double;
TDateTime Now();
TDateTime Date();                                   // today, whole day
QDateTime oleToQDateTime(TDateTime value);          // local time
TDateTime qDateTimeToOle(const QDateTime& value);
TDateTime qDateToOle(const QDate& value);
// The user's French formats: "dd/MM/yyyy" and "hh:mm:ss".
QString DateToStr(TDateTime value);
QString TimeToStr(TDateTime value);
QString DateTimeToStr(TDateTime value);
// FormatDateTime with the class library's format letters (d, dd, m, mm, yy, yyyy, h, hh, n, nn, s, ss, ...).
QString FormatDateTime(const QString& format, TDateTime value);
TDateTime StrToDate(const QString& text);   // throws ConvertError
bool TryStrToDate(const QString& text, TDateTime& value);

// String list with Name=Value lines and comma text, as the class library's TStringList.
class StringList {
public:
    StringList() = default;
    StringList(std::initializer_list<QString> items) : m_items(items) {}

    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    // 0-based; an index outside the list throws std::out_of_range ("Index de liste hors limites").
    const QString& operator[](int i) const { return at(i); }
    QString& operator[](int i);
    const QString& at(int i) const;
    void add(const QString& s) { m_items.append(s); }
    void insert(int i, const QString& s);      // throws std::out_of_range
    void remove(int i);                        // throws std::out_of_range
    void move(int from, int to);
    void clear() { m_items.clear(); }
    int indexOf(const QString& s) const;       // case-insensitive, as the class library

    // Name=Value
    QString name(int i) const;
    QString valueFromIndex(int i) const;
    QString value(const QString& name) const;  // "" when absent
    void setValue(const QString& name, const QString& value);   // empty value removes the line
    int indexOfName(const QString& name) const;

    QString commaText() const;
    void setCommaText(const QString& text);
    // Lines joined with CR LF, each line ended.
    QString text() const;
    void setText(const QString& text);         // splits at CR LF, LF or CR

    const QStringList& items() const { return m_items; }
    QStringList& items() { return m_items; }
    bool operator==(const StringList& o) const { return m_items == o.m_items; }

private:
    QStringList m_items;
};

} // namespace plat
