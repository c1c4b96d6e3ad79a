/*
 * Copies the five default address lines between a settings record and their edits by fixed
 * position: indexes 0 to 2 are the title block, 3 and 4 the page footer.
 */
#include "model/ui/AddressEdits.h"

#include <QLineEdit>

void ShowAddress(const AddressEdits& edits, const AddressLines& lines)
{
    edits[0]->setText(lines.Cartouche1);
    edits[1]->setText(lines.Cartouche2);
    edits[2]->setText(lines.Cartouche3);
    edits[3]->setText(lines.Pages1);
    edits[4]->setText(lines.Pages2);
}

AddressLines EnteredAddress(const AddressEdits& edits)
{
    return {edits[0]->text(), edits[1]->text(), edits[2]->text(), edits[3]->text(), edits[4]->text()};
}
