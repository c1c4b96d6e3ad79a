#pragma once
// The five edits of a report's address lines, in their order on screen: three lines of the
// title block, then two of the page footer.
#include "model/Settings.h"

#include <array>

class QLineEdit;

using AddressEdits = std::array<QLineEdit*, 5>;

void ShowAddress(const AddressEdits& edits, const AddressLines& lines);
AddressLines EnteredAddress(const AddressEdits& edits);
