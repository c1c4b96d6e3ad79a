// Test header, penetrogram and measurement-table pages.
#include "report/SuperPrint.h"

void TSuperPrint::DrawTestHeader(std::uint16_t, std::uint16_t) {}
void TSuperPrint::DrawPenetrogramPage(std::uint16_t, std::uint16_t page) { DrawPageFooter(page); }
void TSuperPrint::DrawMeasuresPage(std::uint16_t, std::uint16_t, std::uint16_t page) { DrawPageFooter(page); }
int TSuperPrint::ColumnText(int, int, int, const QString&, int, int) { return 0; }
