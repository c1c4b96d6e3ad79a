#pragma once
// The program's folders, and the block copy of a file into one.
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

// Copies source to destination (created or truncated) in blocks of 10,240 bytes, stopping after
// the first short block. Throws std::runtime_error (French message) on open/read/write errors.
void CopyFileStream(const QString& source, const QString& destination);

// The name less its last four characters, the dot and a three-letter extension, as every file
// the program writes beside a job is named ("" for a shorter name): "JOB.KLD" -> "JOB".
QString LessLastFour(const QString& name);
