#pragma once
// The data box's text dump and its import into new tests of the open job
// (TRapportPenetro::ImportText). The dump is 8-bit text with CR LF line ends:
//
//   <header of the box, ignored>
//   **************            <- section separator, one per test
//   * No Sondage *
//   reference: <NumEssai>     <- seven keys in this order, other lines may lie between them
//   poids: ... / haut de chute: ... / preforage: ... / prof maxi: ... / coup mini: ...
//   coup maxi: <n>
//   **************            <- blow block header, right after the "coup maxi" line
//   enfonct par coup
//   <blow penetration in mm> or a line holding "changt de tige", one per line
//   **************            <- end marker after the last section
//   fin des donnees
#include "platform/Numbers.h"
#include "platform/DateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

class Settings;

namespace databox {

inline const QString Separator = QStringLiteral("**************\r\n* No Sondage *\r\n");
inline const QString EndMarker = QStringLiteral("**************\r\nfin des donnees\r\n");
inline const QString BlowHeader = QStringLiteral("**************\r\nenfonct par coup\r\n");
// The capture's OK button waits for this text.
inline const QByteArray EndText = QByteArrayLiteral("fin des donnees");

// A section that does not parse: the French message shown to the user.
class ExtractionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws ExtractionError "Erreur! Extraction sur <field>" when position is 0.
void CheckExtraction(int position, const QString& field);

// The dump's bytes (Windows-1252) as lines, split at CR, LF or CR LF.
QStringList SplitDumpLines(const QByteArray& bytes);

// The sections of a dump text with CR LF line ends: each runs from the end of a separator to the
// next separator, the last one to the end marker; a last section without the end marker is
// dropped.
QStringList SplitSections(const QString& text);

// The data box's calibration from the settings, converted once for every imported test.
struct Calibration {
    QString reference;
    plat::TDateTime date = 0;
    float mass = 0;
    std::int32_t height = 0;
};
// The user's formats first (date "dd/MM/yyyy", the system's decimal separator), then the system's
// short date, ISO dates and the point or comma. The date is 0 unless EtalonOrboValide. Throws
// plat::ConvertError when a value converts in none of them.
Calibration ConvertCalibration(const Settings& settings);

} // namespace databox
