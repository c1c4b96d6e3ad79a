#pragma once
// The main window's GPS panel, fed by TGpsLink's display, and the GPS positions' export command.
#include "devices/Gps.h"

#include <QFrame>

class QLabel;
class Lamp;
class TRapportPenetro;
class Settings;

// The main window's GPS panel: lamp, fix, satellites and the five values.
class TPanelGPS : public QFrame {
    Q_OBJECT
public:
    explicit TPanelGPS(QWidget* parent = nullptr);
    void showDisplay(const gps::Display& d);

    Lamp* LMDLedStatusGPS;
    QLabel* LblFixGPS;
    QLabel* LblNbSatGPS;
    QLabel* LMDLblLatGPS;
    QLabel* LMDLblLongGPS;
    QLabel* LMDLblAltiGPS;
    QLabel* LMDLblHEllipsGPS;
    QLabel* LMDLblDRMSGPS;
};

// "Données GPS": asks where to write the CSV of the job's positions, then writes it whole
// (the previous file is kept when the write fails, and the failure is shown).
void BtnExportGPSClick(const TRapportPenetro& job, const Settings& settings);
