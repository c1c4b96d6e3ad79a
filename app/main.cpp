/*
 * Creates the application, prints a notice on stderr and exits with status 0.
 */
#include <QApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTextStream(stderr) << "Strativore: the main window is not built yet.\n";
    return 0;
}
