/*
 * Gives the program's folders: QStandardPaths locations without a trailing slash, a data folder
 * named from a scrambled byte table, and the executable's folder. It also provides a file copy
 * that refuses a copy onto its own source, and a name trimmer used beside job files.
 */
#include "model/Folders.h"

#include "model/Scramble.h"
#include "platform/Files.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <stdexcept>

namespace {
// The data folder's name, stored scrambled with TableCodage and unscrambled at each call.
const unsigned char kDataFolderName[] = {0xF0, 0xF2, 0xE9, 0xCE, 0x12, 0x3F, 0x2B, 0x76, 0x74, 0x47};

QString withoutTrailingSlash(QString path)
{
    // The size > 1 test keeps a root "/" as it is, while "/home/u/" becomes "/home/u".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}
} // namespace

QString GetSpecialFolder(SpecialFolder folder)
{
    switch (folder) {
    case SpecialFolder::ApplicationData:
        return withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    case SpecialFolder::Documents:
        return withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }
    return QString();
}

QString GetDataFolder()
{
    // The folder name is unscrambled at each call from kDataFolderName.
    return GetSpecialFolder(SpecialFolder::ApplicationData) + u'/'
           + unscrambledText(kDataFolderName, sizeof kDataFolderName) + u'/';
}

QString GetProgramFolder()
{
    return QCoreApplication::applicationDirPath() + u'/';
}

bool CopyFileStream(const QString& source, const QString& destination, plat::NewFile::Place place)
{
    // A copy onto the source itself is refused like a file in use.
    const QString canonicalSource = QFileInfo(source).canonicalFilePath();
    if (!canonicalSource.isEmpty() && QFileInfo(destination).canonicalFilePath() == canonicalSource)
        throw std::runtime_error(QStringLiteral("Impossible de créer le fichier %1").arg(destination).toStdString());
    return plat::copyFile(source, destination, place);
}

QString LessLastFour(const QString& name)
{
    // The max guards short names: "ABC" gives -1, hence 0, hence "".
    return name.left(std::max<qsizetype>(0, name.size() - 4));
}
