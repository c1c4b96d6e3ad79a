#pragma once
// The report's page arithmetic, apart from any drawing: summary rows, table pages, the
// measurement-table blocks, verdict words and the list of test dates. The page table and the
// page drawers both use these, so the counts and the drawings never disagree.
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <functional>

class TTestPenetro;

namespace report {

// Colours of the pages (0x00BBGGRR).
constexpr std::uint32_t Black = 0x000000;
constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t Red = 0x0000FF;
constexpr std::uint32_t Green = 0x008000;
constexpr std::uint32_t Blue = 0xFF0000;
constexpr std::uint32_t SkyBlue = 0xFFC000;
constexpr std::uint32_t Grey = 0x808080;
constexpr std::uint32_t LightGrey = 0xE6E6E6;

constexpr int SummaryRowsPerPage = 40;
constexpr int TableRowsPerPage = 180;
constexpr int TableRowsPerBlock = 60;

// 1-based indexes of the tests that open each summary page, from the tests' addresses in job
// order (exact comparison). Empty when there is no test.
QVector<int> summaryPageStarts(const QStringList& addresses);

// One row of a summary page: a location row (test = the test whose address it shows) or the
// row of a test.
struct SummaryRow {
    bool location = false;
    int test = 0;   // 1-based
};
// The rows of the summary page that starts at test first (1-based). A page holds 40 rows; a
// location row never takes the last one.
QVector<SummaryRow> summaryRows(const QStringList& addresses, int first);

// Pages of 180 rows for a table of n rows; always at least one.
int tablePageCount(int rows);

// One block of a measurement-table page. Rows are counted within the block (0..60).
// A block with headers is framed down to its last used row (to the foot of the table when
// all 60 rows are used).
struct MeasureBlock {
    bool header = false;   // headers and frame drawn (always for block 1)
    int rows = 0;          // rows that hold a point
};
// The three blocks of table page q (0 for the test's first table page) for n points.
struct MeasureGeometry {
    MeasureBlock block[3];
};
MeasureGeometry measureGeometry(int points, int q);

// Items of the two result lists of the test view, best to worst.
const QStringList& resultItems();
// Item r of the result list, "?????" for a code that is not an item of it.
QString resultItem(std::int32_t r);

// The verdict of a test on the summary page.
struct Verdict {
    QString text;
    QString type;
    std::uint32_t color = 0;   // 0x00BBGGRR
};
Verdict summaryVerdict(const TTestPenetro& test);

// Distinct date texts joined with ", ", the last two with " et ".
QString joinTestDates(const QStringList& dates);

// How the head of a penetrogram page's left column is set: font heights in report units
// (before the font percentage), gaps and spaces in tenths of a millimetre.
struct ColumnStyle {
    int zoneFont = 37;    // the zone table, the part that grows with the job
    int textFont = 37;    // every other item of the head
    int textGap = 5;      // added to the text height to make their line step
    int ruleSpace = 10;   // above and below each separator line
    friend bool operator==(const ColumnStyle&, const ColumnStyle&) = default;
};

// The smallest font a crowded column is set in: three quarters of the normal height, which
// stays at 6 points or more on every target (8 pixels on the PDF's 96 dpi grid).
constexpr int ColumnFontFloor = 28;

// The styles a column tries in turn, the normal one first: the zone table shrinks step by step
// to the floor (its line step with it), then the other items' steps close up, then their font
// shrinks to the floor too.
const QVector<ColumnStyle>& columnStyles();

struct ColumnFit {
    ColumnStyle style;
    double scale = 1;     // below 1 only when even the last style runs past the limit
};
// bottom tells where the head ends with a style (device units, y growing downward). The first
// style that ends at limit or above is taken. When none does, the last one, drawn scaled down
// about the head's top so that it ends at limit: every value is printed, however crowded.
ColumnFit fitColumn(const std::function<int(const ColumnStyle&)>& bottom, int top, int limit);
// The same over the styles given.
ColumnFit fitColumn(const std::function<int(const ColumnStyle&)>& bottom, int top, int limit,
                    const QVector<ColumnStyle>& styles);

// Styles below the floor, the last resort of a column holding more than a test's forms let a
// user enter: every item set smaller still, wrapped at the column's full width.
const QVector<ColumnStyle>& crampedColumnStyles();

} // namespace report
