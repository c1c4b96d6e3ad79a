/*
 * Converts numbers to text and back without the C locale. A double is first turned into a decimal
 * digit string with an exponent (DecimalDigits) and rounded on that string, half away from zero.
 * It is then laid out in general form (FloatToStr), or through a FormatFloat pattern whose
 * ';'-separated sections are split, analysed for placeholders and written back character by
 * character. Integers are parsed by hand in decimal and in '$' or '0x' hexadecimal. Floats have
 * their syntax checked first, then an ASCII copy goes to std::from_chars. Separators are
 * parameters; DecimalSeparator and ThousandSeparator read them from the user's locale.
 */
#include "platform/Numbers.h"

#include "platform/Locale.h"

#include <QStringList>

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

// value = 0.d1d2d3... x 10^exp. digits holds only
// '0'..'9' without trailing zeros; "" means zero.
struct DecimalDigits {
    // The sign is kept apart from the digits: std::signbit makes -0.0 negative too, although its
    // digits are empty.
    bool negative = false;
    std::string digits;
    int exp = 0;
};

// Keeps digits free of trailing '0' and gives zero exp 0, so an empty string is the only zero,
// whatever rounding produced it.
void stripTrailingZeros(DecimalDigits& d)
{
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
    // Scientific form with precision 16 gives one digit before the point and 16 after, so 17
    // significant digits; 123.0 gives "1.2300000000000000e+02".
    const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 16);
    const std::string_view s(buf, std::size_t(res.ptr - buf));
    // "d.ddddddddddddddddde[+-]XX"
    const auto e = s.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            d.digits.push_back(s[i]);
    int x = 0;
    // std::from_chars accepts '-' but not '+', so a '+' after 'e' is skipped; "e+02" gives x = 2
    // and exp = 3, making 123 = 0.123 x 10^3.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), x);
    d.exp = x + 1;
    stripTrailingZeros(d);
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero on the digit string.
void roundKeep(DecimalDigits& d, int keep)
{
    // Nothing to round when the string already fits. A negative keep means the value lies wholly
    // below the last kept position, so it becomes zero.
    if (int(d.digits.size()) <= keep)
        return;
    if (keep < 0) {
        d.digits.clear();
        stripTrailingZeros(d);
        return;
    }
    // Only the first dropped digit decides. With keep 0 a first digit of '5' or more rounds up to
    // "1": 0.6 (digits "6", exp 0) rounded to no decimals gives 1.
    const bool up = d.digits[std::size_t(keep)] >= '5';
    d.digits.resize(std::size_t(keep));
    if (up) {
        // The carry runs left through '9's; when every kept digit is '9' a new leading '1' is
        // added and exp grows. "995" with exp 1 (9.95) kept to 2 becomes "100" with exp 2,
        // stripped to "1", which is 10.
        int i = keep - 1;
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
    stripTrailingZeros(d);
}

void roundSignificant(DecimalDigits& d, int significant) { roundKeep(d, significant); }
void roundDecimals(DecimalDigits& d, int decimals)
{
    if (d.digits.empty())
        return;
    // Decimals count from the point, so the kept length is exp integer digits plus decimals. 0.04
    // (digits "4", exp -1) to one decimal keeps 0 digits and rounds down to zero.
    roundKeep(d, d.exp + decimals);
}

QString specialText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    // Called only for non-finite values, so anything that is not NaN is an infinity.
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString generalFormat(double value, int precision, QChar decimalSeparator)
{
    if (!std::isfinite(value))
        return specialText(value);
    DecimalDigits d = decimalDigits17(value);
    roundSignificant(d, precision);
    // Zero prints "0" without a sign, whether it is -0.0 or a value rounded away.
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
        // The printed exponent is exp - 1 because the digits stand after the point. 1E15 has
        // digits "1" and exp 16 > 15, so it prints "1E15"; 0.000001 has exp -5 and prints "1E-6".
        out += u'E';
        out += QString::fromLatin1(std::to_string(d.exp - 1));
        return out;
    }
    // Values below one get -exp zeros after the point before their digits; 1E-5 has exp -4 and
    // prints "0.00001".
    if (d.exp <= 0) {
        out += u'0';
        out += decimalSeparator;
        for (int i = 0; i < -d.exp; ++i)
            out += u'0';
        for (char c : d.digits)
            out += QChar(c);
        return out;
    }
    // The integer part is padded with zeros where exp exceeds the digit count, so 1200 (digits
    // "12", exp 4) prints "1200". A separator follows only when digits remain.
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

// Splits on ';' outside single or double quotes. Quotes stay in the section text for analyse and
// emitSection to skip. There is always at least one section, so sections[0] exists even without
// any ';'.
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

// For "#,##0.0###": four integer placeholders, first '0' at index 3 so minIntDigits 1, maxDecimals
// 4, minDecimals 1, thousands set. Quoted text is ignored, and once "E+" or "E-" is seen the rest
// of the section is not counted.
PatternInfo analyse(const QString& section)
{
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
            // Only the '0's right after the exponent sign count; they set the minimum width of the
            // exponent number.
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
    QString out;
    QChar quote;
    bool afterPoint = false;
    bool exponentDone = false;
    int intIndex = 0;        // placeholder index before the point
    int decIndex = 0;
    const int nInt = int(intDigits.size());
    // When extra is positive, the surplus digits are all written at the first integer placeholder.
    // When negative, the first -extra placeholders write nothing; padding to minIntDigits
    // beforehand gives each '0' placeholder a digit.
    const int extra = nInt - p.intPlaceholders;   // digits beyond the placeholders go first
    auto emitIntDigit = [&](int digitPos) {
        // digitPos indexes intDigits; emits it and a group separator when due.
        out += QChar(intDigits[std::size_t(digitPos)]);
        // A group separator follows a digit when the digits still to come are a positive multiple
        // of three. Grouping depends on the digit count, not on where the commas stand: 1234567
        // with "#,##0" and a space separator prints "1 234 567".
        const int remaining = nInt - 1 - digitPos;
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
                // Decimal placeholders beyond the trimmed digits write nothing; formatSection has
                // already padded to minDecimals.
                if (decIndex < int(decDigits.size()))
                    out += QChar(decDigits[std::size_t(decIndex)]);
                ++decIndex;
            }
        } else if (c == u'.') {
            if (!afterPoint) {
                afterPoint = true;
                // The separator appears only when a decimal is shown, so "0.##" prints 5 as "5",
                // not "5.".
                if (!decDigits.empty())
                    out += decimalSeparator;
            }
        } else if (c == u',') {
            // grouping flag only
        } else if ((c == u'E' || c == u'e') && p.scientific && i + 1 < section.size()
                   && (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            // The pattern's sign character and following '0's are replaced by exponentText, which
            // carries its own sign. After it, the rest of the section is copied literally.
            out += c;
            out += exponentText;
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
    const PatternInfo p = analyse(section);
    DecimalDigits d = decimalDigits17(value);
    // The sign is dropped here because FormatFloat chooses between a '-' and the negative section,
    // so every section formats the magnitude.
    d.negative = false;
    std::string intDigits, decDigits;
    QString exponentText;
    if (p.scientific) {
        const int intCount = std::max(1, p.intPlaceholders);
        // With "0.00E+00" and 1234.5, one integer digit plus two decimals gives 3 significant
        // digits, "123". exp 4 gives exponent 3, and the output is "1.23E+03".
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
        // With "0.000" and 0.05, digits "5" and exp -1 give no integer digits, and one inserted
        // zero gives decDigits "05". Padding then gives "0" and "050", printing "0.050".
        roundDecimals(d, p.maxDecimals);
        const int n = int(d.digits.size());
        for (int i = 0; i < d.exp; ++i)
            intDigits.push_back(i < n ? d.digits[std::size_t(i)] : '0');
        for (int i = std::max(0, d.exp); i < n; ++i)
            decDigits.push_back(d.digits[std::size_t(i)]);
        if (d.exp < 0 && n > 0)
            decDigits.insert(0, std::size_t(-d.exp), '0');
    }
    // True when rounding to the shown digits left nothing; FormatFloat uses it to choose the zero
    // section and drop the sign.
    roundedToZero = d.digits.empty();
    while (int(intDigits.size()) < p.minIntDigits)
        intDigits.insert(intDigits.begin(), '0');
    // Afterwards decDigits holds between minDecimals and maxDecimals digits, since rounding
    // already limited it to maxDecimals.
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
    return generalFormat(value, 15, decimalSeparator);
}

QString FormatFloat(const QString& pattern, double value, QChar decimalSeparator, QChar thousandSeparator)
{
    if (!std::isfinite(value))
        return specialText(value);
    // An empty pattern, and any magnitude of 1E18 or more, falls back to the 15-digit general
    // form.
    if (pattern.isEmpty() || std::fabs(value) >= 1e18)
        return generalFormat(value, 15, decimalSeparator);
    const QStringList sections = splitSections(pattern);
    const bool negative = value < 0;
    bool zero = false;
    QString first = formatSection(sections[0], value, decimalSeparator, thousandSeparator, zero);
    if (zero) {
        // Rounded to zero (negative zero too): no sign; the third section when there is one.
        if (sections.size() >= 3 && !sections[2].isEmpty()) {
            bool z2 = false;
            return formatSection(sections[2], value, decimalSeparator, thousandSeparator, z2);
        }
        return first;
    }
    // The negative section is also given the magnitude, so any minus sign must be literal text in
    // that section. Without one, '-' prefixes the first section's text.
    if (negative) {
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
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only ' ' counts as a blank, and only before the number; any trailing character that is not a
    // digit refuses the text.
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
    // A text holding only blanks, a sign or a prefix has no digits and is refused. value is left
    // untouched on every failure.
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
        // Checked after each digit, so acc stays far inside qint64. A negative number may reach
        // one more, so "-2147483648" is accepted.
        if (base == 10 && acc > qint64(std::numeric_limits<int>::max()) + (negative ? 1 : 0))
            return false;
        if (base == 16 && acc > qint64(0xFFFFFFFFll))
            return false;
    }
    if (base == 16) {
        // Hexadecimal fills the 32 bits, as settings files written on Windows hold them ("$FFFFFFFF" = -1).
        // Negated in unsigned arithmetic: "-$80000000" wraps to the minimum instead of overflowing.
        const quint32 bits = quint32(acc);
        value = qint32(negative ? 0u - bits : bits);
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

bool TextToFloat(const QString& text, QChar decimalSeparator, double& value)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == u' ')
        ++i;
    std::string buf;
    // '+' is dropped because std::from_chars rejects it. The digits are rebuilt in ASCII with '.',
    // so the locale-free from_chars reads them whatever separator was given.
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            buf.push_back('-');
        ++i;
    }
    int mantissaDigits = 0;
    std::string mant;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        mant.push_back(char(text[i].unicode()));
        ++i;
        ++mantissaDigits;
    }
    // Missing integer digits become "0": ".5" and "5." are both valid, and "." alone is refused by
    // the digit count below.
    if (mant.empty())
        mant.push_back('0');   // not assign(): GCC 12 -O2 warns falsely (-Wrestrict)
    std::string frac;
    if (i < n && text[i] == decimalSeparator) {
        ++i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            frac.push_back(char(text[i].unicode()));
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return false;
    std::string expo;
    if (i < n && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            if (text[i] == u'-')
                expo.push_back('-');
            ++i;
        }
        int expDigits = 0;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            expo.push_back(char(text[i].unicode()));
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    while (i < n && text[i] == u' ')
        ++i;
    if (i != n)
        return false;
    buf += mant;
    if (!frac.empty())
        buf += '.' + frac;
    if (!expo.empty())
        buf += 'e' + expo;
    double v = 0;
    const auto res = std::from_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general);
    // from_chars must consume the whole rebuilt buffer, or the text is refused.
    if (res.ptr != buf.data() + buf.size())
        return false;
    // On out of range std::from_chars leaves v unchanged, so zero, with the text's sign, is set
    // here. A negative exponent or all-zero digits count as too small.
    if (res.ec == std::errc::result_out_of_range) {
        // Too small gives zero; too large is refused (it does not fit a double).
        const bool negativeExponent = !expo.empty() && expo[0] == '-';
        const bool allZero = (mant + frac).find_first_not_of('0') == std::string::npos;
        if (!negativeExponent && !allZero)
            return false;
        v = buf[0] == '-' ? -0.0 : 0.0;
    } else if (res.ec != std::errc()) {
        return false;
    }
    value = v;
    return true;
}

QChar DecimalSeparator()
{
    // Appending '.' makes an empty locale decimal point fall back to '.', and at(0) takes the
    // first character of a longer one.
    return UserLocale().decimalPoint().append(u'.').at(0);
}

QChar ThousandSeparator()
{
    // As for the decimal point: an empty group separator falls back to a space, and only the first
    // character is used.
    return UserLocale().groupSeparator().append(u' ').at(0);
}

QString IntToStr(qint64 value)
{
    return QString::fromLatin1(std::to_string(value));
}

} // namespace plat
