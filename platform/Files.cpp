#include "platform/Files.h"

#include "platform/SystemError.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

[[noreturn]] void fail(const char* what, const QString& path)
{
    throw std::runtime_error(QString::fromUtf8(what).arg(path).toStdString());
}

// A descriptor of path open for reading, only for a regular file; -1 otherwise. The path is
// looked at before it is opened, so a device is never opened at all; opened without blocking
// (a FIFO swapped in meanwhile does not hold the call), checked again, then made blocking.
int openRegular(const QByteArray& native, qint64& size)
{
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0
        || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    size = qint64(st.st_size);
    return fd;
}

// Exactly count bytes, or false (a read error, or the file ended first).
bool readExactly(int fd, char* into, qint64 count)
{
    while (count > 0) {
        const ssize_t got = ::read(fd, into, size_t(std::min<qint64>(count, qint64(1) << 30)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        count -= got;
    }
    return true;
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size_t(std::min<qint64>(size, qint64(1) << 30)));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = ENOSPC;
            return false;
        }
        data += put;
        size -= put;
    }
    return true;
}

QByteArray folderOf(const QByteArray& native)
{
    const qsizetype slash = native.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : native.left(slash);
}

QByteArray procPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

QByteArray randomSuffix()
{
    return QByteArray::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFull, 36);
}

void syncFolderOf(const QByteArray& native)
{
    const int dir = ::open(folderOf(native).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

// ---- reading ----------------------------------------------------------------------------

qint64 openForReading(QFile& file, QIODevice::OpenMode extra)
{
    const QString path = file.fileName();
    qint64 size = 0;
    const int fd = openRegular(QFile::encodeName(path), size);
    if (fd < 0)
        fail("Impossible d'ouvrir le fichier %1", path);
    if (!file.open(fd, QIODevice::ReadOnly | extra, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail("Impossible d'ouvrir le fichier %1", path);
    }
    return size;
}

ReadStatus readRegularFile(const QString& path, QByteArray& bytes, qint64 limit)
{
    bytes.clear();
    qint64 size = 0;
    const int fd = openRegular(QFile::encodeName(path), size);
    if (fd < 0)
        return ReadStatus::CannotOpen;
    ReadStatus status = ReadStatus::Ok;
    if ((limit >= 0 && size > limit) || size > std::numeric_limits<qsizetype>::max() / 2) {
        status = ReadStatus::TooLarge;
    } else {
        QByteArray read(qsizetype(size), Qt::Uninitialized);
        if (readExactly(fd, read.data(), size))
            bytes = std::move(read);
        else
            status = ReadStatus::ReadError;
    }
    ::close(fd);
    return status;
}

QByteArray readWholeFile(const QString& path, qint64 limit)
{
    QByteArray bytes;
    switch (readRegularFile(path, bytes, limit)) {
    case ReadStatus::Ok:
        return bytes;
    case ReadStatus::ReadError:
        fail("Erreur de lecture du fichier %1", path);
    case ReadStatus::CannotOpen:
    case ReadStatus::TooLarge:
        break;
    }
    fail("Impossible d'ouvrir le fichier %1", path);
}

// ---- writing ----------------------------------------------------------------------------

NewFile::NewFile(const QString& target) : m_target(target) {}

NewFile::~NewFile()
{
    cancel();
}

bool NewFile::fail(int error)
{
    m_error = error;
    cancel();
    return false;
}

bool NewFile::open()
{
    cancel();
    m_error = 0;
    m_nameTaken = false;
    m_unnamed = false;
    m_written = m_sent = 0;
    const QByteArray target = QFile::encodeName(m_target);
    if (target.isEmpty())
        return fail(ENOENT);
    mode_t mode = 0666;   // less the umask
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return fail(EISDIR);
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return fail(EEXIST);
    } else {
        st.st_mode = 0;
    }
    // A file without a name until it is whole, so a program killed meanwhile leaves nothing.
    // It gets its name through /proc, where a filesystem or a system lacks either, a temporary
    // name of its own.
    const int fd = ::open(folderOf(target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0 && ::access(procPath(fd).constData(), F_OK) == 0) {
        m_fd = fd;
        m_unnamed = true;
    } else {
        if (fd >= 0)
            ::close(fd);
        for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
            const QByteArray temp = target + ".tmp-" + randomSuffix();
            const int named = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (named < 0 && errno != EEXIST)
                return fail(errno);
            if (named >= 0) {
                m_fd = named;
                m_temp = temp;
            }
        }
        if (m_fd < 0)
            return fail(EEXIST);
    }
    // A file saved again keeps who may read it.
    if (S_ISREG(st.st_mode))
        ::fchmod(m_fd, st.st_mode & 07777);
    return true;
}

bool NewFile::nameIt()
{
    // linkat() never replaces an entry: the name is one nobody else uses.
    const QByteArray target = QFile::encodeName(m_target);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray temp = target + ".tmp-" + randomSuffix();
        if (::linkat(AT_FDCWD, procPath(m_fd).constData(), AT_FDCWD, temp.constData(), AT_SYMLINK_FOLLOW) == 0) {
            m_temp = temp;
            m_unnamed = false;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

bool NewFile::write(const char* data, qint64 size)
{
    if (m_fd < 0)
        return false;
    if (!writeAll(m_fd, data, size))
        return fail(errno);
    m_written += size;
    // The disk starts on what is written while the rest is made, so the sync of the commit
    // waits for the last stretch only. A hint: its failure changes nothing.
    if (m_written - m_sent >= WritebackStep) {
        ::sync_file_range(m_fd, m_sent, m_written - m_sent, SYNC_FILE_RANGE_WRITE);
        m_sent = m_written;
    }
    return true;
}

bool NewFile::commit(Sync sync, Place place)
{
    if (m_fd < 0)
        return false;
    if (sync == Sync::Yes && ::fsync(m_fd) != 0)
        return fail(errno);
    if (m_unnamed && !nameIt())
        return fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(errno);
    const QByteArray target = QFile::encodeName(m_target);
    int placed = 0;
    if (place == Place::Replace) {
        // rename() replaces the entry itself: a link there is never followed.
        placed = ::rename(m_temp.constData(), target.constData());
    } else {
        placed = ::renameat2(AT_FDCWD, m_temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        if (placed != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A filesystem that cannot rename without replacing: link() never replaces either.
            placed = ::link(m_temp.constData(), target.constData());
            if (placed == 0)
                ::unlink(m_temp.constData());
        }
        m_nameTaken = placed != 0 && errno == EEXIST;
    }
    if (placed != 0)
        return fail(errno);
    m_temp.clear();
    if (sync == Sync::Yes)
        syncFolderOf(target);
    return true;
}

void NewFile::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_unnamed = false;
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        m_temp.clear();
    }
}

QString NewFile::errorString() const
{
    return qt_error_string(m_error);
}

bool saveFileFrom(const QString& path, const std::function<void(const ByteSink&)>& fill, SaveError& error,
                  NewFile::Sync sync)
{
    NewFile f(path);
    if (!f.open()) {
        error = {true, f.errorString(), f.errorNumber()};
        return false;
    }
    // A failed write closes the file and keeps its reason; whatever comes after it is dropped.
    bool written = true;
    fill([&](const char* data, qint64 size) { return written = written && f.write(data, size); });
    if (!written || !f.commit(sync)) {
        error = {false, f.errorString(), f.errorNumber()};
        return false;
    }
    return true;
}

bool saveWholeFile(const QString& path, const QByteArray& bytes, SaveError& error, NewFile::Sync sync)
{
    return saveFileFrom(path, [&](const ByteSink& sink) { sink(bytes.constData(), bytes.size()); }, error, sync);
}

QString SaveErrorText(const SaveError& error, const QString& path)
{
    QString text = (error.opening ? QStringLiteral("Impossible de créer le fichier %1")
                                  : QStringLiteral("Erreur d'écriture dans le fichier %1"))
                       .arg(path);
    const QString reason = SystemErrorText(error.errnum);
    if (!reason.isEmpty())
        text += QStringLiteral(" (") + reason + u')';
    return text;
}

bool saveWholeFile(const QString& path, const QByteArray& bytes)
{
    SaveError ignored;
    return saveWholeFile(path, bytes, ignored);
}

bool copyFile(const QString& source, const QString& destination, NewFile::Place place)
{
    qint64 size = 0;
    const int in = openRegular(QFile::encodeName(source), size);
    if (in < 0)
        fail("Impossible d'ouvrir le fichier %1", source);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    NewFile out(destination);
    const auto cannotWrite = [&](bool opening) {
        throw std::runtime_error(SaveErrorText({opening, out.errorString(), out.errorNumber()}, destination).toStdString());
    };
    if (!out.open())
        cannotWrite(true);
    // Pieces of a megabyte: each write that makes a file longer costs the filesystem an update.
    QByteArray block(qsizetype(1024 * 1024), Qt::Uninitialized);
    for (qint64 left = size; left > 0;) {
        const qint64 n = std::min<qint64>(left, block.size());
        if (!readExactly(in, block.data(), n))
            fail("Erreur de lecture du fichier %1", source);
        if (!out.write(block.constData(), n))
            cannotWrite(false);
        left -= n;
    }
    if (!out.commit(NewFile::Sync::Yes, place)) {
        if (out.nameTaken())
            return false;
        cannotWrite(false);
    }
    return true;
}

namespace {
// The file itself and the entry named backup (never what a link there leads to).
bool sameFile(const QByteArray& file, const QByteArray& entry)
{
    struct stat sa {}, sb {};
    return ::stat(file.constData(), &sa) == 0 && ::lstat(entry.constData(), &sb) == 0 && sa.st_dev == sb.st_dev
           && sa.st_ino == sb.st_ino;
}

// A hard link of source renamed over backup; false when no link could be made.
bool linkOver(const QString& source, const QString& backup)
{
    // The file a symbolic link leads to is backed up, not the link.
    const QByteArray file = QFile::encodeName(QFileInfo(source).canonicalFilePath());
    const QByteArray target = QFile::encodeName(backup);
    struct stat st {};
    if (file.isEmpty() || ::stat(file.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray temp = target + '.' + randomSuffix();
        if (::link(file.constData(), temp.constData()) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (::rename(temp.constData(), target.constData()) != 0) {
            ::unlink(temp.constData());
            fail("Impossible de créer le fichier %1", backup);
        }
        return true;
    }
    return false;
}
} // namespace

void backUpFile(const QString& source, const QString& backup)
{
    // Already done: a job opened from its own backup, or one whose last save failed after its
    // backup was made.
    if (sameFile(QFile::encodeName(source), QFile::encodeName(backup)))
        return;
    if (linkOver(source, backup))
        return;
    copyFile(source, backup);
}

// ---- removing ---------------------------------------------------------------------------

bool removeOwnEntry(const QString& path)
{
    QByteArray native = QFile::encodeName(path);
    // "name/" would lead through a link of that name.
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    const int dir = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        // A link (even to a folder) or a file: the entry itself goes.
        if (errno == ELOOP || errno == ENOTDIR)
            return ::unlink(native.constData()) == 0 || errno == ENOENT;
        return errno == ENOENT;
    }
    DIR* listing = ::fdopendir(dir);
    if (!listing) {
        ::close(dir);
        return false;
    }
    bool emptied = true;
    while (const dirent* e = ::readdir(listing)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st {};
        if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            emptied = false;
            continue;
        }
        if (S_ISDIR(st.st_mode) || ::unlinkat(dir, name, 0) != 0)
            emptied = false;
    }
    ::closedir(listing);   // closes dir too
    return emptied && ::rmdir(native.constData()) == 0;
}

} // namespace plat
