#pragma once
// The program's job object to and from the JSON of support/KldEncoder.h (same field names).
#include <QJsonObject>

class TRapportPenetro;

namespace kld {

// Every stored field of the job; "version" is the job's VersionFichier.
QJsonObject toJson(const TRapportPenetro& job);
// Fills the job from json: header, title block and tests (appended after a NewReport-free
// clear of the list). Fields json lacks keep the job's current or creation values.
void fromJson(const QJsonObject& json, TRapportPenetro& job);

} // namespace kld
