// The report's page table and page arithmetic, without drawing: which pages a job gets, the
// summary rows, the measurement-table blocks, verdicts and the list of test dates.
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "report/ReportLayout.h"
#include "report/SuperPrint.h"
#include "view/penetro/PenetroCalc.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace report;

namespace {

// A function G test of n intervals of 10 cm, one blow line of 100 mm each.
void makeFonctionG(TTestPenetro& t, int intervals, const QString& pasH = "0,10")
{
    // Function B is cleared and the measurements emptied first, so the test takes only the
    // function G path and a second call on the same test does not append to the old blow lines.
    t.FonctionB = 0;
    t.FonctionG = 1;
    t.PasH = pasH;
    t.ProfPreTrou = "0";
    t.Mesures.clear();
    for (int i = 0; i < intervals; ++i)
        t.Mesures.add("100=1");
}

// Members are built in declaration order, so settings must come before job, which is built from
// it; engine comes after job, so it is destroyed before the report it points to.
struct Job {
    Settings settings;
    TRapportPenetro job{settings};
    TSuperPrint engine;

    // Every section on; tests at the given addresses.
    explicit Job(const QStringList& addresses = {})
    {
        TEnteteRapport& h = job.Entete;
        // Kind 4 is the one that yields pages here; noPages shows that kind 3, with every section
        // on, yields none.
        h.TypeRapport = 4;
        h.AvecPageGarde = h.AvecCriteres = h.AvecSynthese = h.AvecPenetrogrammes = h.AvecTableauxMesures = true;
        for (const QString& a : addresses)
            job.AddTest()->Adresse = a;
        // The engine is attached only after the tests exist; no pages are built here, so each test
        // calls BuildPages itself once it has set up the report.
        engine.SetDocument(&job);
    }
    // Pages are numbered from 1 to PageCount, so the loop runs inclusive and slot 0 is never read.
    QStringList types() const
    {
        QStringList list;
        for (int p = 1; p <= engine.PageCount; ++p)
            list << QString::number(engine.Pages[p].PageType);
        return list;
    }
};

// Equal addresses make one location group, so the summary gets one location row for all n tests.
QStringList repeat(const QString& text, int n) { return QStringList(n, text); }

// Every address differs, so each test opens its own group and takes two summary rows.
QStringList distinct(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QString("Rue %1").arg(i);
    return list;
}

} // namespace

class TestPages : public QObject {
    Q_OBJECT
private slots:
    void noPages_data();
    void noPages();
    void tenTestsOneLocation();
    void summaryPages_data();
    void summaryPages();
    void tablePages_data();
    void tablePages();
    void intervalZeroRewritten_data();
    void intervalZeroRewritten();
    void labelsFromFirstPage();
    void pageLimit();
    void summaryRowsGrouped();
    void summaryRowsMatchPageCount();
    void measureGeometry_data();
    void measureGeometry();
    void verdicts_data();
    void verdicts();
    void dates_data();
    void dates();
    void columnStylesShrinkTheZonesFirst();
    void columnFit_data();
    void columnFit();
};

void TestPages::noPages_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("sections");
    QTest::newRow("kind 3") << 3 << true;
    QTest::newRow("every section off") << 4 << false;
}

void TestPages::noPages()
{
    QFETCH(int, kind);
    QFETCH(bool, sections);
    Job j({"A", "A"});
    j.job.Entete.TypeRapport = std::uint8_t(kind);
    if (!sections) {
        TEnteteRapport& h = j.job.Entete;
        h.AvecPageGarde = h.AvecCriteres = h.AvecSynthese = h.AvecPenetrogrammes = h.AvecTableauxMesures = false;
    }
    // A stale count is planted first, to show that BuildPages resets PageCount rather than keeping
    // the old value when it produces nothing.
    j.engine.PageCount = 7;
    j.engine.BuildPages();
    QCOMPARE(int(j.engine.PageCount), 0);

    Job none;   // no test: cover and criteria only
    none.engine.BuildPages();
    QCOMPARE(none.types(), (QStringList{"28", "31"}));

    // An engine never given a document also builds zero pages.
    TSuperPrint noDocument;
    noDocument.BuildPages();
    QCOMPARE(int(noDocument.PageCount), 0);
}

void TestPages::tenTestsOneLocation()
{
    Job j(repeat("Rue A", 10));
    for (int i = 1; i <= 10; ++i)
        j.job.GetTest(i)->NumEssai = QString("E%1").arg(i);
    j.engine.BuildPages();
    // 13 = cover + criteria + one summary page (1 location row + 10 test rows) + 10 penetrograms;
    // these default tests get no measurement-table page.
    QCOMPARE(int(j.engine.PageCount), 13);
    QCOMPARE(j.types(), (QStringList{"28", "31", "9"} + repeat("30", 10)));
    const TPageEntry& summary = j.engine.Pages[3];
    QCOMPARE(int(summary.FirstRow), 1);
    QCOMPARE(int(summary.SubIndex), 1);
    QCOMPARE(summary.Caption, QString("p3 : Récapitulatif des essais 1"));
    QCOMPARE(j.engine.Pages[1].Caption, QString("p1 : Page de garde"));
    QCOMPARE(j.engine.Pages[2].Caption, QString("p2 : Critères d'acceptation"));
    QCOMPARE(j.engine.Pages[4].Caption, QString("p4 : Essai E1"));
    QCOMPARE(int(j.engine.Pages[4].TestIndex), 1);
    QCOMPARE(j.job.GetTest(1)->PageRapport, 4);
    QCOMPARE(j.job.GetTest(10)->PageRapport, 13);
    // Page 14 is past PageCount, so its caption is empty; page 0 likewise answers level 0.
    QCOMPARE(j.engine.GetPageCaption(14), QString());
    QCOMPARE(int(j.engine.GetPageLevel(0)), 0);

    bool last = false;
    j.engine.Mode = 7;   // no canvas: nothing is drawn, the dispatch still answers
    j.engine.DrawPage(12, last);
    QVERIFY(!last);
    // Only the last built page reports last = true; page 12 above left it false.
    j.engine.DrawPage(13, last);
    QVERIFY(last);
}

void TestPages::summaryPages_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QList<int>>("firstRows");
    // A page holds 40 rows: 1 location row + 39 tests fills it, so test 40 opens page 2; with 39
    // tests everything fits on one page.
    QTest::newRow("40 tests, one location") << repeat("A", 40) << QList<int>{1, 40};
    QTest::newRow("39 tests, one location") << repeat("A", 39) << QList<int>{1};
    // Each location takes two rows, so 20 of them fill 40 rows and the 21st opens page 2.
    QTest::newRow("21 locations") << distinct(21) << QList<int>{1, 21};
    QTest::newRow("20 locations") << distinct(20) << QList<int>{1};
    // 37 rows used (A + 36 tests), then a new place: 2 rows reach 39, then another place.
    QTest::newRow("new place at row 38 and 39")
        << (repeat("A", 36) + QStringList{"B", "C"}) << QList<int>{1, 38};
    QTest::newRow("case counts") << QStringList{"rue", "Rue"} << QList<int>{1};
}

void TestPages::summaryPages()
{
    QFETCH(QStringList, addresses);
    QFETCH(QList<int>, firstRows);
    Job j(addresses);
    // With cover and criteria off the summary starts at page 1, which lets SubIndex be compared
    // straight to p.
    j.job.Entete.AvecPageGarde = j.job.Entete.AvecCriteres = false;
    j.engine.BuildPages();
    QList<int> got;
    // The loop stops at the first page that is not a summary page, collecting only the leading run
    // of summary pages.
    for (int p = 1; p <= j.engine.PageCount && j.engine.Pages[p].PageType == 9; ++p) {
        got << j.engine.Pages[p].FirstRow;
        QCOMPARE(int(j.engine.Pages[p].SubIndex), p);
    }
    QCOMPARE(got, firstRows);
    // The first penetrogram follows the last summary page.
    QCOMPARE(j.job.GetTest(1)->PageRapport, int(firstRows.size()) + 1);
}

void TestPages::tablePages_data()
{
    QTest::addColumn<int>("fonctionG");
    QTest::addColumn<int>("intervals");
    QTest::addColumn<bool>("tables");
    QTest::addColumn<int>("tablePages");
    // One table page holds 180 points (3 blocks of 60): 200 points need 2 and 361 need 3, while
    // even zero blows still get one page.
    QTest::newRow("a few blows") << 1 << 3 << true << 1;
    QTest::newRow("no blow") << 1 << 0 << true << 1;
    // A function B test, or tables switched off, gives no table page at all.
    QTest::newRow("function B") << 0 << 30 << true << 0;
    QTest::newRow("tables off") << 1 << 30 << false << 0;
    QTest::newRow("180 points") << 1 << 180 << true << 1;
    QTest::newRow("200 points") << 1 << 200 << true << 2;
    QTest::newRow("361 points") << 1 << 361 << true << 3;
}

void TestPages::tablePages()
{
    QFETCH(int, fonctionG);
    QFETCH(int, intervals);
    QFETCH(bool, tables);
    QFETCH(int, tablePages);
    Job j({"A", "A"});
    j.job.Entete.AvecTableauxMesures = tables;
    TTestPenetro& t = *j.job.GetTest(1);
    makeFonctionG(t, intervals);
    // The flags are overwritten after makeFonctionG so the same blow lines can be tried under
    // function B as well.
    t.FonctionG = fonctionG;
    t.FonctionB = 1 - fonctionG;
    j.engine.BuildPages();

    // The table rows are the points of the function G plot.
    if (fonctionG == 1 && intervals >= 2)
        QCOMPARE(int(penetro::PlotFonctionG(t, true).points.size()), intervals);
    const int penetrogram = t.PageRapport;
    // Page 4 follows cover, criteria and the single summary page for the two tests.
    QCOMPARE(penetrogram, 4);
    for (int k = 1; k <= tablePages; ++k) {
        const TPageEntry& e = j.engine.Pages[penetrogram + k];
        QCOMPARE(int(e.PageType), 33);
        QCOMPARE(int(e.Level), 1);
        QCOMPARE(int(e.TestIndex), 1);
        // Every table page of a test carries the number of its first table page as SubIndex, not
        // its own rank k.
        QCOMPARE(int(e.SubIndex), penetrogram + 1);
        QCOMPARE(e.Caption, QString("p%1 : Tableau de mesures").arg(penetrogram + k));
    }
    QCOMPARE(int(j.engine.Pages[penetrogram + tablePages + 1].PageType), 30);
    // The second test's penetrogram comes right after the first test's table pages; it has no
    // table of its own, so it is the last page.
    QCOMPARE(j.job.GetTest(2)->PageRapport, penetrogram + tablePages + 1);
    QCOMPARE(int(j.engine.PageCount), penetrogram + tablePages + 1);
}

void TestPages::intervalZeroRewritten_data()
{
    QTest::addColumn<QString>("pasH");
    QTest::newRow("empty") << "";
    QTest::newRow("zero") << "0";
    // A step of 0.0004 is handled like zero and an empty step.
    QTest::newRow("below a millimetre") << "0,0004";
}

void TestPages::intervalZeroRewritten()
{
    QFETCH(QString, pasH);
    Job j({"A"});
    makeFonctionG(*j.job.GetTest(1), 5, pasH);
    j.job.Modifie = false;
    j.engine.BuildPages();
    // BuildPages rewrites the step to "0,10" yet leaves Modifie false, so building pages never
    // marks the job as changed.
    QCOMPARE(j.job.GetTest(1)->PasH, QString("0,10"));
    QVERIFY(!j.job.Modifie);
    // Five points still give exactly one table page (type 33) after the penetrogram.
    QCOMPARE(j.types(), (QStringList{"28", "31", "9", "30", "33"}));
}

void TestPages::labelsFromFirstPage()
{
    Job j({"A"});
    j.job.Entete.PremierePage = 5;
    j.engine.BuildPages();
    // The printed number is PremierePage + p − 1, so page 1 shows 5 and page 2 shows 6.
    QCOMPARE(j.engine.PageLabel(1), QString("p1 (5)"));
    QCOMPARE(j.engine.PageLabel(2), QString("p2 (6)"));
    QCOMPARE(j.engine.GetPageCaption(2), QString("p2 (6) : Critères d'acceptation"));
    j.job.Entete.PremierePage = 1;
    // With a first page of 1 the label has no number in brackets; PageLabel reads the header as it
    // is now, with no rebuild needed.
    QCOMPARE(j.engine.PageLabel(2), QString("p2"));
    // The job file's number may be the largest 32-bit one: the labels count on past it.
    j.job.Entete.PremierePage = 2147483647;
    j.engine.BuildPages();
    QCOMPARE(j.engine.PageLabel(1), QString("p1 (2147483647)"));
    // 2147483647 + 2 − 1 = 2147483648 exceeds a 32-bit int, so PrintedNumber is compared as a
    // 64-bit value.
    QCOMPARE(j.engine.GetPageCaption(2), QString("p2 (2147483648) : Critères d'acceptation"));
    QCOMPARE(j.engine.PrintedNumber(j.engine.PageCount), 2147483647LL + j.engine.PageCount - 1);
}

void TestPages::pageLimit()
{
    // Up to 10,000 pages the table holds them all; beyond, the build fails before any drawing.
    Job fits(repeat("A", 9700));
    fits.engine.BuildPages();
    // Every summary page lists 39 tests: 9700 tests need 249 summary pages, and 2 + 249 + 9700 =
    // 9951 stays within the limit.
    QCOMPARE(int(fits.engine.PageCount), 2 + int(summaryPageStarts(repeat("A", 9700)).size()) + 9700);
    QVERIFY(fits.engine.PageCount <= TSuperPrint::MaxPages);
    Job over(repeat("A", 9800));
    // 9800 tests need 252 summary pages, giving 2 + 252 + 9800 = 10054 pages, which is over the
    // limit, so the build throws.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, over.engine.BuildPages());
}

void TestPages::summaryRowsGrouped()
{
    const QStringList addresses{"A", "A", "A", "B", "B"};
    // A location row prints as L plus the number of the test it heads, a test row as t plus the
    // test's number.
    auto plan = [](const QVector<SummaryRow>& rows) {
        QStringList list;
        for (const SummaryRow& r : rows)
            list << (r.location ? QString("L%1").arg(r.test) : QString("t%1").arg(r.test));
        return list;
    };
    QCOMPARE(plan(summaryRows(addresses, 1)), (QStringList{"L1", "t1", "t2", "t3", "L4", "t4", "t5"}));
    // A page that starts in the middle of a group repeats its location.
    QCOMPARE(plan(summaryRows(addresses, 2)), (QStringList{"L2", "t2", "t3", "L4", "t4", "t5"}));
    // Two empty addresses are one group.
    QCOMPARE(plan(summaryRows({"", ""}, 1)), (QStringList{"L1", "t1", "t2"}));
    // The 40th row would be a location row: the page ends after 39.
    const QStringList stop = repeat("A", 38) + QStringList{"B"};
    // L1 and t1…t38 make 39 rows; B's location row would land on row 40 with no room left for its
    // test, so B moves to the next page.
    const QVector<SummaryRow> rows = summaryRows(stop, 1);
    QCOMPARE(rows.size(), 39);
    QCOMPARE(rows.last().test, 38);
    QCOMPARE(summaryPageStarts(stop), (QVector<int>{1, 39}));
}

void TestPages::summaryRowsMatchPageCount()
{
    // Whatever the locations, every test is listed once, on the page the table gave it.
    QRandomGenerator random(17);
    // The fixed seed makes the 300 random runs the same on every execution.
    for (int run = 0; run < 300; ++run) {
        const int n = 1 + random.bounded(130);
        const int places = 1 + random.bounded(8);
        QStringList addresses;
        int place = 0;
        for (int i = 0; i < n; ++i) {
            // The location changes with a chance of 1 in places + 1, so both long groups and short
            // ones occur.
            if (random.bounded(places + 1) == 0)
                place = random.bounded(places);
            addresses << QString("P%1").arg(place);
        }
        const QVector<int> starts = summaryPageStarts(addresses);
        int expected = 1;
        for (int k = 0; k < starts.size(); ++k) {
            // Each page must start at the test right after the last one listed on the page before.
            QCOMPARE(starts[k], expected);
            const QVector<SummaryRow> rows = summaryRows(addresses, starts[k]);
            QVERIFY(rows.size() <= SummaryRowsPerPage);
            QVERIFY(rows.first().location);
            for (const SummaryRow& r : rows)
                if (!r.location)
                    QCOMPARE(r.test, expected++);
        }
        // expected ends one past n only if every test was listed exactly once, in order.
        QCOMPARE(expected, n + 1);
    }
}

void TestPages::measureGeometry_data()
{
    QTest::addColumn<int>("points");
    // q is the 0-based index of the table page within the test; blocks hold up to 60 rows, and a
    // block with no rows has no header.
    QTest::addColumn<int>("q");
    QTest::addColumn<QList<int>>("rows");      // per block
    QTest::addColumn<QList<bool>>("headers");  // per block
    QTest::newRow("60") << 60 << 0 << QList<int>{60, 0, 0} << QList<bool>{true, false, false};
    QTest::newRow("70") << 70 << 0 << QList<int>{60, 10, 0} << QList<bool>{true, true, false};
    QTest::newRow("130") << 130 << 0 << QList<int>{60, 60, 10} << QList<bool>{true, true, true};
    QTest::newRow("180") << 180 << 0 << QList<int>{60, 60, 60} << QList<bool>{true, true, true};
    QTest::newRow("200, first page") << 200 << 0 << QList<int>{60, 60, 60} << QList<bool>{true, true, true};
    // On the second page of 200 points, 200 − 180 = 20 rows remain, all in the first block.
    QTest::newRow("200, second page") << 200 << 1 << QList<int>{20, 0, 0} << QList<bool>{true, false, false};
    QTest::newRow("1") << 1 << 0 << QList<int>{1, 0, 0} << QList<bool>{true, false, false};
}

void TestPages::measureGeometry()
{
    QFETCH(int, points);
    QFETCH(int, q);
    QFETCH(QList<int>, rows);
    QFETCH(QList<bool>, headers);
    const MeasureGeometry g = report::measureGeometry(points, q);
    for (int b = 0; b < 3; ++b) {
        QCOMPARE(g.block[b].rows, rows[b]);
        QCOMPARE(g.block[b].header, headers[b]);
    }
    // For these rows, 180 points or fewer fit on one page and 200 need two.
    QCOMPARE(tablePageCount(points), points <= 180 ? 1 : 2);
}

void TestPages::verdicts_data()
{
    QTest::addColumn<int>("fonctionG");
    QTest::addColumn<int>("remblai");
    QTest::addColumn<int>("enrobage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");
    QTest::addColumn<uint>("color");
    // A function G test shows N.A. whatever its two results are.
    QTest::newRow("function G") << 1 << 6 << 6 << "N.A. (Fonction G)" << "-" << 0x000000u;
    QTest::newRow("0") << 0 << 0 << 0 << "Non déterminé" << "-" << 0x000000u;
    QTest::newRow("1") << 0 << 1 << 0 << "SANS ANOMALIE" << "-" << 0x008000u;
    QTest::newRow("2") << 0 << 0 << 2 << "ACCEPTABLE" << "1" << 0x008000u;
    QTest::newRow("3") << 0 << 3 << 1 << "ACCEPTABLE" << "2" << 0x008000u;
    // Here the type follows the worse of the two results: 2 with 5 gives type 3.
    QTest::newRow("2 and 5") << 0 << 2 << 5 << "NON ACCEPTABLE" << "3" << 0x0000FFu;
    QTest::newRow("4") << 0 << 4 << 0 << "NON ACCEPTABLE" << "2" << 0x0000FFu;
    QTest::newRow("6") << 0 << 6 << 0 << "NON ACCEPTABLE" << "4" << 0x0000FFu;
    QTest::newRow("9 from the file") << 0 << 9 << 0 << "?????" << "?" << 0x000000u;
    QTest::newRow("negative") << 0 << -1 << -3 << "?????" << "?" << 0x000000u;
}

void TestPages::verdicts()
{
    QFETCH(int, fonctionG);
    QFETCH(int, remblai);
    QFETCH(int, enrobage);
    QFETCH(QString, text);
    QFETCH(QString, type);
    QFETCH(uint, color);
    Settings settings;
    TTestPenetro t(settings);
    t.FonctionG = fonctionG;
    t.ResultatRemblai = remblai;
    t.ResultatEnrobage = enrobage;
    const Verdict v = summaryVerdict(t);
    QCOMPARE(v.text, text);
    QCOMPARE(v.type, type);
    QCOMPARE(uint(v.color), color);
    QCOMPARE(resultItem(9), QString("?????"));
    QCOMPARE(resultItem(-1), QString("?????"));
    QCOMPARE(resultItem(2), QString("ESSAI ACCEPTABLE TYPE 1"));
}

void TestPages::dates_data()
{
    QTest::addColumn<QStringList>("dates");
    QTest::addColumn<QString>("text");
    // Repeated dates are kept once, and the last two are joined by " et ".
    QTest::newRow("one") << QStringList{"02/05/2023"} << "02/05/2023";
    QTest::newRow("three then one") << QStringList{"02/05/2023", "02/05/2023", "02/05/2023", "03/05/2023"}
                                    << "02/05/2023 et 03/05/2023";
    QTest::newRow("three distinct") << QStringList{"02/05/2023", "03/05/2023", "02/05/2023", "05/05/2023"}
                                    << "02/05/2023, 03/05/2023 et 05/05/2023";
    // An empty list gives an empty string.
    QTest::newRow("none") << QStringList{} << "";
}

void TestPages::dates()
{
    QFETCH(QStringList, dates);
    QFETCH(QString, text);
    QCOMPARE(joinTestDates(dates), text);
}

void TestPages::columnStylesShrinkTheZonesFirst()
{
    const QVector<ColumnStyle>& styles = columnStyles();
    // The first style is the default-constructed one, which is the normal size.
    QCOMPARE(styles.first(), ColumnStyle());
    // Each style takes no more room than the one before; the other items keep their size
    // until the zone table has reached the floor.
    for (int i = 1; i < styles.size(); ++i) {
        const ColumnStyle& a = styles[i - 1];
        const ColumnStyle& b = styles[i];
        QVERIFY(b.zoneFont <= a.zoneFont && b.textFont <= a.textFont && b.textGap <= a.textGap
                && b.ruleSpace <= a.ruleSpace);
        // No two neighbouring styles are the same, so every step actually shrinks something.
        QVERIFY(!(b == a));
        // A style whose text font or gap has gone below these values may only follow a style whose
        // zone font already sits at the floor.
        if (b.textFont < 37 || b.textGap < 5)
            QCOMPARE(a.zoneFont, ColumnFontFloor);
    }
    QCOMPARE(styles.last().zoneFont, ColumnFontFloor);
    QCOMPARE(styles.last().textFont, ColumnFontFloor);
    for (const ColumnStyle& st : styles)
        QVERIFY(st.zoneFont >= ColumnFontFloor && st.textFont >= ColumnFontFloor);
}

void TestPages::columnFit_data()
{
    // With top 100 and limit 1100, style i ends at needed − 20·i, and the first style that ends at
    // or before 1100 is taken.
    QTest::addColumn<int>("needed");   // where the normal style ends; each style ends 20 higher
    QTest::addColumn<int>("style");    // index of the style taken
    QTest::addColumn<double>("scale");
    const int n = int(columnStyles().size());
    QTest::newRow("fits as it is") << 1000 << 0 << 1.0;
    QTest::newRow("exactly to the limit") << 1100 << 0 << 1.0;
    // 1110 overruns style 0 by 10; style 1 ends at 1090, which fits.
    QTest::newRow("one step smaller") << 1110 << 1 << 1.0;
    QTest::newRow("last style") << 1100 + 20 * (n - 1) << n - 1 << 1.0;
    // Even the last style runs 400 past: drawn at 1000 / 1400 of its size.
    QTest::newRow("beyond every style") << 1500 + 20 * (n - 1) << n - 1 << 1000.0 / 1400;
}

void TestPages::columnFit()
{
    QFETCH(int, needed);
    QFETCH(int, style);
    QFETCH(double, scale);
    const QVector<ColumnStyle>& styles = columnStyles();
    const int top = 100, limit = 1100;
    QList<int> asked;
    const ColumnFit fit = fitColumn(
        [&](const ColumnStyle& st) {
            const int i = int(styles.indexOf(st));
            asked << i;
            return needed - 20 * i;
        },
        top, limit);
    QCOMPARE(fit.style, styles[style]);
    QVERIFY(qAbs(fit.scale - scale) < 1e-9);
    // Styles are tried in order, and no further than the one taken.
    QCOMPARE(asked.size(), style + 1);
    for (int i = 0; i < asked.size(); ++i)
        QCOMPARE(asked[i], i);
}

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
