/*
 * Checks the dot-decimal number helpers from model/TextNumbers.h against fixed tables of text and
 * values. It covers strict and lenient parsing, printing, fixed-decimal formatting, scaling by a
 * thousand, "name=value" lines and five-field ';' lines. runNumberTables drives all the tables and
 * runs twice: once in the process's starting locale, and once after both the C locale and Qt's
 * default locale are switched to French. Every result must therefore be independent of a locale's
 * decimal comma. Unreadable text is expected to raise plat::ConvertError, and that exception's
 * message text is also pinned.
 */
#include "model/TextNumbers.h"
#include "platform/Numbers.h"

#include <QLocale>
#include <QTest>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- Number tables (run once in the C locale and once in French) ----
struct StrToFloatCase {
    // Input handed to StrToFloatDot; when ok is false, value is ignored and the Def variant must
    // give its default instead.
    const char* text;
    bool ok;
    double value;
};
// Both ',' and '.' count as the decimal mark, an empty text or a lone "." reads as 0, and trailing
// spaces are dropped; 1E-400 underflows to 0 while 1E400 is rejected.
const std::vector<StrToFloatCase> kStrToFloat = {
    {"", true, 0.0},
    {"12,5", true, 12.5},
    {"12.5", true, 12.5},
    {",5", true, 0.5},
    {"-0,5", true, -0.5},
    {"-,5", true, -0.5},
    {"5 ", true, 5.0},
    {"5   ", true, 5.0},
    {"1E5", true, 100000.0},
    {"1e5", true, 100000.0},
    {"-1E-3", true, -0.001},
    {"2,5E+2", true, 250.0},
    {"5.", true, 5.0},
    {"0,000", true, 0.0},
    {"1250", true, 1250.0},
    {"-7", true, -7.0},
    {"1E-400", true, 0.0},
    {".", true, 0.0},
    {"0.1", true, 0.1},
    {"007,25", true, 7.25},
    {"123456789012345678901234567890", true, 123456789012345678901234567890.0},
    {"1234567890123456789012345678901234567890123456789012345678901234567890", true,
     1234567890123456789012345678901234567890123456789012345678901234567890.0},
    {"1.", true, 1.0},
    {"1..", false, 0},
    {",,", false, 0},
    {"5,a", false, 0},
    {"٥", false, 0},        // digits of other scripts are not read
    {" 5", false, 0},       // "0 5"
    {"+5", false, 0},       // "0+5"
    {"abc", false, 0},
    {"1,2,3", false, 0},
    {"inf", false, 0},
    {"nan", false, 0},
    {"-inf", false, 0},
    {"0x10", false, 0},
    {"1E", false, 0},
    {"1E+", false, 0},
    {"-", false, 0},
    {"--5", false, 0},
    {"5-", false, 0},       // holds "-": no "0" in front, "5-" is not a number
    {"1 000", false, 0},
    {"5\t", false, 0},      // only the space is a blank
    {"1E400", false, 0},
    {"\u00A05", false, 0},
};

struct TryCase {
    const char* text;
    bool ok;
    float value;
};
// TryStrToFloatDot is looser than StrToFloatDot here: it takes a leading space or '+', yet rejects
// the empty text that StrToFloatDot reads as 0.
const std::vector<TryCase> kTryStrToFloat = {
    {"12,5", true, 12.5f},
    {" 5", true, 5.0f},     // no "0" in front here
    {"+5", true, 5.0f},
    {",5", true, 0.5f},
    {"0.1", true, 0.1f},
    {"-3E2", true, -300.0f},
    {"", false, 0},
    {"abc", false, 0},
    {"1,2,3", false, 0},
    {"inf", false, 0},
    {"1E39", false, 0},     // beyond a 32-bit float
};

struct FloatToStrCase {
    double value;
    const char* text;
};
// At most 15 significant digits are printed, so 1/3 stops after 15 threes and 0.1+0.2 prints as
// 0.3; exponent form, with a capital E and no '+', appears at 1e-6 and 1e15, while 1e-5 and a
// 15-digit integer stay plain.
const std::vector<FloatToStrCase> kFloatToStr = {
    {0.1, "0.1"},
    {1250.0, "1250"},
    {1e-5, "0.00001"},
    {1e-6, "1E-6"},
    {1e15, "1E15"},
    {123456789012345.0, "123456789012345"},
    {1.0 / 3, "0.333333333333333"},
    {0.1 + 0.2, "0.3"},
    {-2.5, "-2.5"},
    {0.0, "0"},
    {12.5, "12.5"},
    {-0.001, "-0.001"},
};

struct FormatCase {
    const char* pattern;
    double value;
    const char* text;
};
// Halves round away from zero (0.25 gives 0.3, -0.125 gives -0.13); 1.0005 stays 1.000 because its
// stored double lies just below the half, and a result that rounds to zero prints without a minus
// sign.
const std::vector<FormatCase> kFormatFloat = {
    {"0.0", 0.25, "0.3"},
    {"0", 2.5, "3"},
    {"0.00", -0.125, "-0.13"},
    {"0.000", 1.0005, "1.000"},
    {"0.000", 0.0015, "0.002"},
    {"0.0", 0.75, "0.8"},
    {"0.0", 12.0, "12.0"},
    {"0.00", 3.14159, "3.14"},
    {"0.000", 1.25, "1.250"},
    {"0", 0.4, "0"},
    {"0.0", -0.01, "0.0"},
};

// Table entries are UTF-8 literals, so the non-ASCII rows must go through fromUtf8 to arrive
// intact.
QString qs(const char* s) { return QString::fromUtf8(s); }

// Runs every number table; returns false at the first mismatch (QCOMPARE reports it).
void runNumberTables()
{
    for (const auto& c : kStrToFloat) {
        const QString text = qs(c.text);
        if (c.ok) {
            // Starts at a value no row expects, so the comparison below cannot pass by accident.
            double v = -99;
            try {
                v = StrToFloatDot(text);
            } catch (const std::exception& e) {
                QFAIL(qPrintable(QStringLiteral("StrToFloatDot(\"%1\") threw %2").arg(text, e.what())));
            }
            QVERIFY2(v == c.value, qPrintable(QStringLiteral("StrToFloatDot(\"%1\") = %2").arg(text).arg(v)));
        } else {
            bool threw = false;
            try {
                StrToFloatDot(text);
            } catch (const plat::ConvertError&) {
                threw = true;
            }
            QVERIFY2(threw, qPrintable(QStringLiteral("StrToFloatDot(\"%1\") did not throw").arg(text)));
        }
        // Every row, good or bad, also goes through the Def variant: readable text must give the
        // same value, unreadable text the default -7.0.
        QCOMPARE(StrToFloatDotDef(text, -7.0), c.ok ? c.value : -7.0);
    }
    for (const auto& c : kTryStrToFloat) {
        // No row expects -42, so the second check proves that a failed call leaves its output
        // alone.
        float v = -42.0f;
        const bool ok = TryStrToFloatDot(qs(c.text), v);
        QVERIFY2(ok == c.ok, c.text);
        QVERIFY2(v == (c.ok ? c.value : -42.0f), c.text);   // untouched on failure
    }
    for (const auto& c : kFloatToStr)
        QCOMPARE(FloatToStrDot(c.value), qs(c.text));
    for (const auto& c : kFormatFloat)
        QCOMPARE(FormatFloatDot(qs(c.pattern), c.value), qs(c.text));
    // 1250 divided by 1000 and printed with three decimals.
    QCOMPARE(FormatThousandths(QStringLiteral("1250")), QStringLiteral("1.250"));
    // 1,25 multiplied by 1000 and printed with three decimals.
    QCOMPARE(FormatThousands(QStringLiteral("1,25")), QStringLiteral("1250.000"));
    QCOMPARE(NameAsFloat(QStringLiteral("12.5=3")), 12.5);
    QCOMPARE(ValueAsFloat(QStringLiteral("12,5=3,5")), 3.5);
    // A measure line "name=value": either side read as StrToFloatDot reads it alone.
    for (const char* line : {"4=1", "=3", "7", "1E2=-5", "5 =2 ", "12,5==3", "a=b", "0,25=1,5E1", " 5=+5"}) {
        const QString l = qs(line);
        // Only the first '=' splits, so in "12,5==3" the value part is "=3", which must fail just
        // as StrToFloatDot fails on it.
        const qsizetype p = l.indexOf(u'=');
        // With no '=', the name part is empty and reads as 0, while the whole line becomes the
        // value.
        const double nameDefault = StrToFloatDotDef(p < 0 ? QString() : l.left(p), -7.0);
        const double valueDefault = StrToFloatDotDef(p < 0 ? l : l.mid(p + 1), -7.0);
        double name = -7.0, value = -7.0;
        try {
            name = NameAsFloat(l);
        } catch (const plat::ConvertError&) {
        }
        try {
            value = ValueAsFloat(l);
        } catch (const plat::ConvertError&) {
        }
        QVERIFY2(name == nameDefault, line);
        QVERIFY2(value == valueDefault, line);
    }
    QCOMPARE(NameAsFloat(QStringLiteral("4=1")), 4.0);
    QCOMPARE(ValueAsFloat(QStringLiteral("4=1,5")), 1.5);
}

} // namespace

// numberTablesUnderFrench changes process-wide locale state and restores it itself, so the slots
// after it run in the starting locale again.
class TstTextNumbers : public QObject {
    Q_OBJECT
private slots:
    void numberTables() { runNumberTables(); }

    void numberTablesUnderFrench()
    {
        // Copied into a std::string because the pointer setlocale returns may be overwritten by
        // the next setlocale call.
        const std::string before = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "fr_FR.UTF-8"))
            QSKIP("The locale fr_FR.UTF-8 is not installed");
        // Confirms the switch really gives a comma decimal point; without it the French run would
        // prove nothing.
        QVERIFY(std::strcmp(std::localeconv()->decimal_point, ",") == 0);
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        const std::string french = std::setlocale(LC_ALL, nullptr);
        runNumberTables();
        // A failing conversion leaves the locale as it was too.
        try {
            StrToFloatDot(QStringLiteral("abc"));
        } catch (const plat::ConvertError&) {
        }
        // Locale state is captured before restoring and compared only afterwards, so a failing
        // comparison, which leaves the slot at once, cannot leave the process in French.
        const std::string after = std::setlocale(LC_ALL, nullptr);
        const bool decimalComma = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
        QLocale::setDefault(previous);
        std::setlocale(LC_ALL, before.c_str());
        QCOMPARE(after, french);
        QVERIFY(decimalComma);
    }

    void conversionErrorMessage()
    {
        try {
            StrToFloatDot(QStringLiteral("abc"));
            QFAIL("no exception");
        } catch (const plat::ConvertError& e) {
            // The expected message shows a "0" put in front of "abc", which also explains the " 5"
            // and "+5" rows of the strict table.
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("'0abc' n'est pas une valeur en virgule flottante correcte"));
        }
        // Both scaling helpers and both line readers throw the same exception type as
        // StrToFloatDot on unreadable text.
        QVERIFY_THROWS_EXCEPTION(plat::ConvertError, FormatThousandths(QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(plat::ConvertError, FormatThousands(QStringLiteral("1;2")));
        QVERIFY_THROWS_EXCEPTION(plat::ConvertError, ValueAsFloat(QStringLiteral("a=b")));
        QVERIFY_THROWS_EXCEPTION(plat::ConvertError, NameAsFloat(QStringLiteral("b=1")));
    }

    void thousands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("thousandths");
        QTest::addColumn<QString>("thousands");
        QTest::newRow("1250") << "1250" << "1.250" << "1250000.000";
        // 1.25 / 1000 = 0.00125, which rounds to 0.001 at three decimals.
        QTest::newRow("1,25") << "1,25" << "0.001" << "1250.000";
        // Empty text reads as 0, so both helpers print 0.000 rather than throwing.
        QTest::newRow("empty") << "" << "0.000" << "0.000";
        // The row expects 0.5 / 1000 to round up to 0.001, not down to 0.000.
        QTest::newRow("tie 0.5 mm") << "0,5" << "0.001" << "500.000";
        QTest::newRow("negative") << "-750" << "-0.750" << "-750000.000";
    }
    void thousands()
    {
        QFETCH(QString, text);
        QFETCH(QString, thousandths);
        QFETCH(QString, thousands);
        QCOMPARE(FormatThousandths(text), thousandths);
        QCOMPARE(FormatThousands(text), thousands);
    }

    void lineReaders_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<double>("name");
        QTest::addColumn<double>("value");
        QTest::newRow("12.5=3") << "12.5=3" << 12.5 << 3.0;
        QTest::newRow("comma") << "0,5=12" << 0.5 << 12.0;
        // Without '=' the name reads as 0 and the value is the whole line.
        QTest::newRow("no equals") << "7,5" << 0.0 << 7.5;
        QTest::newRow("empty value") << "3=" << 3.0 << 0.0;
        QTest::newRow("two equals") << "1=2=3" << 1.0 << 0.0;   // value "2=3" fails: see below
    }
    void lineReaders()
    {
        QFETCH(QString, line);
        QFETCH(double, name);
        QFETCH(double, value);
        QCOMPARE(NameAsFloat(line), name);
        // A second '=' stays in the value part, so ValueAsFloat must throw and the row's value
        // column goes unused.
        if (line.count(u'=') > 1)
            QVERIFY_THROWS_EXCEPTION(plat::ConvertError, ValueAsFloat(line));
        else
            QCOMPARE(ValueAsFloat(line), value);
    }

    void splitZoneLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("full") << "q3;0.50;Sable;B2;B2hq3" << QStringList{"q3", "0.50", "Sable", "B2", "B2hq3"};
        // Fields fill from the front and the text after the last split ';' always lands in the
        // fifth output; the outputs in between stay empty.
        QTest::newRow("a;b") << "a;b" << QStringList{"a", "", "", "", "b"};
        QTest::newRow("no separator") << "abc" << QStringList{"", "", "", "", "abc"};
        QTest::newRow("empty") << "" << QStringList{"", "", "", "", ""};
        // Only four separators are split, so everything after the fourth, ";6" included, stays in
        // the fifth field.
        QTest::newRow("six fields") << "1;2;3;4;5;6" << QStringList{"1", "2", "3", "4", "5;6"};
        QTest::newRow("empty fields") << ";;;;" << QStringList{"", "", "", "", ""};
        QTest::newRow("three") << "a;b;c" << QStringList{"a", "b", "", "", "c"};
    }
    void splitZoneLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        // Pre-filled with "x" so the comparison proves that every output is written, even when its
        // field is empty.
        QString f[5] = {"x", "x", "x", "x", "x"};
        SplitZoneLine(line, f[0], f[1], f[2], f[3], f[4]);
        QCOMPARE((QStringList{f[0], f[1], f[2], f[3], f[4]}), fields);
    }
};

// Expands to a main that creates the application object and runs each private slot of
// TstTextNumbers.
QTEST_MAIN(TstTextNumbers)
#include "tst_textnumbers.moc"
