// A form's fill runs on every show by the program, not on the window system's re-show, and an
// exception from it stays inside the exception boundary.
#include "platform/ui/FormShow.h"
#include "support/ScriptedDialogs.h"

#include <QDialog>
#include <QShowEvent>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>
#include <stdexcept>

class TestFormShow : public QObject
{
    Q_OBJECT
private slots:
    void runsOnEachProgramShowOnly()
    {
        QDialog d;
        int fills = 0;
        plat::runOnShow(&d, [&] { ++fills; });
        d.show();
        QCOMPARE(fills, 1);
        d.hide();
        d.show();
        QCOMPARE(fills, 2);

        QShowEvent spontaneous;
        QSpontaneKeyEvent::setSpontaneous(&spontaneous);
        qApp->notify(&d, &spontaneous); // sendEvent would clear the flag
        QCOMPARE(fills, 2);
    }

    void exceptionGoesToTheErrorBox()
    {
        plat::ScriptedDialogs boxes;
        QDialog d;
        plat::runOnShow(&d, [] { throw std::runtime_error("champ illisible"); });
        d.show();
        QCOMPARE(boxes.shownTexts().size(), 1);
        QVERIFY(boxes.shownTexts().first().contains(QStringLiteral("champ illisible")));
        QVERIFY(d.isVisible());
    }
};

QTEST_MAIN(TestFormShow)
#include "tst_formshow.moc"
