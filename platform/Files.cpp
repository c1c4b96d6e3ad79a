#include "platform/Files.h"

#include "platform/SystemError.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

void openForReading(QFile& file, QIODevice::OpenMode extra)
{
    if (!file.open(QIODevice::ReadOnly | extra))
        throw std::runtime_error(
            QStringLiteral("Impossible d'ouvrir le fichier %1").arg(file.fileName()).toStdString());
}

QByteArray readWholeFile(const QString& path)
{
    QFile f(path);
    openForReading(f);
    return f.readAll();
}

bool saveWholeFile(const QString& path, const QByteArray& bytes, SaveError& error)
{
    QSaveFile f(path);
    // errno is taken right after each step, before anything else may change it. Qt reports a
    // write cut short by a full disk or the file-size limit with no error text of its own.
    errno = 0;
    // Unbuffered: a buffered QSaveFile reports a write cut short (disk full) as complete
    // and commits the truncated file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = {true, f.errorString(), errno};
        return false;
    }
    errno = 0;
    if (f.write(bytes) != bytes.size()) {
        error = {false, f.errorString(), errno};
        f.cancelWriting();
        return false;
    }
    errno = 0;
    if (!f.commit()) {
        error = {false, f.errorString(), errno};
        return false;
    }
    return true;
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

namespace {
[[noreturn]] void fail(const char* what, const QString& path)
{
    throw std::runtime_error(QString::fromUtf8(what).arg(path).toStdString());
}

bool sameFile(const QByteArray& a, const QByteArray& b)
{
    struct stat sa {}, sb {};
    return ::stat(a.constData(), &sa) == 0 && ::stat(b.constData(), &sb) == 0 && sa.st_dev == sb.st_dev
           && sa.st_ino == sb.st_ino;
}

// A hard link of source renamed over backup; false when no link could be made.
bool linkOver(const QString& source, const QString& backup)
{
    // The file a symbolic link leads to is backed up, not the link.
    const QByteArray file = QFile::encodeName(QFileInfo(source).canonicalFilePath());
    const QByteArray target = QFile::encodeName(backup);
    for (int attempt = 0; !file.isEmpty() && attempt < 16; ++attempt) {
        const QByteArray temp =
            target + '.' + QByteArray::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFull, 36);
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
    const QByteArray native = QFile::encodeName(source);
    // Already done: a job opened from its own backup, or one whose last save failed after its
    // backup was made.
    if (sameFile(native, QFile::encodeName(backup)))
        return;
    if (linkOver(source, backup))
        return;
    QFile in(source);
    openForReading(in);
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError || bytes.size() != in.size())
        fail("Erreur de lecture du fichier %1", source);
    SaveError error;
    if (!saveWholeFile(backup, bytes, error))
        throw std::runtime_error(SaveErrorText(error, backup).toStdString());
}

} // namespace plat
