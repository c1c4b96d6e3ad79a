#pragma once
// What several report pages share: the footer, the test header band, the logo files, the
// watermark and the texts of the test pages.
#include "platform/DateTime.h"

#include <QRect>
#include <QString>
#include <cstdint>

class TReportCanvas;
class TSuperPrint;
class TTestPenetro;

namespace report {

// The footer of every page: the addresses, the page number, the accreditation block and the
// confidentiality mark.
void drawPageFooter(TSuperPrint& e, std::uint16_t page);
// The band over a test page: the logo, the job's parties, the file number and the operator.
void drawTestHeader(TSuperPrint& e, const TTestPenetro& test);
// A logo file of the program's folder; a missing or damaged file draws nothing.
void drawLogoFile(TReportCanvas& e, const QString& fileName, const QRect& rect);
void drawWatermark(TReportCanvas& e);
// The left column text of a test page: word-wrapped in maxLines lines of step s from y;
// returns the lines taken (at most maxLines).
int columnText(TReportCanvas& e, int y, int s, int maxLines, const QString& text, int x1 = 10, int x2 = 690);

// A text kept to one line of the given width, in the canvas's current face and style at report
// height h: too wide, it is set smaller, down to three quarters of h; still too wide, it is cut
// with "…" so that the reader sees it goes on. The canvas keeps the font found; the caller sets
// h back.
QString fitLine(TReportCanvas& e, const QString& text, int width, int h);
// The printf-style numbers of the test pages follow the user's regional settings, as the
// rest of the user interface does.
QString formatNumber(const QString& pattern, double value);
// "02/05/2023 à 14h30", or the date alone at midnight.
QString testDate(plat::TDateTime value);
// The band over a test page's chart or tables.
QString titleText(const TTestPenetro& test);

} // namespace report
