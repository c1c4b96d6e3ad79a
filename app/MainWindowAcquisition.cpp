// The acquisition command: a new test from the penetrometer. The flow is
// MenuAcquisitionQuiloClick of devices/ui/AcquisitionCommand.h; the window gives it its forms, its
// GPS values, its save command and its tree.
#include "app/MainWindow.h"

#include "app/Forms.h"
#include "app/JobFileCommands.h"
#include "app/TestTree.h"
#include "devices/ui/AcquisitionCommand.h"
#include "devices/ui/AcquisitionForm.h"
#include "devices/ui/SaisieNouveauTestForm.h"
#include "model/RapportPenetro.h"

void TMainWindow::MenuAcquisitionQuiloClick()
{
    if (!DeviceForms.newTest || !DeviceForms.acquisition) return;
    ::MenuAcquisitionQuiloClick({m_links, *RapportPenetro, *DeviceForms.newTest, *DeviceForms.acquisition,
                                 [this] { return PositionGPS; }, [this] { m_fileCommands->SaveItemClick(); },
                                 [this] { m_tree->ShowTestAfterAcquisition(); }});
}
