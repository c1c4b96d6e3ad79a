#pragma once
// Shared by the settings, ini-file and options-dialog tests.
#include "support/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {
// An independent calibration-line encoder: 3-digit groups, hundreds first.
QString etalonGroup(int n);
// Length group + payload + checksum (sum of the payload's 1252 codes mod 256, plus
// checksumDelta).
// length < 0 gives the line's real length.
QString etalonLine(const QString& payload, int length = -1, int checksumDelta = 0);
// The four counted fields (serial number, date, ram mass, drop height) as a whole line.
QString encodeEtalon(const QStringList& fields, int length = -1, int checksumDelta = 0);
}
