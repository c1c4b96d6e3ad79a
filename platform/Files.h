#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>

class QFile;

namespace plat {
// Opens file for reading (with the extra modes given). A file that cannot be opened throws
// std::runtime_error "Impossible d'ouvrir le fichier <path>".
void openForReading(QFile& file, QIODevice::OpenMode extra = {});
// The whole file. A file that cannot be opened throws std::runtime_error
// "Impossible d'ouvrir le fichier <path>"; a read error is not reported.
QByteArray readWholeFile(const QString& path);
// Replaces the file with bytes through a temporary file renamed over it; false, the file left
// as it was, when it cannot be written in full.
bool saveWholeFile(const QString& path, const QByteArray& bytes);
// The same, telling why it failed: the temporary file could not be created (opening), or the
// bytes could not be written and renamed; text is the system's reason, errnum its error number
// (0 when the system gave none).
struct SaveError {
    bool opening = false;
    QString text;
    int errnum = 0;
};
bool saveWholeFile(const QString& path, const QByteArray& bytes, SaveError& error);
// "Impossible de créer le fichier <path>" or "Erreur d'écriture dans le fichier <path>", then
// the system's reason in brackets when it gave one: "(Fichier trop gros)".
QString SaveErrorText(const SaveError& error, const QString& path);

// Makes backup a complete copy of source, replacing an earlier backup only once the new one is
// whole, so a failure at any moment leaves the earlier one as it was. Source is linked under a
// temporary name renamed over backup (nothing copied) where the filesystem allows; across
// filesystems or on one without links, copied into a temporary file, synced, then renamed.
// Nothing is done when backup already is source. Throws std::runtime_error:
// "Impossible d'ouvrir le fichier <source>", "Erreur de lecture du fichier <source>",
// "Impossible de créer le fichier <backup>" or "Erreur d'écriture dans le fichier <backup>",
// the last two followed by the system's reason in brackets when it gives one.
void backUpFile(const QString& source, const QString& backup);
}
