/*
 * Lists the mounted volumes the archive command may copy to, reads a volume's free space, copies a
 * file into a folder, and offers the volumes in a modal list dialog. The dialog's constructor
 * fills its list from ArchiveVolumes and keeps each volume's root in the item's user data beside
 * its shown name. On any close, done copies the current item's root into Lecteur, so the caller
 * must check the dialog's result before using that root.
 */
#include "app/ArchiveDrive.h"

#include "platform/Files.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QVBoxLayout>
#include <stdexcept>

QList<ArchiveVolume> ArchiveVolumes()
{
    // Matched exactly against the volume's file system type read as Latin-1 text, so a type that
    // is not in the list is kept.
    static const QStringList pseudo = {
        "proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "overlay", "squashfs", "cgroup", "cgroup2",
        "securityfs", "pstore", "debugfs", "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs",
        "binfmt_misc", "autofs", "bpf", "efivarfs", "ramfs", "nsfs", "rpc_pipefs", "fuse.portal",
        "fuse.gvfsd-fuse"};
    QList<ArchiveVolume> out;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        // The writable test on the root path further down also drops a volume that is mounted
        // read-write but whose root this user cannot write.
        if (!v.isValid() || !v.isReady() || v.isReadOnly()) continue;
        if (pseudo.contains(QString::fromLatin1(v.fileSystemType()))) continue;
        if (!QFileInfo(v.rootPath()).isWritable()) continue;
        // When the display name is the root itself, only the root is shown; otherwise the label
        // comes first, e.g. a label "USB" on "/media/usb" shows as "USB (/media/usb)".
        const QString name = v.displayName() == v.rootPath() ? v.rootPath()
                                                             : v.displayName() + QStringLiteral(" (") + v.rootPath() + QStringLiteral(")");
        out.push_back({v.rootPath(), name});
    }
    return out;
}

qint64 VolumeFreeBytes(const QString& root)
{
    QStorageInfo info(root);
    // -1 lets a caller that compares a size against this value refuse any size, even 0.
    if (!info.isValid() || !info.isReady()) return -1;
    return info.bytesAvailable();
}

bool CopyIntoFolder(const QString& source, const QString& folder)
{
    QDir dir(folder);
    // A missing folder is made together with any missing parents; if that fails, no copy is tried.
    if (!dir.exists() && !QDir().mkpath(folder)) return false;
    try {
        // The target keeps the source's file name inside folder. A runtime_error from the copy
        // becomes false, and other exception types go to the caller.
        return plat::copyFile(source, dir.filePath(QFileInfo(source).fileName()));
    } catch (const std::runtime_error&) {
        return false;
    }
}

TSelectArchiveDriveDlg::TSelectArchiveDriveDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Lecteur"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    LMDShellDriveListBox = new QListWidget(this);
    LMDShellDriveListBox->setMinimumSize(320, 160);
    for (const ArchiveVolume& v : ArchiveVolumes()) {
        auto* item = new QListWidgetItem(v.displayName, LMDShellDriveListBox);
        item->setData(Qt::UserRole, v.root);
    }
    // Selecting the first row lets OK confirm the first volume without a click. With no volumes
    // there is no current item and Lecteur stays empty.
    if (LMDShellDriveListBox->count() > 0) LMDShellDriveListBox->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(LMDShellDriveListBox, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LMDShellDriveListBox);
    layout->addWidget(buttons);
    // The dialog keeps the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TSelectArchiveDriveDlg::done(int result)
{
    // This runs for OK, Annuler and a double click alike.
    if (QListWidgetItem* item = LMDShellDriveListBox->currentItem()) Lecteur = item->data(Qt::UserRole).toString();
    QDialog::done(result);
}
