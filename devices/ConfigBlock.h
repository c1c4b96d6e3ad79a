#pragma once
// The penetrometer's configuration block: codec both ways and the exchanges on the measures link.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <cstdint>

class TDeviceLinks;

// The main window's copy of the block, and the values shown by the configuration dialog.
struct TConfigAppareil {
    std::uint8_t Sens = 0;     // 1 for "T", 0 for "F"
    QString NumSerie;
    double DateEtalon = 0;     // days since 1899-12-30
    float PdsMouton = 0;       // kg
    std::int32_t HChute = 0;   // mm
    std::int32_t NbImpuls = 0;
    std::int32_t Facteur = 0;
    std::int32_t Seuil = 0;
};

namespace dev {

enum class BlockStatus { Ok, Empty, Invalid, Short };

// Decodes the block into cfg field by field; the fields before a short one are written.
// The serial number is left as it was when the block ends after the drop height.
BlockStatus decodeConfigBlock(const QByteArray& data, TConfigAppareil& cfg);

struct ConfigWrite {
    bool inverted = false;     // sends "F"
    int dayNumber = 0;
    int nbImpuls = 0;
    int facteur = 0;
    int seuil = 0;
    int massTenths = 0;
    int hChute = 0;
    QString numSerie;
};
// Every number cut to its width, most significant byte first.
QByteArray encodeConfigBlock(const ConfigWrite& w);
// CmdEcrireConfig, L, data, sum of the data modulo 256.
QByteArray configWriteFrame(const QByteArray& data);

// The ram mass text (user's decimal separator) in tenths of a kilogram. False with the message
// to show when the text is not a number or the mass does not fit the block's 16 bits.
bool ramMassTenths(const QString& text, QChar dec, int& tenths, QString& message);

// The ram mass as the dialog shows it: shortest text of its single-precision value.
QString ramMassText(float kg, QChar dec);

// One acknowledged, length-prefixed read on the measures link, verified by its sum byte.
bool ReadFrame(TDeviceLinks& links, std::uint8_t command, int timeoutMs, QByteArray& data);
// Reads the block into cfg (fixed values in debug mode); the read's own messages go out as
// the links' notices.
bool readConfiguration(TDeviceLinks& links, TConfigAppareil& cfg);
// Sends the block; true when the device acknowledged. Input is purged first so a stale
// acknowledge cannot pass for this one.
bool writeConfiguration(TDeviceLinks& links, const QByteArray& data);

} // namespace dev
