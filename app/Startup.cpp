#include "app/Startup.h"

#include "app/Forms.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/Splash.h"
#include "model/Folders.h"
#include "model/Settings.h"
#include "platform/ui/Dialogs.h"
#include "platform/Guard.h"
#include "platform/Locale.h"
#include "platform/ui/ErrorBox.h"
#include "platform/ui/Printers.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>
#include <csignal>
#include <exception>
#include <memory>

bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

int RunMain(int argc, char* argv[], const StartupOptions& options)
{
    if (!HasDisplay()) {
        QTextStream(stderr) << "Strativore : aucun affichage graphique (DISPLAY ou WAYLAND_DISPLAY) ; "
                               "le programme ne peut pas démarrer.\n";
        return 1;
    }
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    int code = 1;
    if (!plat::guarded([&] { code = RunProgram(app, arguments, options); })) return 1;
    return code;
}

int RunProgram(QApplication& app, const QStringList& arguments, const StartupOptions& options)
{
    // Past the file-size limit a write must fail and be reported like a full disk, not end the
    // program with the job unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    // Before any handler runs: what a guarded handler catches, the user sees in the error box.
    plat::installErrorBox();
    auto trace = [&](const QString& step) {
        if (options.trace) options.trace(step);
    };
    // No display name: the window system would add it to every caption ("Erreur — Strativore").
    QApplication::setApplicationName(QStringLiteral("Strativore"));
    plat::LoadQtFrenchTexts(app);

    SingleInstance instance(options.instanceName);
    const bool second = !instance.tryLock();
    if (second) {
        trace(QStringLiteral("second"));
        if (!instance.sendRaise())
            plat::MessageDlg(QStringLiteral("Une erreur est survenue lors de la lecture dans la base de registre."),
                             plat::MsgType::Error, plat::mbOK);
    }
    // A machine without any printer is refused, a second start included.
    trace(QStringLiteral("printers"));
    const bool anyPrinter = options.printers ? !options.printers().isEmpty() : plat::anyPrinterInstalled();
    if (!anyPrinter) {
        plat::MessageDlg(QStringLiteral("Au moins une imprimante doit être installée sur le système\npour que le "
                                        "logiciel puisse fonctionner correctement.\nL'application va se terminer..."),
                         plat::MsgType::Error, plat::mbOK);
        return 1;
    }
    if (second) return 0;

    // Settings before any form.
    CheminConfigIni = GetDataFolder() + QStringLiteral("Configuration.ini");
    const QString settingsError = ConfigurationDlg().FormCreate();
    if (!settingsError.isEmpty()) plat::MessageDlg(settingsError, plat::MsgType::Error, plat::mbOK);
    trace(QStringLiteral("settings"));

    TMainWindow main(arguments);
    trace(QStringLiteral("MainWindow"));
    QObject::connect(&instance, &SingleInstance::raiseRequested, &main, [&] {
        trace(QStringLiteral("raise"));
        // Not before the start shows it: under the splash it would take commands whose job the
        // first show then replaces. It comes to the front by itself once shown.
        if (!main.isVisible()) return;
        main.setWindowState((main.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        main.show();
        main.raise();
        main.activateWindow();
    });
    if (!instance.listen())
        plat::MessageDlg(QStringLiteral("Une erreur est survenue lors de l'écriture dans la base de registre."),
                         plat::MsgType::Error, plat::mbOK);

    struct FormsRelease {
        ~FormsRelease() { ReleaseForms(); }
    } formsRelease;
    {
        auto splash = std::make_unique<TfrmSplash>(main.ModeDebug());
        splash->showNow();
        trace(QStringLiteral("splash"));
        try {
            CreateForms(main, trace);
        } catch (...) {
            splash.reset();
            trace(QStringLiteral("splash released"));
            throw;
        }
        splash->waitMinimum();
        splash.reset();
        trace(QStringLiteral("splash released"));
    }

    main.maximise();
    main.show();
    // The first show opens links and waits on devices: only once the loop runs.
    QTimer::singleShot(0, &main, [&main, trace] {
        plat::guarded([&main] { main.FormShow(); });
        plat::guarded([&trace] { trace(QStringLiteral("shown")); });
    });
    trace(QStringLiteral("loop"));
    if (!options.enterLoop) return 0;
    QApplication::setQuitOnLastWindowClosed(true);
    return app.exec();
}
