#pragma once
// The CSV exports of the test view: the measures grid and the function G resistances. The
// files are read by spreadsheets set up for French: ";" separators, decimal comma, CR LF,
// Windows-1252 without byte-order mark.
#include "platform/chart/Chart.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace csvexport {

// The proposed file name: the job file's name without folder and last 4 characters, then part,
// then the test number, then ".csv". A "/" or a control character (which would make the name a
// path, or one that cannot be typed) becomes "_".
QString ProposedName(const QString& jobFile, const QString& part, const QString& numEssai);

inline const QString MeasuresPart = QStringLiteral("- Mesures pénétro - test ");
inline const QString ResistancePart = QStringLiteral("- Export MPa - test ");

// Header, then the first four texts of each grid row joined by ";", every "." made ",".
QByteArray MeasuresCsv(const QVector<QStringList>& rows);
// Header, then per point "depth (0.00);resistance (0.000)", every "." made ",".
QByteArray ResistanceCsv(const QVector<plat::chart::ChartPoint>& points);

// Writes the file; false after the error box naming the path.
bool WriteExport(const QString& path, const QByteArray& bytes);

} // namespace csvexport
