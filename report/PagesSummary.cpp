// Summary pages.
#include "report/SuperPrint.h"

void TSuperPrint::DrawSummaryPage(std::uint16_t page, std::uint16_t, std::uint16_t) { DrawPageFooter(page); }
