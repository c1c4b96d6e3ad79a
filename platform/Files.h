#pragma once
// Files in folders the user and anything running as the user control (data folder, reports,
// Sauvegardes, mail). Writing: a file this program created itself (exclusive create, no
// follow) beside the target, renamed into place, so a link at the target is replaced, never
// written through. Removing: only entries the caller made, a link unlinked, never descended.
// Reading: regular files only, opened without blocking, never past the size checked at open.
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

class QFile;

namespace plat {

// ---- reading ----------------------------------------------------------------------------

// Opens file (its name already set) for reading with the extra modes given, only when it is a
// regular file: a FIFO or a device never holds the call and is refused like a missing file.
// Returns the size the file had once open; readers stop there. Anything else throws
// std::runtime_error "Impossible d'ouvrir le fichier <path>".
qint64 openForReading(QFile& file, QIODevice::OpenMode extra = {});

enum class ReadStatus { Ok, CannotOpen, TooLarge, ReadError };
// The whole of a regular file into bytes, at most the size it had when opened. A file larger
// than limit bytes (when limit >= 0) is refused before a byte of it is read. A file that ends
// before that size is a read error. bytes is left empty unless Ok.
ReadStatus readRegularFile(const QString& path, QByteArray& bytes, qint64 limit = -1);
// The same, throwing std::runtime_error "Impossible d'ouvrir le fichier <path>" (missing, not a
// regular file, or over the limit) or "Erreur de lecture du fichier <path>".
QByteArray readWholeFile(const QString& path, qint64 limit = -1);

// ---- writing ----------------------------------------------------------------------------

// A file created by this program beside its target and put in its place once whole. Until
// then the target is untouched; a file not committed is removed by the destructor.
class NewFile {
public:
    explicit NewFile(const QString& target);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Creates the file in the target's folder: without a name until commit where the system
    // allows (nothing stays if the program is killed), else under a temporary name of its own
    // (exclusive create, no follow). It takes the permissions of a regular file at the target,
    // else the usual ones for a new file. False when the folder refuses it, or when the target
    // is something other than a regular file or a link (a folder, a FIFO, a device: never
    // replaced).
    bool open();
    // The whole of the bytes, or false.
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }

    enum class Sync { Yes, No };
    enum class Place { Replace, OnlyIfAbsent };
    // Puts the file at the target: Replace takes the target's place whatever entry holds it
    // (a link is replaced, never followed); OnlyIfAbsent fails, the file removed, when any
    // entry, a dangling link included, has the target's name (absent() then tells so). With
    // Sync::Yes the bytes are on the disk before the file takes the name.
    bool commit(Sync sync = Sync::Yes, Place place = Place::Replace);
    // Removes the file; the target stays as it was.
    void cancel();

    // The system's reason for the last failure, and its error number.
    QString errorString() const;
    int errorNumber() const { return m_error; }
    // The last commit with Place::OnlyIfAbsent failed because the name was taken.
    bool nameTaken() const { return m_nameTaken; }
    const QString& target() const { return m_target; }

private:
    bool fail(int error);
    // Gives the unnamed file a temporary name beside the target.
    bool nameIt();

    QString m_target;
    QByteArray m_temp;   // native name of the file while it is not committed
    int m_fd = -1;
    bool m_unnamed = false;   // open without a name (O_TMPFILE)
    static constexpr qint64 WritebackStep = 1 << 20;
    qint64 m_written = 0;   // bytes written so far
    qint64 m_sent = 0;      // of them, those handed to the disk already
    int m_error = 0;
    bool m_nameTaken = false;
};

// Replaces the file with bytes through a file of our own renamed over it; false, the file
// left as it was, when it cannot be written in full.
bool saveWholeFile(const QString& path, const QByteArray& bytes);
// The same, telling why it failed: the new file could not be created (opening), or the
// bytes could not be written and renamed; text is the system's reason, errnum its error number
// (0 when the system gave none).
struct SaveError {
    bool opening = false;
    QString text;
    int errnum = 0;
};
// A scratch file nothing relies on after a crash is saved with Sync::No.
bool saveWholeFile(const QString& path, const QByteArray& bytes, SaveError& error,
                   NewFile::Sync sync = NewFile::Sync::Yes);

// "Impossible de créer le fichier <path>" or "Erreur d'écriture dans le fichier <path>", then
// the system's reason in brackets when it gave one: "(Fichier trop gros)".
QString SaveErrorText(const SaveError& error, const QString& path);

// Takes the next piece of a file's bytes; false once a piece could not be written, after which
// the rest is not wanted.
using ByteSink = std::function<bool(const char* data, qint64 size)>;
// saveWholeFile for bytes that fill hands to its sink piece by piece as it makes them, so that a
// large file is never held whole in memory. An exception from fill leaves no file and the
// target as it was, and goes on to the caller.
bool saveFileFrom(const QString& path, const std::function<void(const ByteSink&)>& fill, SaveError& error,
                  NewFile::Sync sync = NewFile::Sync::Yes);

// Copies source (a regular file, at most the size it had when opened) into a new file put at
// destination as NewFile::commit places it, synced first. With Place::OnlyIfAbsent, false
// when destination's name is taken (nothing written). Throws std::runtime_error:
// "Impossible d'ouvrir le fichier <source>", "Erreur de lecture du fichier <source>",
// "Impossible de créer le fichier <destination>" or
// "Erreur d'écriture dans le fichier <destination>", the last two with the system's reason in
// brackets when it gives one; no partial copy stays.
bool copyFile(const QString& source, const QString& destination,
              NewFile::Place place = NewFile::Place::Replace);

// Makes backup a complete copy of source, replacing an earlier backup only once the new one is
// whole, so a failure at any moment leaves the earlier one as it was. Source is linked under a
// temporary name renamed over backup (nothing copied) where the filesystem allows; across
// filesystems or on one without links, copied (copyFile). A link at backup is replaced.
// Nothing is done when backup already is source. Throws as copyFile.
void backUpFile(const QString& source, const QString& backup);

// ---- removing ---------------------------------------------------------------------------

// Removes an entry the caller made: a link or a file is unlinked; a folder loses the files and
// links directly in it, then goes when that leaves it empty. Nothing is ever followed or
// descended: a subfolder stays, and so does its folder. False when something stays.
bool removeOwnEntry(const QString& path);

} // namespace plat
