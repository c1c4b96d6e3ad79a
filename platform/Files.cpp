#include "platform/Files.h"

#include <QFile>
#include <QSaveFile>
#include <stdexcept>

namespace plat {

QByteArray readWholeFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Impossible d'ouvrir le fichier %1").arg(path).toStdString());
    return f.readAll();
}

bool saveWholeFile(const QString& path, const QByteArray& bytes, SaveError& error)
{
    QSaveFile f(path);
    // Unbuffered: a buffered QSaveFile reports a write cut short (disk full) as complete
    // and commits the truncated file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = {true, f.errorString()};
        return false;
    }
    if (f.write(bytes) != bytes.size()) {
        error = {false, f.errorString()};
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        error = {false, f.errorString()};
        return false;
    }
    return true;
}

bool saveWholeFile(const QString& path, const QByteArray& bytes)
{
    SaveError ignored;
    return saveWholeFile(path, bytes, ignored);
}

} // namespace plat
