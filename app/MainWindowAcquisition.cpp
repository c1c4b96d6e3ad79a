// The acquisition command: a new test from the penetrometer. The flow is
// MenuAcquisitionQuiloClick of devices/ui/AcquisitionCommand.h; the window gives it its forms, its
// GPS values, its save command and its tree.
#include "app/MainWindow.h"

#include "app/Forms.h"
#include "devices/ui/AcquisitionCommand.h"
#include "devices/ui/AcquisitionForm.h"
#include "devices/ui/SaisieNouveauTestForm.h"
#include "model/RapportPenetro.h"

#include <QSignalBlocker>
#include <QTreeWidget>

void TMainWindow::MenuAcquisitionQuiloClick()
{
    if (!DeviceForms.newTest || !DeviceForms.acquisition) return;
    ::MenuAcquisitionQuiloClick({m_links, *RapportPenetro, *DeviceForms.newTest, *DeviceForms.acquisition,
                                 [this] { return PositionGPS; }, [this] { SaveItemClick(); },
                                 [this] { ShowTestAfterAcquisition(); }});
}

void TMainWindow::ShowTestAfterAcquisition()
{
    FillTestTree();
    QTreeWidgetItem* node = nullptr;
    if (RapportPenetro->NbTests() > 0 && RapportPenetro->TestCourant) {
        node = TreeRapports->topLevelItem(RapportPenetro->TestCourant->IndexNoeud);
        // Selected without a change report: the view is shown below, with no leave hook.
        const QSignalBlocker blockTree(TreeRapports);
        const QSignalBlocker blockSelection(TreeRapports->selectionModel());
        if (node) {
            TreeRapports->setCurrentItem(node);
            node->setSelected(true);
        }
    } else {
        LMDExplorerBar1Sections0Items0Click();
    }
    TreeRapportsChange(this, node);
}
