#pragma once
#include <QByteArray>
#include <QString>

namespace plat {
// The whole file. A file that cannot be opened throws std::runtime_error
// "Impossible d'ouvrir le fichier <path>"; a read error is not reported.
QByteArray readWholeFile(const QString& path);
// Replaces the file with bytes through a temporary file renamed over it; false, the file left
// as it was, when it cannot be written in full.
bool saveWholeFile(const QString& path, const QByteArray& bytes);
// The same, telling why it failed: the temporary file could not be created (opening), or the
// bytes could not be written and renamed; text is the system's reason.
struct SaveError {
    bool opening = false;
    QString text;
};
bool saveWholeFile(const QString& path, const QByteArray& bytes, SaveError& error);
}
