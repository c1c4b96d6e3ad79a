// The data-box commands: capture from the box and insert from a dump file.
#include "app/MainWindow.h"

void TMainWindow::MenuAcquisitionOrboClick() {}
void TMainWindow::MenuAjouterEssaiFichClick() {}
