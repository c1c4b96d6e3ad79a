#pragma once
// One drawer per kind of report page, each drawing its page on the engine's canvas from the
// engine's job (the page dispatch is TSuperPrint::DrawPage).
#include <cstdint>

class TSuperPrint;
class TTestPenetro;

namespace report {

void DrawCoverPage(TSuperPrint& e, std::uint16_t page);
void DrawCriteriaPage(TSuperPrint& e, std::uint16_t page);
// The summary page that starts with test firstTest (1-based).
void DrawSummaryPage(TSuperPrint& e, std::uint16_t page, std::uint16_t firstTest);
void DrawPenetrogramPage(TSuperPrint& e, TTestPenetro& test, std::uint16_t page);
// The measurement-table page of test that is page - firstTablePage of its tables.
void DrawMeasuresPage(TSuperPrint& e, TTestPenetro& test, std::uint16_t firstTablePage, std::uint16_t page);

} // namespace report
