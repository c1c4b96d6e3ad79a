// What the pieces show the user agrees from one window to the next: one date written alike by the
// cover page, the new-test form and the test view, and Qt's own texts in French.
#include "AppFixture.h"

#include "app/Startup.h"
#include "devices/SaisieNouveauTestForm.h"
#include "report/PageDeGardeForm.h"
#include "view/AfficheEssai.h"

#include <QApplication>
#include <QDateEdit>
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
        LoadQtFrenchTexts(*qApp);
        LoadQtFrenchTexts(*qApp);   // a second call adds nothing
        QCOMPARE(qApp->findChildren<QTranslator*>().size(), 1);
        QCOMPARE(QCoreApplication::translate("QFileSystemModel", "Name"), QStringLiteral("Nom"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
    }
};

QTEST_MAIN(TestIntegration)
#include "tst_integration.moc"
