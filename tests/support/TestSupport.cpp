/*
 * Helpers the tests share: fixture and tool paths, whole-file reads and writes, paths a reader
 * must refuse, one-colour pictures, and memory readings from /proc or the allocator. It also
 * provides a scoped user locale and settings files whose [Ports] section points COM numbers at
 * device paths.
 */
#include "support/TestSupport.h"

#include "platform/Locale.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <cstddef>
#include <malloc.h>
#include <sys/stat.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator statistics; GCC does not ship the header that declares them.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace testsupport {
QString dataPath(const QString& name) { return QStringLiteral(STRATIVORE_TEST_DATA "/") + name; }
QString toolPath(const QString& name) { return QStringLiteral(STRATIVORE_TOOLS_DIR "/") + name; }

// The destructor passes whatever SetUserLocale returned here back to it.
UserLocaleScope::UserLocaleScope(const QLocale& locale) : m_previous(plat::SetUserLocale(locale)) {}
UserLocaleScope::~UserLocaleScope() { plat::SetUserLocale(m_previous); }

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QByteArray pictureBytes(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // On failure, QVERIFY2 and QCOMPARE return from this function only, so the calling test keeps
    // running unless it checks QTest::currentTestFailed().
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

bool plantUnreadable(const QString& path, const QString& kind, const QByteArray& head)
{
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == QLatin1String("zero"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    QFile f(path);
    // Each step must succeed, and the chain stops at the first failure. The resize to 1 GiB
    // extends the file past head without writing its bytes.
    return f.open(QIODevice::WriteOnly) && f.write(head) == head.size() && f.resize(qint64(1) << 30);
}

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) {
            bool ok = false;
            // A line reads like "VmRSS:   123456 kB". The first word after the tag is the count in
            // kilobytes, so 123456 gives 126418944 bytes.
            const qint64 kb = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kb * 1024 : -1;
        }
    return -1;
}

qint64 heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    // uordblks is the space allocated from the heap and hblkhd the space in mmap'd blocks; their
    // sum is what the program holds.
    const struct mallinfo2 m = ::mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
#endif
}

bool underAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

QByteArray portsSection(const QMap<int, QString>& ports)
{
    QByteArray section = "[Ports]\r\n";
    for (auto it = ports.begin(); it != ports.end(); ++it)
        section += QStringLiteral("COM%1=%2\r\n").arg(it.key()).arg(it.value()).toUtf8();
    return section;
}

QString writePortsIni(const QTemporaryDir& dir, const QMap<int, QString>& ports)
{
    const QString ini = dir.filePath(QStringLiteral("Configuration.ini"));
    writeBytes(ini, portsSection(ports));
    return ini;
}

QMap<int, QString> allCapturePorts(const QTemporaryDir& dir, QMap<int, QString> ports)
{
    // Ports already given are kept. The other numbers from 1 to 20 get paths named absentN in dir,
    // which this function does not create.
    for (int n = 1; n <= 20; ++n)
        if (!ports.contains(n))
            ports.insert(n, dir.filePath(QStringLiteral("absent%1").arg(n)));
    return ports;
}
}
