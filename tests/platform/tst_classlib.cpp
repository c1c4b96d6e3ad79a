/*
 * Qt Test cases pin down the platform helpers for number formatting and parsing, 1-based substring
 * routines, the StringList container and day-count dates. Most checks come in pairs: a name_data
 * slot builds named rows of input and expected output, and the slot of the same name fetches each
 * row and compares the helper's result, so a new case only needs a new row. Several tests also
 * read back what they wrote (comma text, line text, dates) to show that writing and reading agree.
 * The expected strings fix French month names, day names and error messages. Some rows feed
 * malformed or extreme input to show that the helpers clamp or refuse it.
 */
#include "platform/DateTime.h"
#include "platform/Numbers.h"
#include "platform/StringList.h"
#include "platform/Strings.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace plat;

// Each private slot runs as one test; Qt Test calls name_data before name and then runs name once
// per row that the data slot added.
class TstClassLib : public QObject {
    Q_OBJECT
private slots:
    // These rows fix the switch between fixed and exponent notation: 1e-5 still prints fixed while
    // 1e-6 becomes 1E-6, and 1e15 uses exponent form while a 15-digit integer stays fixed. At most
    // 15 significant digits are kept, so 1/3 gives 0.333333333333333 and 0.1+0.2 prints 0.3.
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
        // Rounded to 15 significant digits this becomes 1000000000000000, which is 1e15 and so
        // crosses into exponent form.
        QTest::newRow("rounds up to 1E15") << 999999999999999.9 << "1E15";
        QTest::newRow("1/3") << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("2/3") << 2.0 / 3 << "0.666666666666667";
        QTest::newRow("0.1+0.2") << 0.1 + 0.2 << "0.3";
        QTest::newRow("-2.5") << -2.5 << "-2.5";
        QTest::newRow("zero") << 0.0 << "0";
        // Negative zero prints without its sign.
        QTest::newRow("negative zero") << -0.0 << "0";
        // This value has 16 significant digits; cutting to 15 leaves a tie on the final 5, which
        // rounds away from zero to give .3.
        QTest::newRow("tie half away") << 12345678901234.25 << "12345678901234.3";
        QTest::newRow("1.5e300") << 1.5e300 << "1.5E300";
        // NaN and the infinities print as upper-case words, with a sign only for minus infinity.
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
    // The optional second argument replaces the decimal point, here with a comma.
    void floatToStrComma() { QCOMPARE(FloatToStr(-12.5, u','), QStringLiteral("-12,5")); }

    // Ties at the last kept digit round away from zero (0.25 gives 0.3, -2.5 gives -3), but only
    // exact ties: 2.675 is stored as a double just below the tie and yields 2.67, and 1.0005
    // likewise yields 1.000.
    void formatFloat_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.0 tie") << "0.0" << 0.25 << "0.3";
        QTest::newRow("0.0 tie 0.75") << "0.0" << 0.75 << "0.8";
        QTest::newRow("0 tie 2.5") << "0" << 2.5 << "3";
        QTest::newRow("0 tie 0.5") << "0" << 0.5 << "1";
        QTest::newRow("0 tie -2.5") << "0" << -2.5 << "-3";
        QTest::newRow("0.00 tie -0.125") << "0.00" << -0.125 << "-0.13";
        QTest::newRow("0.000 below tie") << "0.000" << 1.0005 << "1.000";
        QTest::newRow("0.000 above tie") << "0.000" << 0.0015 << "0.002";
        QTest::newRow("0.00 2.675 below") << "0.00" << 2.675 << "2.67";
        QTest::newRow("0.000 pads") << "0.000" << 1.25 << "1.250";
        QTest::newRow("0.000 integer") << "0.000" << 1250.0 << "1250.000";
        // A carry can add a digit: 99.5 with '0' becomes 100, and 9.96 with '0.0' becomes 10.0.
        QTest::newRow("0 carry") << "0" << 99.5 << "100";
        QTest::newRow("0.0 carry") << "0.0" << 9.96 << "10.0";
        // A negative value that rounds to zero loses its minus sign.
        QTest::newRow("negative rounds to zero") << "0.0" << -0.01 << "0.0";
        QTest::newRow("negative zero") << "0" << -0.0 << "0";
        // Each 0 is a forced digit and each # an optional one: '000' pads 7 to 007, while '#.##'
        // prints zero as an empty string and 0.5 as .5.
        QTest::newRow("000") << "000" << 7.0 << "007";
        QTest::newRow("#.## zero") << "#.##" << 0.0 << "";
        QTest::newRow("#.## half") << "#.##" << 0.5 << ".5";
        QTest::newRow("#.## int") << "#.##" << 1234.0 << "1234";
        // A comma in the pattern turns on grouping by threes, written with a blank by default.
        // Optional # decimals are dropped when zero and rounded beyond their count, so 1234.56789
        // keeps four decimals as 1 234.5679.
        QTest::newRow("thousands") << "#,##0.0###" << 1234567.891 << "1 234 567.891";
        QTest::newRow("thousands small") << "#,##0.0###" << 0.5 << "0.5";
        QTest::newRow("thousands 4 decimals") << "#,##0.0###" << 1234.56789 << "1 234.5679";
        QTest::newRow("thousands carry") << "#,##0" << 999.5 << "1 000";
        QTest::newRow("thousands negative") << "#,##0.00" << -1234.0 << "-1 234.00";
        // Quoted text is copied as written, and the minus sign goes before it, so -3.25 gives
        // -x3.3 mm.
        QTest::newRow("literals") << "\"x\"0.0\" mm\"" << -3.25 << "-x3.3 mm";
        // Sections split by ';' apply to positive, negative and zero values in turn; the negative
        // section supplies its own parentheses, so no minus sign is added.
        QTest::newRow("sections negative") << "0.0;(0.0);zero" << -3.25 << "(3.3)";
        QTest::newRow("sections zero") << "0.0;(0.0);zero" << 0.0 << "zero";
        // The zeros after E+ or E- pad the exponent to two digits, as in E+03 and E-04.
        QTest::newRow("scientific") << "0.00E+00" << 1234.5 << "1.23E+03";
        QTest::newRow("scientific small") << "0.00E-00" << 0.000125 << "1.25E-04";
        // An empty pattern gives the same general form as FloatToStr, and the next row shows a
        // pattern yielding 1E20 for 1e20.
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
    // The last two arguments set the decimal and thousands separators, here a comma and a no-break
    // space.
    void formatFloatSeparators()
    {
        QCOMPARE(FormatFloat(QStringLiteral("#,##0.00"), 1234.5, u',', QChar(0xA0)),
                 QStringLiteral("1\u00A0234,50"));
    }

    // Leading blanks are skipped but a trailing one makes the text invalid. $ or 0x marks
    // hexadecimal, whose digits are taken as a 32-bit pattern, so $FFFFFFFF reads as -1. Values
    // outside the int range, a lone sign or prefix, and any stray character are refused.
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
        // $80000000 is the bit pattern of the int minimum. Negating a hex value wraps in 32 bits,
        // so -$FFFFFFFF gives 1.
        QTest::newRow("hex minimum") << "$80000000" << true << int(-2147483647 - 1);
        QTest::newRow("minus hex full") << "-$FFFFFFFF" << true << 1;
        QTest::newRow("minus 0x minimum") << "-0x80000000" << true << int(-2147483647 - 1);
    }
    // All three parsers are checked against one row: TryStrToInt reports success, StrToInt throws
    // ConvertError on bad text, and StrToIntDef returns its default instead.
    void strToInt()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        // No row expects this start value, so a successful parse must have overwritten it; rows
        // that fail only check the returned flag.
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
                // The message must contain the input, inserted into the French text that the
                // exception carries.
                QCOMPARE(QString::fromUtf8(e.what()),
                         QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(text));
            }
        }
    }

    // IntToStr accepts a 64-bit value; this one does not fit in 32 bits.
    void intToStr() { QCOMPARE(IntToStr(-1234567890123ll), QStringLiteral("-1234567890123")); }

    // Copy counts from 1: an index of 0 or below acts as 1, and a count past the end stops at the
    // last character. A zero or negative count, an index past the end, or an empty string gives an
    // empty result.
    void copy_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("result");
        QTest::newRow("middle") << "abcdef" << 2 << 3 << "bcd";
        QTest::newRow("first") << "abcdef" << 1 << 1 << "a";
        QTest::newRow("past count") << "abcdef" << 5 << 10 << "ef";
        QTest::newRow("index 0 is 1") << "abcdef" << 0 << 2 << "ab";
        QTest::newRow("negative index") << "abcdef" << -3 << 2 << "ab";
        QTest::newRow("negative count") << "abcdef" << 3 << -1 << "";
        QTest::newRow("zero count") << "abcdef" << 3 << 0 << "";
        QTest::newRow("index past end") << "abcdef" << 7 << 2 << "";
        QTest::newRow("last") << "abcdef" << 6 << 1 << "f";
        // A count of INT_MAX must not overflow when combined with the index; the rest of the
        // string is returned.
        QTest::newRow("maxint") << "abcdef" << 2 << std::numeric_limits<int>::max() << "bcdef";
        QTest::newRow("empty") << "" << 1 << 1 << "";
    }
    void copy()
    {
        QFETCH(QString, s);
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(QString, result);
        QCOMPARE(Copy(s, index, count), result);
    }

    // Pos returns the 1-based position of the first case-sensitive match of sub in s. It returns 0
    // when there is no match or when either string is empty.
    void pos_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("s");
        QTest::addColumn<int>("result");
        QTest::newRow("found") << "cd" << "abcdef" << 3;
        QTest::newRow("start") << "a" << "abcdef" << 1;
        QTest::newRow("first of two") << "=" << "a=b=c" << 2;
        QTest::newRow("absent") << "x" << "abcdef" << 0;
        QTest::newRow("case sensitive") << "C" << "abc" << 0;
        QTest::newRow("empty sub") << "" << "abc" << 0;
        QTest::newRow("empty s") << "a" << "" << 0;
    }
    void pos()
    {
        QFETCH(QString, sub);
        QFETCH(QString, s);
        QFETCH(int, result);
        QCOMPARE(Pos(sub, s), result);
    }

    // Spaces, tabs and line breaks are stripped from both ends, but a no-break space is kept.
    void trim()
    {
        QCOMPARE(Trim(QStringLiteral(" \t a b \r\n")), QStringLiteral("a b"));
        QCOMPARE(Trim(QStringLiteral("\u00A0x\u00A0")), QStringLiteral("\u00A0x\u00A0"));
        // TrimLeft and TrimRight each strip one side only.
        QCOMPARE(TrimLeft(QStringLiteral("  x ")), QStringLiteral("x "));
        QCOMPARE(TrimRight(QStringLiteral("  x ")), QStringLiteral("  x"));
    }

    // ---- StringList ----
    void commaTextWrite_data()
    {
        // An item is quoted when it contains a blank, tab, comma or quote, with inner quotes
        // doubled. A lone empty item is written as "" because empty text reads back as an empty
        // list, while an empty item among others is just nothing between two commas. Accented
        // letters and '=' need no quoting.
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringList{"a", "b", "c"} << "a,b,c";
        QTest::newRow("empty list") << QStringList{} << "";
        QTest::newRow("lone empty") << QStringList{""} << "\"\"";
        QTest::newRow("empty middle") << QStringList{"a", "", "b"} << "a,,b";
        QTest::newRow("empty last") << QStringList{"a", ""} << "a,";
        QTest::newRow("blank") << QStringList{"a b"} << "\"a b\"";
        QTest::newRow("comma") << QStringList{"a,b"} << "\"a,b\"";
        QTest::newRow("quote") << QStringList{"say \"hi\""} << "\"say \"\"hi\"\"\"";
        QTest::newRow("quote inside") << QStringList{"a\"b"} << "\"a\"\"b\"";
        QTest::newRow("tab") << QStringList{"a\tb"} << "\"a\tb\"";
        QTest::newRow("accents") << QStringList{"\u00E9t\u00E9", "\u0153uvre"} << "\u00E9t\u00E9,\u0153uvre";
        QTest::newRow("equals") << QStringList{"x=1", "y=2"} << "x=1,y=2";
    }
    // Each written text is read back with setCommaText and must give the same items, so every row
    // here also serves as a reading case.
    void commaTextWrite()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        StringList l;
        // items() returns a reference that the test assigns through, which fills the list
        // directly.
        l.items() = items;
        QCOMPARE(l.commaText(), text);
        // Round trip.
        StringList back;
        back.setCommaText(text);
        QCOMPARE(back.items(), items);
    }

    void commaTextRead_data()
    {
        // Unquoted blanks and line breaks separate items just like commas do, and blanks beside a
        // comma do not add items. Only two adjacent commas, or a trailing comma, produce an empty
        // item. Text following a closing quote starts a new item.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("a,,b three items") << "a,,b" << QStringList{"a", "", "b"};
        QTest::newRow("leading blanks") << "   a,b" << QStringList{"a", "b"};
        QTest::newRow("blank separates") << "a b" << QStringList{"a", "b"};
        QTest::newRow("blanks around comma") << "a , b" << QStringList{"a", "b"};
        QTest::newRow("trailing comma") << "a," << QStringList{"a", ""};
        QTest::newRow("quoted with blank") << "\"a b\",c" << QStringList{"a b", "c"};
        QTest::newRow("doubled quotes") << "\"d\"\"e\"" << QStringList{"d\"e"};
        QTest::newRow("text after closing quote") << "\"a\"b,c" << QStringList{"a", "b", "c"};
        QTest::newRow("unterminated quote") << "\"abc" << QStringList{"ab"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("blanks only") << "   " << QStringList{};
        QTest::newRow("quoted empty") << "\"\"" << QStringList{""};
        QTest::newRow("line breaks are blanks") << "a\r\nb" << QStringList{"a", "b"};
    }
    void commaTextRead()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        // Starting from a non-empty list shows that setCommaText replaces the contents instead of
        // appending to them.
        StringList l{"old"};
        l.setCommaText(text);
        QCOMPARE(l.items(), items);
    }

    void commaTextMemoLines()
    {
        // Observations: the lines of a memo as one comma text, and back.
        StringList memo;
        // setText splits on CR LF and keeps the empty second line, so four items result.
        memo.setText(QStringLiteral("Première ligne, avec virgule\r\n\r\n\"Citée\"\r\nfin"));
        QCOMPARE(memo.count(), 4);
        const QString ct = memo.commaText();
        // The line with a comma and the line with quotes are quoted, the empty line becomes an
        // empty field, and the plain last line stays bare.
        QCOMPARE(ct, QStringLiteral("\"Première ligne, avec virgule\",,\"\"\"Citée\"\"\",fin"));
        StringList back;
        back.setCommaText(ct);
        // This compares two whole StringList objects, so equality must cover every item.
        QCOMPARE(back, memo);
    }

    void text_data()
    {
        // CR LF, a lone LF and a lone CR each end a line, but LF followed by CR counts as two
        // breaks and yields an empty line. A final break adds no empty item, and empty text gives
        // no items.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("crlf") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("lf") << "a\nb" << QStringList{"a", "b"};
        QTest::newRow("cr") << "a\rb" << QStringList{"a", "b"};
        QTest::newRow("lf cr gives empty line") << "a\n\rb" << QStringList{"a", "", "b"};
        QTest::newRow("empty lines") << "\r\n\r\n" << QStringList{"", ""};
        QTest::newRow("empty") << "" << QStringList{};
        // A NUL is kept as a character; the lines after it are not dropped.
        const auto nul = [](QString s) { return s.replace(u'~', QChar(0)); };
        QTest::newRow("leading NUL") << nul("~a\r\nb") << QStringList{nul("~a"), "b"};
        QTest::newRow("NUL inside") << nul("a\r\nb~c\r\nd") << QStringList{"a", nul("b~c"), "d"};
        QTest::newRow("NUL line") << nul("a\r~\rb") << QStringList{"a", nul("~"), "b"};
    }
    // The row is read with setText, then the items are written back with text(), which ends every
    // line with CR LF, including the last.
    void text()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        StringList l;
        l.setText(text);
        QCOMPARE(l.items(), items);
        StringList w;
        w.items() = items;
        QString expected;
        for (const QString& s : items)
            expected += s + QStringLiteral("\r\n");
        QCOMPARE(w.text(), expected);
    }

    void nameValue()
    {
        // A line's name is the text before its first '=' and its value is everything after it. A
        // line without '=', or with nothing before it, has an empty name. Lookups by name ignore
        // case.
        StringList l{"0.5=3", "Key=Va=lue", "noequals", "=empty name"};
        QCOMPARE(l.name(0), QStringLiteral("0.5"));
        QCOMPARE(l.valueFromIndex(0), QStringLiteral("3"));
        QCOMPARE(l.name(1), QStringLiteral("Key"));
        QCOMPARE(l.valueFromIndex(1), QStringLiteral("Va=lue"));
        QCOMPARE(l.name(2), QString());
        QCOMPARE(l.valueFromIndex(2), QString());
        QCOMPARE(l.name(3), QString());
        QCOMPARE(l.indexOfName(QStringLiteral("key")), 1);   // case-insensitive
        QCOMPARE(l.value(QStringLiteral("KEY")), QStringLiteral("Va=lue"));
        QCOMPARE(l.value(QStringLiteral("absent")), QString());
        QCOMPARE(l.indexOfName(QStringLiteral("noequals")), -1);
        // setValue on an existing name rewrites the whole line with the spelling passed in, so the
        // name becomes lower-case key.
        l.setValue(QStringLiteral("key"), QStringLiteral("new"));
        QCOMPARE(l[1], QStringLiteral("key=new"));
        // An unknown name appends a new name=value line at the end.
        l.setValue(QStringLiteral("added"), QStringLiteral("1"));
        QCOMPARE(l[l.count() - 1], QStringLiteral("added=1"));
        l.setValue(QStringLiteral("KEY"), QString());   // empty value removes the line
        QCOMPARE(l.indexOfName(QStringLiteral("key")), -1);
        // Removing key and adding added leave the count at four.
        QCOMPARE(l.count(), 4);
        // indexOf matches whole lines while ignoring case; after the removal, noequals has moved
        // up to index 1.
        QCOMPARE(l.indexOf(QStringLiteral("NOEQUALS")), 1);
        QCOMPARE(l.indexOf(QStringLiteral("x")), -1);
    }

    void listChecks()
    {
        // Every member that takes an index, including both operator[] overloads, throws
        // std::out_of_range outside the list. insert also accepts a position equal to the count,
        // as the later insert at 3 shows.
        StringList l{"a", "b", "c"};
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, l.at(3));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, l.at(-1));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, l.insert(4, QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, l.remove(3));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, l.name(5));
        const StringList& constList = l;
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, constList[3]);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, l[-1]);
        try {
            l[7] = QStringLiteral("x");
            QFAIL("no index error");
        } catch (const std::out_of_range& e) {
            // The message gives the bad index inside French text.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Index de liste hors limites (7)"));
        }
        l[2] = QStringLiteral("C");
        QCOMPARE(constList[2], QStringLiteral("C"));
        l[2] = QStringLiteral("c");
        l.insert(3, QStringLiteral("d"));
        // move takes the item out and reinserts it at the target: moving index 0 to 3 in a,b,c,d
        // gives b,c,d,a.
        l.move(0, 3);
        QCOMPARE(l.items(), (QStringList{"b", "c", "d", "a"}));
        l.move(3, 1);
        QCOMPARE(l.items(), (QStringList{"b", "a", "c", "d"}));
        l.remove(0);
        QCOMPARE(l.items(), (QStringList{"a", "c", "d"}));
    }

    // ---- Dates ----
    void oleDates_data()
    {
        // Day 0 is 30 December 1899, and the fraction is the time of day. A negative value still
        // has a forward time: -1.25 is day -1 at 06:00, not day -2 at 18:00.
        QTest::addColumn<double>("ole");
        QTest::addColumn<QDateTime>("dt");
        QTest::newRow("epoch") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        QTest::newRow("one") << 1.0 << QDateTime(QDate(1899, 12, 31), QTime(0, 0));
        QTest::newRow("2023-05-02 14:30") << 45048.0 + 14.5 / 24 << QDateTime(QDate(2023, 5, 2), QTime(14, 30));
        QTest::newRow("noon") << 45000.5 << QDateTime(QDate(2023, 3, 15), QTime(12, 0));
        QTest::newRow("negative with time") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
        QTest::newRow("16:07:03") << 45048.0 + (16 * 3600 + 7 * 60 + 3) / 86400.0
                                  << QDateTime(QDate(2023, 5, 2), QTime(16, 7, 3));
    }
    // The conversion is checked in both directions. The reverse uses a tolerance because the
    // fraction for a time such as 16:07:03 is not exact in binary.
    void oleDates()
    {
        QFETCH(double, ole);
        QFETCH(QDateTime, dt);
        QCOMPARE(oleToQDateTime(ole), dt);
        QVERIFY(std::fabs(qDateTimeToOle(dt) - ole) < 1e-9);
    }

    void qDateToOleWhole()
    {
        // Whole days map to whole numbers: 2000-01-01 is day 36526. Date() is today's day, and
        // Now() adds the time of day to it.
        QCOMPARE(qDateToOle(QDate(1899, 12, 30)), 0.0);
        QCOMPARE(qDateToOle(QDate(2000, 1, 1)), 36526.0);
        QCOMPARE(Date(), qDateToOle(QDate::currentDate()));
        const double now = Now();
        QVERIFY(now >= Date() && now < Date() + 1.0001);
    }

    void formatDateTime_data()
    {
        // d and dd give the day and m and mm the month, except after an hour, where m and mm mean
        // minutes just as n does. ddd, dddd, mmm and mmmm give French abbreviated and full names.
        // Text inside double or single quotes is copied literally.
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const double t = 45048.0 + (14 * 3600 + 5 * 60 + 9) / 86400.0;   // Tue 02/05/2023 14:05:09
        QTest::newRow("dd/mm/yyyy") << "dd/mm/yyyy" << t << "02/05/2023";
        QTest::newRow("d/m/yy") << "d/m/yy" << t << "2/5/23";
        QTest::newRow("hh:nn:ss") << "hh:nn:ss" << t << "14:05:09";
        QTest::newRow("hh:nn") << "hh:nn" << t << "14:05";
        QTest::newRow("hh:mm is minutes") << "hh:mm" << t << "14:05";
        QTest::newRow("h:n:s") << "h:n:s" << 45048.0 + (3 * 3600 + 4 * 60 + 5) / 86400.0 << "3:4:5";
        QTest::newRow("quoted h") << "dd/mm/yyyy \u00E0 hh\"h\"nn" << t << "02/05/2023 \u00E0 14h05";
        QTest::newRow("single quotes") << "'le' d mmmm yyyy" << t << "le 2 mai 2023";
        QTest::newRow("day names") << "ddd dddd" << t << "mar. mardi";
        QTest::newRow("month names") << "mmm mmmm" << 45000.0 << "mars mars";
        QTest::newRow("month names feb") << "mmm mmmm" << 44970.0 << "f\u00E9vr. f\u00E9vrier";
        // ddddd gives the short date and dddddd the long one. c gives the short date plus the time
        // and leaves the time out at midnight.
        QTest::newRow("ddddd") << "ddddd" << t << "02/05/2023";
        QTest::newRow("dddddd") << "dddddd" << t << "mardi 2 mai 2023";
        QTest::newRow("c with time") << "c" << t << "02/05/2023 14:05:09";
        QTest::newRow("c without time") << "c" << 45048.0 << "02/05/2023";
        // zzz gives milliseconds: 1.5 seconds after midnight prints as 01.500.
        QTest::newRow("zzz") << "ss.zzz" << 45048.0 + 1.5 / 86400 << "01.500";
        // am/pm moves the hour to a 12-hour clock, so 14 becomes 2.
        QTest::newRow("am/pm") << "h:nn am/pm" << t << "2:05 pm";
        // t and tt insert the short and long time; the bar is copied as written.
        QTest::newRow("t tt") << "t|tt" << t << "14:05|14:05:09";
    }
    void formatDateTime()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatDateTime(format, value), text);
    }

    // Dates read from a damaged job file: clamped to the calendar, never undefined behaviour.
    void craftedDates_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Values past the last supported day clamp to 31/12/9999 23:59:59, including values too
        // large for a 64-bit integer. Values before year 1 clamp to 01/01/0001 with no time shown.
        QTest::newRow("huge") << 1e300 << "31/12/9999 23:59:59";
        QTest::newRow("beyond int64") << 1e19 << "31/12/9999 23:59:59";
        QTest::newRow("just past 9999") << 2958466.5 << "31/12/9999 23:59:59";
        QTest::newRow("minus huge") << -1e300 << "01/01/0001";
        QTest::newRow("before year 1") << -700000.25 << "01/01/0001";
        QTest::newRow("last day") << 2958465.0 << "31/12/9999";
        // Infinities and NaN are not clamped; they print with every field as zeros.
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "00/00/0000";
        QTest::newRow("minus infinite") << -std::numeric_limits<double>::infinity() << "00/00/0000";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "00/00/0000";
    }
    // DateToStr must equal the first ten characters of DateTimeToStr, and a long format that uses
    // every field must still produce text.
    void craftedDates()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(DateTimeToStr(value), text);
        QCOMPARE(DateToStr(value), text.left(10));
        QVERIFY(!FormatDateTime(QStringLiteral("dddd d mmmm yyyy hh:nn:ss.zzz"), value).isEmpty());
    }

    void dateStrings()
    {
        const double t = 45048.0 + (14 * 3600 + 5 * 60 + 9) / 86400.0;
        QCOMPARE(DateToStr(t), QStringLiteral("02/05/2023"));
        QCOMPARE(TimeToStr(t), QStringLiteral("14:05:09"));
        QCOMPARE(DateTimeToStr(t), QStringLiteral("02/05/2023 14:05:09"));
        // A value with no fractional part prints without a time.
        QCOMPARE(DateTimeToStr(45048.0), QStringLiteral("02/05/2023"));
    }

    void strToDate_data()
    {
        // The input must be day/month/year with slashes; surrounding blanks are allowed. A
        // two-digit year maps to 2023 here, and a missing year means the current year. Impossible
        // dates, other separators, words and a trailing time are refused.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QDate>("date");
        QTest::newRow("full") << "02/05/2023" << true << QDate(2023, 5, 2);
        QTest::newRow("short numbers") << "2/5/2023" << true << QDate(2023, 5, 2);
        QTest::newRow("blanks") << " 02/05/2023 " << true << QDate(2023, 5, 2);
        QTest::newRow("two-digit year") << "02/05/23" << true << QDate(2023, 5, 2);
        QTest::newRow("no year") << "02/05" << true << QDate(QDate::currentDate().year(), 5, 2);
        QTest::newRow("29 feb leap") << "29/02/2024" << true << QDate(2024, 2, 29);
        QTest::newRow("29 feb not leap") << "29/02/2023" << false << QDate();
        QTest::newRow("month 13") << "01/13/2023" << false << QDate();
        QTest::newRow("dashes") << "02-05-2023" << false << QDate();
        QTest::newRow("text") << "hier" << false << QDate();
        QTest::newRow("empty") << "" << false << QDate();
        QTest::newRow("with time") << "02/05/2023 10:00" << false << QDate();
    }
    void strToDate()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QDate, date);
        // Starting at -1 shows that a failed parse leaves the output untouched.
        double v = -1;
        QCOMPARE(TryStrToDate(text, v), ok);
        if (ok) {
            QCOMPARE(v, qDateToOle(date));
            QCOMPARE(StrToDate(text), v);
        } else {
            QCOMPARE(v, -1.0);
            QVERIFY_THROWS_EXCEPTION(ConvertError, StrToDate(text));
        }
    }
};

// Generates a main() that runs this test class without a GUI application object.
QTEST_GUILESS_MAIN(TstClassLib)
#include "tst_classlib.moc"
