#pragma once
// The firmware download library found in the program's folder ("Update OSD" is
// devices/ui/FirmwareDownload.h).
#include <QLibrary>
#include <QString>
#include <cstdint>

// The download library, loaded by absolute path and unloaded when this object goes.
class TPropellent {
public:
    using InitFn = std::int32_t (*)(std::intptr_t, std::int32_t, std::int32_t);
    using IntFn = std::int32_t (*)(std::int32_t);
    using DownloadFn = std::int32_t (*)(const char*, std::int32_t);
    using VoidFn = void (*)();
    using QueryFn = std::int32_t (*)();

    ~TPropellent() { UnloadPropellent(); }

    // Empty when loaded; else the message to show: "Fichier <path> non trouvé !" or "Impossible
    // de charger la librairie <path>" when the file is missing, cannot be loaded or lacks an
    // entry point that a download calls.
    QString LoadPropellent(const QString& path);
    void UnloadPropellent();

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
