#include "support/TestSupport.h"

namespace testsupport {
QString dataPath(const QString& name) { return QStringLiteral(STRATIVORE_TEST_DATA "/") + name; }
QString toolPath(const QString& name) { return QStringLiteral(STRATIVORE_TOOLS_DIR "/") + name; }
}
