#pragma once
// The main window's GPS receiver: follows the GPS link of TDeviceLinks (receiver frames of
// model 0 byte by byte, NMEA sentences of model 1 through the link's capture), keeps the current
// position, clears it after 2 s of silence, and tells the GPS panel what to show.
#include "devices/Gps.h"

#include <QObject>
#include <QTimer>

class TDeviceLinks;

class TGpsLink : public QObject {
    Q_OBJECT
public:
    static constexpr int SilenceMs = 2000;

    // Standalone: its own watchdog and values, wired to the links' GPS signals.
    explicit TGpsLink(TDeviceLinks& links, QObject* parent = nullptr);
    // Inside the main window: the window's watchdog and values; the window wires the handlers.
    TGpsLink(TDeviceLinks& links, QTimer& watchdog, TPositionGPS& position, QObject* parent = nullptr);

private:
    QTimer m_ownTimer;
    TPositionGPS m_ownPosition;

public:
    // The current values, copied into every new test.
    TPositionGPS& PositionGPS;
    gps::Display display() const { return m_display; }
    // The silence watchdog; started when the GPS link opens.
    QTimer& TimerCommGPS;
    // The user's decimal separator for the model 0 texts.
    QChar DecimalSeparator;

    // Receive event of the link: model 0 frames (the capture is then detached).
    void VaCommGPSRxChar(int count);
    // One captured NMEA sentence (model 1).
    void VaCaptureGPSMessage(const QByteArray& data);
    void TimerCommGPSTimer();
    // The synchroniser restarts (the links are being opened).
    void ResetFrame() { m_sync.reset(); }

signals:
    void displayChanged(const gps::Display& display);

private:
    void setDisplay(const gps::Display& d);

    TDeviceLinks& m_links;
    gps::FrameSync m_sync;
    gps::Display m_display;
};
