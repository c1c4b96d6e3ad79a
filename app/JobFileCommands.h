#pragma once
// The job file commands of the "&Fichier" menu: new, open, save, save as, recent files, merge
// and the archive copy. They work on the one job and show it through the test tree; the window
// gives its caption, its recent-file actions and its commands' refresh.
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class QAction;
class QWidget;
class ImageBox;
class TTestTree;

// Free space of a volume for the archive command; tests replace it. -1 when unreadable.
using VolumeFreeSpace = std::function<qint64(const QString& root)>;

// The job has no name of its own yet ("NOUVEAU.KLD").
bool IsNewJob();

class TJobFileCommands : public QObject {
    Q_OBJECT
public:
    // window: its caption names the job, it is the parent of the dialogs; recent: the four
    // recent-file actions of the menu.
    TJobFileCommands(TTestTree& tree, QWidget& window, const std::array<QAction*, 4>& recent);

    // The window's commands follow the job's name.
    std::function<void()> UpdateCommands;

    bool AskSaveReport();                     // true: the calling action must stop
    bool OpenReport(QString fileName);        // true when loaded
    void LoadMRU();
    void AddToMRU(const QString& fileName);
    qint64 GetReportFileSize() const;
    void NouveauItemClick();
    void OpenItemClick();
    // True when the job was written (or nothing had to be written); false when the save failed
    // or the save-as dialog was cancelled.
    bool SaveItemClick();
    bool EnregistrersousItemClick();
    void MRUListClick(QAction* sender);
    void BtnFusionnerClick();
    void BtnArchivageVersClick();
    // The archive's volume: shows the "Lecteur" dialog; false when not confirmed. Tests replace it.
    std::function<bool(QString& root)> ChooseArchiveVolume;
    VolumeFreeSpace FreeSpaceOf;              // VolumeFreeBytes by default
    // The cover page's two picture boxes (logo, second logo), set when the cover page docks;
    // the open command checks and refills them.
    ImageBox* CoverLogo = nullptr;
    ImageBox* CoverSituation = nullptr;

private:
    void setCaptionForJob();
    void updateCommands();
    // Recent files: the non-empty entries in key order, and their rewrite.
    QStringList readMRU() const;
    void writeMRU(const QStringList& entries);

    TTestTree& m_tree;
    QWidget& m_window;
    std::array<QAction*, 4> m_recent;
};
