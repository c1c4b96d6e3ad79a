// The built-in reference curves, the filling of the table and the lookup.
#include "view/penetro/CourbesRef.h"

#include <QtTest>

using CurveTable::CurveRow;

namespace {

// The keys of the built-in rows, written out here apart from the resource.
QStringList expectedBuiltinLines()
{
    // The state lists: s5 the five shared ones, s6 adds i for q5, and none holds the star that
    // stands for no state.
    const QStringList s5 = {"th", "h", "m", "s", "ts"};
    const QStringList s6 = QStringList{"i"} + s5;
    const QStringList none = {"*"};
    const QList<QPair<QString, QStringList>> q2 = {
        {"DC1", none}, {"DC2", none}, {"DC3", none}, {"Autres", none}};
    const QList<QPair<QString, QStringList>> q34 = {
        {"A1", s5},  {"A2", s5},  {"A3", s5},  {"B1", none},     {"B2", s5},       {"B3", none},
        {"B4", s5},  {"B5", s5},  {"B6", s5},  {"C1Ai", s5},     {"C1Bi", s5},     {"D1", none},
        {"D2", none}, {"D3", none}, {"DC1", none}, {"DC2", none}, {"DC3", none},    {"F2", s5},
        {"F51", {"h", "m", "s"}}, {"R12", s5}, {"R13", s5}, {"Autres", none}};
    const QList<QPair<QString, QStringList>> q5 = {
        {"A1", s6},  {"A2", s6},  {"A3", s6},  {"B1", {"nat"}},  {"B2", s6},       {"B3", none},
        {"B4", s6},  {"B5", s6},  {"B6", s6},  {"c1Ai", s6},     {"c1Bi", s6},     {"D1", none},
        {"D2", none}, {"D3", none}, {"DC1", none}, {"DC2", none}, {"DC3", none},    {"F2", s5},
        {"R12", {"m", "s", "ts"}}, {"R13", {"m", "s"}}, {"Autres", none}};
    QStringList out;
    // Layer order q2, q3, q4, q5 with the classes in list order is the order of the resource rows:
    // 4 + 72 + 72 + 73 = 221.
    const QList<QPair<QString, QList<QPair<QString, QStringList>>>> all = {
        {"q2", q2}, {"q3", q34}, {"q4", q34}, {"q5", q5}};
    for (const auto& [couche, classes] : all)
        for (const auto& [nature, states] : classes)
            for (const QString& etat : states)
                out << nature + ";" + etat + ";" + couche;
    return out;
}

const QString kAllMissing = "*;*;*;*;*;*;*;*";

// The rows whose values are known; every other row has all values missing.
const QMap<QString, QString>& givenRows()
{
    // Eight quoted rows, two of them with every value missing, so six built-in rows carry values.
    static const QMap<QString, QString> rows = {
        {"DC1;*;q2", "44.5;24.5;31.5;80.7;29;15.5;18.5;81.8"},
        {"A1;th;q3", "62.5;46;147;48.2;43;31.5;101;47.6"},
        {"F2;th;q4", "294;166.5;137;73.7;215.5;122.5;101;73.7"},
        {"F51;m;q3", "*;*;39;78.8;*;*;21.5;78.3"},
        {"R12;th;q3", kAllMissing},
        {"A1;th;q5", "*;*;283;*;*;*;160;*"},
        {"F2;th;q5", "*;*;*;*;*;*;262;*"},
        {"Autres;*;q5", kAllMissing},
    };
    return rows;
}

double valueOf(const TCourbeRef& c, int k)
{
    // k must be 0 to 7, the column order of the resource rows.
    const double v[8] = {c.eL20, c.eL60, c.eLpr, c.zDL, c.eR20, c.eR60, c.eRpr, c.zDR};
    return v[k];
}

CurveRow row(const QString& nature, const QString& etat, const QString& couche,
             const QString& value = "1")
{
    // Nature, state, layer, then eight copies of value: the eleven cells a user curve row has.
    CurveRow r = {nature, etat, couche};
    for (int k = 0; k < 8; ++k)
        r << value;
    return r;
}

} // namespace

class TestCourbesTable : public QObject {
    Q_OBJECT
private slots:
    // The tests rewrite the global table, so QtTest's per-test init puts back the 221 built-in
    // rows before each one.
    void init() { CurveTable::LoadBuiltinCourbesRef(); }

    void resourceHoldsExactlyTheBuiltinRows()
    {
        const QStringList lines = CurveTable::BuiltinLines();
        QCOMPARE(lines.value(0), QString("Nature;Etat;Couche;eL20;eL60;eLpr;zDL;eR20;eR60;eRpr;zDR"));
        const QStringList expected = expectedBuiltinLines();
        // 221 keys and the header make the 222 lines; a row added to the resource or left out of
        // it fails here.
        QCOMPARE(expected.size(), 221);
        QCOMPARE(lines.size(), 222);
        for (int i = 0; i < expected.size(); ++i) {
            const QString& line = lines.at(i + 1);
            const QString key = line.section(';', 0, 2);
            QCOMPARE(key, expected.at(i));
            // Only the known rows carry values: nothing may be made up.
            QCOMPARE(line.section(';', 3), givenRows().value(key, kAllMissing));
        }
    }

    void builtinTableFilled()
    {
        QCOMPARE(NbCourbesRef, 221);
        const QStringList expected = expectedBuiltinLines();
        for (int i = 0; i < NbCourbesRef; ++i) {
            const QStringList parts = expected.at(i).split(';');
            const QString etat = parts.at(1) == "*" ? QString() : parts.at(1);
            QCOMPARE(CourbesRef[i].Nature, parts.at(0));
            QCOMPARE(CourbesRef[i].Etat, etat);
            QCOMPARE(CourbesRef[i].Couche, parts.at(2));
            // The star state is stored as an empty Etat, so the key is nature, state and layer run
            // together: DC1 with * in q2 gives DC1q2.
            QCOMPARE(CourbesRef[i].Cle, parts.at(0) + etat + parts.at(2));
            // No two keys differ only by case, so the lookup finds each row at its own index.
            QCOMPARE(CurveTable::IndexOfCourbeRef(CourbesRef[i].Cle.toUpper()), i);
        }
    }

    void givenRowValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<double>>("values");
        // -1 is the stored form of a missing value, which CourbeRefMissing recognises.
        const double m = -1.0;
        QTest::newRow("DC1q2") << "DC1q2" << QList<double>{44.5, 24.5, 31.5, 80.7, 29, 15.5, 18.5, 81.8};
        QTest::newRow("A1thq3") << "A1thq3" << QList<double>{62.5, 46, 147, 48.2, 43, 31.5, 101, 47.6};
        QTest::newRow("F2thq4") << "F2thq4" << QList<double>{294, 166.5, 137, 73.7, 215.5, 122.5, 101, 73.7};
        QTest::newRow("F51mq3") << "F51mq3" << QList<double>{m, m, 39, 78.8, m, m, 21.5, 78.3};
        QTest::newRow("R12thq3") << "R12thq3" << QList<double>{m, m, m, m, m, m, m, m};
        QTest::newRow("A1thq5") << "A1thq5" << QList<double>{m, m, 283, m, m, m, 160, m};
        QTest::newRow("F2thq5") << "F2thq5" << QList<double>{m, m, m, m, m, m, 262, m};
        QTest::newRow("Autresq5") << "Autresq5" << QList<double>{m, m, m, m, m, m, m, m};
        QTest::newRow("A2hq3 unknown values") << "A2hq3" << QList<double>{m, m, m, m, m, m, m, m};
    }
    void givenRowValues()
    {
        QFETCH(QString, key);
        QFETCH(QList<double>, values);
        const int i = CurveTable::IndexOfCourbeRef(key);
        QVERIFY(i >= 0);
        for (int k = 0; k < 8; ++k)
            QCOMPARE(valueOf(CourbesRef[i], k), values.at(k));
        QVERIFY(CourbeRefMissing(CourbesRef[i].eL20) == (values.at(0) < 0));
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("index");
        QTest::newRow("first row, other case") << "dc1Q2" << 0;
        // A1thq3 is index 4 because the four q2 rows come first.
        QTest::newRow("A1thq3") << "A1thq3" << 4;
        QTest::newRow("last row") << "Autresq5" << 220;
        // q5 writes c1Ai in lower case; the lookup ignores case, so both spellings find the same
        // row.
        QTest::newRow("q5 lower-case c") << "C1AIIQ5" << CurveTable::IndexOfCourbeRef("c1Aiiq5");
        QTest::newRow("unknown") << "Z9hq3" << -1;
        QTest::newRow("empty") << "" << -1;
        // The key drops the star state, so a key holding * matches nothing.
        QTest::newRow("state star is not part of the key") << "DC1*q2" << -1;
    }
    void lookup()
    {
        QFETCH(QString, key);
        QFETCH(int, index);
        QCOMPARE(CurveTable::IndexOfCourbeRef(key), index);
    }

    void userRowsFollowBuiltinRows()
    {
        // User rows go after the 221 built-in rows in the order given; 0 means none was left out.
        const int left = CurveTable::LoadCourbesRef(
            {row("X1", "h", "q3"), row("X2", "", "q4", "2,5"), row("DC1", "", "q2", "7")});
        QCOMPARE(left, 0);
        QCOMPARE(NbCourbesRef, 224);
        QCOMPARE(CourbesRef[221].Cle, QString("X1hq3"));
        QCOMPARE(CourbesRef[222].Cle, QString("X2q4"));
        // A comma decimal in a user cell reads as 2.5.
        QCOMPARE(CourbesRef[222].zDR, 2.5);
        // A user row with a built-in key is still stored, but the lookup returns the built-in
        // DC1q2 at 0 because that row carries values.
        QCOMPARE(CourbesRef[223].Cle, QString("DC1q2"));
        // The built-in row hides a user row of the same key.
        QCOMPARE(CurveTable::IndexOfCourbeRef("dc1q2"), 0);
        QCOMPARE(CurveTable::IndexOfCourbeRef("x2Q4"), 222);

        // A rebuild with no user row forgets them.
        CurveTable::LoadCourbesRef({});
        QCOMPARE(NbCourbesRef, 221);
        QCOMPARE(CurveTable::IndexOfCourbeRef("X1hq3"), -1);
    }

    void userCurveFillsABuiltinRowWithoutValues_data()
    {
        // Table: the built-in rows, then user curves of these keys.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");   // "builtin" or "user N" (N-th user curve)
        QTest::newRow("empty built-in row, user curve") << "B5mq4" << "user 0";
        QTest::newRow("other case") << "b5MQ4" << "user 0";
        QTest::newRow("first of two user curves") << "A2hq3" << "user 1";
        QTest::newRow("quoted row without values") << "R12thq3" << "user 3";
        QTest::newRow("row with values hides the user curve") << "DC1q2" << "builtin";
        QTest::newRow("row with some values hides it too") << "F51mq3" << "builtin";
        QTest::newRow("empty row without user curve keeps its index") << "B5hq4" << "builtin";
    }
    void userCurveFillsABuiltinRowWithoutValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const int builtinIndex = CurveTable::IndexOfCourbeRef(key);
        QVERIFY(builtinIndex >= 0 && builtinIndex < 221);
        // Six user rows at 221 to 226: B5mq4, A2hq3 twice, R12thq3, DC1q2 and F51mq3, giving 227
        // rows.
        CurveTable::LoadCourbesRef({row("B5", "m", "q4", "3"), row("A2", "h", "q3", "4"), row("A2", "h", "q3", "5"),
                                    row("R12", "th", "q3", "6"), row("DC1", "", "q2", "7"), row("F51", "m", "q3", "8")});
        QCOMPARE(NbCourbesRef, 227);
        const int index = CurveTable::IndexOfCourbeRef(key);
        if (expected == "builtin") {
            QCOMPARE(index, builtinIndex);
        } else {
            // "user N" is table index 221 + N: R12thq3 as user 3 is found at 224, and for A2hq3
            // the first of its two rows, at 222, wins.
            QCOMPARE(index, 221 + expected.section(' ', 1).toInt());
            QVERIFY(!CurveTable::IsEmptyBuiltinRow(index));
        }
        // The built-in row counts as empty when a user curve took its place, and also for B5hq4,
        // empty without a user curve; DC1q2 and F51mq3 hold values.
        QCOMPARE(CurveTable::IsEmptyBuiltinRow(builtinIndex), expected != "builtin" || key == "B5hq4");
        // The built-in rows keep their place whatever the user adds.
        QCOMPARE(CourbesRef[builtinIndex].Cle.toLower(), key.toLower());
    }

    void emptyBuiltinRowsCounted()
    {
        // Every built-in row but the six quoted ones with values.
        QCOMPARE(CurveTable::EmptyBuiltinRowCount(), 215);
        CurveTable::LoadCourbesRef({row("B5", "m", "q4")});
        // User rows leave the count unchanged: it counts only built-in rows without any value.
        QCOMPARE(CurveTable::EmptyBuiltinRowCount(), 215);
        // A table of two built-in rows: N with one value, M with none; index 2 lies past the
        // built-in rows and is not an empty built-in row.
        CurveTable::LoadBuiltinCourbesRef({"header", "N;*;q9;1;*;*;*;*;*;*;*", "M;e;q9;*;*;*;*;*;*;*;*"});
        QCOMPARE(CurveTable::EmptyBuiltinRowCount(), 1);
        QVERIFY(!CurveTable::IsEmptyBuiltinRow(0));
        QVERIFY(CurveTable::IsEmptyBuiltinRow(1));
        QVERIFY(!CurveTable::IsEmptyBuiltinRow(2));
    }

    // The count of built-in classes still without values leaves out those a user curve fills,
    // and each user row says which built-in row it fills, as the lookup will find it.
    void userCurvesFillingBuiltinRows()
    {
        const int b5m = CurveTable::IndexOfCourbeRef("B5mq4");
        const int r12 = CurveTable::IndexOfCourbeRef("R12thq3");
        const QList<CurveRow> rows = {
            row("B5", "m", "q4"),     // fills
            row("X1", "h", "q3"),     // a class of its own
            row("b5", "M", "Q4"),     // the same key again: the first one fills it
            row("DC1", "", "q2"),     // a built-in row with values is not filled
            row("R12", "th", "q3"),   // fills
        };
        // One entry per user row: the built-in index it fills, or -1; the second B5mq4 differs
        // only in case and loses to the first.
        QCOMPARE(CurveTable::BuiltinRowsFilled(rows), QList<int>({b5m, -1, -1, -1, r12}));
        // 215 empty built-in rows less the two filled ones.
        QCOMPARE(CurveTable::UnfilledBuiltinRowCount(rows), 213);
        QCOMPARE(CurveTable::UnfilledBuiltinRowCount({}), 215);
        // The lookup of the table built with these rows agrees.
        CurveTable::LoadCourbesRef(rows);
        // The lookup lands on the user rows BuiltinRowsFilled named: B5mq4 is the first user row
        // (221), R12thq3 the fifth (225).
        QCOMPARE(CurveTable::IndexOfCourbeRef("B5mq4"), 221);
        QCOMPARE(CurveTable::IndexOfCourbeRef("R12thq3"), 225);
        QCOMPARE(CurveTable::UnfilledBuiltinRowCount(rows), 213);
        // A row the table has no room for fills nothing.
        QList<CurveRow> full;
        // CourbesRefUserCapacity rows fill the user part, so the extra B5mq4 row is left out of
        // the table, and its -1 leaves the count at 215.
        for (int i = 0; i < CourbesRefUserCapacity; ++i)
            full << row("X" + QString::number(i), "", "q3");
        full << row("B5", "m", "q4");
        QCOMPARE(CurveTable::BuiltinRowsFilled(full).last(), -1);
        QCOMPARE(CurveTable::UnfilledBuiltinRowCount(full), 215);
    }

    void userCellReading_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<double>("value");
        QTest::newRow("point") << "12.5" << 12.5;
        QTest::newRow("comma") << "1,5" << 1.5;
        // Empty reads as 0, not as missing, while text that is not a number and the star both read
        // as -1.
        QTest::newRow("empty reads as 0") << "" << 0.0;
        QTest::newRow("not a number reads as missing") << "abc" << -1.0;
        QTest::newRow("star reads as missing") << "*" << -1.0;
    }
    void userCellReading()
    {
        QFETCH(QString, cell);
        QFETCH(double, value);
        CurveRow r = row("X1", "h", "q3");
        r[3] = cell;
        CurveTable::LoadCourbesRef({r});
        QCOMPARE(NbCourbesRef, 222);
        QCOMPARE(CourbesRef[221].eL20, value);
        // Only the first value cell changed; the next one still reads the 1 that row() put there.
        QCOMPARE(CourbesRef[221].eL60, 1.0);
    }

    void tableNeverOverflows()
    {
        QList<CurveRow> rows;
        for (int i = 0; i < 300; ++i)
            rows << row(QString("U%1").arg(i), "", "q3");
        // 300 rows with 20 left out: 280 user rows fit and the table stops at 221 + 280 = 501
        // entries, so index 500 is U279q3 and U280q3 is absent.
        QCOMPARE(CurveTable::LoadCourbesRef(rows), 20);
        QCOMPARE(NbCourbesRef, CourbesRefCapacity);
        QCOMPARE(CourbesRef[500].Cle, QString("U279q3"));
        QCOMPARE(CurveTable::IndexOfCourbeRef("U280q3"), -1);
    }

    void builtinParseCutsTenFields()
    {
        // The eleventh field is the rest of the line.
        CurveTable::LoadBuiltinCourbesRef({"header", "N;*;q9;1;2;3;4;5;6;7;8", "M;e;q9;*;*;*;*;*;*;*;9"});
        QCOMPARE(NbCourbesRef, 2);
        QCOMPARE(CourbesRef[0].Cle, QString("Nq9"));
        QCOMPARE(CourbesRef[0].zDR, 8.0);
        QCOMPARE(CourbesRef[1].Cle, QString("Meq9"));
        QCOMPARE(CourbesRef[1].eL20, -1.0);
        QCOMPARE(CourbesRef[1].zDR, 9.0);
    }
};

QTEST_GUILESS_MAIN(TestCourbesTable)
#include "tst_courbes_table.moc"
