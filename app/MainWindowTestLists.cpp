// The test list commands: delete, reorder, duplicate.
#include "app/MainWindow.h"
#include "app/TestListDialogs.h"
#include "model/RapportPenetro.h"

#include <QCoreApplication>
#include <QTreeWidget>

namespace {

// The dialogs are made at their first use, children of the main window.
template <class Dialog>
Dialog& dialog(Dialog*& made, TMainWindow* main)
{
    if (!made)
        made = new Dialog(*RapportPenetro, main);
    return *made;
}

} // namespace

void TMainWindow::MenuSupprimerEssaiClick()
{
    TSupprimeEssaiDlg& dlg = dialog(m_supprimeEssai, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    DockedShowCurrent();
    LMDExplorerBar1Sections0Items0Click();
    QCoreApplication::processEvents();
    dlg.DeleteSelected();
    FillTestTree();
    RapportPenetro->Modifie = true;
}

void TMainWindow::MenuOrdonnerEssaisClick()
{
    TOrdonneEssaisDlg& dlg = dialog(m_ordonneEssais, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    DockedShowCurrent();
    FillTestTree();
    // Without a current test (after a deletion) there is no node to reselect: the cover page.
    const TTestPenetro* current = RapportPenetro->TestCourant;
    if (RapportPenetro->NbTests() >= 1 && current)
        SelectTest(current->IndexNoeud + 1);
    else
        LMDExplorerBar1Sections0Items0Click();
    const QList<QTreeWidgetItem*> selected = TreeRapports->selectedItems();
    TreeRapportsChange(this, selected.isEmpty() ? nullptr : selected.first());
    RapportPenetro->Modifie = true;
}

void TMainWindow::MenuDupliquerDonneesClick()
{
    dialog(m_dupliqueDonnees, this).exec();
}
