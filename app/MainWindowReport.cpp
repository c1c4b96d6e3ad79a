// The report commands (print, preview, PDF, page set-up, e-mail) wired to the window, and
// "Update OSD".
#include "app/MainWindow.h"
#include "app/ReportCommands.h"
#include "app/TestTree.h"
#include "devices/ui/FirmwareDownload.h"
#include "model/Folders.h"
#include "model/RapportPenetro.h"
#include "platform/Mail.h"
#include "report/SuperPrint.h"

void TMainWindow::CreateReportCommands()
{
    // Temporary e-mail reports of earlier runs, once a day old.
    plat::purgeMailFolders(GetDataFolder());
    m_reportCommands = new TReportCommands(SuperPrint, this);
    TReportCommands& c = *m_reportCommands;
    c.Job = RapportPenetro;   // the window's job, for the whole run
    c.Window = this;
    c.TestNodeSelected = [this] { return m_tree->SelectedTest() > 0; };
    c.ShowCoverPage = [this] { m_tree->ShowCoverPage(); };
    c.SelectCurrentTestNode = [this] {
        if (RapportPenetro && RapportPenetro->TestCourant)
            m_tree->SelectTest(RapportPenetro->TestCourant->IndexNoeud + 1);
    };
    // The report pages drew the test view's chart for each test.
    c.RepaintChart = [this] {
        QWidget* view = m_tree->AfficheEssaiForm();
        if (view && view->isVisible())
            view->update();
    };
}

void TMainWindow::dxBarLargeButton1Click()
{
    FirmwareDownload(m_links, this);
}
