#pragma once
// Shared by the main-window tests: a private data and reports folder, docked views that record
// their hooks, and small job files.
#include "app/JobFileCommands.h"
#include "app/MainWindow.h"
#include "app/ReportCommands.h"
#include "app/TestTree.h"
#include "model/ui/ImageBox.h"
#include "model/MainWindowLink.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"

#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

namespace apptest {

// Every hook call, in order, as "<view>.<hook>".
inline QStringList& hookLog()
{
    static QStringList log;
    return log;
}

class StubView : public QWidget, public IDockedView {
public:
    explicit StubView(const QString& name) : m_name(name) {}
    void BeforeSave() override { hookLog() << m_name + ".BeforeSave"; }
    void BeforeLeaveTest() override { hookLog() << m_name + ".BeforeLeaveTest"; }
    void ShowCurrent() override
    {
        hookLog() << m_name + ".ShowCurrent";
        if (onShow) onShow();
    }
    std::function<void()> onShow;

private:
    QString m_name;
};

// A settings file and reports folder of its own; the settings holder points at them.
struct AppEnv {
    QTemporaryDir dir;
    QString reports;
    AppEnv()
    {
        reports = dir.filePath("reports/");
        QDir().mkpath(reports);
        qputenv("XDG_DATA_HOME", dir.filePath("data").toLocal8Bit());
        CheminConfigIni = dir.filePath("Configuration.ini");
        ConfigurationDlg() = Settings();
        ConfigurationDlg().RepertoireRapports = reports;
        hookLog().clear();
    }
    QString path(const QString& name) const { return dir.filePath(name); }
};

// A main window with two recording views docked, first show done.
struct Window {
    std::unique_ptr<TMainWindow> w;
    StubView* cover = nullptr;
    StubView* view = nullptr;
    ImageBox* logo = nullptr;
    explicit Window(const QStringList& args = {}, bool show = true)
    {
        w = std::make_unique<TMainWindow>(args);
        cover = new StubView("cover");
        view = new StubView("view");
        w->Tree().setDockedViews(cover, view);
        // The cover page loads the job's logo from the program folder.
        logo = new ImageBox(cover);
        w->FileCommands().CoverLogo = logo;
        cover->onShow = [this] {
            const QString f = RapportPenetro->Cartouche.FichierLogo;
            logo->setFileName(f.isEmpty() ? QString() : QDir(logoFolder).filePath(f));
        };
        w->OpenLinksOverride = [] {};
        if (show) w->FormShow();
        hookLog().clear();
    }
    QString logoFolder;
};

// The program's main window among the top-level widgets; null when none exists.
inline TMainWindow* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<TMainWindow*>(w)) return main;
    return nullptr;
}

// The tests' numbers, in the job's order.
inline QStringList testNumbers(const TRapportPenetro& job)
{
    QStringList out;
    for (int i = 1; i <= job.NbTests(); ++i)
        out.append(job.GetTest(i)->NumEssai);
    return out;
}

// A job file of n tests numbered "1".."n"; results (remblai, enrobage) per test when given.
inline void writeJob(const QString& path, int n, const QList<QPair<int, int>>& results = {})
{
    TRapportPenetro job(ConfigurationDlg());
    job.NewReport();
    for (int i = 0; i < n; ++i) {
        TTestPenetro* t = job.AddTest();
        t->NumEssai = QString::number(i + 1);
        if (i < results.size()) {
            t->ResultatRemblai = results[i].first;
            t->ResultatEnrobage = results[i].second;
        }
    }
    job.Cartouche.FichierLogo.clear();
    job.NomFichier = path;
    job.SaveToFile();
}

} // namespace apptest
