/*
 * Sends every notice of the links straight to a warning or error box with one OK button; the
 * direct connection shows the box inside the emit, before the sender carries on.
 */
#include "devices/ui/DeviceNotices.h"

#include "devices/DeviceLinks.h"
#include "platform/ui/Dialogs.h"

namespace {
void showNotice(const QString& text, dev::NoticeKind kind)
{
    plat::MessageDlg(text, kind == dev::NoticeKind::Warning ? plat::MsgType::Warning : plat::MsgType::Error,
                     plat::mbOK);
}
}

void ShowNoticesInBoxes(TDeviceLinks& links)
{
    QObject::connect(&links, &TDeviceLinks::notice, &links, &showNotice, Qt::DirectConnection);
}

void ShowPortBusy(int comNumber) { showNotice(PortBusyText(comNumber), dev::NoticeKind::Warning); }
