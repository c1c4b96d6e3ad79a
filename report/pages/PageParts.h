#pragma once
// What several report pages share: the footer, the test header band, the logo files, the
// watermark and the texts of the test pages.
#include "platform/DateTime.h"
#include "report/ReportCanvas.h"

#include <QRect>
#include <QString>
#include <QVector>
#include <cstdint>
#include <utility>

class TReportCanvas;
class TSuperPrint;
class TTestPenetro;

namespace report {

// The footer of a page, measured before it is drawn: what it takes of the page's foot tells a
// text above it where it may still go.
class PageFooter {
public:
    PageFooter(TSuperPrint& e, std::uint16_t page);
    // The widest stretch of x1..x2 (device units) that no text or picture of the footer takes
    // between top and bottom, with a little space kept from each.
    std::pair<int, int> freeSpan(int top, int bottom, int x1, int x2) const;
    void draw();

private:
    std::pair<int, int> spanAround(int top, int bottom, int x1, int x2, int anchor) const;
    TSuperPrint& e;
    bool first = false;
    bool accreditation = false;
    qint64 printed = 0;
    qint64 total = 0;
    QRect logoBox;
    QVector<TFittedText> texts;   // address lines, mention lines, the page number
    QRect confidential;
    QVector<QRect> taken;
};

// The footer of every page: the addresses, the page number, the accreditation block and the
// confidentiality mark.
void DrawPageFooter(TSuperPrint& e, std::uint16_t page);
// The band over a test page: the logo, the job's parties, the file number and the operator.
void DrawTestHeader(TSuperPrint& e, const TTestPenetro& test);
// A logo file of the program's folder; a missing or damaged file draws nothing.
void drawLogoFile(TReportCanvas& e, const QString& fileName, const QRect& rect);
void drawWatermark(TReportCanvas& e);
// The left column text of a test page: word-wrapped in at most maxLines lines from y; returns
// the lines taken.
int columnText(TReportCanvas& e, int y, int maxLines, const QString& text, int x1 = 10, int x2 = 690);
// The printf-style numbers of the test pages follow the user's regional settings, as the
// rest of the user interface does.
QString formatNumber(const QString& pattern, double value);
// "02/05/2023 à 14h30", or the date alone at midnight.
QString testDate(plat::TDateTime value);
// The band over a test page's chart or tables.
QString titleText(const TTestPenetro& test);
// The title in the current font (white), on a black band as wide as it, centred on x from top
// and kept inside box.
void drawTitleBand(TSuperPrint& e, const QString& title, int x, int top, const QRect& box);

} // namespace report
