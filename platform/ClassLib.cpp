/*
 * Locale-free versions of the class library's number, string, date and string-list routines, with
 * French messages and names. Floating-point text is built from a decimal digit string, which is
 * rounded on the string and then laid out in general notation or through a FormatFloat pattern
 * that is analysed once and emitted once. Integers and dates are parsed by hand. Dates are OLE day
 * counts from 1899-12-30, with the fraction giving the time of day, and are formatted with
 * recursive format tokens. StringList keeps a QStringList and adds bounds-checked access,
 * name=value lookup and comma and line text.
 */
#include "platform/ClassLib.h"

#include <QDate>
#include <QTime>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace plat {

// ============================================================================================
// Decimal digits of a double, locale-free.
// ============================================================================================
namespace {

// value = 0.d1d2d3... x 10^exp (the class library's TFloatRec convention). digits holds only
// '0'..'9' without trailing zeros; "" means zero.
struct DecimalDigits {
    // Taken from the sign bit, so -0.0 counts as negative. Callers decide whether that sign is
    // shown.
    bool negative = false;
    std::string digits;
    int exp = 0;
};

void stripTrailingZeros(DecimalDigits& d)
{
    // Trailing zeros add nothing because exp fixes the scale: "1200" with exp 4 and "12" with exp
    // 4 are both 1200. Every zero gets exp 0, so all zeros look the same.
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.exp = 0;
}

// 17 correctly rounded significant digits from std::to_chars (then rounded again on the
// string, half away from zero, by the callers).
DecimalDigits decimalDigits17(double value)
{
    DecimalDigits d;
    d.negative = std::signbit(value);
    const double a = std::fabs(value);
    if (a == 0.0)
        return d;
    char buf[64];
    // A precision of 16 in scientific form gives 17 significant digits, e.g.
    // "1.2345000000000000e+02" for 123.45.
    const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 16);
    const std::string_view s(buf, std::size_t(res.ptr - buf));
    // "d.ddddddddddddddddde[+-]XX"
    const auto e = s.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            d.digits.push_back(s[i]);
    int x = 0;
    // from_chars does not take a leading '+', so that sign is skipped, while '-' is read as part
    // of the number.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), x);
    // One is added because scientific form puts one digit before the point while this form puts
    // none: 1.2345e+02 becomes 0.12345 x 10^3, with digits "12345" once the zeros are stripped.
    d.exp = x + 1;
    stripTrailingZeros(d);
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero on the digit string.
void roundKeep(DecimalDigits& d, int keep)
{
    // With no more digits than are kept, there is nothing to round.
    if (int(d.digits.size()) <= keep)
        return;
    // A negative keep means the whole value lies below the rounding position. For example, 0.0004
    // rounded to 2 decimals gives exp -3, keep -1, and so zero.
    if (keep < 0) {
        d.digits.clear();
        stripTrailingZeros(d);
        return;
    }
    // The digits hold the magnitude only, so rounding up at '5' is half away from zero for both
    // signs.
    const bool up = d.digits[std::size_t(keep)] >= '5';
    d.digits.resize(std::size_t(keep));
    if (up) {
        int i = keep - 1;
        // The carry runs through 9s. If it passes the first digit, a new leading 1 is added and
        // the exponent grows: 0.9996 kept at 3 digits becomes "1" with exp 1, which is 1.
        while (i >= 0 && d.digits[std::size_t(i)] == '9') {
            d.digits[std::size_t(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[std::size_t(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exp;
        }
    }
    // A carry leaves zeros at the end, and these are stripped to keep the digit-string rule.
    stripTrailingZeros(d);
}

void roundSignificant(DecimalDigits& d, int significant) { roundKeep(d, significant); }
void roundDecimals(DecimalDigits& d, int decimals)
{
    // Zero stays zero whatever the number of decimals.
    if (d.digits.empty())
        return;
    // There are exp digits before the point, so exp + decimals digits are kept. 3.14159 (exp 1) at
    // 2 decimals keeps "314". 0.006 (exp -2) keeps 0 digits, and the carry makes "1" with exp -1,
    // which is 0.01.
    roundKeep(d, d.exp + decimals);
}

QString specialText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Works like %G with `precision` significant digits and a chosen decimal separator.
QString generalFormat(double value, int precision, QChar decimalSeparator)
{
    if (!std::isfinite(value))
        return specialText(value);
    DecimalDigits d = decimalDigits17(value);
    // Rounding comes before the choice of notation. At precision 15, 999999999999999.9 rounds to
    // "1" with exp 16 and is printed as "1E15".
    roundSignificant(d, precision);
    if (d.digits.empty())
        return QStringLiteral("0");
    QString out;
    if (d.negative)
        out += u'-';
    const int n = int(d.digits.size());
    // Fixed notation when 1E-5 <= |value| < 1E<precision>, after rounding.
    if (d.exp > precision || d.exp < -4) {
        out += QChar(d.digits[0]);
        if (n > 1) {
            out += decimalSeparator;
            for (int i = 1; i < n; ++i)
                out += QChar(d.digits[std::size_t(i)]);
        }
        out += u'E';
        out += QString::fromLatin1(std::to_string(d.exp - 1));
        return out;
    }
    // Below 0.1, -exp zeros follow "0.". For example, 0.00123 (digits "123", exp -2) gives
    // "0.00123".
    if (d.exp <= 0) {
        out += u'0';
        out += decimalSeparator;
        for (int i = 0; i < -d.exp; ++i)
            out += u'0';
        for (char c : d.digits)
            out += QChar(c);
        return out;
    }
    // When the digits run out before the point, zeros are added: "12" with exp 4 prints as "1200".
    for (int i = 0; i < d.exp; ++i)
        out += i < n ? QChar(d.digits[std::size_t(i)]) : QChar(u'0');
    if (n > d.exp) {
        out += decimalSeparator;
        for (int i = d.exp; i < n; ++i)
            out += QChar(d.digits[std::size_t(i)]);
    }
    return out;
}

// --------------------------------------------------------------------------------------------
// FormatFloat patterns.
struct PatternSection {
    QString text;
};

// A ';' inside quotes does not split. The quotes stay in the section text because analyse and
// emitSection read them again.
QStringList splitSections(const QString& pattern)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            current += c;
        } else if (c == u';') {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

struct PatternInfo {
    int intPlaceholders = 0;    // '0'/'#' before the decimal point
    int minIntDigits = 0;       // placeholders from the first '0' to the point
    int maxDecimals = 0;        // placeholders after the point
    int minDecimals = 0;        // up to the last '0' after the point
    bool hasPoint = false;
    bool thousands = false;
    bool scientific = false;
    bool expPlus = false;       // "E+" (always a sign) versus "E-"
    int expDigits = 0;
    bool hasPlaceholder = false;
};

PatternInfo analyse(const QString& section)
{
    // Reads the section once and skips quoted literals. For "#,##0.00": 4 integer placeholders,
    // the first '0' at index 3, so minIntDigits is 1. maxDecimals and minDecimals are both 2, and
    // thousands is set.
    PatternInfo p;
    QChar quote;
    int firstZero = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        // After an exponent marker the rest of the section is literal. The exponent's zeros were
        // already counted when the marker was found.
        if (p.scientific)
            continue;
        if (c == u'0' || c == u'#') {
            p.hasPlaceholder = true;
            if (p.hasPoint) {
                ++p.maxDecimals;
                if (c == u'0')
                    p.minDecimals = p.maxDecimals;
            } else {
                if (c == u'0' && firstZero < 0)
                    firstZero = p.intPlaceholders;
                ++p.intPlaceholders;
            }
        } else if (c == u'.') {
            p.hasPoint = true;
        } else if (c == u',') {
            p.thousands = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size()
                   && (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            p.scientific = true;
            p.expPlus = section[i + 1] == u'+';
            qsizetype j = i + 2;
            while (j < section.size() && section[j] == u'0') {
                ++p.expDigits;
                ++j;
            }
        }
    }
    if (firstZero >= 0)
        p.minIntDigits = p.intPlaceholders - firstZero;
    return p;
}

// Writes the section, walking its characters, with the integer digits intDigits (no sign) and
// the decimal digits decDigits (already trimmed to what is shown), plus an exponent text.
QString emitSection(const QString& section, const PatternInfo& p, const std::string& intDigits,
             const std::string& decDigits, const QString& exponentText, QChar decimalSeparator,
             QChar thousandSeparator)
{
    // Walks the pattern a second time. Literals are copied, each placeholder takes the next digit,
    // and quoted text is copied without its quotes.
    QString out;
    QChar quote;
    bool afterPoint = false;
    bool exponentDone = false;
    int intIndex = 0;        // placeholder index before the point
    int decIndex = 0;
    const int nInt = int(intDigits.size());
    // If the number has more integer digits than placeholders, the extra ones go out at the first
    // placeholder. If extra is negative, the leftmost placeholders print nothing. "#,##0" with
    // "1234567" gives "1,234,567". "#.##" with 0.5 gives ".5".
    const int extra = nInt - p.intPlaceholders;   // digits beyond the placeholders go first
    auto emitIntDigit = [&](int digitPos) {
        // digitPos indexes intDigits; emits it and a group separator when due.
        out += QChar(intDigits[std::size_t(digitPos)]);
        const int remaining = nInt - 1 - digitPos;
        // A separator follows a digit when the number of digits still to come is a positive
        // multiple of three.
        if (p.thousands && remaining > 0 && remaining % 3 == 0)
            out += thousandSeparator;
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        if (exponentDone) {
            out += c;
            continue;
        }
        if (c == u'0' || c == u'#') {
            if (!afterPoint) {
                if (intIndex == 0)
                    for (int k = 0; k < extra; ++k)
                        emitIntDigit(k);
                const int digitPos = intIndex + extra;   // position in intDigits
                if (digitPos >= 0)
                    emitIntDigit(digitPos);
                ++intIndex;
            } else {
                if (decIndex < int(decDigits.size()))
                    out += QChar(decDigits[std::size_t(decIndex)]);
                ++decIndex;
            }
        } else if (c == u'.') {
            if (!afterPoint) {
                afterPoint = true;
                // The point is only written when a decimal digit follows, so "0.##" with 3 gives
                // "3".
                if (!decDigits.empty())
                    out += decimalSeparator;
            }
        } else if (c == u',') {
            // grouping flag only
        } else if ((c == u'E' || c == u'e') && p.scientific && i + 1 < section.size()
                   && (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            out += c;
            out += exponentText;
            // Skips the sign character and the pattern's exponent zeros, since exponentText is
            // already signed and padded.
            i += 1;
            while (i + 1 < section.size() && section[i + 1] == u'0')
                ++i;
            exponentDone = true;
        } else {
            out += c;
        }
    }
    return out;
}

// Formats |value| with one section; returns "" in `zero` mode when the value rounds to zero.
QString formatSection(const QString& section, double value, QChar decimalSeparator,
                      QChar thousandSeparator, bool& roundedToZero)
{
    // Works on the magnitude only; FormatFloat supplies any sign.
    const PatternInfo p = analyse(section);
    DecimalDigits d = decimalDigits17(value);
    d.negative = false;
    std::string intDigits, decDigits;
    QString exponentText;
    if (p.scientific) {
        // The digits are rounded to the integer placeholders (at least one) plus the decimals.
        // With "0.00E+00", 12345 rounds to "123" with exp 5, which gives exponent 4, integer "1",
        // decimals "23" and the output "1.23E+04".
        const int intCount = std::max(1, p.intPlaceholders);
        roundSignificant(d, intCount + p.maxDecimals);
        int exponent = 0;
        if (!d.digits.empty())
            exponent = d.exp - intCount;
        for (int i = 0; i < intCount; ++i)
            intDigits.push_back(i < int(d.digits.size()) ? d.digits[std::size_t(i)] : '0');
        for (int i = intCount; i < int(d.digits.size()); ++i)
            decDigits.push_back(d.digits[std::size_t(i)]);
        // Strip leading zeros of the integer digits beyond minIntDigits.
        while (int(intDigits.size()) > p.minIntDigits && !intDigits.empty() && intDigits[0] == '0')
            intDigits.erase(intDigits.begin());
        QString num = QString::number(std::abs(exponent));
        while (num.size() < p.expDigits)
            num.prepend(u'0');
        if (exponent < 0)
            exponentText = u'-' + num;
        else
            exponentText = (p.expPlus ? QStringLiteral("+") : QString()) + num;
    } else {
        // For fixed notation the digits are rounded to maxDecimals and split at exp. With "0.00",
        // 0.0456 rounds to "5" with exp -1, decimals "05", and the padded integer "0" gives
        // "0.05".
        roundDecimals(d, p.maxDecimals);
        const int n = int(d.digits.size());
        for (int i = 0; i < d.exp; ++i)
            intDigits.push_back(i < n ? d.digits[std::size_t(i)] : '0');
        for (int i = std::max(0, d.exp); i < n; ++i)
            decDigits.push_back(d.digits[std::size_t(i)]);
        // A value below 0.1 needs -exp zeros after the point, ahead of its digits.
        if (d.exp < 0 && n > 0)
            decDigits.insert(0, std::size_t(-d.exp), '0');
    }
    // This is judged after rounding, so 0.004 under "0.00" counts as zero and picks the third
    // section.
    roundedToZero = d.digits.empty();
    while (int(intDigits.size()) < p.minIntDigits)
        intDigits.insert(intDigits.begin(), '0');
    // Trailing zeros beyond the last '0' placeholder are dropped, then zeros are added up to it:
    // "0.0#" prints 1.50 as "1.5" and 2 as "2.0".
    while (int(decDigits.size()) > p.minDecimals && decDigits.back() == '0')
        decDigits.pop_back();
    while (int(decDigits.size()) < p.minDecimals)
        decDigits.push_back('0');
    return emitSection(section, p, intDigits, decDigits, exponentText, decimalSeparator, thousandSeparator);
}

QString convertMessage(const char* french, const QString& text)
{
    return QString::fromUtf8(french).arg(text);
}

} // namespace

QString FloatToStr(double value, QChar decimalSeparator)
{
    // Fifteen significant digits in general notation.
    return generalFormat(value, 15, decimalSeparator);
}

QString FormatFloat(const QString& pattern, double value, QChar decimalSeparator, QChar thousandSeparator)
{
    if (!std::isfinite(value))
        return specialText(value);
    // An empty pattern or a magnitude of 1e18 or more ignores the pattern and uses the 15-digit
    // general form.
    if (pattern.isEmpty() || std::fabs(value) >= 1e18)
        return generalFormat(value, 15, decimalSeparator);
    const QStringList sections = splitSections(pattern);
    const bool negative = value < 0;
    bool zero = false;
    // The first section is always formatted, since only that tells whether the value rounds to
    // zero.
    QString first = formatSection(sections[0], value, decimalSeparator, thousandSeparator, zero);
    // A value that rounds to zero keeps no sign. When the third section is missing or empty, the
    // first section's text is used.
    if (zero) {
        // Rounded to zero (negative zero too): no sign; the third section when there is one.
        if (sections.size() >= 3 && !sections[2].isEmpty()) {
            bool z2 = false;
            return formatSection(sections[2], value, decimalSeparator, thousandSeparator, z2);
        }
        return first;
    }
    if (negative) {
        // The negative section gets the magnitude and no '-', so its own literals show the sign:
        // "0.00;(0.00)" prints -1.5 as "(1.50)".
        if (sections.size() >= 2 && !sections[1].isEmpty()) {
            bool z2 = false;
            return formatSection(sections[1], value, decimalSeparator, thousandSeparator, z2);
        }
        return u'-' + first;
    }
    return first;
}

// ============================================================================================
// Integers
// ============================================================================================
bool TryStrToInt(const QString& text, int& value)
{
    // Takes leading spaces, an optional sign, and a '$' or "0x" prefix for hexadecimal. Trailing
    // blanks or any other character make it fail.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Empty text, or a sign or prefix with no digits after it, fails.
    if (i >= n)
        return false;
    qint64 acc = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        acc = acc * base + digit;
        // Overflow is checked after each digit. A negative number may reach one past INT_MAX, so
        // "-2147483648" is accepted.
        if (base == 10 && acc > qint64(std::numeric_limits<int>::max()) + (negative ? 1 : 0))
            return false;
        // Hexadecimal may use the full 32 bits, up to FFFFFFFF.
        if (base == 16 && acc > qint64(0xFFFFFFFFll))
            return false;
    }
    if (base == 16) {
        // Hexadecimal fills the 32 bits, as the class library's Val does ("$FFFFFFFF" = -1).
        qint32 v = qint32(quint32(acc));
        value = negative ? -v : v;
        return true;
    }
    value = int(negative ? -acc : acc);
    return true;
}

int StrToInt(const QString& text)
{
    int v = 0;
    if (!TryStrToInt(text, v))
        throw ConvertError(convertMessage("'%1' n'est pas une valeur entière correcte", text).toStdString());
    return v;
}

QString FloatConvertMessage(const QString& text)
{
    return convertMessage("'%1' n'est pas une valeur en virgule flottante correcte", text);
}

int StrToIntDef(const QString& text, int defaultValue)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : defaultValue;
}

QString IntToStr(qint64 value)
{
    return QString::fromLatin1(std::to_string(value));
}

// ============================================================================================
// Strings
// ============================================================================================
QString Copy(const QString& s, int index, int count)
{
    // Positions count from 1 as in the class library: Copy("abcdef", 2, 3) is "bcd". An index
    // below 1 acts as 1, and the count is cut to what remains.
    if (index < 1)
        index = 1;
    const qsizetype len = s.size();
    if (index > len || count < 1)
        return QString();
    const qsizetype available = len - index + 1;
    return s.mid(index - 1, std::min<qsizetype>(count, available));
}

int Pos(const QString& sub, const QString& s)
{
    // Returns a 1-based position. A missing or empty substring gives 0, since indexOf's -1 plus 1
    // is 0.
    if (sub.isEmpty())
        return 0;
    return int(s.indexOf(sub)) + 1;
}

QString Trim(const QString& s)
{
    return TrimRight(TrimLeft(s));
}

QString TrimLeft(const QString& s)
{
    qsizetype i = 0;
    // Every code up to the space, control characters included, counts as blank; TrimRight uses the
    // same rule.
    while (i < s.size() && s[i].unicode() <= u' ')
        ++i;
    return s.mid(i);
}

QString TrimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].unicode() <= u' ')
        --n;
    return s.left(n);
}

// ============================================================================================
// Dates
// ============================================================================================
namespace {
// Day 0 of the OLE day count. Day 1 is the next day and negative days come before it.
const QDate kOleEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

struct DecodedDateTime {
    QDate date;
    int msOfDay = 0;
};

// The integer part counts days and the fraction's magnitude is the time of day. So -1.25 is one
// day before the epoch at 06:00, not 18:00 two days before.
DecodedDateTime decode(TDateTime value)
{
    DecodedDateTime r;
    // A NaN or infinite value gives an invalid date at midnight.
    if (!std::isfinite(value))
        return r;
    double whole = std::trunc(value);
    double ms = std::nearbyint(std::fabs(value - whole) * double(kMsPerDay));
    // Rounding to milliseconds can reach a full day. That day carries into the day count, away
    // from the epoch for negative values.
    if (ms >= double(kMsPerDay)) {
        ms -= double(kMsPerDay);
        whole += value < 0 ? -1 : 1;
    }
    r.date = kOleEpoch.addDays(qint64(whole));
    r.msOfDay = int(ms);
    return r;
}

const char* const kLongDayNames[] = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
const char* const kShortDayNames[] = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
const char* const kLongMonthNames[] = {"janvier", "février", "mars", "avril", "mai", "juin", "juillet",
                                       "août", "septembre", "octobre", "novembre", "décembre"};
const char* const kShortMonthNames[] = {"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.",
                                        "août", "sept.", "oct.", "nov.", "déc."};

const QString kShortDateFormat = QStringLiteral("dd/mm/yyyy");
const QString kLongDateFormat = QStringLiteral("dddd d mmmm yyyy");
const QString kShortTimeFormat = QStringLiteral("hh:nn");
const QString kLongTimeFormat = QStringLiteral("hh:nn:ss");

QString twoDigits(int v)
{
    return v < 10 ? u'0' + QString::number(v) : QString::number(v);
}

void formatInto(QString& out, const QString& format, const DecodedDateTime& dt, int depth)
{
    // Compound tokens recurse into the fixed formats. The depth limit stops a format that keeps
    // expanding into another one.
    if (depth > 2)
        return;
    const QDate& date = dt.date;
    // An invalid date gives zeros for its fields, and month names come out empty.
    const int year = date.isValid() ? date.year() : 0;
    const int month = date.isValid() ? date.month() : 0;
    const int day = date.isValid() ? date.day() : 0;
    // dayOfWeek gives 1 for Monday to 7 for Sunday, and % 7 maps Sunday to 0 to index the day-name
    // tables.
    const int dow = date.isValid() ? date.dayOfWeek() % 7 : 0;   // 0 = Sunday
    const int hour = dt.msOfDay / 3600000;
    const int minute = dt.msOfDay / 60000 % 60;
    const int second = dt.msOfDay / 1000 % 60;
    const int msec = dt.msOfDay % 1000;

    // Uses 12-hour clock when the format holds an am/pm token.
    const QString lower = format.toLower();
    // An am/pm token anywhere switches every hour in the format to the 12-hour clock: "h:nn am/pm"
    // prints 15:05 as "3:05 pm", and hour 0 shows as 12.
    const bool twelve = lower.contains(QLatin1String("am/pm")) || lower.contains(QLatin1String("a/p"))
                        || lower.contains(QLatin1String("ampm"));
    auto displayHour = [&] {
        if (!twelve)
            return hour;
        const int h = hour % 12;
        return h == 0 ? 12 : h;
    };

    QChar lastToken;
    const qsizetype n = format.size();
    qsizetype i = 0;
    auto countRun = [&](QChar upper) {
        qsizetype k = i;
        while (k < n && format[k].toUpper() == upper)
            ++k;
        return int(k - i);
    };
    while (i < n) {
        const QChar c = format[i];
        QChar token = c.toUpper();
        if (token >= u'A' && token <= u'Z') {
            // An 'm' right after an hour token means minutes. Separators are not letters, so
            // "hh:mm" gives minutes while "dd/mm" gives the month.
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        // Quoted text is copied without its quotes. An unclosed quote copies everything to the
        // end.
        if (c == u'"' || c == u'\'') {
            qsizetype k = i + 1;
            while (k < n && format[k] != c)
                out += format[k++];
            i = k < n ? k + 1 : k;
            continue;
        }
        if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            const QString s = format.mid(i, 5);
            const bool pm = hour >= 12;
            // The output follows the case of the token's first letter: "am/pm" gives "pm", "AM/PM"
            // gives "PM".
            if (s.startsWith(u'a') || s.startsWith(u'p'))
                out += pm ? QStringLiteral("pm") : QStringLiteral("am");
            else
                out += pm ? QStringLiteral("PM") : QStringLiteral("AM");
            i += 5;
            continue;
        }
        if (format.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            const bool pm = hour >= 12;
            out += format[i].isLower() ? (pm ? u'p' : u'a') : (pm ? u'P' : u'A');
            i += 3;
            continue;
        }
        if (format.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
            out += hour >= 12 ? QStringLiteral("PM") : QStringLiteral("AM");
            i += 4;
            continue;
        }
        switch (token.unicode()) {
        case u'Y': {
            const int k = countRun(u'Y');
            // One or two y's give the year modulo 100 in two digits. Three or more give four
            // digits with leading zeros.
            out += k <= 2 ? twoDigits(year % 100) : QString::number(year).rightJustified(4, u'0');
            i += k;
            continue;
        }
        case u'M': {
            const int k = countRun(u'M');
            // One m gives the number, two give it padded to two digits, three give the short
            // French name and four or more the long one.
            if (k == 1)
                out += QString::number(month);
            else if (k == 2)
                out += twoDigits(month);
            else if (k == 3)
                out += month ? QString::fromUtf8(kShortMonthNames[month - 1]) : QString();
            else
                out += month ? QString::fromUtf8(kLongMonthNames[month - 1]) : QString();
            i += k;
            continue;
        }
        case u'D': {
            const int k = countRun(u'D');
            // Five d's expand to the short date format and six or more to the long one.
            if (k == 1)
                out += QString::number(day);
            else if (k == 2)
                out += twoDigits(day);
            else if (k == 3)
                out += QString::fromUtf8(kShortDayNames[dow]);
            else if (k == 4)
                out += QString::fromUtf8(kLongDayNames[dow]);
            else if (k == 5)
                formatInto(out, kShortDateFormat, dt, depth + 1);
            else
                formatInto(out, kLongDateFormat, dt, depth + 1);
            i += k;
            continue;
        }
        case u'H': {
            // A run of h longer than two is read two letters at a time, so "hhh" prints the hour
            // twice.
            const int k = std::min(countRun(u'H'), 2);
            out += k == 2 ? twoDigits(displayHour()) : QString::number(displayHour());
            i += k;
            continue;
        }
        case u'N': {
            const int k = std::min(countRun(c.toUpper()), 2);
            out += k == 2 ? twoDigits(minute) : QString::number(minute);
            i += k;
            continue;
        }
        case u'S': {
            const int k = std::min(countRun(u'S'), 2);
            out += k == 2 ? twoDigits(second) : QString::number(second);
            i += k;
            continue;
        }
        case u'Z': {
            const int k = countRun(u'Z');
            // Fewer than three z's give the bare milliseconds, three pad them to three digits. A
            // longer run is read three at a time.
            out += k >= 3 ? QString::number(msec).rightJustified(3, u'0') : QString::number(msec);
            i += std::min(k, 3);
            continue;
        }
        case u'T': {
            const int k = std::min(countRun(u'T'), 2);
            // One t gives the short time ("hh:nn") and two give the long time with seconds.
            formatInto(out, k == 2 ? kLongTimeFormat : kShortTimeFormat, dt, depth + 1);
            i += k;
            continue;
        }
        case u'C': {
            // 'c' is the short date, followed by the long time only when the time is not exactly
            // midnight.
            formatInto(out, kShortDateFormat, dt, depth + 1);
            if (dt.msOfDay != 0) {
                out += u' ';
                formatInto(out, kLongTimeFormat, dt, depth + 1);
            }
            ++i;
            continue;
        }
        case u'/':
            // The separators are fixed and do not follow the system locale.
            out += u'/';   // the French date separator
            ++i;
            continue;
        case u':':
            out += u':';   // the French time separator
            ++i;
            continue;
        default:
            out += c;
            ++i;
            continue;
        }
    }
}

} // namespace

QDateTime oleToQDateTime(TDateTime value)
{
    const DecodedDateTime d = decode(value);
    return QDateTime(d.date, QTime::fromMSecsSinceStartOfDay(d.msOfDay));
}

TDateTime qDateToOle(const QDate& value)
{
    return double(kOleEpoch.daysTo(value));
}

TDateTime qDateTimeToOle(const QDateTime& value)
{
    const double days = qDateToOle(value.date());
    const double time = double(value.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    // A negative day count takes the time away, the reverse of decode, so one day before the epoch
    // at 06:00 encodes as -1.25 again.
    return days >= 0 ? days + time : days - time;
}

TDateTime Now()
{
    return qDateTimeToOle(QDateTime::currentDateTime());
}

TDateTime Date()
{
    return qDateToOle(QDate::currentDate());
}

QString FormatDateTime(const QString& format, TDateTime value)
{
    QString out;
    const DecodedDateTime d = decode(value);
    // An empty format falls back to "c": the date, plus the time when it is not midnight.
    if (format.isEmpty())
        formatInto(out, QStringLiteral("c"), d, 0);
    else
        formatInto(out, format, d, 0);
    return out;
}

QString DateToStr(TDateTime value)
{
    return FormatDateTime(kShortDateFormat, value);
}

QString TimeToStr(TDateTime value)
{
    return FormatDateTime(kLongTimeFormat, value);
}

QString DateTimeToStr(TDateTime value)
{
    return FormatDateTime(QStringLiteral("c"), value);
}

bool TryStrToDate(const QString& text, TDateTime& value)
{
    // Day, month[, year] separated by "/", blanks allowed around the text and the numbers.
    int numbers[3] = {0, 0, 0};
    int digitsInYear = 0;
    int count = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text[i] == u' ')
            ++i;
    };
    skipBlanks();
    while (count < 3) {
        const qsizetype start = i;
        int v = 0;
        // Each number has at most four digits. A fifth digit is left unread, so the text fails the
        // end check below.
        while (i < n && text[i] >= u'0' && text[i] <= u'9' && i - start < 4) {
            v = v * 10 + (text[i].unicode() - u'0');
            ++i;
        }
        if (i == start)
            return false;
        numbers[count] = v;
        // The length of the year as typed decides whether the 50-year window applies.
        if (count == 2)
            digitsInYear = int(i - start);
        ++count;
        skipBlanks();
        if (count < 3 && i < n && text[i] == u'/') {
            ++i;
            skipBlanks();
            continue;
        }
        break;
    }
    // Leftover text, or a single number, fails.
    if (i != n || count < 2)
        return false;
    int year;
    const int currentYear = QDate::currentDate().year();
    if (count == 2) {
        year = currentYear;
    } else {
        year = numbers[2];
        // If the current year were 2030, the base is 1980: "85" gives 1985, and "20" gives 1920,
        // which is below the base and so becomes 2020.
        if (digitsInYear <= 2) {
            // Two-digit years within a window of 50 years before the current year.
            const int centuryBase = currentYear - 50;
            year += centuryBase / 100 * 100;
            if (year < centuryBase)
                year += 100;
        }
    }
    // QDate rejects impossible days such as 31/02, and a four-digit year 0000 fails the range
    // test.
    const QDate d(year, numbers[1], numbers[0]);
    if (!d.isValid() || year < 1 || year > 9999)
        return false;
    value = qDateToOle(d);
    return true;
}

TDateTime StrToDate(const QString& text)
{
    TDateTime v = 0;
    if (!TryStrToDate(text, v))
        throw ConvertError(convertMessage("'%1' n'est pas une date correcte", text).toStdString());
    return v;
}

// ============================================================================================
// StringList
// ============================================================================================
namespace {
[[noreturn]] void indexError(int i)
{
    // std::out_of_range with a French message that gives the index.
    throw std::out_of_range(
        QString::fromUtf8("Index de liste hors limites (%1)").arg(i).toStdString());
}

// NUL is left out because setCommaText reads NUL as the end of the text.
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
    // An index equal to count() is allowed and appends.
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
    // This returns before the bounds checks, so an out-of-range index equal to itself does
    // nothing.
    if (from == to)
        return;
    if (from < 0 || from >= count())
        indexError(from);
    if (to < 0 || to >= count())
        indexError(to);
    // The item is inserted into the shortened list, so it ends up exactly at index `to`.
    const QString s = m_items.takeAt(from);
    m_items.insert(to, s);
}

int StringList::indexOf(const QString& s) const
{
    // Case-insensitive; the first match wins.
    for (int i = 0; i < count(); ++i)
        if (m_items[i].compare(s, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString StringList::name(int i) const
{
    const QString& s = at(i);
    const qsizetype p = s.indexOf(u'=');
    // The name is the text before the first '='. An item without '=' has an empty name.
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
        if (p >= 0 && QStringView(s).left(p).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString StringList::value(const QString& name) const
{
    const int i = indexOfName(name);
    // The matched item starts with the name and '=', so everything after them is the value.
    return i < 0 ? QString() : m_items[i].mid(name.size() + 1);
}

void StringList::setValue(const QString& name, const QString& value)
{
    const int i = indexOfName(name);
    // An empty value deletes the entry. A new name is added at the end, and an existing one is
    // replaced in place.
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
    // A single empty item is written as two quote characters so that it reads back as one item
    // instead of none.
    if (count() == 1 && m_items[0].isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    for (int i = 0; i < count(); ++i) {
        const QString& s = m_items[i];
        bool quote = false;
        for (QChar c : s) {
            if (c.unicode() == 0)
                break;   // the class library stops at a NUL character
            // An item is quoted when it holds a blank or control character, a quote or a comma.
            // Its quotes are doubled: the items "a b" and c are written as "a b",c.
            if (c.unicode() <= u' ' || c == u'"' || c == u',') {
                quote = true;
                break;
            }
        }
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
    // Reading past the end gives NUL, so every loop stops at the end of the text as at an embedded
    // NUL.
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
            // An unquoted item ends at a blank as well as at a comma, so a b reads as two items.
            while (at(p).unicode() > u' ' && at(p) != u',')
                ++p;
            s = text.mid(start, p - start);
        }
        m_items.append(s);
        while (isBlank(at(p)))
            ++p;
        // One comma is consumed with the blanks after it. A comma at the very end adds an empty
        // last item, so ",," reads as three empty items.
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
        // Every item, the last one included, is followed by CR LF.
        out += QStringLiteral("\r\n");
    }
    return out;
}

void StringList::setText(const QString& text)
{
    m_items.clear();
    const qsizetype n = text.size();
    qsizetype p = 0;
    // Lines end at CR, LF or CR LF, and a NUL ends the whole text. A final line break adds no
    // empty item, while "a\n\nb" gives "a", "" and "b".
    while (p < n && text[p].unicode() != 0) {
        const qsizetype start = p;
        while (p < n && text[p] != u'\r' && text[p] != u'\n' && text[p].unicode() != 0)
            ++p;
        m_items.append(text.mid(start, p - start));
        if (p < n && text[p] == u'\r')
            ++p;
        if (p < n && text[p] == u'\n')
            ++p;
    }
}

} // namespace plat
