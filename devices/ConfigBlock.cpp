/*
 * Converts the penetrometer's configuration block between bytes and TConfigAppareil and moves it
 * over the measures link. The block is a sense letter, then big-endian fields of 3, 3, 2, 2, 2 and
 * 2 bytes, then an optional length-prefixed serial number in code page 1252. readConfiguration
 * sends CmdLireConfig through ReadFrame and decodes the answer with decodeConfigBlock. Writing
 * goes the other way: encodeConfigBlock builds the bytes and writeConfiguration sends them wrapped
 * by configWriteFrame. Both frames carry a length byte and a sum byte taken over the data alone.
 */
#include "devices/ConfigBlock.h"

#include "devices/DeviceLinks.h"
#include "model/RapportPenetro.h"
#include "platform/DateTime.h"
#include "platform/Numbers.h"
#include "platform/Cp1252.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace dev {

BlockStatus decodeConfigBlock(const QByteArray& data, TConfigAppareil& cfg)
{
    if (data.isEmpty()) return BlockStatus::Empty;
    const char sense = data.at(0);
    // Any other first byte, a zero included, gives Invalid before any field is read.
    if (sense != 'T' && sense != 'F') return BlockStatus::Invalid;
    cfg.Sens = sense == 'T' ? 1 : 0;
    int pos = 1;
    // Reads width bytes, most significant first, and advances pos only when they are all there;
    // with at most 3 bytes the value stays non-negative, e.g. 00 A5 6E gives 42350.
    auto take = [&](int width, std::int32_t& v) {
        if (data.size() - pos < width) return false;
        v = 0;
        for (int i = 0; i < width; ++i) v = (v << 8) | std::uint8_t(data.at(pos++));
        return true;
    };
    std::int32_t v = 0;
    if (!take(3, v)) return BlockStatus::Short;
    cfg.DateEtalon = v;
    if (!take(3, cfg.NbImpuls)) return BlockStatus::Short;
    if (!take(2, cfg.Facteur)) return BlockStatus::Short;
    if (!take(2, cfg.Seuil)) return BlockStatus::Short;
    if (!take(2, v)) return BlockStatus::Short;
    // The mass travels in tenths of a kilogram: 645 gives 64.5.
    cfg.PdsMouton = float(v * 1.0 / 10.0);
    if (!take(2, cfg.HChute)) return BlockStatus::Short;
    // A block that ends right after the drop height (15 bytes) is still Ok; when fewer than n
    // bytes follow the length, mid takes what is left.
    if (pos < data.size()) {
        const int n = std::uint8_t(data.at(pos++));
        cfg.NumSerie = plat::fromCp1252(data.mid(pos, n));
    }
    return BlockStatus::Ok;
}

QByteArray encodeConfigBlock(const ConfigWrite& w)
{
    QByteArray d;
    // Keeps the low width bytes, high first, and drops higher bits: dayNumber 0x123456 gives 12 34
    // 56.
    auto put = [&](std::int64_t v, int width) {
        for (int i = width - 1; i >= 0; --i) d.append(char((v >> (8 * i)) & 0xFF));
    };
    d.append(w.inverted ? 'F' : 'T');
    put(w.dayNumber, 3);
    put(w.nbImpuls, 3);
    put(w.facteur, 2);
    put(w.seuil, 2);
    put(w.massTenths, 2);
    put(w.hChute, 2);
    const QByteArray serial = plat::toCp1252(w.numSerie);
    put(serial.size(), 1);
    d.append(serial);
    return d;
}

QByteArray configWriteFrame(const QByteArray& data)
{
    // The sum covers the data only, not the command or length byte, as ReadFrame checks it: data
    // 10 F5 sums to 0x105 and is sent as 05.
    int sum = 0;
    for (char c : data) sum += std::uint8_t(c);
    QByteArray f;
    f.append(char(CmdEcrireConfig));
    f.append(char(data.size() & 0xFF));
    f.append(data);
    f.append(char(sum & 0xFF));
    return f;
}

bool ramMassTenths(const QString& text, QChar dec, int& tenths, QString& message)
{
    double kg = 0;
    // Typed with the user's separator.
    if (!plat::TextToFloat(text, dec, kg)) {
        message = plat::FloatConvertMessage(text);
        return false;
    }
    // Rounded to the nearest tenth: "64,5" with ',' gives 645; a NaN fails the range test below.
    const double t = std::nearbyint(kg * 10.0);
    // The block holds 16 bits: a mass outside would be written silently wrong.
    if (!(t >= 0 && t <= 65535)) {
        // The bound of 65535 tenths is written with the user's separator, e.g. 6553,5.
        message = QStringLiteral("La masse du mouton doit être comprise entre 0 et 6553") + dec
                  + QStringLiteral("5 kg.");
        return false;
    }
    tenths = int(t);
    return true;
}

QString ramMassText(float kg, QChar dec)
{
    char buf[64];
    // Fixed notation with the fewest digits that read back as the same float, so 64.0f gives "64"
    // and 64.5f gives "64.5"; the dot is then swapped for dec.
    const auto res = std::to_chars(buf, buf + sizeof buf, kg, std::chars_format::fixed);
    QString s = QString::fromLatin1(buf, int(res.ptr - buf));
    s.replace(u'.', dec);
    return s;
}

bool ReadFrame(TDeviceLinks& links, std::uint8_t command, int timeoutMs, QByteArray& data)
{
    data.clear();
    // Keeps the link marked busy for the whole read, until return.
    plat::SerialLink::Exchange busy(links.VaCommParams);
    if (!links.VaCommParams.writeByte(command)) return false;
    if (!links.WaitAck(timeoutMs)) return false;
    std::uint8_t length = 0;
    if (!links.WaitByte(length, timeoutMs)) return false;
    // Any timeout returns false with the bytes received so far left in data; a length of 0 expects
    // just a sum byte of 0.
    int sum = 0;
    for (int i = 0; i < length; ++i) {
        std::uint8_t b = 0;
        if (!links.WaitByte(b, timeoutMs)) return false;
        data.append(char(b));
        sum += b;
    }
    std::uint8_t check = 0;
    if (!links.WaitByte(check, timeoutMs)) return false;
    return check == (sum & 0xFF);
}

bool readConfiguration(TDeviceLinks& links, TConfigAppareil& cfg)
{
    // Answers without the device; Seuil comes from ParamDebug.
    if (links.ModeDebug) {
        cfg.Sens = 0;
        cfg.NumSerie = QStringLiteral("Debug Mode...");
        cfg.PdsMouton = 64.0f;
        cfg.HChute = 750;
        cfg.NbImpuls = 42350;
        cfg.Facteur = 3251;
        cfg.Seuil = links.ParamDebug;
        cfg.DateEtalon = plat::Now();
        return true;
    }
    if (!links.checkNotLost(links.VaCommParams))
        return false;
    // Both directions are purged so stale bytes cannot pass for the acknowledge or the length.
    links.VaCommParams.purge(plat::SerialLink::PurgeBoth);
    QByteArray data;
    if (!ReadFrame(links, CmdLireConfig, 500, data)) {
        // Gone during the exchange: say so rather than blame the calibration data.
        if (!links.checkNotLost(links.VaCommParams))
            return false;
        links.notify(QStringLiteral("La réception des données d'étalonnage a échoué."),
                     NoticeKind::Error);
        return false;
    }
    switch (decodeConfigBlock(data, cfg)) {
    case BlockStatus::Ok: return true;
    case BlockStatus::Invalid:
        links.notify(QStringLiteral("Les données d'étalonnage ne sont pas valides\r"
                                    "ou n'ont pas encore été initialisées."),
                     NoticeKind::Error);
        return false;
    // Empty and short blocks fail without a message; cfg keeps any fields already decoded.
    case BlockStatus::Empty:
    case BlockStatus::Short: return false;
    }
    // Reached only by a value outside the enum's four.
    return false;
}

bool writeConfiguration(TDeviceLinks& links, const QByteArray& data)
{
    auto& link = links.VaCommParams;
    plat::SerialLink::Exchange busy(link);
    link.purge(plat::SerialLink::PurgeRx);
    // The acknowledge is awaited only once the whole frame was written.
    return link.write(configWriteFrame(data)) && links.WaitAck(500);
}

} // namespace dev
