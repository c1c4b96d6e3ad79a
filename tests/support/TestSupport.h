#pragma once
#include <QString>

namespace testsupport {
// Folder of the checked-in test fixtures (tests/data).
QString dataPath(const QString& name);
// Folder of the built test tools (kldtool, penetro, decode).
QString toolPath(const QString& name);
}
