#include "devices/GpsLink.h"

#include "devices/DeviceLinks.h"
#include "devices/DeviceProtocol.h"
#include "platform/Guard.h"
#include "platform/Numbers.h"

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
