// The acquisition command: a new test from the penetrometer. The flow is
// MenuAcquisitionQuiloClick of devices/AcquisitionCommand.h; the window gives it its forms, its
// GPS values, its save command and its tree.
#include "app/MainWindow.h"

#include "app/Forms.h"
#include "app/JobFileCommands.h"
#include "app/TestTree.h"
#include "devices/AcquisitionCommand.h"
#include "devices/AcquisitionForm.h"
#include "devices/SaisieNouveauTestForm.h"
#include "model/RapportPenetro.h"

void TMainWindow::MenuAcquisitionQuiloClick()
{
    if (!SaisieNouveauTestForm || !AcquisitionForm) return;
    ::MenuAcquisitionQuiloClick({m_links, *RapportPenetro, *SaisieNouveauTestForm, *AcquisitionForm,
                                 [this] { return PositionGPS; }, [this] { m_fileCommands->SaveItemClick(); },
                                 [this] { m_tree->ShowTestAfterAcquisition(); }});
}
