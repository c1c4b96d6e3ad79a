#pragma once
#include <QByteArray>
#include <QLocale>
#include <QMap>
#include <QString>
#include <optional>

class QTemporaryDir;

namespace testsupport {
// Folder of the checked-in test fixtures (tests/data).
QString dataPath(const QString& name);
// Folder of the built test tools (kldtool, penetro, decode).
QString toolPath(const QString& name);
// The whole file; empty when it cannot be read.
QByteArray readBytes(const QString& path);
// Replaces the file (the calling test fails when it cannot be written).
void writeBytes(const QString& path, const QByteArray& bytes);
// Puts at path something a reader must refuse without reading it through: "fifo" (a read
// would block), "zero" (a link to /dev/zero, endless), "folder", or any other kind a sparse file
// of 1 GB whose first bytes are head. False when it cannot be made.
bool plantUnreadable(const QString& path, const QString& kind, const QByteArray& head = {});
// The bytes of a picture file of one colour, width x height, in format ("bmp", "jpg", "png").
QByteArray pictureBytes(int width, int height, const char* format);
// The test program's resident memory now (VmRSS), in bytes; -1 when the system does not say.
// Under AddressSanitizer it keeps growing with what was freed (held back to catch a use after
// free): heapInUse() is what the program holds.
qint64 residentBytes();
// The bytes the program has allocated and not freed, now.
qint64 heapInUse();
// The test build runs under AddressSanitizer.
bool underAddressSanitizer();

// A user whose regional settings are locale, while this lives (the earlier ones back after it).
class UserLocaleScope {
public:
    explicit UserLocaleScope(const QLocale& locale);
    ~UserLocaleScope();
    UserLocaleScope(const UserLocaleScope&) = delete;
    UserLocaleScope& operator=(const UserLocaleScope&) = delete;

private:
    std::optional<QLocale> m_previous;
};

// The [Ports] section of a settings file: COMn mapped to ports[n], so the program opens the
// simulated devices' pseudo-terminals.
QByteArray portsSection(const QMap<int, QString>& ports);
// A settings file dir/Configuration.ini holding only that section; its path.
QString writePortsIni(const QTemporaryDir& dir, const QMap<int, QString>& ports);
// Every port the data box capture listens on (COM1..COM20): the given ones, the others devices
// in dir that do not exist, so no serial port of the machine answers.
QMap<int, QString> allCapturePorts(const QTemporaryDir& dir, QMap<int, QString> ports);
}
