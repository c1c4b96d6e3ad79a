#pragma once
// "Update OSD": downloads a firmware image to the acquisition console through the download
// library found in the program's folder.
#include <QLibrary>
#include <QString>
#include <cstdint>

class QWidget;
class TDeviceLinks;

// The download library, loaded by absolute path and unloaded when this object goes.
class TPropellent {
public:
    using InitFn = std::int32_t (*)(std::intptr_t, std::int32_t, std::int32_t);
    using IntFn = std::int32_t (*)(std::int32_t);
    using DownloadFn = std::int32_t (*)(const char*, std::int32_t);
    using VoidFn = void (*)();
    using QueryFn = std::int32_t (*)();

    ~TPropellent() { UnloadPropellent(); }

    // Shows "Fichier <path> non trouvé !" or "Impossible de charger la librairie <path>" and
    // returns false when the file is missing, cannot be loaded or lacks an entry point that a
    // download calls.
    bool LoadPropellent(const QString& path);
    void UnloadPropellent();
    bool IsLoaded() const { return m_library.isLoaded(); }

    InitFn InitPropellent = nullptr;
    IntFn SetResetSignal = nullptr;
    IntFn SetSerialSearchMethod = nullptr;
    DownloadFn DownloadToPropeller = nullptr;
    VoidFn FinalizePropellent = nullptr;
    QueryFn GetLibraryVersion = nullptr;
    QueryFn GetSerialSearchMethod = nullptr;
    QueryFn GetPropellerVersion = nullptr;

private:
    void clear();
    QLibrary m_library;
};

// The library's full path: the program's folder + PROPELLENT_LIBRARY_NAME.
QString PropellentLibraryPath();

// The whole command: nothing when the console link is closed; otherwise load the library, ask
// for the image, download it with the console link closed and the battery poll stopped, then
// reopen the link and restart the poll whatever happened. A failed download is reported.
// libraryPath empty: PropellentLibraryPath().
void FirmwareDownload(TDeviceLinks& links, QWidget* window, const QString& libraryPath = {});
