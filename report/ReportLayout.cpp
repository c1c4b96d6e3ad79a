/*
 * Computes the report's layout figures without drawing anything. It finds the tests that open each
 * summary page and the rows each page shows, the pages and 60-row blocks of a measurement table, a
 * test's verdict words and colour, and the joined date text. It also builds the ordered column
 * styles that are tried until a penetrogram column fits. summaryPageStarts and summaryRows count
 * rows by the same rules, so they must change together. The style lists are built once, on first
 * use, and the cramped list starts from the last normal style.
 */
#include "report/ReportLayout.h"

#include "model/RapportPenetro.h"

#include <algorithm>

namespace report {

// A page's first test costs 2 rows (its location row and itself), and a later test costs 1 if its
// address equals the previous test's, else 2. When r passes 40, test i is counted again at r = 0.
// Example: 40 tests at one address reach r = 40 at test 39; test 40 makes 41, so it opens page 2
// and the starts are 1 and 40.
QVector<int> summaryPageStarts(const QStringList& addresses)
{
    QVector<int> starts;
    const int n = int(addresses.size());
    if (n == 0)
        return starts;
    starts.append(1);
    int r = 0;
    int i = 1;
    while (i <= n) {
        if (r == 0)
            r += 2;
        else
            r += addresses[i - 1] == addresses[i - 2] ? 1 : 2;
        if (r > SummaryRowsPerPage) {
            // Test i opens the next page, counted again there with its location row.
            starts.append(i);
            r = 0;
        } else {
            ++i;
        }
    }
    return starts;
}

// Mirrors summaryPageStarts: a fresh page or a new address puts a location row before the test's
// row, and a new address reaching row 39 ends the page so the pair is never split.
QVector<SummaryRow> summaryRows(const QStringList& addresses, int first)
{
    QVector<SummaryRow> rows;
    const int n = int(addresses.size());
    int r = 0;
    for (int i = std::max(first, 1); i <= n && r < SummaryRowsPerPage; ++i) {
        const bool newPlace = i == 1 || addresses[i - 1] != addresses[i - 2];
        if (r == SummaryRowsPerPage - 1 && newPlace)
            break;
        if (r == 0 || newPlace) {
            rows.append({true, i});
            ++r;
        }
        rows.append({false, i});
        ++r;
    }
    return rows;
}

// The smallest count whose pages cover the rows: 360 rows give 2 pages, 361 give 3, and 0 or fewer
// give 1.
int tablePageCount(int rows)
{
    int pages = 1;
    while (rows - TableRowsPerPage * pages > 0)
        ++pages;
    return pages;
}

// Page q covers points 180q to 180q+179, in three blocks of 60. Example: 70 points on page 0 give
// blocks of 60, 10 and 0 rows, and block 3 gets no header.
MeasureGeometry measureGeometry(int points, int q)
{
    MeasureGeometry g;
    const int base = TableRowsPerPage * q;
    for (int b = 0; b < 3; ++b) {
        const int start = base + TableRowsPerBlock * b;
        g.block[b].rows = std::clamp(points - start, 0, TableRowsPerBlock);
        g.block[b].header = b == 0 || points > start;
    }
    return g;
}

const QStringList& resultItems()
{
    static const QStringList items = {
        QStringLiteral("Résultat non déterminé"),
        QStringLiteral("ESSAI SANS ANOMALIE"),
        QStringLiteral("ESSAI ACCEPTABLE TYPE 1"),
        QStringLiteral("ESSAI ACCEPTABLE TYPE 2"),
        QStringLiteral("ESSAI NON ACCEPTABLE TYPE 2"),
        QStringLiteral("ESSAI NON ACCEPTABLE TYPE 3"),
        QStringLiteral("ESSAI NON ACCEPTABLE TYPE 4"),
    };
    return items;
}

QString resultItem(std::int32_t r)
{
    return r >= 0 && r < resultItems().size() ? resultItems()[r] : QStringLiteral("?????");
}

// Apart from function G, the higher of the two codes decides, read in the order of resultItems:
// ResultatRemblai 2 with ResultatEnrobage 4 gives NON ACCEPTABLE type 2 in red.
Verdict summaryVerdict(const TTestPenetro& test)
{
    if (test.FonctionG == 1)
        return {QStringLiteral("N.A. (Fonction G)"), QStringLiteral("-"), Black};
    switch (std::max(test.ResultatRemblai, test.ResultatEnrobage)) {
    case 0: return {QStringLiteral("Non déterminé"), QStringLiteral("-"), Black};
    case 1: return {QStringLiteral("SANS ANOMALIE"), QStringLiteral("-"), Green};
    case 2: return {QStringLiteral("ACCEPTABLE"), QStringLiteral("1"), Green};
    case 3: return {QStringLiteral("ACCEPTABLE"), QStringLiteral("2"), Green};
    case 4: return {QStringLiteral("NON ACCEPTABLE"), QStringLiteral("2"), Red};
    case 5: return {QStringLiteral("NON ACCEPTABLE"), QStringLiteral("3"), Red};
    case 6: return {QStringLiteral("NON ACCEPTABLE"), QStringLiteral("4"), Red};
    default: return {QStringLiteral("?????"), QStringLiteral("?"), Black};
    }
}

// Keeps each text's first occurrence in order: {a, b, a, c} gives "a, b et c", and an empty list
// gives an empty string.
QString joinTestDates(const QStringList& dates)
{
    QStringList distinct;
    for (const QString& d : dates)
        if (!distinct.contains(d))
            distinct.append(d);
    if (distinct.size() <= 1)
        return distinct.value(0);
    const QString last = distinct.takeLast();
    return distinct.join(QStringLiteral(", ")) + QStringLiteral(" et ") + last;
}

const QVector<ColumnStyle>& columnStyles()
{
    static const QVector<ColumnStyle> styles = [] {
        QVector<ColumnStyle> list;
        ColumnStyle st;
        list.append(st);
        // Each step keeps the changes made before it, so the list holds 12 styles and ends with
        // both fonts at the floor, no text gap and 5 of rule space.
        for (int font : {35, 33, 31, 29, ColumnFontFloor}) {
            st.zoneFont = font;
            list.append(st);
        }
        st.textGap = 0;
        st.ruleSpace = 5;
        list.append(st);
        for (int font : {35, 33, 31, 29, ColumnFontFloor}) {
            st.textFont = font;
            list.append(st);
        }
        return list;
    }();
    return styles;
}

const QVector<ColumnStyle>& crampedColumnStyles()
{
    static const QVector<ColumnStyle> styles = [] {
        QVector<ColumnStyle> list;
        ColumnStyle st = columnStyles().last();
        st.ruleSpace = 3;
        // Fonts 26 down to 16 in steps of 2: six styles.
        for (int font = ColumnFontFloor - 2; font >= 16; font -= 2) {
            st.zoneFont = st.textFont = font;
            list.append(st);
        }
        return list;
    }();
    return styles;
}

ColumnFit fitColumn(const std::function<int(const ColumnStyle&)>& bottom, int top, int limit)
{
    return fitColumn(bottom, top, limit, columnStyles());
}

ColumnFit fitColumn(const std::function<int(const ColumnStyle&)>& bottom, int top, int limit,
                    const QVector<ColumnStyle>& styles)
{
    int end = top;
    for (const ColumnStyle& st : styles) {
        end = bottom(st);
        if (end <= limit)
            return {st, 1.0};
    }
    // end is the last style's bottom here. Example: top 100, limit 500 and end 600 give 400 / 500
    // = 0.8. A limit at or before top gives 0, and an end not below top keeps 1.
    const double scale = end > top ? double(std::max(0, limit - top)) / (end - top) : 1.0;
    return {styles.last(), std::min(1.0, scale)};
}

} // namespace report

