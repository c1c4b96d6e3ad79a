// The GPS link: receiver frames, NMEA sentences, the silence watchdog and the CSV export.
#include "app/MainWindow.h"

void TMainWindow::ResetGpsFrame() {}
void TMainWindow::VaCommGPSRxChar() {}
void TMainWindow::VaCaptureGPSMessage(const QByteArray&) {}
void TMainWindow::TimerCommGPSTimer() {}
void TMainWindow::BtnExportGPSClick() {}
