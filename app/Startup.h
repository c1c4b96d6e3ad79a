#pragma once
// The program's entry: single instance, printer check, settings, main window, splash, forms
// and the event loop.
#include <QString>
#include <QStringList>
#include <functional>

class QApplication;

struct StartupOptions {
    // The installed printers (the platform list by default).
    std::function<QStringList()> printers;
    // Called at each step: "second", "printers", "settings", "MainWindow", "splash", each
    // form's name, "splash released", "loop", "shown" (the main window's first show has run,
    // inside the loop), "raise". May throw to stand for a failing form.
    std::function<void(const QString&)> trace;
    // Name of the lock and socket in the runtime folder.
    QString instanceName = QStringLiteral("strativore");
    bool enterLoop = true;
};

// True when a window system can be reached: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set.
bool HasDisplay();
// main(): the display check, the application object, RunProgram; any escaped error is shown.
int RunMain(int argc, char* argv[], const StartupOptions& options = {});
// Everything after the application object. arguments: the command line without the program.
int RunProgram(QApplication& app, const QStringList& arguments, const StartupOptions& options = {});
