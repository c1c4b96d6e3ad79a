#pragma once
// "Update OSD": downloads a firmware image to the acquisition console through the download
// library found in the program's folder (devices/Propellent.h).
#include <QString>

class QWidget;
class TDeviceLinks;

// The whole command: nothing when the console link is closed; otherwise load the library, ask
// for the image, download it with the console link closed and the battery poll stopped, then
// reopen the link and restart the poll whatever happened. A failed download is reported.
// libraryPath empty: PropellentLibraryPath().
void FirmwareDownload(TDeviceLinks& links, QWidget* window, const QString& libraryPath = {});
