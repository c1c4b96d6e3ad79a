// Writes the program's own default pictures, LOGODEF.BMP and PHOTPERD.JPG, into a folder.
// Run by the build so they lie beside the program.
#include "report/ReportPictures.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: strativore_pictures FOLDER\n", stderr);
        return 2;
    }
    QString error;
    if (!report::WriteDefaultPictures(QString::fromLocal8Bit(argv[1]), error)) {
        std::fprintf(stderr, "strativore_pictures: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
