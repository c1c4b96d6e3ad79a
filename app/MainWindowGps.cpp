// The GPS link: receiver frames, NMEA sentences, the silence watchdog and the CSV export. The
// work is done by TGpsLink (devices/GpsLink.h) on the window's watchdog and values.
#include "app/MainWindow.h"

#include "model/RapportPenetro.h"
#include "model/Settings.h"

#include <QVBoxLayout>

void TMainWindow::BuildPanelGPS()
{
    PanelGPSValues = new TPanelGPS(PanelGPS);
    PanelGPSValues->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(PanelGPS);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PanelGPSValues);
    connect(&m_gps, &TGpsLink::displayChanged, PanelGPSValues, &TPanelGPS::showDisplay);
}

void TMainWindow::VaCommGPSRxChar() { m_gps.VaCommGPSRxChar(int(qMin<qint64>(m_links.VaCommGPS.bytesWaiting(), INT_MAX))); }

void TMainWindow::BtnExportGPSClick() { ::BtnExportGPSClick(*RapportPenetro, ConfigurationDlg()); }
