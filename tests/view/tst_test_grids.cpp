// The texts of the measures, torque and zone grids.
#include "view/TestGrids.h"

#include "model/RapportPenetro.h"
#include "platform/Locale.h"
#include "platform/Numbers.h"

#include <QtTest>

using penetro::FillMeasuresRows;

class TestTestGrids : public QObject {
    Q_OBJECT

    static TTestPenetro blows(const QStringList& lines, const QStringList& drops)
    {
        // Builds a test with fixed ram and rod masses plus the given blow lines and drop heights;
        // the masses enter the ec column, which is why ec differs from xc below.
        TTestPenetro t;
        t.PoidsMouton = "64";
        t.MasseTige = "6";
        t.Mesures = lines;
        t.HauteursChute = drops;
        return t;
    }

private slots:
    // Each slot starts under the C locale, so decimal points are dots unless a slot sets its own
    // locale.
    void init() { plat::SetUserLocale(QLocale::c()); }
    // Clears the override after each slot, so the French slot cannot leak into the next one.
    void cleanup() { plat::SetUserLocale(std::nullopt); }

    void measuresRows()
    {
        // Four lines: one rod, then an empty line, then two lines on three rods, the last with a
        // decimal xc and every drop height given.
        const TTestPenetro t = blows({"25=1", "", "10=3", "3.3=3"}, {"750", "750", "500", "750"});
        QVector<QStringList> rows;
        FillMeasuresRows(t, rows);
        QCOMPARE(rows.size(), 4);
        // The columns are rods, depth in metres with four decimals, xc, ec and drop height in
        // metres; 25 mm gives a depth of 0.0250.
        QCOMPARE(rows[0], (QStringList{"1", "0.0250", "25.0", "25.000", "0.750"}));
        // The empty line keeps the previous depth and shows zero rods, xc and ec, while its drop
        // height still shows.
        QCOMPARE(rows[1], (QStringList{"0", "0.0250", "0.0", "0.000", "0.750"}));
        // The depth accumulates: 0.0250 + 0.010 = 0.0350. The drop height of 0.500 and the three
        // rods change ec to 11.714.
        QCOMPARE(rows[2], (QStringList{"3", "0.0350", "10.0", "11.714", "0.500"}));
        // 0.0350 + 0.0033 = 0.0383 m.
        QCOMPARE(rows[3], (QStringList{"3", "0.0383", "3.3", "3.866", "0.750"}));
    }

    // The depth is carried as text with four decimals, so 0.1 mm steps accumulate as shown.
    void depthCarriedAsText()
    {
        QStringList lines, drops;
        // Three lines of 0.04 mm each. Each step is below the fourth decimal of a metre, so the
        // depth text never moves off zero.
        for (int i = 0; i < 3; ++i) {
            lines << "0.04=1";
            drops << "750";
        }
        const TTestPenetro t = blows(lines, drops);
        QVector<QStringList> rows;
        FillMeasuresRows(t, rows);
        QCOMPARE(rows[2][1], QString("0.0000"));   // 0.00004 m rounds away at every row
    }

    void frenchSeparator()
    {
        plat::SetUserLocale(QLocale(QLocale::French, QLocale::France));
        // 25 mm followed by 1250 mm gives 1.2750 m, large enough that a thousands separator could
        // appear.
        const TTestPenetro t = blows({"25=1", "1250=1"}, {"750", "750"});
        QVector<QStringList> rows;
        FillMeasuresRows(t, rows);
        QCOMPARE(rows[0][1], QString("0,0250"));
        QCOMPARE(rows[1][1], QString("1,2750"));   // no group separator
    }

    void measuresErrorsKeepRowsBefore_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("drops");
        QTest::addColumn<int>("rowsKept");
        // Two blow lines but only one drop height: the first row is built, then the second throws.
        QTest::newRow("missing drop height") << QStringList{"25=1", "25=1"} << QStringList{"750"} << 1;
        // A rod count of 1.5 is rejected on the second line, after one row.
        QTest::newRow("rods not whole") << QStringList{"25=1", "25=1.5"} << QStringList{"750", "750"} << 1;
        // A non-numeric xc fails on the first line, so no row is kept.
        QTest::newRow("xc not a number") << QStringList{"x=1"} << QStringList{"750"} << 0;
    }
    void measuresErrorsKeepRowsBefore()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, drops);
        QFETCH(int, rowsKept);
        const TTestPenetro t = blows(lines, drops);
        QVector<QStringList> rows;
        // FillMeasuresRows appends to the vector it is given, so the rows built before the throw
        // can still be counted after it.
        bool thrown = false;
        try {
            FillMeasuresRows(t, rows);
        } catch (const std::exception&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(rows.size(), rowsKept);
    }

    void torqueRows()
    {
        TTestPenetro t;
        // Four torque lines: a well-formed one, one without '=', one with a non-numeric value, and
        // another well-formed one.
        t.Couples = QStringList{"2 à 3m=12.5", "no equal", "4 à 5m=abc", "5 à 6m=30"};
        const auto rows = penetro::TorqueRows(t);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], (QStringList{"2 à 3m", "12.5"}));
        // A line without '=' still gives a row, empty in both columns, so the row count matches
        // the line count.
        QCOMPARE(rows[1], (QStringList{"", ""}));
        // A non-numeric torque keeps its band and shows an empty value.
        QCOMPARE(rows[2], (QStringList{"4 à 5m", ""}));
        QCOMPARE(rows[3], (QStringList{"5 à 6m", "30"}));
    }

    void zoneRows()
    {
        TTestPenetro t;
        // With no zones, the grid still has one blank five-column row, and the gauge has zero
        // height and value.
        auto g = penetro::ZoneRows(t);
        QCOMPARE(g.rows.size(), 1);
        QCOMPARE(g.rows[0], QStringList(5, QString()));
        QCOMPARE(g.gaugeHeight, 0);
        QCOMPARE(g.gaugeValue, 0);
        t.Zones = QStringList{"q3;0.5;Sable;DC1;DC1q3", "q4;1.2;Grave;B2;B2q4"};
        t.LimiteRemblai = 1;
        g = penetro::ZoneRows(t);
        QCOMPARE(g.rows.size(), 2);
        QCOMPARE(g.rows[1], (QStringList{"q4", "1.2", "Grave", "B2", "B2q4"}));
        // With two zones and a limit of 1, the gauge maximum is 3, its height 63 and its value 1;
        // these same numbers are checked on the real form in tst_test_view.
        QCOMPARE(g.gaugeMaximum, 3);
        QCOMPARE(g.gaugeHeight, 63);
        QCOMPARE(g.gaugeValue, 1);
    }
};

QTEST_MAIN(TestTestGrids)
#include "tst_test_grids.moc"
