/*
 * Runs the console firmware update. Nothing happens while the console link is closed. Otherwise
 * the command loads the download library, asks for an EEPROM image, checks that the file exists
 * and downloads it inside a DownloadScope. The scope stops the battery poll when it starts.
 * However the block is left, it reopens the link if it closed it, finalizes and unloads the
 * library, and restarts the poll. The box for a failed download therefore appears only after the
 * link is back.
 */
#include "devices/ui/FirmwareDownload.h"

#include "devices/DeviceLinks.h"
#include "devices/Propellent.h"
#include "devices/ui/DeviceNotices.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace {
// The console link closed and the battery poll stopped for the download; both come back
// however the download ends, and the library is finalized.
struct DownloadScope {
    TDeviceLinks& links;
    TPropellent& library;
    bool pollWasActive;
    bool closed = false;

    // pollWasActive is read before the poll is stopped, so the destructor restarts only a poll
    // that was running.
    DownloadScope(TDeviceLinks& l, TPropellent& lib)
        : links(l), library(lib), pollWasActive(l.TimerCommOSD.isActive())
    {
        // A poll writing to the closed port must not run if the library lets events run.
        links.TimerCommOSD.stop();
    }
    void closeLink()
    {
        links.VaCommOSD.close();
        closed = true;
    }
    // Each step is caught on its own, so a step that throws does not skip the next. A reopen that
    // fails gives the port-busy warning. The poll restarts only on a link that is open again. If
    // InitPropellent throws before closeLink, the link was never closed and is not reopened.
    ~DownloadScope()
    {
        try {
            if (closed && !links.VaCommOSD.open())
                ShowPortBusy(links.VaCommOSD.portNumber());
        } catch (...) {
        }
        try {
            library.FinalizePropellent();
        } catch (...) {
        }
        library.UnloadPropellent();
        if (pollWasActive && links.VaCommOSD.isOpen())
            links.TimerCommOSD.start();
    }
};
} // namespace

void FirmwareDownload(TDeviceLinks& links, QWidget* window, const QString& libraryPath)
{
    if (!links.VaCommOSD.isOpen())
        return;
    TPropellent library;
    const QString refused = library.LoadPropellent(libraryPath.isEmpty() ? PropellentLibraryPath() : libraryPath);
    if (!refused.isEmpty()) {
        plat::MessageDlg(refused, plat::MsgType::Error, plat::mbOK);
        return;
    }

    plat::FileDialogRequest request;
    request.kind = plat::FileDialogRequest::Open;
    request.filter = QStringLiteral("Fichiers EEPROM (*.EEPROM *.eeprom)");
    const plat::FileDialogResult chosen = plat::FileDialog(request);
    if (!chosen.accepted || chosen.file().isEmpty())
        return;
    const QString image = chosen.file();
    if (!QFileInfo::exists(image)) {
        plat::MessageDlg(QStringLiteral("Fichier ") + image + QStringLiteral(" non trouvé !"),
                         plat::MsgType::Error, plat::mbOK);
        return;
    }

    std::int32_t result = 0;
    {
        DownloadScope scope(links, library);
        // Without a window, the library gets the handle 0.
        library.InitPropellent(window ? std::intptr_t(window->winId()) : 0, 0, 0);
        // The link closes only after InitPropellent returned; the library is then given the port
        // by its number.
        scope.closeLink();
        library.SetResetSignal(1);
        library.SetSerialSearchMethod(links.VaCommOSD.portNumber());
        // encodeName gives the file name in the local 8-bit encoding, which the library call takes
        // as a C string.
        const QByteArray path = QFile::encodeName(image);
        result = library.DownloadToPropeller(path.constData(), 3);
    }
    // 0 means success; any other code is shown with the image's file name.
    if (result != 0)
        plat::MessageDlg(QStringLiteral("Echec du téléchargement du fichier %1 (code %2).")
                             .arg(QFileInfo(image).fileName())
                             .arg(result),
                         plat::MsgType::Error, plat::mbOK);
}
