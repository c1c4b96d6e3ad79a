#pragma once
#include <QByteArray>
#include <QString>

namespace testsupport {
// Folder of the checked-in test fixtures (tests/data).
QString dataPath(const QString& name);
// Folder of the built test tools (kldtool, penetro, decode).
QString toolPath(const QString& name);
// The whole file; empty when it cannot be read.
QByteArray readBytes(const QString& path);
// Replaces the file (the calling test fails when it cannot be written).
void writeBytes(const QString& path, const QByteArray& bytes);
}
