/*
 * Loads the firmware download library at run time and binds its C entry points to the
 * function-pointer members of TPropellent. LoadPropellent unloads first, so a second load never
 * keeps pointers into a library that has gone. The five entry points a download calls must all
 * resolve, or the load is undone. The three query functions may stay null, so callers must check
 * them before calling.
 */
#include "devices/Propellent.h"

#include "devices/PropellentAbi.h"
#include "model/Folders.h"

#include <QFileInfo>

QString PropellentLibraryPath()
{
    return GetProgramFolder() + QStringLiteral(PROPELLENT_LIBRARY_NAME);
}

void TPropellent::clear()
{
    InitPropellent = nullptr;
    SetResetSignal = nullptr;
    SetSerialSearchMethod = nullptr;
    DownloadToPropeller = nullptr;
    FinalizePropellent = nullptr;
    GetLibraryVersion = nullptr;
    GetSerialSearchMethod = nullptr;
    GetPropellerVersion = nullptr;
}

QString TPropellent::LoadPropellent(const QString& path)
{
    UnloadPropellent();
    if (!QFileInfo::exists(path))
        return QStringLiteral("Fichier ") + path + QStringLiteral(" non trouvé !");
    // Every failure after the existence check goes through this lambda, so a library that loaded
    // but lacks an entry point is unloaded again and its pointers nulled.
    const auto refuse = [&] {
        UnloadPropellent();
        return QStringLiteral("Impossible de charger la librairie ") + path;
    };
    // An absolute path only: never the library search path or the working folder.
    m_library.setFileName(QFileInfo(path).absoluteFilePath());
    if (!m_library.load())
        return refuse();
    // resolve gives null for a missing symbol, and the cast keeps that null for the check below.
    InitPropellent = reinterpret_cast<InitFn>(m_library.resolve("InitPropellent"));
    SetResetSignal = reinterpret_cast<IntFn>(m_library.resolve("SetResetSignal"));
    SetSerialSearchMethod = reinterpret_cast<IntFn>(m_library.resolve("SetSerialSearchMethod"));
    DownloadToPropeller = reinterpret_cast<DownloadFn>(m_library.resolve("DownloadToPropeller"));
    FinalizePropellent = reinterpret_cast<VoidFn>(m_library.resolve("FinalizePropellent"));
    GetLibraryVersion = reinterpret_cast<QueryFn>(m_library.resolve("GetLibraryVersion"));
    GetSerialSearchMethod = reinterpret_cast<QueryFn>(m_library.resolve("GetSerialSearchMethod"));
    GetPropellerVersion = reinterpret_cast<QueryFn>(m_library.resolve("GetPropellerVersion"));
    // A library without one of the entry points a download calls would crash it.
    if (!InitPropellent || !SetResetSignal || !SetSerialSearchMethod || !DownloadToPropeller
        || !FinalizePropellent)
        return refuse();
    return {};
}

void TPropellent::UnloadPropellent()
{
    // Pointers are nulled before the unload so none is left pointing into released code; clear()
    // alone never touches m_library.
    clear();
    if (m_library.isLoaded())
        m_library.unload();
}
