// What the pieces show the user agrees from one window to the next: one date written alike by the
// cover page, the new-test form and the test view, Qt's own texts in French, and the status bar
// wide enough for the texts the device links write into it.
#include "AppFixture.h"

#include "app/Startup.h"
#include "platform/Locale.h"
#include "platform/Numbers.h"
#include "devices/ui/SaisieNouveauTestForm.h"
#include "report/PageDeGardeForm.h"
#include "view/AfficheEssai.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QTest>
#include <QTranslator>

class TestIntegration : public QObject {
    Q_OBJECT
private slots:
    // The system's language here is English (C locale): the pickers must not follow it.
    void datePickersShowOneFrenchDate()
    {
        TRapportPenetro job;
        job.AddTest();
        RapportPenetro = &job;
        TPageDeGardeForm cover(nullptr, &job, &ConfigurationDlg());
        TSaisieNouveauTestForm newTest;
        TAfficheEssaiForm testView;
        const QDate day(2026, 12, 17);
        for (QDateEdit* edit : {cover.DatePick, newTest.DatePick, testView.DatePick}) {
            edit->setDate(day);
            QCOMPARE(edit->text(), QStringLiteral("jeudi 17 décembre 2026"));
        }
        RapportPenetro = nullptr;
    }

    void qtTextsInFrench()
    {
        plat::LoadQtFrenchTexts(*qApp);
        plat::LoadQtFrenchTexts(*qApp);   // a second call adds nothing
        QCOMPARE(qApp->findChildren<QTranslator*>().size(), 1);
        QCOMPARE(QCoreApplication::translate("QFileSystemModel", "Name"), QStringLiteral("Nom"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
        // Qt's widgets write French numbers and dates; the user's separator stays his own.
        QCOMPARE(QLocale().language(), QLocale::French);
        QCOMPARE(QLocale().toString(2.5), QStringLiteral("2,5"));
        QCOMPARE(plat::DecimalSeparator(), QLocale::system().decimalPoint().at(0));
    }

    // A lost link writes its text into the battery-charge panel and the two firmware panels:
    // each asks for the room to show it whole (the window then lays the panels out).
    void lostLinkTextsFitTheirPanels()
    {
        apptest::AppEnv env;
        apptest::Window win;
        const QString lost = TDeviceLinks::lostLinkPanelText(16);
        for (int panel : {2, 4, 5}) {
            QLabel* label = win.w->StatusPanels[size_t(panel)];
            label->setText(lost);
            const QMargins m = label->contentsMargins();
            const int room = label->sizeHint().width() - m.left() - m.right() - 2 * label->frameWidth();
            QVERIFY2(room >= label->fontMetrics().horizontalAdvance(lost), qPrintable(QString::number(panel)));
        }
    }
};

QTEST_MAIN(TestIntegration)
#include "tst_integration.moc"
