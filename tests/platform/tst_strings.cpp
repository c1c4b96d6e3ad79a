/*
 * Checks the 1-based string helpers against table rows, each data function naming its columns and
 * rows and the matching test function fetching one row at a time. Copy(s, index, count) takes up
 * to count characters from a 1-based index, Pos(sub, s) gives the 1-based start of the first match
 * or 0, and the Trim family strips blanks and line ends from one or both sides.
 */
#include "platform/Strings.h"

#include <QTest>
#include <limits>

using namespace plat;

class TstStrings : public QObject {
    Q_OBJECT
private slots:
    void copy_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("result");
        // Positions count from 1, so index 2 with count 3 takes characters 2 to 4 of "abcdef",
        // giving "bcd".
        QTest::newRow("middle") << "abcdef" << 2 << 3 << "bcd";
        QTest::newRow("first") << "abcdef" << 1 << 1 << "a";
        // The count is cut at the end of the string: index 5 with count 10 on six characters
        // yields positions 5 and 6, "ef".
        QTest::newRow("past count") << "abcdef" << 5 << 10 << "ef";
        QTest::newRow("index 0 is 1") << "abcdef" << 0 << 2 << "ab";
        // An index of 0 or below acts as 1; the count is not shortened by the distance below 1, so
        // -3 with count 2 still gives "ab".
        QTest::newRow("negative index") << "abcdef" << -3 << 2 << "ab";
        QTest::newRow("negative count") << "abcdef" << 3 << -1 << "";
        QTest::newRow("zero count") << "abcdef" << 3 << 0 << "";
        QTest::newRow("index past end") << "abcdef" << 7 << 2 << "";
        QTest::newRow("last") << "abcdef" << 6 << 1 << "f";
        // With index 2 and the largest int as count, the expected result is every character from
        // index 2 on, "bcdef".
        QTest::newRow("maxint") << "abcdef" << 2 << std::numeric_limits<int>::max() << "bcdef";
        QTest::newRow("empty") << "" << 1 << 1 << "";
    }
    void copy()
    {
        QFETCH(QString, s);
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(QString, result);
        // QFETCH reads the current row's cells by column name, so each type here must match its
        // addColumn type.
        QCOMPARE(Copy(s, index, count), result);
    }

    void pos_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("s");
        QTest::addColumn<int>("result");
        // The result is the 1-based start of the match: "cd" begins at the third character of
        // "abcdef", so 3; 0 means not found.
        QTest::newRow("found") << "cd" << "abcdef" << 3;
        QTest::newRow("start") << "a" << "abcdef" << 1;
        QTest::newRow("first of two") << "=" << "a=b=c" << 2;
        QTest::newRow("absent") << "x" << "abcdef" << 0;
        QTest::newRow("case sensitive") << "C" << "abc" << 0;
        // An empty sub is expected to report 0, not a match at position 1.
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

    void trim()
    {
        QCOMPARE(Trim(QStringLiteral(" \t a b \r\n")), QStringLiteral("a b"));
        // Only spaces, tabs, CR and LF are stripped; the non-breaking space U+00A0 at either end
        // is kept.
        QCOMPARE(Trim(QStringLiteral("\u00A0x\u00A0")), QStringLiteral("\u00A0x\u00A0"));
        QCOMPARE(TrimLeft(QStringLiteral("  x ")), QStringLiteral("x "));
        QCOMPARE(TrimRight(QStringLiteral("  x ")), QStringLiteral("  x"));
    }
};

QTEST_GUILESS_MAIN(TstStrings)
#include "tst_strings.moc"
