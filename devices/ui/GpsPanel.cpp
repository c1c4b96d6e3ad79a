/*
 * Builds the GPS panel and the export command. The constructor lays out a lamp and a bold fix text
 * on top, with six caption and value rows below, then shows a default gps::Display. showDisplay
 * later copies each text of a display into its label and the display's colour into the lamp.
 * BtnExportGPSClick asks for a CSV name in the reports folder, builds the CSV with gps::CsvGPS and
 * writes it with plat::saveWholeFile.
 */
#include "devices/ui/GpsPanel.h"

#include "devices/ui/Lamp.h"

#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/ui/Dialogs.h"
#include "platform/Files.h"
#include "platform/Numbers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

TPanelGPS::TPanelGPS(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    // A red lamp with a margin of 1.5 on each side: a 13-pixel circle inside its fixed 16×16
    // square.
    LMDLedStatusGPS = new Lamp(QColor(255, 0, 0), 1.5, {16, 16}, this);
    LMDLedStatusGPS->setFixedSize(16, 16);
    LblFixGPS = new QLabel(this);
    QFont bold = LblFixGPS->font();
    bold.setBold(true);
    LblFixGPS->setFont(bold);
    LblNbSatGPS = new QLabel(this);
    LMDLblLatGPS = new QLabel(this);
    LMDLblLongGPS = new QLabel(this);
    LMDLblAltiGPS = new QLabel(this);
    LMDLblHEllipsGPS = new QLabel(this);
    LMDLblDRMSGPS = new QLabel(this);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(1);
    auto* head = new QHBoxLayout;
    head->addWidget(LMDLedStatusGPS);
    head->addWidget(LblFixGPS, 1);
    grid->addLayout(head, 0, 0, 1, 2);
    // The captions are UTF-8 literals turned into QString in the loop below; each caption takes
    // column 0 of its row and its value takes column 1.
    const std::pair<const char*, QLabel*> rows[] = {
        {"Nb sat. :", LblNbSatGPS},         {"Latitude    :", LMDLblLatGPS},
        {"Longitude :", LMDLblLongGPS},     {"Altitude :", LMDLblAltiGPS},
        {"H. elliptique :", LMDLblHEllipsGPS}, {"FOM=DRMS :", LMDLblDRMSGPS},
    };
    int row = 1;
    for (const auto& [caption, value] : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    }
    // Only the value column stretches, so long coordinates get the spare room.
    grid->setColumnStretch(1, 1);
    // The panel starts from the state of a default-built display, with every label set.
    showDisplay(gps::Display());
}

void TPanelGPS::showDisplay(const gps::Display& d)
{
    LMDLedStatusGPS->setColor(d.lamp);
    LblFixGPS->setText(d.fix);
    LblNbSatGPS->setText(d.satellites);
    LMDLblLatGPS->setText(d.latitude);
    // The tooltip repeats the coordinate, which a narrow panel can cut.
    LMDLblLatGPS->setToolTip(d.latitude);
    LMDLblLongGPS->setText(d.longitude);
    LMDLblLongGPS->setToolTip(d.longitude);
    LMDLblAltiGPS->setText(d.altitude);
    LMDLblHEllipsGPS->setText(d.hEllips);
    LMDLblDRMSGPS->setText(d.drms);
}

// ---------------------------------------------------------------------------------------------
void BtnExportGPSClick(const TRapportPenetro& job, const Settings& settings)
{
    plat::FileDialogRequest request;
    request.kind = plat::FileDialogRequest::Save;
    request.title = QStringLiteral("Export des positions GPS");
    request.folder = settings.RepertoireRapports;
    request.fileName = gps::exportFileName(job.NomFichier);
    request.filter = QStringLiteral("Fichier csv (*.csv)");
    request.defaultExt = QStringLiteral("csv");
    const plat::FileDialogResult chosen = plat::FileDialog(request);
    if (!chosen.accepted || chosen.file().isEmpty())
        return;
    const QString path = chosen.file();
    // The CSV uses the system decimal separator; a failed write shows the path in an error box.
    if (!plat::saveWholeFile(path, gps::CsvGPS(job, plat::DecimalSeparator())))
        plat::MessageDlg(QStringLiteral("Impossible de créer le fichier %1").arg(path), plat::MsgType::Error,
                         plat::mbOK);
}
