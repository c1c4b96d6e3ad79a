#pragma once
#include <QByteArray>
#include <QString>

namespace plat {
// The whole file. A file that cannot be opened throws std::runtime_error
// "Impossible d'ouvrir le fichier <path>"; a read error is not reported.
QByteArray readWholeFile(const QString& path);
}
