// The acquisition command: a new test from the penetrometer.
#include "app/MainWindow.h"

void TMainWindow::MenuAcquisitionQuiloClick() {}
