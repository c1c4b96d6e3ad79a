// The program as it starts, for the start-up benchmark: its own libraries and nothing else,
// started as main() starts it. The splash is clicked at once, as a user in a hurry would (its
// 1,500 ms minimum is the program's rule, not its cost); the process ends once the first show
// has run and the window with its docked view is fully painted.
#include "app/MainWindow.h"
#include "app/Splash.h"
#include "app/Startup.h"
#include "platform/Guard.h"
#include "FullPaint.h"

#include <QApplication>
#include <QStackedWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FullPaint paint;
    TMainWindow* main = nullptr;
    StartupOptions o;
    o.instanceName = QStringLiteral("strativore-bench");
    o.trace = [&](const QString& step) {
        paint.step(step.toUtf8().constData());
        if (step == QLatin1String("MainWindow"))
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<TMainWindow*>(w))
                    main = m;
        if (step == QLatin1String("splash"))
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* s = qobject_cast<TfrmSplash*>(w))
                    s->Image1Click();
        if (step == QLatin1String("shown") && main)
            paint.finishWhenPainted(main, main->FormDisplay->currentWidget());
    };
    int code = 1;
    plat::guarded([&] { code = RunProgram(app, {}, o); });
    return code;
}
