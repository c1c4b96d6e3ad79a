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

bool saveWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    // Unbuffered: a buffered QSaveFile reports a write cut short (disk full) as complete
    // and commits the truncated file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace plat
