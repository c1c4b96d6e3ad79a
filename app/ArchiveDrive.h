#pragma once
// The archive command's volume choice ("Lecteur") and its copy.
#include <QDialog>
#include <QString>
#include <QStringList>

class QListWidget;

struct ArchiveVolume {
    QString root;          // mount point, without a trailing "/" except for "/"
    QString displayName;
};
// The mounted volumes a user can write to: ready, not read-only, writable root, no pseudo or
// memory file systems.
QList<ArchiveVolume> ArchiveVolumes();
// Free bytes on a volume; -1 when it cannot be read.
qint64 VolumeFreeBytes(const QString& root);
// Copies source into the folder under its own name, through a temporary file renamed into
// place, so an interrupted copy leaves an older copy whole. False when anything failed.
bool CopyIntoFolder(const QString& source, const QString& folder);

class TSelectArchiveDriveDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSelectArchiveDriveDlg(QWidget* parent = nullptr);
    QListWidget* LMDShellDriveListBox = nullptr;
    QString Lecteur;   // the chosen volume's root, set when the dialog closes

    void done(int result) override;
};
