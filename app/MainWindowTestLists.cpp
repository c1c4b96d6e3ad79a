// The test list commands: delete, reorder, duplicate.
#include "app/MainWindow.h"

void TMainWindow::MenuSupprimerEssaiClick() {}
void TMainWindow::MenuOrdonnerEssaisClick() {}
void TMainWindow::MenuDupliquerDonneesClick() {}
