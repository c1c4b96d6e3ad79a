// The report commands: print, preview, PDF, page setup, e-mail, "Update OSD".
#include "app/MainWindow.h"

void TMainWindow::PrintItemClick() {}
void TMainWindow::PreviewItemClick() {}
void TMainWindow::ExportPDFBtnClick() {}
void TMainWindow::ExportReportPDF(const QString&, bool) {}
void TMainWindow::ConfigImpItemClick() {}
void TMainWindow::BtnSendMailClick() {}
void TMainWindow::dxBarLargeButton1Click() {}
