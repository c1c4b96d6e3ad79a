/*
 * Carries out the file menu commands on the global RapportPenetro job. New, open and recent-file
 * open first call AskSaveReport, which may save through SaveItemClick or the save-as loop. A
 * successful open refreshes the caption, the test tree and the cover pictures; a failed one resets
 * to a new job. The recent list lives in four numbered keys of the MRUListe settings section: it
 * is read and rewritten in full and mirrored into the menu actions by LoadMRU. The archive command
 * uses the volume dialog and VolumeFreeBytes when its public hooks are empty.
 */
#include "app/JobFileCommands.h"

#include "app/ArchiveDrive.h"
#include "app/JobFileBoxes.h"
#include "app/TestTree.h"

#include "model/ui/ImageBox.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "model/AppInfo.h"
#include "platform/ui/Dialogs.h"
#include "platform/Guard.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

namespace {
const QString NouveauKld = QStringLiteral("NOUVEAU.KLD");
const QString MruSection = QStringLiteral("MRUListe");
const QString KldFilter = QStringLiteral("Rapports de pénétrométries (*.KLD *.kld)");

// i 0 gives "Fichier 01" and i 3 gives "Fichier 04"; the fixed "0" suits only the four
// single-digit entries.
QString mruKey(int i) { return QStringLiteral("Fichier 0%1").arg(i + 1); }
QString namePart(const QString& path) { return QFileInfo(path).fileName(); }
// E.g. "chantier" has no suffix and later gets ".KLD"; "chantier.txt" is left as it is.
bool hasNoExtension(const QString& path) { return QFileInfo(path).suffix().isEmpty(); }

// The dialog opens in the configured reports folder. Only the save dialog adds a default extension
// and asks before overwriting.
plat::FileDialogResult askJobFile(plat::FileDialogRequest::Kind kind)
{
    plat::FileDialogRequest r;
    r.kind = kind;
    r.folder = ConfigurationDlg().RepertoireRapports;
    r.filter = KldFilter;
    if (kind == plat::FileDialogRequest::Save) {
        r.defaultExt = QStringLiteral("KLD");
        r.overwritePrompt = true;
    }
    return plat::FileDialog(r);
}

// Going backwards means removeAt never skips an entry. "A.KLD" and "a.kld" count as the same file.
void removeIgnoringCase(QStringList& list, const QString& path)
{
    for (int i = list.size() - 1; i >= 0; --i)
        if (list[i].compare(path, Qt::CaseInsensitive) == 0) list.removeAt(i);
}
}

// Only the file name is compared, case-sensitively, so "NOUVEAU.KLD" in any folder counts as a new
// job.
bool IsNewJob() { return namePart(RapportPenetro->NomFichier) == NouveauKld; }

TJobFileCommands::TJobFileCommands(TTestTree& tree, QWidget& window, const std::array<QAction*, 4>& recent)
    : QObject(&window), m_tree(tree), m_window(window), m_recent(recent)
{
}

void TJobFileCommands::updateCommands()
{
    if (UpdateCommands) UpdateCommands();
}

void TJobFileCommands::setCaptionForJob()
{
    m_window.setWindowTitle(GetApplicationTitle() + QStringLiteral(" - ") + namePart(RapportPenetro->NomFichier));
}

// ---------------------------------------------------------------------------------------------

bool TJobFileCommands::AskSaveReport()
{
    // A value typed in the shown view whose edit still has the focus is taken first, so the
    // question is asked for it too and it is not lost by new, open or close.
    m_tree.DockedBeforeSave();
    // An unmodified job asks nothing and lets the caller go on.
    if (!RapportPenetro->Modifie) return false;
    const int answer = plat::MessageDlg(QStringLiteral("Le rapport a été modifié.\rVoulez-vous le sauvegarder ?"),
                                        plat::MsgType::Warning, plat::mbYesNoCancel);
    if (answer == plat::mrNo) return false;
    // No lets the caller go on without saving; Cancel, or any other answer, stops it.
    if (answer != plat::mrYes) return true;
    // A save that failed or was not given a name stops the caller: its edits are still there.
    if (!SaveItemClick()) return true;
    // After a successful save, the caller goes on unless the job still has the new-job name.
    return IsNewJob();
}

void TJobFileCommands::NouveauItemClick()
{
    if (AskSaveReport()) return;
    RapportPenetro->NewReport();
    m_window.setWindowTitle(GetApplicationTitle());
    m_tree.FillTestTree();
    m_tree.ShowCoverOfNewJob();
    updateCommands();
}

void TJobFileCommands::OpenItemClick()
{
    if (AskSaveReport()) return;
    const plat::FileDialogResult chosen = askJobFile(plat::FileDialogRequest::Open);
    if (!chosen.accepted || chosen.file().isEmpty()) return;
    // Only a file that loaded enters the recent list.
    if (OpenReport(chosen.file())) AddToMRU(chosen.file());
}

bool TJobFileCommands::OpenReport(QString fileName)
{
    m_tree.ShowCoverPage();
    if (hasNoExtension(fileName)) fileName += QStringLiteral(".KLD");
    if (!OpenJobFile(*RapportPenetro, fileName)) {
        // Clearing Modifie makes the new-job reset that follows ask no question, so it always
        // replaces the job.
        RapportPenetro->Modifie = false;
        NouveauItemClick();
        return false;
    }
    setCaptionForJob();
    m_tree.ShowCoverOfNewJob();
    m_tree.FillTestTree();
    // The logo named by the job must have loaded into the cover page.
    TCartouche& c = RapportPenetro->Cartouche;
    // A logo that is named but has no file name in its box did not load. Its name is then dropped
    // from the header.
    if (!c.FichierLogo.isEmpty() && CoverLogo && CoverLogo->fileName().isEmpty()) {
        plat::MessageDlg(QStringLiteral("Impossible d'ouvrir le fichier ") + c.FichierLogo + QStringLiteral("\r\n")
                             + QStringLiteral("Aucun logo n'est actuellement sélectionné..."),
                         plat::MsgType::Error, plat::mbOK);
        c.FichierLogo.clear();
    }
    if (CoverSituation) {
        // The second picture is cleared before it is refilled from LogoSuppl, so a job without one
        // does not keep the previous job's picture.
        CoverSituation->setFileName(QString());
        if (!c.LogoSuppl.isEmpty()) CoverSituation->loadFromMemory(c.LogoSuppl);
    }
    updateCommands();
    return true;
}

bool TJobFileCommands::SaveItemClick()
{
    m_tree.DockedBeforeSave();
    // A job still named "NOUVEAU.KLD" goes through save as. Otherwise plat::guarded turns a failed
    // write into false.
    if (IsNewJob()) return EnregistrersousItemClick();
    return plat::guarded([] { RapportPenetro->SaveToFile(); });
}

bool TJobFileCommands::EnregistrersousItemClick()
{
    // A name "NOUVEAU.KLD" brings the dialog back until another name or a cancel.
    for (;;) {
        const plat::FileDialogResult chosen = askJobFile(plat::FileDialogRequest::Save);
        if (!chosen.accepted || chosen.file().isEmpty()) return false;
        QString name = chosen.file();
        // The suffix test ignores case: "rapport.kld" is kept, "rapport" becomes "rapport.KLD",
        // and "rapport.txt" becomes "rapport.txt.KLD".
        if (QFileInfo(name).suffix().toUpper() != QLatin1String("KLD")) name += QStringLiteral(".KLD");
        if (namePart(name) == NouveauKld) continue;
        m_tree.DockedBeforeSave();
        // The job takes its new name only once written: a failed save leaves the caption, the
        // name that Ctrl+S writes to and the commands as they were.
        if (!plat::guarded([&name] { RapportPenetro->SaveToFileAs(name); })) return false;
        setCaptionForJob();
        updateCommands();   // a named job can be archived and mailed
        return true;
    }
}

// ---------------------------------------------------------------------------------------------
// Recent files

QStringList TJobFileCommands::readMRU() const
{
    // Empty keys are skipped, so the list closes any gaps between entries.
    QStringList entries;
    for (int i = 0; i < 4; ++i) {
        const QString path = ConfigurationDlg().ReadIniString(MruSection, mruKey(i), QString());
        if (!path.isEmpty()) entries << path;
    }
    return entries;
}

void TJobFileCommands::writeMRU(const QStringList& entries)
{
    // Exactly four keys are always rewritten: unused ones become empty, and any entry past the
    // fourth is dropped.
    for (int i = 0; i < 4; ++i)
        ConfigurationDlg().WriteIniString(MruSection, mruKey(i), i < entries.size() ? entries[i] : QString());
}

void TJobFileCommands::LoadMRU()
{
    for (int i = 0; i < 4; ++i) {
        const QString path = ConfigurationDlg().ReadIniString(MruSection, mruKey(i), QString());
        QAction* a = m_recent[size_t(i)];
        QString shown = path;
        // A literal "&" is doubled so it is not read as a mnemonic. The leading "&1" makes the
        // digit the action's shortcut key.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        a->setText(QStringLiteral("&%1 ").arg(i + 1) + shown);
        a->setData(path);
        a->setStatusTip(path);
        a->setToolTip(path);
        // An empty key hides its action.
        a->setVisible(!path.isEmpty());
    }
}

void TJobFileCommands::AddToMRU(const QString& fileName)
{
    QStringList entries = readMRU();
    removeIgnoringCase(entries, fileName);
    // Removing the entry first means a reopened file moves to the top instead of appearing twice.
    entries.prepend(fileName);
    writeMRU(entries);
    LoadMRU();
}

void TJobFileCommands::MRUListClick(QAction* sender)
{
    const QString path = sender->data().toString();
    if (path.isEmpty()) return;
    // Ask first, as the open command does: a modified job is not dropped silently.
    if (AskSaveReport()) return;
    const bool opened = OpenReport(path);
    QStringList entries = readMRU();
    removeIgnoringCase(entries, path);
    // A file that failed to open leaves the list; one that opened moves to the front.
    if (opened) entries.prepend(path);
    writeMRU(entries);
    LoadMRU();
}

// ---------------------------------------------------------------------------------------------
// Merge and archive

void TJobFileCommands::BtnFusionnerClick()
{
    // Merging does not ask to save first: it adds to the current job instead of replacing it.
    const plat::FileDialogResult chosen = askJobFile(plat::FileDialogRequest::Open);
    if (!chosen.accepted || chosen.file().isEmpty()) return;
    m_tree.ShowCoverPage();
    QString name = chosen.file();
    if (hasNoExtension(name)) name += QStringLiteral(".KLD");
    // The test tree is refilled whether the merge was refused or not.
    MergeJobFile(*RapportPenetro, name);
    m_tree.FillTestTree();
    // The merge took the other file's header: the cover page shows it, so its next leave hook
    // does not write the old header back.
    m_tree.DockedShowCurrent();
}

qint64 TJobFileCommands::GetReportFileSize() const
{
    const QFileInfo info(RapportPenetro->NomFichier);
    // A missing path, or one that is not a regular file, counts as 0 bytes.
    return info.exists() && info.isFile() ? info.size() : 0;
}

void TJobFileCommands::BtnArchivageVersClick()
{
    // The copy takes the file on disk, so unsaved edits must be written first.
    if (RapportPenetro->Modifie) {
        plat::MessageDlg(QStringLiteral("Le rapport a été modifié. Sauvegardez-le auparavant."),
                         plat::MsgType::Information, plat::mbOK);
        return;
    }
    QString root;
    // With no hook set, the root is the dialog's Lecteur, taken only when the dialog was accepted.
    const bool chosen = ChooseArchiveVolume ? ChooseArchiveVolume(root) : [&] {
        TSelectArchiveDriveDlg dlg(&m_window);
        const bool ok = dlg.exec() == QDialog::Accepted;
        root = dlg.Lecteur;
        return ok;
    }();
    if (!chosen) return;
    const qint64 size = GetReportFileSize();
    // An empty root gives -1, the same as an unreadable volume.
    const qint64 free = root.isEmpty() ? -1 : (FreeSpaceOf ? FreeSpaceOf(root) : VolumeFreeBytes(root));
    // With free at -1, every size is refused, even 0.
    if (size > free) {
        plat::MessageDlg(QStringLiteral("Espace disque insuffisant ou lecteur inaccessible !"), plat::MsgType::Error,
                         plat::mbOK);
        return;
    }
    // The job file is copied under its own name into the chosen volume's root.
    if (CopyIntoFolder(RapportPenetro->NomFichier, root))
        plat::MessageDlg(QStringLiteral("Le transfert s'est effectué avec succés"), plat::MsgType::Information,
                         plat::mbOK);
    else
        plat::MessageDlg(QStringLiteral("Le transfert n'a pas pu être mené à terme correctement !\nVeuillez corriger "
                                        "le problème puis renouveler l'opération."),
                         plat::MsgType::Error, plat::mbOK);
}
