// The data-box commands: capture from the box and insert from a dump file.
#include "app/MainWindow.h"
#include "app/TestTree.h"
#include "devices/TranfertOrbo.h"
#include "model/RapportPenetro.h"

namespace {

// The tree rebuilt with the imported tests, the cover page refreshed and shown (tree root).
void showImported(TTestTree& tree)
{
    tree.FillTestTree();
    tree.ShowCoverPage();
}

} // namespace

void TMainWindow::MenuAcquisitionOrboClick()
{
    if (!TranfertOrboDlg)
        TranfertOrboDlg = new TTranfertOrboDlg(this);
    // The program's own links hold their ports; the capture leaves them alone.
    TranfertOrboDlg->ExcludedPaths = TTranfertOrboDlg::OpenLinkPaths(Links());
    CaptureAndImport(*TranfertOrboDlg, *RapportPenetro, [this] { showImported(*m_tree); });
}

void TMainWindow::MenuAjouterEssaiFichClick()
{
    InsertFromSourceFile(*RapportPenetro, [this] { showImported(*m_tree); });
}
