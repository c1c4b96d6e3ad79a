// Cover and acceptance-criteria pages.
#include "report/SuperPrint.h"

void TSuperPrint::DrawCoverPage(std::uint16_t page) { DrawPageFooter(page); }
void TSuperPrint::DrawCriteriaPage(std::uint16_t page) { DrawPageFooter(page); }
