#include "devices/GpsLink.h"

#include "devices/DeviceLinks.h"
#include "devices/DeviceProtocol.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Guard.h"
#include "platform/Numbers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

TGpsLink::TGpsLink(TDeviceLinks& links, QTimer& watchdog, TPositionGPS& position, QObject* parent)
    : QObject(parent), PositionGPS(position), TimerCommGPS(watchdog), m_links(links)
{
    DecimalSeparator = plat::DecimalSeparator();
    TimerCommGPS.setInterval(SilenceMs);
    // NMEA sentences are at most 82 characters; anything much longer is line noise.
    m_links.VaCaptureGPS.setMaxLength(256);
}

TGpsLink::TGpsLink(TDeviceLinks& links, QObject* parent) : TGpsLink(links, m_ownTimer, m_ownPosition, parent)
{
    connect(&TimerCommGPS, &QTimer::timeout, this, plat::guardedSlot(this, &TGpsLink::TimerCommGPSTimer));
    connect(&m_links, &TDeviceLinks::gpsReset, this, [this] { m_sync.reset(); });
    connect(&m_links, &TDeviceLinks::gpsOpened, this, [this] { TimerCommGPS.start(); });
    connect(&m_links.VaCommGPS, &plat::SerialLink::received, this,
            [this](int count) { plat::guarded([&] { VaCommGPSRxChar(count); }); });
    connect(&m_links.VaCaptureGPS, &plat::FrameCapture::message, this,
            [this](const QByteArray& m) { plat::guarded([&] { VaCaptureGPSMessage(m); }); });
}

void TGpsLink::setDisplay(const gps::Display& d)
{
    m_display = d;
    emit displayChanged(m_display);
}

void TGpsLink::VaCommGPSRxChar(int count)
{
    plat::SerialLink& link = m_links.VaCommGPS;
    // Model 1: the capture took the sentences; the bytes are not wanted here.
    if (m_links.VaCaptureGPS.link() == &link) {
        link.readAll();
        return;
    }
    TimerCommGPS.stop();
    std::uint8_t b = 0;
    for (int i = 0; i < count && link.readByte(b); ++i) {
        if (!m_sync.feed(b))
            continue;
        gps::Display d = m_display;
        if (gps::applyFrame(gps::decodeFrame(m_sync.frame()), PositionGPS, d, DecimalSeparator))
            setDisplay(d);
    }
    TimerCommGPS.start();
}

void TGpsLink::VaCaptureGPSMessage(const QByteArray& data)
{
    TimerCommGPS.stop();
    gps::Display d = m_display;
    // A sentence spoilt by line noise is dropped without a word: a box per sentence would pile
    // up at the receiver's rate.
    if (gps::applySentence(QString::fromLatin1(data), PositionGPS, d) == gps::NmeaResult::Used)
        setDisplay(d);
    TimerCommGPS.start();
}

void TGpsLink::TimerCommGPSTimer()
{
    PositionGPS = TPositionGPS();
    setDisplay(gps::silentDisplay());
}

// ---------------------------------------------------------------------------------------------
TGpsLed::TGpsLed(QWidget* parent) : QWidget(parent)
{
    setFixedSize(16, 16);
}

void TGpsLed::setColor(const QColor& c)
{
    if (c == m_color)
        return;
    m_color = c;
    update();
}

void TGpsLed::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::darkGray, 1));
    p.setBrush(m_color);
    p.drawEllipse(QRectF(1.5, 1.5, width() - 3, height() - 3));
}

TPanelGPS::TPanelGPS(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    LMDLedStatusGPS = new TGpsLed(this);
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
    grid->setColumnStretch(1, 1);
    showDisplay(gps::Display());
}

void TPanelGPS::showDisplay(const gps::Display& d)
{
    LMDLedStatusGPS->setColor(d.lamp);
    LblFixGPS->setText(d.fix);
    LblNbSatGPS->setText(d.satellites);
    LMDLblLatGPS->setText(d.latitude);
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
    if (!plat::saveWholeFile(path, gps::CsvGPS(job, plat::DecimalSeparator())))
        plat::MessageDlg(QStringLiteral("Impossible de créer le fichier %1").arg(path), plat::MsgType::Error,
                         plat::mbOK);
}
