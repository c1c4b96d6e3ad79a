/*
 * Checks the number conversions of the platform layer with data-driven Qt tests. They cover
 * general and patterned float output, integer parsing with its three error styles, the user-locale
 * separators and clamping of doubles to integer types. Each `*_data` slot fills a table of named
 * rows, and the slot of the same name without the suffix fetches those columns and compares the
 * function's output. The locale test changes the process-wide default `QLocale`, and it restores
 * that default before it compares anything.
 */
#include "platform/Numbers.h"
#include "platform/Locale.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace plat;

class TstNumbers : public QObject {
    Q_OBJECT
private slots:
    // Fixed notation runs down to 1e-5, and exponent form starts at 1e-6 and at 1E15. Output keeps
    // at most 15 significant digits: 1/3 gives fifteen 3s, and 0.1+0.2 prints 0.3 because its
    // binary error lies past that digit. Negative zero prints as plain 0.
    void floatToStr_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.1") << 0.1 << "0.1";
        QTest::newRow("1250") << 1250.0 << "1250";
        QTest::newRow("1e-5 fixed") << 1e-5 << "0.00001";
        QTest::newRow("1.234e-5 fixed") << 1.234e-5 << "0.00001234";
        QTest::newRow("1e-6 exp") << 1e-6 << "1E-6";
        QTest::newRow("-1.5e-7") << -1.5e-7 << "-1.5E-7";
        QTest::newRow("1e15 exp") << 1e15 << "1E15";
        QTest::newRow("1e20") << 1e20 << "1E20";
        QTest::newRow("15 digits fixed") << 123456789012345.0 << "123456789012345";
        // Rounded to 15 digits, 999999999999999.9 becomes 1000000000000000, which needs 16 digits,
        // so the result moves to exponent form.
        QTest::newRow("rounds up to 1E15") << 999999999999999.9 << "1E15";
        QTest::newRow("1/3") << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("2/3") << 2.0 / 3 << "0.666666666666667";
        QTest::newRow("0.1+0.2") << 0.1 + 0.2 << "0.3";
        QTest::newRow("-2.5") << -2.5 << "-2.5";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative zero") << -0.0 << "0";
        // The .25 is exact in binary, so this is a true tie at the 15th digit, and it is rounded
        // away from zero to .3.
        QTest::newRow("tie half away") << 12345678901234.25 << "12345678901234.3";
        QTest::newRow("1.5e300") << 1.5e300 << "1.5E300";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "NAN";
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "INF";
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << "-INF";
    }
    void floatToStr()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FloatToStr(value), text);
    }
    // The second argument replaces the decimal separator.
    void floatToStrComma() { QCOMPARE(FloatToStr(-12.5, u','), QStringLiteral("-12,5")); }

    // In these patterns '0' forces a digit, '#' adds an optional one and ',' groups thousands with
    // a blank by default. Quoted text is copied as is, ';' splits positive;negative;zero sections,
    // and E+ or E- gives an exponent.
    void formatFloat_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // 0.25, 0.75, 0.5, 2.5 and -0.125 are exact in binary, so they are real ties; they round
        // half away from zero (2.5 to 3, not to even).
        QTest::newRow("0.0 tie") << "0.0" << 0.25 << "0.3";
        QTest::newRow("0.0 tie 0.75") << "0.0" << 0.75 << "0.8";
        QTest::newRow("0 tie 2.5") << "0" << 2.5 << "3";
        QTest::newRow("0 tie 0.5") << "0" << 0.5 << "1";
        QTest::newRow("0 tie -2.5") << "0" << -2.5 << "-3";
        QTest::newRow("0.00 tie -0.125") << "0.00" << -0.125 << "-0.13";
        // These rows show that rounding follows the stored double, not the decimal text: 1.0005
        // and 2.675 round down, and 0.0015 rounds up.
        QTest::newRow("0.000 below tie") << "0.000" << 1.0005 << "1.000";
        QTest::newRow("0.000 above tie") << "0.000" << 0.0015 << "0.002";
        QTest::newRow("0.00 2.675 below") << "0.00" << 2.675 << "2.67";
        QTest::newRow("0.000 pads") << "0.000" << 1.25 << "1.250";
        QTest::newRow("0.000 integer") << "0.000" << 1250.0 << "1250.000";
        QTest::newRow("0 carry") << "0" << 99.5 << "100";
        QTest::newRow("0.0 carry") << "0.0" << 9.96 << "10.0";
        // -0.01 rounds to zero and prints without a minus sign.
        QTest::newRow("negative rounds to zero") << "0.0" << -0.01 << "0.0";
        QTest::newRow("negative zero") << "0" << -0.0 << "0";
        QTest::newRow("000") << "000" << 7.0 << "007";
        // With only '#' digits, zero gives an empty string and 0.5 loses its leading digit.
        QTest::newRow("#.## zero") << "#.##" << 0.0 << "";
        QTest::newRow("#.## half") << "#.##" << 0.5 << ".5";
        QTest::newRow("#.## int") << "#.##" << 1234.0 << "1234";
        // One decimal is required and up to three more are optional. Unused optional places are
        // dropped (1234567.891 keeps three), and 1234.56789 is rounded to four.
        QTest::newRow("thousands") << "#,##0.0###" << 1234567.891 << "1 234 567.891";
        QTest::newRow("thousands small") << "#,##0.0###" << 0.5 << "0.5";
        QTest::newRow("thousands 4 decimals") << "#,##0.0###" << 1234.56789 << "1 234.5679";
        QTest::newRow("thousands carry") << "#,##0" << 999.5 << "1 000";
        QTest::newRow("thousands negative") << "#,##0.00" << -1234.0 << "-1 234.00";
        // The minus sign comes before the first literal, so -3.25 becomes "-x3.3 mm".
        QTest::newRow("literals") << "\"x\"0.0\" mm\"" << -3.25 << "-x3.3 mm";
        // With a negative section the absolute value is formatted and no sign is added. The zero
        // section here holds only literal text.
        QTest::newRow("sections negative") << "0.0;(0.0);zero" << -3.25 << "(3.3)";
        QTest::newRow("sections zero") << "0.0;(0.0);zero" << 0.0 << "zero";
        QTest::newRow("scientific") << "0.00E+00" << 1234.5 << "1.23E+03";
        QTest::newRow("scientific small") << "0.00E-00" << 0.000125 << "1.25E-04";
        // An empty pattern, or a value too large for the pattern (1e20 under "0.0"), falls back to
        // the general FloatToStr form.
        QTest::newRow("empty pattern") << "" << 0.1 << "0.1";
        QTest::newRow("huge value general") << "0.0" << 1e20 << "1E20";
    }
    void formatFloat()
    {
        QFETCH(QString, pattern);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatFloat(pattern, value), text);
    }
    // The last two arguments set the decimal and thousand separators; here the thousand separator
    // is a no-break space.
    void formatFloatSeparators()
    {
        QCOMPARE(FormatFloat(QStringLiteral("#,##0.00"), 1234.5, u',', QChar(0xA0)),
                 QStringLiteral("1\u00A0234,50"));
    }

    // Blanks are accepted only before the number. '$' or '0x' marks hex, and hex is read as a
    // 32-bit pattern, so $FFFFFFFF is -1.
    void strToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "42" << true << 42;
        QTest::newRow("leading blanks") << "   42" << true << 42;
        QTest::newRow("trailing blank refused") << "42 " << false << 0;
        QTest::newRow("negative") << "-17" << true << -17;
        QTest::newRow("plus") << "+17" << true << 17;
        QTest::newRow("hex dollar") << "$FF" << true << 255;
        QTest::newRow("hex dollar lower") << "$ff" << true << 255;
        QTest::newRow("hex 0x") << "0x10" << true << 16;
        QTest::newRow("hex full") << "$FFFFFFFF" << true << -1;
        QTest::newRow("max") << "2147483647" << true << 2147483647;
        QTest::newRow("min") << "-2147483648" << true << int(-2147483647 - 1);
        QTest::newRow("overflow") << "2147483648" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("blank only") << "  " << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
        QTest::newRow("letters") << "12a" << false << 0;
        QTest::newRow("decimal") << "1.5" << false << 0;
        QTest::newRow("dollar only") << "$" << false << 0;
        // Crafted values from files: the minimum negated wraps instead of overflowing.
        QTest::newRow("minus hex minimum") << "-$80000000" << true << int(-2147483647 - 1);
        // The hex digits are read as a bit pattern first, and then the minus sign negates with
        // wraparound: -$FFFFFFFF is -(-1) = 1.
        QTest::newRow("hex minimum") << "$80000000" << true << int(-2147483647 - 1);
        QTest::newRow("minus hex full") << "-$FFFFFFFF" << true << 1;
        QTest::newRow("minus 0x minimum") << "-0x80000000" << true << int(-2147483647 - 1);
    }
    // For accepted text, all three functions must give the same value. For refused text,
    // StrToIntDef returns the default and StrToInt throws ConvertError, whose French message
    // quotes the input.
    void strToInt()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        // The starting value is only checked on success, so these rows say nothing about what
        // TryStrToInt leaves in v when it fails.
        int v = 12345;
        QCOMPARE(TryStrToInt(text, v), ok);
        if (ok) {
            QCOMPARE(v, value);
            QCOMPARE(StrToInt(text), value);
            QCOMPARE(StrToIntDef(text, -9), value);
        } else {
            QCOMPARE(StrToIntDef(text, -9), -9);
            try {
                StrToInt(text);
                QFAIL("no exception");
            } catch (const ConvertError& e) {
                QCOMPARE(QString::fromUtf8(e.what()),
                         QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(text));
            }
        }
    }

    // The program makes French its own locale; numbers written with the user's separator (job
    // file fields, the GPS export) keep following the system's regional settings.
    void userSeparatorsIgnoreTheProgramLocale()
    {
        // The default locale is saved and restored around the separator reads, so that later tests
        // see no change and the comparisons run under the old default.
        const QLocale before;
        QLocale::setDefault(ProgramLocale());
        const QChar decimal = DecimalSeparator(), thousand = ThousandSeparator();
        QLocale::setDefault(before);
        QCOMPARE(UserLocale(), QLocale::system());
        // The appended characters are fallbacks when the system gives an empty separator: '.' for
        // the decimal point and a blank for grouping. at(0) then takes the first character.
        QCOMPARE(decimal, QLocale::system().decimalPoint().append(u'.').at(0));
        QCOMPARE(thousand, QLocale::system().groupSeparator().append(u' ').at(0));
        // SetUserLocale overrides the system locale for these separators, and std::nullopt returns
        // to the system locale.
        SetUserLocale(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(DecimalSeparator(), QChar(u','));
        SetUserLocale(std::nullopt);
        QCOMPARE(UserLocale(), QLocale::system());
    }

    // The argument needs more than 32 bits, so the 64-bit overload is checked.
    void intToStr() { QCOMPARE(IntToStr(-1234567890123ll), QStringLiteral("-1234567890123")); }

    // Any double of a file or a device as an integer: truncated within the range, held at its
    // ends beyond it, 0 for NaN; never the undefined cast.
    void clampToInt_data()
    {
        // 2^63 is an exact double one past the qint64 maximum, so it clamps. 9223372036854774784
        // is the largest double below it and converts exactly. -2^63 is exactly the qint64
        // minimum, and 4.9e-324, the smallest positive double, truncates to 0.
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<qint64>("asInt64");
        const double inf = std::numeric_limits<double>::infinity();
        const int imax = std::numeric_limits<int>::max();
        const int imin = std::numeric_limits<int>::min();
        const qint64 lmax = std::numeric_limits<qint64>::max();
        const qint64 lmin = std::numeric_limits<qint64>::min();
        QTest::newRow("zero") << 0.0 << 0 << qint64(0);
        QTest::newRow("truncated up") << 2.9 << 2 << qint64(2);
        QTest::newRow("truncated down") << -2.9 << -2 << qint64(-2);
        QTest::newRow("int max") << 2147483647.0 << imax << qint64(imax);
        QTest::newRow("past int max") << 2147483647.5 << imax << qint64(imax);
        QTest::newRow("int min") << -2147483648.0 << imin << qint64(imin);
        QTest::newRow("past int min") << -2147483648.5 << imin << qint64(imin);
        QTest::newRow("just inside int min") << -2147483647.9 << imin + 1 << qint64(imin + 1);
        QTest::newRow("2^63") << 9223372036854775808.0 << imax << lmax;
        QTest::newRow("-2^63") << -9223372036854775808.0 << imin << lmin;
        QTest::newRow("largest below 2^63") << 9223372036854774784.0 << imax << qint64(9223372036854774784ll);
        QTest::newRow("1E308") << 1e308 << imax << lmax;
        QTest::newRow("-1E308") << -1e308 << imin << lmin;
        QTest::newRow("infinity") << inf << imax << lmax;
        QTest::newRow("-infinity") << -inf << imin << lmin;
        QTest::newRow("not a number") << std::nan("") << 0 << qint64(0);
        QTest::newRow("smallest") << 4.9e-324 << 0 << qint64(0);
    }
    // The uint16 expectation comes from clamping the 64-bit result to 0..65535: -2.9 gives -2 and
    // then 0, and the int-max rows give 65535.
    void clampToInt()
    {
        QFETCH(double, value);
        QFETCH(int, asInt);
        QFETCH(qint64, asInt64);
        QCOMPARE(ClampToInt(value), asInt);
        QCOMPARE(ClampToInt<qint64>(value), asInt64);
        QCOMPARE(ClampToInt<std::uint16_t>(value),
                 std::uint16_t(std::clamp<qint64>(asInt64, 0, 65535)));
    }
};

// Builds a main() with no GUI application object. The moc include supplies the Q_OBJECT code for a
// class declared in a .cpp file.
QTEST_GUILESS_MAIN(TstNumbers)
#include "tst_numbers.moc"
