// The data-box commands: capture from the box and insert from a dump file.
#include "app/MainWindow.h"
#include "app/TestTree.h"
#include "devices/ui/DataBoxCaptureDialog.h"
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
    TTranfertOrboDlg*& dialog = DeviceForms.dataBox;
    if (!dialog)
        dialog = new TTranfertOrboDlg(this);
    // The program's own links hold their ports; the capture leaves them alone.
    dialog->ExcludedPaths = TTranfertOrboDlg::OpenLinkPaths(Links());
    CaptureAndImport(*dialog, *RapportPenetro, [this] { showImported(*m_tree); });
}

void TMainWindow::MenuAjouterEssaiFichClick()
{
    InsertFromSourceFile(*RapportPenetro, [this] { showImported(*m_tree); });
}
