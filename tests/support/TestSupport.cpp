#include "support/TestSupport.h"

#include <QFile>
#include <QtTest>

namespace testsupport {
QString dataPath(const QString& name) { return QStringLiteral(STRATIVORE_TEST_DATA "/") + name; }
QString toolPath(const QString& name) { return QStringLiteral(STRATIVORE_TOOLS_DIR "/") + name; }

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}
}
