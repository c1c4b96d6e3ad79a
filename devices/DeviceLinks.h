#pragma once
// The main window's four device links and what it does with them: opening them from the
// settings, the waits on the measures link, the firmware queries, the battery poll of the
// acquisition unit, the battery-management messages and the line errors. The main window owns
// one TDeviceLinks and wires its signals to the status bar, the gauge and the acquisition log.
#include "devices/ConfigBlock.h"
#include "platform/SerialLink.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <cstdint>

class Settings;

// The device path of port "COMn": key COMn of [Ports] in the settings file, else /dev/ttyS<n-1>.
QString ComDevicePath(int comNumber, const QString& iniPath);
// The warning for a port "COMn" that cannot be opened.
QString PortBusyText(int comNumber);

namespace dev {
// How a message of the links reads to the user.
enum class NoticeKind { Warning, Error };
}

class TDeviceLinks : public QObject {
    Q_OBJECT
public:
    static constexpr int TimeOutVersion = 500;    // measures link firmware query
    static constexpr int TimeOutVersionOsd = 500; // console firmware query
    static constexpr int TimeOutBatterie = 500;

    explicit TDeviceLinks(QObject* parent = nullptr);
    ~TDeviceLinks() override;

    plat::SerialLink VaCommParams;   // measures (penetrometer), 57,600 baud
    plat::SerialLink VaCommOSD;      // acquisition console, 9,600 baud
    plat::SerialLink VaCommGPS;      // GPS receiver, RTS on
    plat::SerialLink VaCommBMS;      // battery management
    plat::FrameCapture VaCaptureGPS; // "$" .. CR
    plat::FrameCapture VaCaptureBMS; // 0x16 .. 0x04
    QTimer TimerCommOSD;             // 2 s battery poll

    // Read by the device exchanges; set by the main window from its command line.
    bool ModeDebug = false;
    int ParamDebug = 20;
    // The settings file holding the [Ports] mapping (CheminConfigIni by default).
    QString IniPath;
    // The user's decimal separator for the battery texts.
    QChar DecimalSeparator;

    // The main window's copy of the penetrometer's configuration block.
    TConfigAppareil ConfigAppareil;

    // Firmware numbers (major, minor, patch); 0 until a query succeeds.
    std::array<int, 3> FirmwareMesures{{0, 0, 0}};
    std::array<int, 3> FirmwareOsd{{0, 0, 0}};
    // Last battery poll, -1.0 each after a failed one.
    double BattIntV = -1.0, BattIntA = -1.0, BattPenV = -1.0, BattPenA = -1.0;

    // Status bar panels 0..6 with the texts of the form, and the battery gauge.
    std::array<QString, 7> Panels;
    int GaugePosition = 0;
    bool GaugeRed = false;
    bool BtnGereEtalonEnabled = false;

    // Opens the links the settings enable: measures, console, GPS, battery management.
    void OpenLinks(const Settings& settings);
    void OpenLinks();   // with the program's settings holder
    // Closes measures, console, GPS and battery-management links, in that order.
    void CloseLinks();

    // "La liaison avec le pénétromètre (COM3) a été perdue."
    static QString lostLinkText(const plat::SerialLink& link);
    // "Liaison COM3 perdue": what the status panel of a lost link shows.
    static QString lostLinkPanelText(int portNumber);
    // False, with the lost-link notice, when the system closed the link: an exchange on it must
    // not start and then fail as if the device had answered badly.
    bool checkNotLost(const plat::SerialLink& link);
    // Sends a message the user must read before the exchange goes on.
    void notify(const QString& text, dev::NoticeKind kind) { emit notice(text, kind); }

    // Waits on the measures link (events run, user input waits).
    bool WaitAck(int timeoutMs);
    bool WaitByte(std::uint8_t& b, int timeoutMs);

    void ReadMeasuresFirmware();
    void ReadOsdFirmware();
    // The show step's part: both queries on the open links, panels 5 and 4 written when the
    // major number is above 0.
    void ReadFirmwares();
    // One battery poll; skipped while another exchange runs on the console link.
    void TimerCommOSDTimer();
    void VaCommParamsError(unsigned errors);
    void VaCaptureBMSMessage(const QByteArray& data);
    // The hidden "Update Mesures" button: all five line-error texts.
    void dxBarLargeButton2Click() { VaCommParamsError(31); }

signals:
    void panelChanged(int index, const QString& text);
    void gaugeChanged(int position, bool red);
    void btnGereEtalonEnabledChanged(bool enabled);
    // Lines for the acquisition form's log.
    void measuresLog(const QStringList& lines);
    // GPS link: the frame synchroniser must restart; the link opened (start the watchdog).
    void gpsReset();
    void gpsOpened();
    // The system closed one of the links; the text names it (lostLinkText).
    void linkLost(const QString& text);
    // A port that would not open, a lost link met by an exchange, calibration data refused: the
    // UI shows the text in a box before the exchange goes on (a direct connection).
    void notice(const QString& text, dev::NoticeKind kind);

private:
    void setPanel(int index, const QString& text);
    void readFirmware(plat::SerialLink& link, int timeoutMs, std::array<int, 3>& fw);
    bool openLink(plat::SerialLink& link, int portIndex);
    void onLinkLost(plat::SerialLink& link);
};
