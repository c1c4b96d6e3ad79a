// The report commands: print, preview, PDF, page set-up, e-mail, "Update OSD".
#include "app/MainWindow.h"
#include "app/ReportCommands.h"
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
    c.TestNodeSelected = [this] { return SelectedTest() > 0; };
    c.ShowCoverPage = [this] { LMDExplorerBar1Sections0Items0Click(); };
    c.SelectCurrentTestNode = [this] {
        if (RapportPenetro && RapportPenetro->TestCourant)
            SelectTest(RapportPenetro->TestCourant->IndexNoeud + 1);
    };
    // The report pages drew the test view's chart for each test.
    c.RepaintChart = [this] {
        if (m_afficheEssai && m_afficheEssai->isVisible())
            m_afficheEssai->update();
    };
}

void TMainWindow::PrintItemClick()
{
    m_reportCommands->PrintItemClick();
}

void TMainWindow::PreviewItemClick()
{
    m_reportCommands->PreviewItemClick();
}

void TMainWindow::ExportPDFBtnClick()
{
    m_reportCommands->ExportPDFBtnClick();
}

void TMainWindow::ExportReportPDF(const QString& fileName, bool autoLaunch)
{
    m_reportCommands->ExportReportPDF(fileName, autoLaunch);
}

void TMainWindow::ConfigImpItemClick()
{
    m_reportCommands->ConfigImpItemClick();
}

void TMainWindow::BtnSendMailClick()
{
    m_reportCommands->BtnSendMailClick();
}

void TMainWindow::dxBarLargeButton1Click()
{
    FirmwareDownload(m_links, this);
}
