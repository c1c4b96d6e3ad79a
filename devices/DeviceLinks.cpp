/*
 * Owns the four serial links, their two frame captures and the console poll timer, and turns what
 * happens on them into signals for the main window. The constructor fixes baud rates and names and
 * routes each link's lost signal, the console timer, the measures line errors and the
 * battery-management frames through guarded handlers. OpenLinks then opens what the settings
 * enable. An exchange holds its link's Exchange mark, which the console poll checks so it never
 * interleaves with a firmware query. The panels, battery values and gauge are shared state;
 * setPanel emits each change, and onLinkLost resets what a lost link fed.
 */
#include "devices/DeviceLinks.h"

#include "devices/DeviceProtocol.h"
#include "model/IniFile.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/Guard.h"

namespace {
// The internal battery panel before any battery-management reading.
const QString UnknownBmsPanel = QStringLiteral("Batterie interne : ??.???V / ?.???A / ??°C");
}

// For example COM3, with no [Ports] entry or an empty one, gives /dev/ttyS2; an empty iniPath
// skips the file.
QString ComDevicePath(int comNumber, const QString& iniPath)
{
    const QString key = QStringLiteral("COM") + QString::number(comNumber);
    if (!iniPath.isEmpty()) {
        IniFile ini(iniPath);
        ini.load();
        const QString path = ini.readString(QStringLiteral("Ports"), key, QString());
        if (!path.isEmpty()) return path;
    }
    return QStringLiteral("/dev/ttyS") + QString::number(comNumber - 1);
}

TDeviceLinks::TDeviceLinks(QObject* parent)
    : QObject(parent), VaCaptureGPS('$', '\r'), VaCaptureBMS('\x16', '\x04')
{
    DecimalSeparator = plat::DecimalSeparator();
    VaCommParams.setBaudRate(57600);
    VaCommOSD.setBaudRate(9600);
    VaCommGPS.setBaudRate(9600);
    VaCommGPS.setRts(true);
    VaCommBMS.setBaudRate(9600);
    VaCaptureGPS.attach(&VaCommGPS);
    VaCaptureBMS.attach(&VaCommBMS);
    TimerCommOSD.setInterval(2000);
    VaCommParams.setName(QStringLiteral("avec le pénétromètre"));
    VaCommOSD.setName(QStringLiteral("avec la console Quilo"));
    VaCommGPS.setName(QStringLiteral("avec le récepteur GPS"));
    VaCommBMS.setName(QStringLiteral("avec la gestion de batterie"));
    // Each handler runs inside plat::guarded; l is captured by value so the handler knows which
    // link was lost.
    for (plat::SerialLink* l : {&VaCommParams, &VaCommOSD, &VaCommGPS, &VaCommBMS})
        connect(l, &plat::SerialLink::lost, this, [this, l] { plat::guarded([&] { onLinkLost(*l); }); });

    // Panels 1, 2 and 6 start empty; the others hold question-mark texts until a reading or a
    // firmware query replaces them.
    Panels[0] = UnknownBmsPanel;
    Panels[3] = QStringLiteral("Batterie pénétromètre : ??.???V - ?.???A");
    Panels[4] = QStringLiteral("FW Quilo : ?.??.??");
    Panels[5] = QStringLiteral("FW Tarsk : ?.??.??");

    connect(&TimerCommOSD, &QTimer::timeout, this, plat::guardedSlot(this, &TDeviceLinks::TimerCommOSDTimer));
    connect(&VaCommParams, &plat::SerialLink::lineError, this,
            [this](unsigned bits) { plat::guarded([&] { VaCommParamsError(bits); }); });
    connect(&VaCaptureBMS, &plat::FrameCapture::message, this,
            [this](const QByteArray& m) { plat::guarded([&] { VaCaptureBMSMessage(m); }); });
}

TDeviceLinks::~TDeviceLinks()
{
    TimerCommOSD.stop();
    VaCaptureGPS.attach(nullptr);
    VaCaptureBMS.attach(nullptr);
}

void TDeviceLinks::setPanel(int index, const QString& text)
{
    // index must be 0..6, as std::array's subscript is not checked.
    Panels[size_t(index)] = text;
    emit panelChanged(index, text);
}

QString PortBusyText(int comNumber)
{
    return QStringLiteral("Le port COM") + QString::number(comNumber)
           + QStringLiteral(" est déjà occupé\r\nou n'existe pas sur ce système.");
}

bool TDeviceLinks::openLink(plat::SerialLink& link, int portIndex)
{
    if (link.isOpen()) link.close();
    // portIndex counts from 0: settings index 2 opens COM3.
    const int n = portIndex + 1;
    link.setPortNumber(n);
    link.setDevicePath(ComDevicePath(n, IniPath.isEmpty() ? CheminConfigIni : IniPath));
    if (link.open()) return true;
    notify(PortBusyText(n), dev::NoticeKind::Warning);
    link.close();
    return false;
}

QString TDeviceLinks::lostLinkText(const plat::SerialLink& link)
{
    // The system's reason (an English ioctl or read error) would only puzzle the user: the
    // link's name and port say what to check.
    return QStringLiteral("La liaison ") + link.name() + QStringLiteral(" (COM") + QString::number(link.portNumber())
           + QStringLiteral(") a été perdue.");
}

bool TDeviceLinks::checkNotLost(const plat::SerialLink& link)
{
    if (!link.wasLost())
        return true;
    notify(lostLinkText(link), dev::NoticeKind::Error);
    return false;
}

QString TDeviceLinks::lostLinkPanelText(int portNumber)
{
    return QStringLiteral("Liaison COM%1 perdue").arg(portNumber);
}

void TDeviceLinks::onLinkLost(plat::SerialLink& link)
{
    const QString lostPanel = lostLinkPanelText(link.portNumber());
    if (&link == &VaCommParams) {
        // A lost measures link disables the calibration button and replaces the measures firmware
        // text in panel 5.
        BtnGereEtalonEnabled = false;
        emit btnGereEtalonEnabledChanged(false);
        setPanel(5, lostPanel);
    } else if (&link == &VaCommOSD) {
        // Polling a closed link would only repeat the failed-poll texts every 2 s.
        TimerCommOSD.stop();
        // -1.0 marks each reading unknown, as after a failed poll.
        BattIntV = BattIntA = BattPenV = BattPenA = -1.0;
        setPanel(4, lostPanel);
        // No reading would come again: the last ones must not stay on show as if current.
        if (!VaCommBMS.isOpen())
            setPanel(0, QStringLiteral("Batterie interne : ") + dev::batteryText(-1.0, -1.0, DecimalSeparator));
        setPanel(3, QStringLiteral("Batterie pénétromètre : ") + dev::batteryText(-1.0, -1.0, DecimalSeparator));
    } else if (&link == &VaCommBMS) {
        // The console's poll writes the internal battery again from its next tick, if it runs.
        setPanel(0, UnknownBmsPanel);
        setPanel(2, lostPanel);
        // The gauge showed this unit's charge: empty, not its last reading as if still current.
        GaugePosition = 0;
        GaugeRed = false;
        emit gaugeChanged(GaugePosition, GaugeRed);
    }
    // Sent for every lost link, after its panels were updated.
    emit linkLost(lostLinkText(link));
}

void TDeviceLinks::OpenLinks(const Settings& s)
{
    if (s.LiaisonParams && openLink(VaCommParams, s.PortParams)) {
        BtnGereEtalonEnabled = true;
        emit btnGereEtalonEnabledChanged(true);
        // A freshly opened measures link gets CmdRepos; opening goes on whether the acknowledge
        // comes or not.
        VaCommParams.writeByte(CmdRepos);
        WaitAck(500);
    }
    if (s.LiaisonOSD && openLink(VaCommOSD, s.PortOSD)) TimerCommOSD.start();
    if (s.LiaisonGPS) {
        // Baud and end marker are reset before the model is chosen, so a reopen starts from the
        // same state whatever the previous model.
        VaCommGPS.setBaudRate(9600);
        VaCaptureGPS.setEndMarker('\r');
        if (s.ModeleGPS == 0) {
            // The receiver's own frames are decoded byte by byte.
            VaCommGPS.setBaudRate(115200);
            VaCaptureGPS.setActive(false);
            VaCaptureGPS.attach(nullptr);
        } else {
            VaCaptureGPS.attach(&VaCommGPS);
            VaCaptureGPS.setActive(true);
        }
        // gpsReset goes out before the open, gpsOpened only when it succeeds.
        emit gpsReset();
        if (openLink(VaCommGPS, s.PortGPS)) emit gpsOpened();
    }
    if (s.LiaisonBMS) {
        VaCommBMS.setBaudRate(9600);
        VaCaptureBMS.setStartMarker('\x16');
        VaCaptureBMS.setEndMarker('\x04');
        openLink(VaCommBMS, s.PortBMS);
    }
}

void TDeviceLinks::OpenLinks() { OpenLinks(ConfigurationDlg()); }

void TDeviceLinks::CloseLinks()
{
    // The timer stops first so no poll starts on a closing console link.
    TimerCommOSD.stop();
    VaCommParams.close();
    VaCommOSD.close();
    VaCommGPS.close();
    VaCommBMS.close();
}

bool TDeviceLinks::WaitAck(int timeoutMs) { return VaCommParams.waitAck(timeoutMs); }

bool TDeviceLinks::WaitByte(std::uint8_t& b, int timeoutMs) { return VaCommParams.waitByte(b, timeoutMs); }

void TDeviceLinks::readFirmware(plat::SerialLink& link, int timeoutMs, std::array<int, 3>& fw)
{
    plat::SerialLink::Exchange busy(link);
    link.writeByte(CmdVersion);
    // No acknowledge zeroes fw, while a line that never completes returns with fw holding its
    // previous numbers.
    if (!link.waitForValue(Acquit, timeoutMs)) {
        fw = {0, 0, 0};
        return;
    }
    QByteArray line;
    if (!link.collectLine(timeoutMs, line)) return;
    // Digits that do not convert give 0s on both links; the show step goes on.
    int a, b, c;
    if (dev::parseFirmwareLine(line, a, b, c)) fw = {a, b, c};
    else fw = {0, 0, 0};
}

void TDeviceLinks::ReadMeasuresFirmware() { readFirmware(VaCommParams, TimeOutVersion, FirmwareMesures); }

void TDeviceLinks::ReadOsdFirmware() { readFirmware(VaCommOSD, TimeOutVersionOsd, FirmwareOsd); }

void TDeviceLinks::ReadFirmwares()
{
    if (VaCommParams.isOpen()) {
        ReadMeasuresFirmware();
        const auto& f = FirmwareMesures;
        // A major of 0, as left by a failed query, keeps the panel's previous text.
        if (f[0] > 0) setPanel(5, dev::firmwareText(QStringLiteral("FW Tarsk"), f[0], f[1], f[2]));
    }
    if (VaCommOSD.isOpen()) {
        ReadOsdFirmware();
        const auto& f = FirmwareOsd;
        if (f[0] > 0) setPanel(4, dev::firmwareText(QStringLiteral("FW Quilo"), f[0], f[1], f[2]));
    }
}

void TDeviceLinks::TimerCommOSDTimer()
{
    // A tick inside another exchange on this link (a firmware query's wait) would eat its answer.
    if (VaCommOSD.exchangeBusy()) return;
    plat::SerialLink::Exchange busy(VaCommOSD);
    QByteArray data;
    // The console echoes CmdBatterie before its 8 data bytes; if any step fails r keeps its -1.0
    // defaults, so the panels show question marks.
    const bool ok = VaCommOSD.writeByte(CmdBatterie) && VaCommOSD.waitForValue(CmdBatterie, TimeOutBatterie)
                    && VaCommOSD.collect(8, TimeOutBatterie, data);
    dev::BatteryReadings r;
    if (ok) r = dev::decodeBatteryWords(data);
    BattIntV = r.internalV;
    BattIntA = r.internalA;
    BattPenV = r.penetroV;
    BattPenA = r.penetroA;
    // While the battery-management link is open, panel 0 is written from its messages instead.
    if (!VaCommBMS.isOpen())
        setPanel(0, QStringLiteral("Batterie interne : ") + dev::batteryText(BattIntV, BattIntA, DecimalSeparator));
    setPanel(3, QStringLiteral("Batterie pénétromètre : ") + dev::batteryText(BattPenV, BattPenA, DecimalSeparator));
}

void TDeviceLinks::VaCommParamsError(unsigned errors) { emit measuresLog(dev::lineErrorTexts(errors)); }

void TDeviceLinks::VaCaptureBMSMessage(const QByteArray& data)
{
    const dev::BmsReading r = dev::decodeBmsMessage(data, DecimalSeparator);
    // A rejected message changes nothing, so the panels keep the last good reading.
    if (!r.accepted) return;
    setPanel(0, r.panel0);
    GaugePosition = r.position;
    // Below 10% the red flag flips on each accepted message, so positions 8, 8, 8 give red, not
    // red, red; from 10% up it is cleared.
    GaugeRed = r.position < 10 ? !GaugeRed : false;
    emit gaugeChanged(GaugePosition, GaugeRed);
    setPanel(2, r.panel2);
}
