// The data box capture: the ports it listens on, a dump received over a pseudo-terminal, and
// what OK, Annuler and the close box return.
#include "devices/DeviceLinks.h"
#include "devices/ui/DataBoxCaptureDialog.h"
#include "devices/ui/DeviceNotices.h"
#include "model/RapportPenetro.h"
#include "support/TestSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/sim/PtyDevice.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

const QByteArray Dump = "BOITIER ORBO 2.1\r\n"
                        "**************\r\n* No Sondage *\r\n"
                        "reference: R-7\r\npoids: 64\r\nhaut de chute: 750\r\npreforage: 200\r\n"
                        "prof maxi: 1500\r\ncoup mini: 2\r\ncoup maxi: 40\r\n"
                        "**************\r\nenfonct par coup\r\n"
                        "10\r\n12\r\nchangt de tige\r\n8\r\n"
                        "**************\r\nfin des donnees\r\n";

// A settings file whose [Ports] maps COM1..COMn to the given paths, the other numbers to
// devices that do not exist.
QString writePorts(const QTemporaryDir& dir, const QStringList& paths)
{
    QMap<int, QString> ports;
    for (int n = 1; n <= paths.size(); ++n)
        ports.insert(n, paths[n - 1]);
    return testsupport::writePortsIni(dir, testsupport::allCapturePorts(dir, ports));
}

// Two tests, the second one R-8.
QByteArray twoTests()
{
    QByteArray second = Dump.mid(Dump.indexOf("**************\r\n* No Sondage"));
    second.chop(int(qstrlen("**************\r\nfin des donnees\r\n")));
    second.replace("R-7", "R-8");
    QByteArray dump = Dump;
    dump.insert(dump.indexOf("**************\r\nfin des donnees"), second);
    return dump;
}

// The whole data-box command on a dialog that listens to the box alone: the box sends the
// bytes once the dialog shows; finish closes it once the capture has stopped listening. The
// number of tests added, or -1 when the box never started or the dialog never showed.
int captureAndImport(const QByteArray& bytes, unsigned seed, TRapportPenetro& job, TTranfertOrboDlg& dlg,
                     const std::function<void()>& finish, const std::function<void()>& refresh = {})
{
    sim::DataBox box;
    if (!box.start()) return -1;
    dlg.PortProvider = [&] { return QList<TOrboPort>{{5, box.path()}}; };
    bool sent = false;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!dlg.isVisible()) return;
        if (!sent) {
            sent = true;
            box.dump(bytes, seed);
        } else if (dlg.LMDBtnOK->isEnabled() && dlg.Stopped()) {
            finish();
        }
    });
    driver.start();
    QTimer::singleShot(20000, &dlg, [&] { dlg.reject(); });   // never hangs the suite
    const int added = CaptureAndImport(dlg, job, refresh);
    return sent ? added : -1;   // -1: the dialog never showed
}

// A dialog shown without blocking, listening to one box alone.
struct Listening {
    sim::DataBox box;
    TTranfertOrboDlg dlg;
    bool start()
    {
        if (!box.start()) return false;
        dlg.PortProvider = [this] { return QList<TOrboPort>{{5, box.path()}}; };
        if (dlg.OpenPorts() != 1) return false;
        dlg.show();
        return true;
    }
};

QStringList dumpLines(const QByteArray& text)
{
    QStringList lines = QString::fromLatin1(text).split(QStringLiteral("\r\n"));
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

class TstDataBoxCapture : public QObject {
    Q_OBJECT
private slots:
    // Each device once, the program's own links left out, COM1..COM20 only.
    void defaultPorts()
    {
        sim::DataBox a, b;
        QVERIFY(a.start() && b.start());
        QTemporaryDir dir;
        const QString link = dir.filePath("box");
        QVERIFY(QFile::link(a.path(), link));
        const QString ini = writePorts(dir, {a.path(), link, "/dev/ttyS2", b.path(), a.path()});
        const QList<TOrboPort> ports = TTranfertOrboDlg::DefaultPorts(ini, {b.path()});
        QList<int> numbers;
        for (const TOrboPort& p : ports) numbers.append(p.number);
        QList<int> expected{1, 3};
        for (int n = 6; n <= 20; ++n) expected.append(n);
        QCOMPARE(numbers, expected);
        QCOMPARE(ports[0].path, a.path());
        QCOMPARE(ports[1].path, QString("/dev/ttyS2"));
        QCOMPARE(ports.last().path, dir.filePath("absent20"));
    }

    // A dump in random chunks on one of three boxes; the program's own open link is not tried.
    void captureOverPtys()
    {
        sim::DataBox a, b, c, own;
        QVERIFY(a.start() && b.start() && c.start() && own.start());
        QTemporaryDir dir;
        TDeviceLinks links;
        ShowNoticesInBoxes(links);
        links.VaCommGPS.setDevicePath(own.path());
        QVERIFY(links.VaCommGPS.open());

        TTranfertOrboDlg dlg;
        dlg.IniPath = writePorts(dir, {a.path(), own.path(), b.path(), c.path()});
        dlg.ExcludedPaths = TTranfertOrboDlg::OpenLinkPaths(links);
        QCOMPARE(dlg.ExcludedPaths, QStringList{own.path()});
        QCOMPARE(dlg.OpenPorts(), 3);
        QCOMPARE(dlg.OpenedPorts(), QList<int>({1, 3, 4}));
        dlg.show();
        QVERIFY(!dlg.LMDBtnOK->isEnabled());

        // Everything but the last bytes of the end line: OK stays disabled.
        const qsizetype cut = Dump.size() - 4;
        b.dump(Dump.left(cut), 7, 13);
        QTRY_COMPARE_WITH_TIMEOUT(dlg.Text().size(), cut, 10000);
        QVERIFY(!dlg.LMDBtnOK->isEnabled());
        // The indicator runs up and down, changing sides each time it fills.
        const int m = int(cut % 36);
        QCOMPARE(dlg.LMDProgress->Value(), m <= 18 ? m : 36 - m);
        QCOMPARE(dlg.LMDProgress->FromRight(), ((cut + 18) / 36) % 2 == 1);

        b.dump(Dump.mid(cut), 3, 2);
        QTRY_VERIFY_WITH_TIMEOUT(dlg.LMDBtnOK->isEnabled(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(dlg.Text(), Dump, 10000);
        QCOMPARE(dlg.LMDProgress->Value(), 0);
        QCOMPARE(dlg.Memo1->toPlainText().split(u'\n'), dumpLines(Dump));

        dlg.LMDBtnOK->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.Text(), Dump);
        QCOMPARE(dlg.OpenPortCount(), 0);
        // The ports are free again.
        plat::SerialLink again;
        again.setDevicePath(b.path());
        QVERIFY(again.open());
    }

    // The dump ends with its end line: a box that dumps again before OK spoils nothing, and
    // the ports are let go.
    void endLineEndsTheCapture_data()
    {
        QTest::addColumn<QByteArray>("endLine");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("CR") << QByteArray("\r");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("none") << QByteArray();
    }
    void endLineEndsTheCapture()
    {
        QFETCH(QByteArray, endLine);
        QByteArray first = Dump;
        first.chop(2);
        first += endLine;
        Listening l;
        QVERIFY(l.start());
        sim::DataBox& box = l.box;
        TTranfertOrboDlg& dlg = l.dlg;
        box.dump(first + Dump + Dump, 5, 9);
        QTRY_VERIFY_WITH_TIMEOUT(dlg.Stopped(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(dlg.OpenPortCount(), 0, 10000);
        QVERIFY(box.waitIdle(10000));
        QCOMPARE(dlg.Text(), first);
        QVERIFY(dlg.LMDBtnOK->isEnabled());
        QCOMPARE(dlg.Memo1->toPlainText().split(u'\n'), dumpLines(Dump));
        Settings s;
        TRapportPenetro job(s);
        QCOMPARE(ImportDump(job, dlg.Text(), {}), 1);
    }

    // A NUL byte (line noise, a box that pads) is a character like any other: both data-box
    // commands import both tests.
    void nulLosesNothing_data()
    {
        QTest::addColumn<bool>("capture");
        QTest::addColumn<QByteArray>("dump");
        QByteArray inSecond = twoTests();
        inSecond.insert(inSecond.lastIndexOf("haut de chute: "), '\0');
        const QByteArray leading = QByteArray(1, '\0') + twoTests();
        QTest::newRow("capture, leading NUL") << true << leading;
        QTest::newRow("capture, NUL in the second test") << true << inSecond;
        QTest::newRow("file, leading NUL") << false << leading;
        QTest::newRow("file, NUL in the second test") << false << inSecond;
    }
    void nulLosesNothing()
    {
        QFETCH(bool, capture);
        QFETCH(QByteArray, dump);
        Settings s;
        TRapportPenetro job(s);
        if (capture) {
            TTranfertOrboDlg dlg;
            QCOMPARE(captureAndImport(dump, 3, job, dlg, [&] { dlg.LMDBtnOK->click(); }), 2);
        } else {
            QTemporaryDir dir;
            testsupport::writeBytes(dir.filePath("releve.src"), dump);
            plat::ScriptedDialogs dialogs;
            dialogs.answerFile(dir.filePath("releve.src"));
            QCOMPARE(InsertFromSourceFile(job, {}), 2);
        }
        QCOMPARE(job.NbTests(), 2);
        QCOMPARE(job.GetTest(1)->NumEssai, QString("R-7"));
        QCOMPARE(job.GetTest(2)->NumEssai, QString("R-8"));
        QCOMPARE(job.GetTest(2)->Mesures.items(), QStringList({"10=1", "12=1", "8=2"}));
        QCOMPARE(job.GetTest(2)->HauteursChute.count(), 3);
    }

    // A port that babbles without end: what is kept stops at the limit with a message, the
    // memo holds a bounded tail with long lines cut, and the ports are let go.
    void babblingPortStaysBounded()
    {
        Listening l;
        QVERIFY(l.start());
        sim::DataBox& box = l.box;
        TTranfertOrboDlg& dlg = l.dlg;
        QByteArray flood;
        for (int i = 0; i < 500000; ++i)
            flood += "ab\r\n";
        flood += QByteArray(1 << 20, 'x') + "\r\n";
        for (int i = 0; i < 100; ++i)
            flood += "cd\r\n";
        flood += QByteArray(3 << 20, 'y');
        box.send(flood);
        QTRY_VERIFY_WITH_TIMEOUT(dlg.Stopped(), 60000);
        QCOMPARE(dlg.Text().size(), TTranfertOrboDlg::MaxTextSize);
        QVERIFY(dlg.Label2->text().startsWith(
            QString("Capture arrêtée : plus de 4 Mo reçus sans la fin des données.")));
        QVERIFY(!dlg.LMDBtnOK->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(dlg.OpenPortCount(), 0, 10000);
        const QStringList shown = dlg.Memo1->toPlainText().split(u'\n');
        QCOMPARE(shown.size(), TTranfertOrboDlg::MemoMaxLines);
        QCOMPARE(shown.last(), QString("cd"));
        const QString cut = QString(TTranfertOrboDlg::MemoLineChars, u'x') + QString(" …");
        QCOMPARE(shown[shown.size() - 101], cut);
        for (const QString& line : shown)
            QVERIFY(line.size() <= cut.size());
    }

    // The whole data-box command up to the tree refresh: only OK keeps the text and imports it.
    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("kept");
        QTest::newRow("OK") << "ok" << true;
        QTest::newRow("Annuler after the end") << "annuler" << false;
        QTest::newRow("close box after the end") << "close" << false;
    }
    void closing()
    {
        QFETCH(QString, how);
        QFETCH(bool, kept);
        plat::ScriptedDialogs dialogs;
        TTranfertOrboDlg dlg;
        Settings s;
        TRapportPenetro job(s);
        int refreshes = 0;
        const int added = captureAndImport(Dump, 11, job, dlg, [&] {
            if (how == "ok") dlg.LMDBtnOK->click();
            else if (how == "annuler") dlg.LMDBtnAnnuler->click();
            else dlg.close();
        }, [&] { ++refreshes; });
        QCOMPARE(dlg.Text(), kept ? Dump : QByteArray());
        QVERIFY(dialogs.shown().empty());
        QCOMPARE(dlg.OpenPortCount(), 0);
        QCOMPARE(added, kept ? 1 : 0);
        QCOMPARE(job.NbTests(), added);
        QCOMPARE(refreshes, added);
        QCOMPARE(job.Modifie, kept);
        if (kept) QCOMPARE(job.GetTest(1)->Mesures.items(), QStringList({"10=1", "12=1", "8=2"}));
    }

    // Busy and absent ports only: the error box, nothing shown, nothing returned.
    void noPortOpens()
    {
        sim::DataBox box;
        QVERIFY(box.start());
        plat::SerialLink holder;
        holder.setDevicePath(box.path());
        QVERIFY(holder.open());
        QTemporaryDir dir;
        plat::ScriptedDialogs dialogs;
        TTranfertOrboDlg dlg;
        dlg.PortProvider = [&] {
            return QList<TOrboPort>{{1, box.path()}, {2, dir.filePath("absent")}};
        };
        Settings s;
        TRapportPenetro job(s);
        int refreshes = 0;
        QCOMPARE(CaptureAndImport(dlg, job, [&] { ++refreshes; }), 0);
        QCOMPARE(refreshes, 0);
        QCOMPARE(job.NbTests(), 0);
        QCOMPARE(dialogs.shown().size(), size_t(1));
        QCOMPARE(dialogs.shown()[0].text,
                 QString("Il n'y a aucun port série disponible dans la plage COM1 à COM20.\n"
                         "Veuillez connecter l'adaptateur USB avant de lancer le transfert\n"
                         "ou fermez le logiciel ayant prit possession du port série."));
        QCOMPARE(dialogs.shown()[0].type, plat::MsgType::Error);
        QCOMPARE(dialogs.shown()[0].buttons, plat::MsgButtons(plat::mbOK));
        QVERIFY(!dlg.isVisible());
    }

    // "Insérer d'un fichier...": the file chosen, cancelled or gone.
    void insertFromFile_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("added");
        QTest::newRow("chosen") << "releve.SRC" << 1;
        QTest::newRow("cancelled") << "" << 0;
        QTest::newRow("gone") << "absent.src" << 0;
    }
    void insertFromFile()
    {
        QFETCH(QString, answer);
        QFETCH(int, added);
        QTemporaryDir dir;
        QByteArray crOnly = Dump;
        crOnly.replace("\r\n", "\r");
        testsupport::writeBytes(dir.filePath("releve.SRC"), crOnly);
        plat::ScriptedDialogs dialogs;
        if (!answer.isEmpty()) dialogs.answerFile(dir.filePath(answer));
        Settings s;
        TRapportPenetro job(s);
        int refreshes = 0;
        QCOMPARE(InsertFromSourceFile(job, [&] { ++refreshes; }), added);
        QCOMPARE(dialogs.fileRequests().size(), size_t(1));
        QCOMPARE(dialogs.fileRequests()[0].title, QString("Ouvrir un fichier source"));
        QCOMPARE(dialogs.fileRequests()[0].filter, QString("Fichiers sources (*.src *.SRC);;Tous les fichiers (*)"));
        QCOMPARE(refreshes, added);
        QCOMPARE(job.NbTests(), added);
        if (added) QCOMPARE(job.GetTest(1)->NumEssai, QString("R-7"));
    }

    // A section that fails: the tree is still refreshed to show the tests before it, then the
    // error reaches the command's guard.
    void failedSectionStillRefreshes()
    {
        QByteArray dump = Dump;
        dump.replace("**************\r\nfin des donnees", "**************\r\n* No Sondage *\r\nreference: X\r\n"
                                                          "**************\r\nfin des donnees");
        Settings s;
        TRapportPenetro job(s);
        int refreshes = 0;
        QString message;
        try {
            ImportDump(job, dump, [&] { ++refreshes; });
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        }
        QCOMPARE(message, QString("Erreur! Extraction sur Poids du mouton\r\n(section n° 2 des données)"));
        QCOMPARE(refreshes, 1);
        QCOMPARE(job.NbTests(), 1);
        QVERIFY(job.Modifie);
    }
};

QTEST_MAIN(TstDataBoxCapture)
#include "tst_databox_capture.moc"
