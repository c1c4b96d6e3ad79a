#pragma once
// The program's folders, and the block copy of a file into one.
#include "platform/Files.h"

#include <QString>

// Paths use "/"; GetSpecialFolder returns no trailing "/".
enum class SpecialFolder {
    ApplicationData,   // QStandardPaths::GenericDataLocation (CSIDL_APPDATA)
    Documents,         // QStandardPaths::DocumentsLocation (CSIDL_PERSONAL)
};
QString GetSpecialFolder(SpecialFolder folder);
// GetSpecialFolder(ApplicationData) + "/Strativore/" (ends with "/"). Not created here.
QString GetDataFolder();
// The program's folder: QCoreApplication::applicationDirPath() + "/".
QString GetProgramFolder();

// Copies source, a regular file, into a new file that then takes destination's place
// (plat::copyFile): at most the size source had when opened; a link at destination is
// replaced, never followed, unless place is OnlyIfAbsent: then false when any entry has
// destination's name. Throws std::runtime_error (French message) on open/read/write errors.
bool CopyFileStream(const QString& source, const QString& destination,
                    plat::NewFile::Place place = plat::NewFile::Place::Replace);

// The name less its last four characters, the dot and a three-letter extension, as every file
// the program writes beside a job is named ("" for a shorter name): "JOB.KLD" -> "JOB".
QString LessLastFour(const QString& name);
