#include "platform/Files.h"

#include <QFile>
#include <stdexcept>

namespace plat {

QByteArray readWholeFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Impossible d'ouvrir le fichier %1").arg(path).toStdString());
    return f.readAll();
}

} // namespace plat
