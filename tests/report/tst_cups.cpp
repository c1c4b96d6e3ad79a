// Printing through a real print system: the test starts its own CUPS scheduler (own
// configuration, local socket, a capture backend of the test's own behind the system's
// filters), adds a queue, prints reports through the engine's printer path and reads what
// reached the backend: pages, their order, collated copies. Skipped when cupsd cannot start
// (it needs root to run its filters as lp).
#include "PdfTools.h"
#include "platform/ui/Printers.h"
#include "report/ImpDlg.h"
#include "report/SuperPrint.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLocalSocket>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {
const char* const kQueue = "Capture";

// The page number a page's bar gives (see drawBar), from a rendering at 50 dpi.
QString pageMark(const QImage& page)
{
    if (page.isNull())
        return QStringLiteral("no page");
    long sum = 0, count = 0;
    for (int y = 0; y < page.height(); ++y)
        if (qGray(page.pixel(page.width() / 2, y)) < 128) {
            sum += y;
            ++count;
        }
    if (count == 0)
        return QStringLiteral("blank");
    const double centre = double(sum) / count * 254 / 50;   // tenths of a millimetre from the top
    return QStringLiteral("Page %1").arg(qRound((centre - 50) / 200));
}

void writeText(const QString& path, const QString& text)
{
    testsupport::writeBytes(path, text.toUtf8());
}
} // namespace

class TestCups : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    QProcess cupsd;
    QString out;
    int jobsSeen = 0;

    // The text of each page of the next job the backend captures.
    QStringList nextJobPages()
    {
        const QString file = QStringLiteral("%1/job-%2.out").arg(out).arg(++jobsSeen);
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(file) && t.elapsed() < 90000 && cupsd.state() == QProcess::Running)
            QTest::qWait(50);
        if (!QFile::exists(file)) {
            qWarning().noquote() << testsupport::readBytes(root.filePath("log/error_log"));
            return {QStringLiteral("no job")};
        }
        // The queue's driver makes PostScript; back to PDF to read the pages.
        QString pdf = file;
        if (testsupport::readBytes(file).startsWith("%!PS")) {
            pdf = file + ".pdf";
            pdftools::run("ps2pdf", {file, pdf});
        }
        const QString info = pdftools::run("pdfinfo", {pdf});
        const int pages = QRegularExpression(R"(Pages:\s+(\d+))").match(info).captured(1).toInt();
        // Each page carries a bar at a height that tells its number.
        QStringList marks;
        for (int p = 1; p <= pages; ++p) {
            const QString png = QStringLiteral("%1-%2").arg(pdf).arg(p);
            pdftools::run("pdftoppm", {"-f", QString::number(p), "-l", QString::number(p), "-r", "50", "-gray",
                                 "-singlefile", "-png", pdf, png});
            marks << pageMark(QImage(png + ".png"));
        }
        return marks;
    }

private slots:
    void initTestCase()
    {
        const QString cupsdPath = QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin"});
        const QString lpadmin = QStandardPaths::findExecutable("lpadmin", {"/usr/sbin", "/usr/bin"});
        const QString ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
        if (cupsdPath.isEmpty() || lpadmin.isEmpty() || !QFile::exists(ppd))
            QSKIP("cups or printer-driver-cups-pdf is not installed");
        // The scheduler runs its filters and backends as lp, which only root can do.
        if (::geteuid() != 0)
            QSKIP("cupsd needs root to run its filters as lp");
        QVERIFY(root.isValid());
        const QString r = root.path();
        // The scheduler's filters and backend run as lp: it must reach these folders.
        QFile::setPermissions(r, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                     | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        for (const char* d : {"bin/backend", "spool", "tmp", "cache", "state", "log", "out"})
            QVERIFY(QDir().mkpath(r + "/" + d));
        out = r + "/out";
        const auto all = QFile::Permissions(0x7777);
        QFile::setPermissions(out, all);
        QFile::setPermissions(r + "/tmp", all);
        for (const char* d : {"filter", "daemon", "cgi-bin", "driver", "monitor", "notifier"})
            QFile::link(QString("/usr/lib/cups/") + d, r + "/bin/" + d);
        const QString backend = r + "/bin/backend/capture";
        writeText(backend, QString("#!/bin/sh\n"
                                   "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; fi\n"
                                   "if [ -n \"$6\" ]; then cat \"$6\" > \"%1/job-$1.tmp\"; else cat > \"%1/job-$1.tmp\"; fi\n"
                                   "printf '%s|%s' \"$3\" \"$4\" > \"%1/job-$1.args\"\n"
                                   "chmod 644 \"%1/job-$1.tmp\" \"%1/job-$1.args\"\n"
                                   "mv \"%1/job-$1.tmp\" \"%1/job-$1.out\"\n")
                               .arg(out));
        QFile::setPermissions(backend, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                           | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        writeText(r + "/cups-files.conf",
                  QString("ServerRoot %1\nServerBin %1/bin\nDataDir /usr/share/cups\n"
                          "DocumentRoot /usr/share/cups/doc-root\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                          "CacheDir %1/cache\nStateDir %1/state\nAccessLog %1/log/access_log\n"
                          "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\nUser lp\nGroup lp\n"
                          "FileDevice No\n")
                      .arg(r));
        writeText(r + "/cupsd.conf",
                  QString("Listen %1/cups.sock\nLogLevel warn\nBrowsing Off\nWebInterface No\n"
                          "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                          "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                      .arg(r));
        cupsd.setProcessChannelMode(QProcess::MergedChannels);
        cupsd.start(cupsdPath, {"-f", "-c", r + "/cupsd.conf", "-s", r + "/cups-files.conf"});
        if (!cupsd.waitForStarted(10000))
            QSKIP("cupsd cannot start here");
        const QString socket = r + "/cups.sock";
        QElapsedTimer t;
        t.start();
        bool up = false;
        while (!up && t.elapsed() < 20000 && cupsd.state() == QProcess::Running) {
            QLocalSocket probe;
            probe.connectToServer(socket);
            up = probe.waitForConnected(200);
            if (!up)
                QTest::qWait(50);
        }
        if (!up) {
            const QByteArray why = cupsd.readAll() + testsupport::readBytes(r + "/log/error_log");
            QSKIP(qPrintable("cupsd did not start: " + QString::fromUtf8(why).simplified().left(300)));
        }
        // Every CUPS client of this process (Qt's printer support included) uses this scheduler.
        qputenv("CUPS_SERVER", QFile::encodeName(socket));
        int code = -1;
        const QString added = pdftools::run(lpadmin, {"-p", kQueue, "-v", "capture:/", "-P", ppd, "-E"}, &code);
        QVERIFY2(code == 0, qPrintable(added));
    }

    void cleanupTestCase()
    {
        if (cupsd.state() != QProcess::NotRunning) {
            cupsd.terminate();
            if (!cupsd.waitForFinished(10000))
                cupsd.kill();
        }
    }

    void queueListedBesideThePdfPrinter()
    {
        QCOMPARE(plat::installedPrinters(), QStringList({kQueue, plat::PdfFilePrinterName}));
    }

    void print_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("3 pages, 2 copies collated") << 1 << 3 << 2
            << QStringList({"Page 1", "Page 2", "Page 3", "Page 1", "Page 2", "Page 3"});
        QTest::newRow("range 2-3") << 2 << 3 << 1 << QStringList({"Page 2", "Page 3"});
    }

    void print()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, copies);
        QFETCH(QStringList, pages);
        TSuperPrint engine;
        TImpDlg progress;
        engine.ProgressDialog = &progress;
        engine.FontPercent = [] { return 100; };
        QVERIFY(plat::selectPrinter(engine.Printer(), kQueue));
        QCOMPARE(engine.GetPrinterName(), QString(kQueue));
        engine.Mode = 1;
        engine.SetOnBuildPages([&] { engine.PageCount = 3; });
        engine.SetOnDrawPage([&](std::uint16_t p, bool& lastPage) {
            // A bar 10 mm high whose top is 20 mm x the page number from the paper's top edge
            engine.SetBrushColor(0);
            engine.SetPenStyle(5);
            engine.Rectangle(engine.ToDeviceX(300), engine.ToDeviceY(200 * p), engine.ToDeviceX(1800),
                             engine.ToDeviceY(200 * p + 100));
            lastPage = p == engine.PageCount;
        });
        engine.FirstPage = std::uint16_t(first);
        engine.LastPage = std::uint16_t(last);
        engine.Copies = copies;
        engine.Title = "Strativore - essai.KLD";
        QCOMPARE(engine.Execute(), TRunResult::Completed);
        QVERIFY2(engine.LastError.isEmpty(), qPrintable(engine.LastError));
        QCOMPARE(nextJobPages(), pages);
        // The job's title, and one copy asked of the printer: the program made the copies.
        QCOMPARE(QString::fromUtf8(testsupport::readBytes(QStringLiteral("%1/job-%2.args").arg(out).arg(jobsSeen))),
                 QString("Strativore - essai.KLD|1"));
    }
};

QTEST_MAIN(TestCups)
#include "tst_cups.moc"
