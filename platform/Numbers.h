#pragma once
// Numbers to text and back with the exact rules job files, settings and reports written on
// Windows expect (significant digits, rounding of halves, hexadecimal "$", separators).
// Never use printf, QString::number or the C locale for a text a user or a file sees.
#include <QChar>
#include <QString>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace plat {

// A text that is not a number or a date; its message is the French text shown.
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
// TextToFloat: blanks (spaces) before an optional sign, digits with an optional separator and
// fraction (at least one digit in all), an optional exponent "E"/"e" with optional sign and at
// least one digit, then blanks only. A value too large for a double is refused, too small
// gives 0. Locale-free: the separator is given.
bool TextToFloat(const QString& text, QChar decimalSeparator, double& value);
// The message for a text that is not a float.
QString FloatConvertMessage(const QString& text);

QString IntToStr(qint64 value);

// A double as an integer of type Int, truncated towards zero as a cast does. Numbers from job
// files and devices may be any double (1E308, infinities, NaN), which a cast to an integer
// cannot hold: beyond Int's range the value gives the nearest bound, NaN gives 0. Round, floor
// or ceil first where that is what the caller means.
template <typename Int = int>
Int ClampToInt(double value)
{
    static_assert(std::numeric_limits<Int>::is_integer);
    constexpr Int lo = std::numeric_limits<Int>::min();
    constexpr Int hi = std::numeric_limits<Int>::max();
    if (std::isnan(value))
        return 0;
    // Both bounds as doubles: the lower one is exact (a power of two or 0); the upper one may
    // round up to the next power of two, which the cast could not hold either.
    if (value <= double(lo))
        return lo;
    if (value >= double(hi))
        return hi;
    return Int(value);
}

// The user's decimal and thousand separators (regional settings: UserLocale(), the system's
// whatever language the program speaks). Every number written with the user's separator asks these.
QChar DecimalSeparator();
QChar ThousandSeparator();

} // namespace plat
