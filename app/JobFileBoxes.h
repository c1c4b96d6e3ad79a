#pragma once
// The boxes of the job file commands: the job's load and merge give results, these show them.
#include <QString>

class TRapportPenetro;

// Loads path into job. A failure shows its error boxes (the backups copied for a damaged file)
// and gives false; the job is then as it was.
bool OpenJobFile(TRapportPenetro& job, const QString& path);
// Merges path into job; a refused file shows its error box and gives false. Read errors throw
// as TRapportPenetro::MergeFile does.
bool MergeJobFile(TRapportPenetro& job, const QString& path);
