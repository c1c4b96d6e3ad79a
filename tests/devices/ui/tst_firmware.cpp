// "Update OSD": the download library found in the program's folder (the stand-in built with
// the tests), its call order and arguments, the console link closed only during the download,
// and every failure path.
#include "devices/DeviceLinks.h"
#include "devices/Propellent.h"
#include "devices/ui/FirmwareDownload.h"
#include "devices/ui/DeviceNotices.h"
#include "platform/Guard.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "support/sim/PtyDevice.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Set by openConsole and closedConsoleDoesNothing. It points at a TDeviceLinks local to the
// running test, and consoleState reads it whenever the test library calls back. cleanupTestCase
// clears it.
TDeviceLinks* g_links = nullptr;
// True only around the FirmwareDownload call in consoleThatCannotBeReopenedIsReported, so the
// other tests see the link exactly as FirmwareDownload leaves it.
bool g_unplugDuringDownload = false;

// Logged beside each call of the stand-in library.
const char* consoleState()
{
    // Before any test has registered a link, the probe logs nothing after the call.
    if (!g_links)
        return "";
    // The console's adapter gone while the download runs: the link cannot be reopened.
    if (g_unplugDuringDownload && !g_links->VaCommOSD.isOpen())
        g_links->VaCommOSD.setDevicePath(QStringLiteral("/dev/absent-console"));
    // The expected logs read "open" rather than "open,poll" even for Init and Finalize. So the
    // battery poll is stopped for the whole library session, while the link itself is closed only
    // between Init and Finalize.
    return g_links->VaCommOSD.isOpen() ? (g_links->TimerCommOSD.isActive() ? "open,poll" : "open")
                                       : (g_links->TimerCommOSD.isActive() ? "closed,poll" : "closed");
}

QString fakePath(const char* name)
{
    // For example, "propellent" gives <program folder>/libpropellent.so, the path
    // PropellentLibraryPath is checked against.
    return QCoreApplication::applicationDirPath() + "/lib" + name + ".so";
}
} // namespace

// dir holds the call log and the image for all tests. console is the pseudo-terminal the console
// link opens. probeHolder keeps the test library loaded so the probe pointer set in init survives.
class TestFirmware : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString log;
    QString image;
    sim::PtyDevice console;
    QLibrary probeHolder;

    QStringList calls() const
    {
        // One logged line per library call, blank lines dropped. init removes the log first, so a
        // download that never reaches the library is asserted to leave this list empty.
        QStringList lines = QString::fromUtf8(testsupport::readBytes(log)).split('\n', Qt::SkipEmptyParts);
        return lines;
    }

    void openConsole(TDeviceLinks& links)
    {
        // Port 4 is the number that reappears as "COM4" in the reopen-failure box.
        links.VaCommOSD.setPortNumber(4);
        links.VaCommOSD.setDevicePath(console.path());
        QVERIFY(links.VaCommOSD.open());
        links.TimerCommOSD.start();
        // Registered after the link is open, so the first probe call already sees "open".
        g_links = &links;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(console.start());
        log = dir.filePath("calls.log");
        // The log path reaches the library through the environment, because the command loads the
        // library itself.
        qputenv("FAKE_PROPELLENT_LOG", QFile::encodeName(log));
        // The space in the name checks that the full path reaches Download unchanged, as the
        // expected "Download(" + image + ",3)" line shows.
        image = dir.filePath("console v2.EEPROM");
        // 32768 bytes of 0x5A.
        testsupport::writeBytes(image, QByteArray(32768, '\x5A'));
        probeHolder.setFileName(fakePath("propellent"));
    }

    void cleanupTestCase()
    {
        g_links = nullptr;
        console.stop();
    }

    void init()
    {
        // Loaded by the test too, so the probe stays set while the command loads the library.
        probeHolder.unload();
        // Reloading each time gives every test a freshly loaded library. The probe is then set
        // again on that load.
        QVERIFY2(probeHolder.load(), qPrintable(probeHolder.errorString()));
        // The entry takes a pointer to a function returning const char*, matching consoleState.
        auto setProbe = reinterpret_cast<void (*)(const char* (*)())>(probeHolder.resolve("FakePropellentSetProbe"));
        QVERIFY(setProbe);
        setProbe(&consoleState);
        // Each test then sees only its own calls. The two variables cleared next are set by rows
        // of failures and must not leak into later tests.
        QFile::remove(log);
        qunsetenv("FAKE_PROPELLENT_RESULT");
        qunsetenv("FAKE_PROPELLENT_THROW");
    }

    void libraryPathIsTheProgramFolder()
    {
        QCOMPARE(PropellentLibraryPath(), QCoreApplication::applicationDirPath() + "/libpropellent.so");
    }

    void downloadCallsInOrderWithTheLinkClosedMeanwhile()
    {
        TDeviceLinks links;
        ShowNoticesInBoxes(links);
        openConsole(links);
        plat::ScriptedDialogs dialogs;
        dialogs.answerFile(image);
        // No library argument, so the library next to the program is loaded. That is the path
        // checked in libraryPathIsTheProgramFolder.
        FirmwareDownload(links, nullptr);
        QCOMPARE(calls(), QStringList({"Init(0,0,0) open", "SetResetSignal(1) closed",
                                       "SetSerialSearchMethod(4) closed",
                                       "Download(" + image + ",3) closed", "Finalize() open"}));
        // A successful download shows no box at all, not even a confirmation.
        QVERIFY(dialogs.shown().empty());
        QCOMPARE(dialogs.fileRequests().size(), size_t(1));
        QVERIFY(dialogs.fileRequests()[0].filter.contains("*.EEPROM"));
        // After Finalize the link is reopened and the poll restarted.
        QVERIFY(links.VaCommOSD.isOpen());
        QVERIFY(links.TimerCommOSD.isActive());
    }

    // Each failure: the box shown (empty: none), and whether the library was called.
    void failures_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("expected");
        // A library name inside the empty temporary folder, so the file does not exist.
        const QString missing = QDir(dir.path()).filePath("libpropellent.so");
        // The missing file is reported before anything is loaded, so no call is logged.
        QTest::newRow("missing file") << missing << "" << false << "Fichier " + missing + " non trouvé !"
                                      << QStringList();
        // A library without the download entry fails at load, before Init. The box names the full
        // library path.
        QTest::newRow("no download entry")
            << fakePath("propellent_nodownload") << "" << false
            << "Impossible de charger la librairie " + fakePath("propellent_nodownload") << QStringList();
        // A non-zero result still goes through Finalize and the reopen. The box gives only the
        // file name and the code.
        QTest::newRow("download fails")
            << fakePath("propellent") << "1" << false
            << "Echec du téléchargement du fichier console v2.EEPROM (code 1)."
            << QStringList({"Init(0,0,0) open", "SetResetSignal(1) closed", "SetSerialSearchMethod(4) closed",
                            "Download(" + image + ",3) closed", "Finalize() open"});
        // A thrown error escapes FirmwareDownload to guarded, which shows its message. Finalize
        // has still run and the link is back.
        QTest::newRow("download throws")
            << fakePath("propellent") << "" << true << "Console muette."
            << QStringList({"Init(0,0,0) open", "SetResetSignal(1) closed", "SetSerialSearchMethod(4) closed",
                            "Download(" + image + ",3) closed", "Finalize() open"});
    }

    void failures()
    {
        QFETCH(QString, library);
        QFETCH(QString, result);
        QFETCH(bool, throws);
        QFETCH(QString, box);
        QFETCH(QStringList, expected);
        // The variables are set only for rows that need them; init unsets both.
        if (!result.isEmpty())
            qputenv("FAKE_PROPELLENT_RESULT", result.toUtf8());
        if (throws)
            qputenv("FAKE_PROPELLENT_THROW", "1");
        TDeviceLinks links;
        ShowNoticesInBoxes(links);
        openConsole(links);
        plat::ScriptedDialogs dialogs;
        dialogs.answerFile(image);
        // As the main window runs its commands: an escaped error becomes the error box.
        plat::guarded([&] { FirmwareDownload(links, nullptr, library); });
        QCOMPARE(calls(), expected);
        // Every row, including the two that never load the library, ends with exactly one error
        // box and the console open and polling.
        QCOMPARE(dialogs.shown().size(), size_t(1));
        QCOMPARE(dialogs.shown()[0].text, box);
        QCOMPARE(dialogs.shown()[0].type, plat::MsgType::Error);
        QVERIFY(links.VaCommOSD.isOpen());
        QVERIFY(links.TimerCommOSD.isActive());
    }

    void consoleThatCannotBeReopenedIsReported()
    {
        TDeviceLinks links;
        ShowNoticesInBoxes(links);
        openConsole(links);
        plat::ScriptedDialogs dialogs;
        dialogs.answerFile(image);
        // The probe repoints the closed link at an absent device, so the reopen after Download
        // fails.
        g_unplugDuringDownload = true;
        FirmwareDownload(links, nullptr);
        g_unplugDuringDownload = false;
        // Finalize logs "closed": the reopen has already been tried before Finalize and it failed.
        QCOMPARE(calls().last(), QString("Finalize() closed"));
        QCOMPARE(dialogs.shown().size(), size_t(1));
        // The port number set in openConsole appears in the text as COM4.
        QCOMPARE(dialogs.shown()[0].text, QString("Le port COM4 est déjà occupé\nou n'existe pas sur ce système."));
        QVERIFY(!links.VaCommOSD.isOpen());
        // No battery poll on a closed port
        QVERIFY(!links.TimerCommOSD.isActive());
    }

    void cancelledFileChoiceCallsNothing()
    {
        TDeviceLinks links;
        ShowNoticesInBoxes(links);
        openConsole(links);
        // No answerFile, so the file dialog returns nothing.
        plat::ScriptedDialogs dialogs;   // no file: cancelled
        FirmwareDownload(links, nullptr);
        // Cancelling stops before the library is loaded: no calls and no box, and the link is
        // untouched.
        QVERIFY(calls().isEmpty());
        QVERIFY(dialogs.shown().empty());
        QVERIFY(links.VaCommOSD.isOpen());
    }

    void closedConsoleDoesNothing()
    {
        TDeviceLinks links;
        ShowNoticesInBoxes(links);
        // The link is never opened here. Registering it still keeps the probe off a stale pointer
        // from an earlier test.
        g_links = &links;
        plat::ScriptedDialogs dialogs;
        dialogs.answerFile(image);
        // An absent library path: had the command got as far as loading, a "not found" box would
        // appear.
        FirmwareDownload(links, nullptr, dir.filePath("absent.so"));
        QVERIFY(calls().isEmpty());
        QVERIFY(dialogs.shown().empty());
        // A closed console is checked before the file dialog, so the user is not even asked for a
        // file.
        QVERIFY(dialogs.fileRequests().empty());
    }
};

QTEST_MAIN(TestFirmware)
#include "tst_firmware.moc"
