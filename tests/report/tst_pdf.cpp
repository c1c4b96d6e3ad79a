// The PDF run end to end (metadata, outline, open action, protection, no file unless complete)
// and the printer run on a PDF-format printer with margins, checked with poppler and qpdf.
#include "model/AppInfo.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/PdfPost.h"
#include "report/ImpDlg.h"
#include "report/ReportTargets.h"
#include "report/SuperPrint.h"
#include "PdfTools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QTemporaryFile>
#include <QtTest>
#include <sys/wait.h>
#include <unistd.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <set>
#include <sys/stat.h>

namespace {

using namespace pdftools;

// Outline titles in page order; OnBuildPages gives page p the caption at index p - 1, and
// fivePages expects the PDF outline to list them in the same order.
const QString captions[] = {"p1 : Page de garde", "p2 : Critères d'acceptation",
                            "p3 : Récapitulatif des essais 1", "p4 : Essai 12",
                            "p5 : Tableau de mesures"};
// Long enough that, in a 900-tenth-wide box, the value runs onto a second line; printerMatchesPdf
// relies on finding that wrapped line below the label.
const QString longValue = "Valeur un deux trois quatre cinq six sept huit neuf dix onze douze "
                          "treize quatorze quinze seize";

// An engine with a five-page table of its own.
struct Report {
    // The engine under test; every test sets its fields and then calls Execute, or draws directly
    // as previewMatchesPdf does.
    TSuperPrint engine;
    // Handed to the engine as its ProgressDialog; the drawer clicks its StopBtn to stop a run
    // partway through.
    TImpDlg dialog;
    // Document passed to SetDocument; fivePages expects the PDF title to be the file-name part of
    // its NomFichier, "CHANTIER A.KLD".
    TRapportPenetro job{ConfigurationDlg()};
    // Every path given to OpenFile, so a test can see whether AutoLaunch opened anything and what
    // it opened.
    QStringList opened;
    // Page on which the drawer clicks stop or throws; pages are numbered from 1, so 0 means never.
    int stopPage = 0, throwPage = 0;

    // The tests pass mode 2 for the PDF run and 1 for the printer; previewMatchesPdf later sets 0
    // to draw into the preview.
    Report(int mode, const QString& folder)
    {
        engine.Mode = std::uint8_t(mode);
        engine.ProgressDialog = &dialog;
        // Fixed font scale and screen density keep measurements independent of the machine; the 96
        // here is the 96 ppi that printerMatchesPdf uses to derive the export's space width.
        engine.FontPercent = [] { return 100; };
        engine.ScreenPpi = [] { return 96; };
        // The callbacks capture this, so a Report must stay where it was built; copying or moving
        // it would leave the lambdas pointing at the old object.
        engine.OpenFile = [this](const QString& f) { opened << f; };
        // Encrypted runs keep the owner secret here; fivePages reads it back from this folder, and
        // unprotected checks that it is never created.
        engine.SecretFolder = folder + "/secret";
        // Drawing coordinates are in tenths of a millimetre, so x = 100 plus this 10 mm margin
        // puts a word 20 mm from the page edge.
        engine.LeftMargin = 10;
        engine.TopMargin = 10;
        engine.Zoom = 1.0;
        engine.Copies = 1;
        // All five pages by default; some tests lower LastPage to 3 or 1 to shorten the run.
        engine.FirstPage = 1;
        engine.LastPage = 5;
        job.NomFichier = folder + "/CHANTIER A.KLD";
        engine.SetDocument(&job);
        // Pages is indexed from 1 here, so page p takes captions[p - 1].
        engine.SetOnBuildPages([this] {
            engine.PageCount = 5;
            for (int p = 1; p <= 5; ++p)
                engine.Pages[p].Caption = captions[p - 1];
        });
        // Each page draws its marker "RepèreN", a footer, a label with a value that wraps, and a
        // rule, which gives every test text to locate in the PDF.
        engine.SetOnDrawPage([this](std::uint16_t p, bool& last) {
            TSuperPrint& e = engine;
            e.SetFontName("Arial");
            e.SetFontHeight(e.ToFontHeight(39));
            e.TextOut(e.ToDeviceX(100), e.ToDeviceY(100), QString("Repère%1").arg(p));
            e.SetTextAlign(2, 0);
            e.TextOut(e.ToDeviceX(1800), e.ToDeviceY(2720), QString("Page : %1/5").arg(p));
            e.SetTextAlign(0, 0);
            // The box is 900 by 400 tenths; printerMatchesPdf measures both the gap after the
            // colon and the left edge of the wrapped line.
            e.LabelAndValue(e.ToDeviceX(100), e.ToDeviceY(1000), e.ToDeviceW(900),
                            e.ToDeviceH(400), "Commune :", longValue);
            e.Line(e.ToDeviceX(0), e.ToDeviceY(200), e.ToDeviceX(1900), e.ToDeviceY(200));
            // The throw comes after the page is drawn, so the failure strikes mid-run;
            // noFileUnlessComplete expects LastError to carry exactly this message.
            if (p == throwPage)
                throw std::runtime_error("échec du dessin");
            // The stop happens inside the drawer; even on page 5, the last page, the run must end
            // Stopped and write nothing.
            if (p == stopPage)
                dialog.StopBtn->click();
            // Based on PageCount, so page 5 reports that it is the last.
            last = p == e.PageCount;
        });
    }
};

// Runs pdfinfo on the file and returns its text output for infoField to search.
QString pdfInfo(const QString& file) { return run("pdfinfo", {file}); }

// Returns the trimmed text after "Key:" on the first line that starts with the key, or an empty
// string when no line matches; the key is joined into the pattern as it stands.
QString infoField(const QString& info, const QString& key)
{
    const QRegularExpression re("^" + key + R"(:\s*(.*)$)", QRegularExpression::MultilineOption);
    return re.match(info).captured(1).trimmed();
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows for the slot of the same
// name.
class TestPdf : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fivePages();
    void unprotected();
    void noFileUnlessComplete_data();
    void noFileUnlessComplete();
    void unwritableFolderFails();
    void ownerSecretKept();
    void ownerSecretTwoProcessesAtOnce();
    void pictureEmbeddedOnce();
    void jpegFacts_data();
    void jpegFacts();
    void photosEmbeddedAsTheyAre();
    void finishingFailureKeepsEarlierFile();
    void printerMatchesPdf();
    void previewMatchesPdf();

private:
    // Shared by every test and deleted with the test object; tests work in their own subfolders,
    // or in a QTemporaryDir of their own when the folder listing must begin empty.
    QTemporaryDir m_dir;
};

void TestPdf::initTestCase()
{
    // Runs before any test; without a usable folder none of the later paths would exist.
    QVERIFY(m_dir.isValid());
}

void TestPdf::fivePages()
{
    const QString folder = m_dir.filePath("five");
    QDir().mkpath(folder);
    // An encrypted run with AutoLaunch on, which exercises metadata, protection, outline, open
    // action and text placement in one go.
    Report r(2, folder);
    const QString file = folder + "/rapport.PDF";
    r.engine.PdfFileName = file;
    r.engine.EncryptPdf = true;
    r.engine.AutoLaunch = true;
    QCOMPARE(r.engine.Execute(), TRunResult::Completed);
    QVERIFY2(r.engine.LastError.isEmpty(), qPrintable(r.engine.LastError));
    // AutoLaunch opens the finished file, and only once.
    QCOMPARE(r.opened, QStringList{file});
    // Nothing but the file and the secret's folder is left behind.
    QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             (QStringList{"rapport.PDF", "secret"}));

    const QString info = pdfInfo(file);
    QCOMPARE(infoField(info, "Pages"), QString("5"));
    // A4 is 595 by 841 or 842 points, allowing for how pdfinfo rounds.
    QVERIFY2(infoField(info, "Page size").contains(QRegularExpression(R"(^595(\.\d+)? x 84[12](\.\d+)? pts \(A4\))")),
             qPrintable(info));
    QCOMPARE(infoField(info, "Title"), QString("CHANTIER A.KLD"));
    QCOMPARE(infoField(info, "Author"), GetApplicationTitle());
    QCOMPARE(infoField(info, "Producer"), GetApplicationTitle());
    // Printing is allowed; copying, changing and adding notes are not.
    QVERIFY2(infoField(info, "Encrypted").contains("print:yes copy:no change:no addNotes:no"),
             qPrintable(info));
    QVERIFY(infoField(info, "Encrypted").contains("AES-256"));

    int code = -1;
    // qpdf exits with 0 only when its structural check finds nothing wrong.
    run("qpdf", {"--check", file}, &code);
    QCOMPARE(code, 0);

    const QString enc = run("qpdf", {"--show-encryption", file});
    // R = 6 is the standard security handler revision for AES-256.
    QVERIFY2(enc.contains("R = 6"), qPrintable(enc));
    QVERIFY(enc.contains("Supplied password is user password"));   // the empty one
    QVERIFY(enc.contains("print high resolution: allowed"));
    QVERIFY(enc.contains("modify document assembly: not allowed"));
    QVERIFY(enc.contains("extract for any purpose: not allowed"));
    QVERIFY(enc.contains("modify anything: not allowed"));
    // Uses the same folder the engine was given, so qpdf recognising this value as the owner
    // password shows the run used exactly this secret.
    const QString secret = plat::pdfOwnerSecret(folder + "/secret");
    const QString owner = run("qpdf", {"--password=" + secret, "--show-encryption", file});
    QVERIFY(owner.contains("Supplied password is owner password"));

    // qpdf's JSON version 2 lists outline entries with their titles, kids and 1-based destination
    // page.
    const QJsonObject json =
        QJsonDocument::fromJson(run("qpdf", {"--json=2", "--json-key=outlines", file}).toUtf8())
            .object();
    const QJsonArray outlines = json.value("outlines").toArray();
    // A flat list: five entries with no children, entry i pointing to page i + 1.
    QCOMPARE(outlines.size(), 5);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(outlines[i].toObject().value("title").toString(), captions[i]);
        QCOMPARE(outlines[i].toObject().value("kids").toArray().size(), 0);
        QCOMPARE(outlines[i].toObject().value("destpageposfrom1").toInt(), i + 1);
    }

    QPDF pdf;
    // Opening with an empty password works because only the owner password is set.
    pdf.processFile(file.toLocal8Bit().constData(), "");
    QPDFObjectHandle root = pdf.getRoot();
    // /UseNone leaves the outline panel closed when the file opens.
    QCOMPARE(QString::fromStdString(root.getKey("/PageMode").getName()), QString("/UseNone"));
    // The open action is [first page, /Fit]: the viewer shows page 1 fitted to the window.
    QPDFObjectHandle open = root.getKey("/OpenAction");
    QVERIFY(open.isArray());
    QCOMPARE(QString::fromStdString(open.getArrayItem(1).getName()), QString("/Fit"));
    QVERIFY(open.getArrayItem(0).getObjGen()
            == QPDFPageDocumentHelper(pdf).getAllPages().front().getObjectHandle().getObjGen());

    for (int p = 1; p <= 5; ++p) {
        // The same page as first and last, with "-" sending the text to standard output.
        const QString text = run("pdftotext", {"-f", QString::number(p), "-l", QString::number(p),
                                               file, "-"});
        QVERIFY2(text.contains(QString("Repère%1").arg(p)), qPrintable(text));
        QVERIFY(text.contains(QString("Page : %1/5").arg(p)));
    }
    // x = 100 with a 10 mm margin lies 20 mm from the edge; y = 100, 20 mm from the top.
    const QList<Word> page1 = words(file, 1), page2 = words(file, 2);
    const Word* w = find(page1, "Repère1");
    QVERIFY(w);
    // 200 tenths = 20 mm = 200 / 25.4 * 7.2 ≈ 56.7 points; the tolerance is 0.6 pt across and 1.5
    // pt down.
    QVERIFY2(qAbs(w->xMin - 200 / 25.4 * 7.2) < 0.6, qPrintable(QString::number(w->xMin)));
    QVERIFY2(qAbs(w->yMin - 200 / 25.4 * 7.2) < 1.5, qPrintable(QString::number(w->yMin)));
    // Centred on x = 1800: 190 mm.
    const Word* num = find(page2, "2/5");
    const Word* pg = find(page2, "Page");
    QVERIFY(num && pg);
    // 1800 + 100 tenths of margin = 190 mm ≈ 538.6 points; the midpoint from the left of "Page" to
    // the right of "2/5" must lie within 1.5 pt of it.
    QVERIFY(qAbs((pg->xMin + num->xMax) / 2 - 1900 / 25.4 * 7.2) < 1.5);
}

void TestPdf::unprotected()
{
    const QString folder = m_dir.filePath("plain");
    QDir().mkpath(folder);
    Report r(2, folder);
    // Without encryption or AutoLaunch, the file is written, left unopened and unprotected.
    r.engine.PdfFileName = folder + "/plain.pdf";
    r.engine.EncryptPdf = false;
    r.engine.AutoLaunch = false;
    QCOMPARE(r.engine.Execute(), TRunResult::Completed);
    QVERIFY(r.opened.isEmpty());
    QCOMPARE(infoField(pdfInfo(r.engine.PdfFileName), "Encrypted"), QString("no"));
    // No secret folder is made when protection is off.
    QVERIFY(!QFile::exists(folder + "/secret"));
}

void TestPdf::noFileUnlessComplete_data()
{
    // Each row gives the page to stop on, the page to throw on, whether an older file sits at the
    // target, and the expected result as an int.
    QTest::addColumn<int>("stopPage");
    QTest::addColumn<int>("throwPage");
    QTest::addColumn<bool>("earlierFile");
    QTest::addColumn<int>("result");
    // Rows cover stopping and throwing, at the first, middle and last pages, with and without an
    // older file to keep.
    QTest::newRow("stop on p2, earlier file") << 2 << 0 << true << int(TRunResult::Stopped);
    QTest::newRow("stop on the last page") << 5 << 0 << false << int(TRunResult::Stopped);
    QTest::newRow("drawer error on p3, earlier file") << 0 << 3 << true << int(TRunResult::Failed);
    QTest::newRow("drawer error on p1") << 0 << 1 << false << int(TRunResult::Failed);
}

void TestPdf::noFileUnlessComplete()
{
    QFETCH(int, stopPage);
    QFETCH(int, throwPage);
    QFETCH(bool, earlierFile);
    QFETCH(int, result);
    // A fresh folder for each row, so the listings compare only what this run does.
    QTemporaryDir dir;
    const QString file = dir.filePath("rapport.PDF");
    // A known older file whose bytes must survive a run that does not complete.
    if (earlierFile) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ancien rapport");
    }
    Report r(2, dir.path());
    // The secret goes under m_dir, not dir, so dir holds nothing but the PDF and the listings stay
    // comparable.
    r.engine.SecretFolder = m_dir.filePath("secret");
    r.engine.PdfFileName = file;
    r.engine.EncryptPdf = true;
    r.engine.AutoLaunch = true;
    r.stopPage = stopPage;
    r.throwPage = throwPage;
    // The document being drawn is never a file of the folder under any name.
    const QStringList before = QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    QList<QStringList> during;
    // Keeps the original drawer and wraps it, so the folder is listed before each page is drawn.
    const auto draw = r.engine.OnDrawPage;
    r.engine.SetOnDrawPage([&](std::uint16_t p, bool& last) {
        during << QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
        draw(p, last);
    });
    QCOMPARE(int(r.engine.Execute()), result);
    // Makes sure the drawer ran at least once, so the loop below checked something.
    QVERIFY(!during.isEmpty());
    for (const QStringList& seen : during)
        QCOMPARE(seen, before);
    // A run that does not complete never opens a file, even with AutoLaunch on.
    QVERIFY(r.opened.isEmpty());
    if (throwPage)
        QCOMPARE(r.engine.LastError, QString("échec du dessin"));
    // Afterwards only the older file remains, or nothing at all.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             earlierFile ? QStringList{"rapport.PDF"} : QStringList{});
    if (earlierFile) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("ancien rapport"));
    }
}

void TestPdf::unwritableFolderFails()
{
    Report r(2, m_dir.path());
    // The parent folder "absent" is never created, so Execute must fail and name the path in
    // LastError.
    r.engine.PdfFileName = m_dir.filePath("absent/rapport.PDF");
    r.engine.EncryptPdf = false;
    QCOMPARE(r.engine.Execute(), TRunResult::Failed);
    QVERIFY(r.engine.LastError.contains("absent/rapport.PDF"));
    QVERIFY(r.opened.isEmpty());
}

void TestPdf::ownerSecretKept()
{
    const QString folder = m_dir.filePath("keyfolder");
    // The folder is not created beforehand; the first call makes it along with the secret, and the
    // later stat proves the file is there.
    const QString first = plat::pdfOwnerSecret(folder);
    // At least 20 characters, and a second call returns the same value.
    QVERIFY(first.size() >= 20);
    QCOMPARE(plat::pdfOwnerSecret(folder), first);
    struct stat st {};
    const QByteArray path = QFile::encodeName(folder + "/" + plat::PdfOwnerSecretFile);
    QCOMPARE(::stat(path.constData(), &st), 0);
    // The mask keeps only the permission bits: read and write for the owner alone.
    QCOMPARE(int(st.st_mode & 0777), 0600);
    // Each installation draws its own.
    QVERIFY(plat::pdfOwnerSecret(m_dir.filePath("other")) != first);
    // An emptied secret is replaced, never used as "no password".
    QFile f(QString::fromLocal8Bit(path));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.close();
    const QString renewed = plat::pdfOwnerSecret(folder);
    QVERIFY(renewed.size() >= 20 && renewed != first);
    // Asking for protection without a password is refused.
    plat::PdfPostOptions o;
    o.encrypt = true;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, plat::postProcessPdf(QByteArray("%PDF-1.4"), o));
}

void TestPdf::ownerSecretTwoProcessesAtOnce()
{
    // Two first runs at the same moment: each must end with the key that is on disk, or one of
    // the two PDFs would carry an owner password kept nowhere.
    for (int trial = 0; trial < 40; ++trial) {
        const QString folder = m_dir.filePath(QStringLiteral("race%1").arg(trial));
        QVERIFY(QDir().mkpath(folder));
        // go works as a starting gate: both children block reading it until the parent closes its
        // write end and the read returns end-of-file.
        int go[2];
        QCOMPARE(::pipe(go), 0);
        int out[2][2];
        pid_t pids[2];
        for (int c = 0; c < 2; ++c) {
            QCOMPARE(::pipe(out[c]), 0);
            pids[c] = ::fork();
            QVERIFY(pids[c] >= 0);
            if (pids[c] == 0) {
                ::close(go[1]);
                char b;
                [[maybe_unused]] auto r = ::read(go[0], &b, 1);   // released together
                QByteArray key;
                try {
                    // An exception turns into "!", which can never match the stored key, so the
                    // trial fails instead of the child falling into the test framework.
                    key = plat::pdfOwnerSecret(folder).toLatin1();
                } catch (...) {
                    key = "!";
                }
                [[maybe_unused]] auto w = ::write(out[c][1], key.constData(), size_t(key.size()));
                ::_exit(0);
            }
            ::close(out[c][1]);
        }
        ::close(go[0]);
        ::close(go[1]);   // both children wake
        QByteArray keys[2];
        for (int c = 0; c < 2; ++c) {
            char buf[256];
            ssize_t n;
            // Reads until end-of-file, then waitpid reaps the child so no zombie is left between
            // trials.
            while ((n = ::read(out[c][0], buf, sizeof buf)) > 0)
                keys[c].append(buf, n);
            ::close(out[c][0]);
            int status = 0;
            ::waitpid(pids[c], &status, 0);
        }
        QFile f(folder + "/" + plat::PdfOwnerSecretFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Trimmed before comparing with the keys the children sent, which were converted with
        // toLatin1.
        const QByteArray onDisk = f.readAll().trimmed();
        QVERIFY(onDisk.size() >= 20);
        QCOMPARE(keys[0], onDisk);
        QCOMPARE(keys[1], onDisk);
        // No temporary file is left beside the key.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

void TestPdf::pictureEmbeddedOnce()
{
    // The same logo on every page of a run: decoded and embedded once, drawn on each page.
    QImage logo(64, 48, QImage::Format_RGB32);
    logo.fill(QColor(20, 60, 200));
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    QVERIFY(logo.save(&buf, "JPEG"));
    Report r(2, m_dir.path());
    r.engine.EncryptPdf = false;
    const QString file = m_dir.filePath("logos.pdf");
    r.engine.PdfFileName = file;
    // This drawer never sets last, yet the run still ends after the five pages in
    // FirstPage..LastPage, as the count of 10 shows.
    r.engine.SetOnDrawPage([&](std::uint16_t, bool&) {
        r.engine.DrawBitmapFile(jpeg, r.engine.Canvas, QRect(100, 100, 400, 300), true, false);
        // A copy of the bytes is the same picture.
        r.engine.DrawBitmapFile(QByteArray(jpeg.constData(), jpeg.size()), r.engine.Canvas,
                                QRect(600, 100, 400, 300), true, false);
    });
    QCOMPARE(r.engine.Execute(), TRunResult::Completed);
    // The first two lines of pdfimages -list are the header and a rule.
    const QStringList lines = run("pdfimages", {"-list", file}).split(u'\n', Qt::SkipEmptyParts);
    QSet<QString> objects;
    int drawn = 0;
    for (const QString& line : lines.mid(2)) {
        const QStringList cols = line.simplified().split(u' ');
        QVERIFY(cols.size() > 11);
        objects.insert(cols[10]);   // the object number ("object ID" spans two columns)
        ++drawn;
    }
    // 5 pages times 2 draws makes 10 image uses, all of which must share a single object.
    QCOMPARE(drawn, 10);
    QCOMPARE(objects.size(), 1);
}

namespace {
// Encodes with QImageWriter, optionally as a progressive JPEG, so rows can test both kinds.
QByteArray jpegOf(const QImage& image, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QImage filled(int w, int h, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}
} // namespace

void TestPdf::jpegFacts_data()
{
    // A components value of 0 means embeddableJpeg turned the bytes down; width and height are
    // then not checked.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("components");
    const QByteArray colour = jpegOf(filled(64, 48, Qt::darkCyan));
    QTest::newRow("colour") << colour << 64 << 48 << 3;
    QTest::newRow("grey") << jpegOf(filled(30, 20, Qt::gray, QImage::Format_Grayscale8)) << 30 << 20 << 1;
    QTest::newRow("progressive") << jpegOf(filled(50, 40, Qt::red), true) << 50 << 40 << 3;
    QTest::newRow("cut short") << colour.left(colour.size() / 2) << 0 << 0 << 0;
    QTest::newRow("damaged") << QByteArray("\xFF\xD8\xFF\xE0 pas une photo", 18) << 0 << 0 << 0;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    filled(8, 8, Qt::blue).save(&buffer, "PNG");
    // A PNG and an empty array must also be turned down.
    QTest::newRow("png") << png << 0 << 0 << 0;
    QTest::newRow("empty") << QByteArray() << 0 << 0 << 0;
}

void TestPdf::jpegFacts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, components);
    const plat::JpegFacts facts = plat::embeddableJpeg(bytes);
    QCOMPARE(facts.components, components);
    if (components) {
        QCOMPARE(facts.width, width);
        QCOMPARE(facts.height, height);
    }
}

void TestPdf::photosEmbeddedAsTheyAre()
{
    // Each page's photo goes into the protected PDF as its own JPEG bytes, neither decoded nor
    // encoded again; a picture drawn on every page is there once.
    const QList<QColor> colours{QColor(200, 30, 30), QColor(30, 160, 60), QColor(40, 60, 200),
                                QColor(230, 200, 40), QColor(120, 40, 150)};
    QList<QByteArray> photos;
    for (const QColor& c : colours)
        photos << jpegOf(filled(160, 120, c));
    // A grey logo 40 wide; that width tells it apart from the 160-wide photos when the images are
    // read back.
    const QByteArray logo = jpegOf(filled(40, 60, Qt::black, QImage::Format_Grayscale8));
    const QString folder = m_dir.filePath("photos");
    QDir().mkpath(folder);
    Report r(2, folder);
    r.engine.PdfFileName = folder + "/photos.pdf";
    r.engine.EncryptPdf = true;
    r.engine.SetOnDrawPage([&](std::uint16_t p, bool& last) {
        TSuperPrint& e = r.engine;
        // The photo box is 800 by 800 tenths at (100, 100); a 160 by 120 picture fitted into it is
        // 800 wide and 600 high.
        e.DrawBitmapFile(photos[p - 1], e.Canvas, QRect(e.ToDeviceX(100), e.ToDeviceY(100), e.ToDeviceW(800), e.ToDeviceH(800)),
                         true, false);
        e.DrawBitmapFile(logo, e.Canvas, QRect(e.ToDeviceX(1200), e.ToDeviceY(100), e.ToDeviceW(200), e.ToDeviceH(300)),
                         true, false);
        last = p == e.PageCount;
    });
    QCOMPARE(r.engine.Execute(), TRunResult::Completed);

    QPDF pdf;
    pdf.processFile(r.engine.PdfFileName.toLocal8Bit().constData(), "");
    std::set<QPDFObjGen> logos;
    int page = 0;
    for (QPDFPageObjectHelper p : QPDFPageDocumentHelper(pdf).getAllPages()) {
        // Maps each image resource name on the page to its XObject: one photo and one logo per
        // page.
        std::map<std::string, QPDFObjectHandle> images = p.getImages();
        QCOMPARE(images.size(), size_t(2));
        for (auto& [name, image] : images) {
            QPDFObjectHandle dict = image.getDict();
            // /DCTDecode, together with raw stream bytes equal to the originals, shows the JPEG
            // went in unchanged.
            QCOMPARE(QString::fromStdString(dict.getKey("/Filter").getName()), QString("/DCTDecode"));
            const std::shared_ptr<Buffer> raw = image.getRawStreamData();
            const QByteArray bytes(reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize()));
            if (dict.getKey("/Width").getIntValue() == 40) {
                QCOMPARE(bytes, logo);
                QCOMPARE(QString::fromStdString(dict.getKey("/ColorSpace").getName()), QString("/DeviceGray"));
                // The object IDs of every logo use are collected; one ID means one shared object.
                logos.insert(image.getObjGen());
            } else {
                // page counts from 0, so it indexes photos directly.
                QCOMPARE(bytes, photos[page]);
                QCOMPARE(dict.getKey("/Height").getIntValue(), 120ll);
                QCOMPARE(QString::fromStdString(dict.getKey("/ColorSpace").getName()), QString("/DeviceRGB"));
                // No soft mask was added to the photos.
                QVERIFY(!dict.hasKey("/SMask"));
            }
        }
        ++page;
    }
    QCOMPARE(page, 5);
    QCOMPARE(logos.size(), 1);
    // And the viewer shows each photo where it was drawn, fitted into its box.
    const QString png = folder + "/page3";
    // Renders page 3 at 72 dpi to "<png>.png", so one pixel is one point.
    run("pdftoppm", {"-r", "72", "-f", "3", "-l", "3", "-png", "-singlefile", r.engine.PdfFileName, png});
    const QImage shown(png + ".png");
    const double pt = 72 / 25.4 / 10;   // points per tenth of a millimetre
    // (100 margin + 100 + 400) tenths = 600 × 0.2835 ≈ 170 px; page 3's photo is (40, 60, 200), so
    // blue ≈ 200 and red < 60.
    const QColor centre = shown.pixelColor(int((100 + 100 + 400) * pt), int((100 + 100 + 400) * pt));
    QVERIFY2(qAbs(centre.blue() - 200) < 12 && centre.red() < 60, qPrintable(centre.name()));
    // (100 + 100 + 760) tenths = 960 × 0.2835 ≈ 272 px down, still inside the drawn box.
    const QColor outside = shown.pixelColor(int((100 + 100 + 400) * pt), int((100 + 100 + 760) * pt));
    QCOMPARE(outside, QColor(Qt::white));   // 160 x 120 fills the width: 600 tenths high
}

void TestPdf::finishingFailureKeepsEarlierFile()
{
    // A document that cannot be finished (here a photo that was never drawn) replaces nothing
    // and leaves no file behind.
    QTemporaryDir dir;
    const QString file = dir.filePath("rapport.pdf");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ancien rapport");
    }
    QTemporaryFile draft;
    QVERIFY(draft.open());
    {
        // The writer and painter are destroyed at the closing brace, finishing the PDF before
        // flush.
        QPdfWriter writer(&draft);
        QPainter painter(&writer);
        painter.drawLine(0, 0, 100, 100);
    }
    // Flushed so that everything written is in the file behind draft.handle().
    draft.flush();
    plat::PdfPostOptions options;
    options.encrypt = true;
    options.ownerPassword = "proprietaire";
    // This JPEG, with facts {10, 10, 3}, is listed, but the draft never drew it.
    options.jpegs.push_back({jpegOf(filled(10, 10, Qt::red)), {10, 10, 3}});
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, plat::postProcessPdfFile(draft.handle(), file, options));
    // A draft cut short is refused, never finished as a shorter document.
    QTemporaryFile cut;
    QVERIFY(cut.open());
    draft.seek(0);
    // Drops the last 40 bytes, so the file ends before its proper end.
    cut.write(draft.readAll().chopped(40));
    cut.flush();
    // With jpegs cleared, truncation is the only reason for this failure.
    options.jpegs.clear();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, plat::postProcessPdfFile(cut.handle(), file, options));
    // After both failures the folder holds only the older file, with its bytes unchanged.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList{"rapport.pdf"});
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("ancien rapport"));
    // Without the missing photo the whole draft is finished in place.
    plat::postProcessPdfFile(draft.handle(), file, options);
    // The older file is now replaced by the finished, AES-256 protected draft.
    QVERIFY(infoField(pdfInfo(file), "Encrypted").contains("AES-256"));
}

void TestPdf::printerMatchesPdf()
{
    const QString folder = m_dir.filePath("printer");
    QDir().mkpath(folder);
    const QString pdfFile = folder + "/export.pdf";
    const QString printed = folder + "/printed.pdf";
    {
        // A three-page PDF run whose word positions are the reference for the printed copy.
        Report r(2, folder);
        r.engine.PdfFileName = pdfFile;
        r.engine.EncryptPdf = false;
        r.engine.LastPage = 3;
        QCOMPARE(r.engine.Execute(), TRunResult::Completed);
    }
    {
        // Mode 1 prints to a QPrinter; PDF output lets poppler read the result.
        Report r(1, folder);
        QPrinter& printer = r.engine.Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        // A printer whose printable area starts 5 mm in from every edge.
        r.engine.HardwareMargins = [](const QPrinter& p) {
            const double mm = QPageLayout::Millimeter == p.pageLayout().units() ? 1.0
                              : p.pageLayout().units() == QPageLayout::Point ? 72 / 25.4
                              : p.pageLayout().units() == QPageLayout::Inch  ? 1 / 25.4
                                                                             : 1.0;
            return QMarginsF(5 * mm, 5 * mm, 5 * mm, 5 * mm);
        };
        r.engine.Title = "Strativore - CHANTIER A.KLD";
        r.engine.LastPage = 3;
        // Two copies of three pages make 6 sheets, printed in the order 1, 2, 3, 1, 2, 3.
        r.engine.Copies = 2;
        QCOMPARE(r.engine.Execute(), TRunResult::Completed);
        // With equal margins on every side, the offset is positive and the same on both axes.
        QVERIFY(r.engine.PhysicalOffsetX > 0);
        QCOMPARE(r.engine.PhysicalOffsetX, r.engine.PhysicalOffsetY);
    }
    QCOMPARE(infoField(pdfInfo(printed), "Pages"), QString("6"));
    const int order[] = {1, 2, 3, 1, 2, 3};
    for (int sheet = 1; sheet <= 6; ++sheet)
        QVERIFY(find(words(printed, sheet), QString("Repère%1").arg(order[sheet - 1])));

    const double mm = 72 / 25.4;
    const double spaceExport = 0.2778 * 12 * 72 / 96.0;     // 12 px font at 96 ppi
    const double spacePrinter = 0.2778 * 153 * 72 / 1200.0;  // 153 px font at 1200 dpi
    for (int sheet = 1; sheet <= 3; ++sheet) {
        const QList<Word> a = words(pdfFile, sheet), b = words(printed, sheet);
        for (const QString& text : {QString("Repère%1").arg(sheet), QString("Commune"),
                                    QString("%1/5").arg(sheet)}) {
            const Word* wa = find(a, text);
            const Word* wb = find(b, text);
            QVERIFY2(wa && wb, qPrintable(text));
            // Within 0.5 mm ≈ 1.42 pt: the printed page must cancel the 5 mm printable-area
            // offset.
            QVERIFY2(qAbs(wa->xMin - wb->xMin) < 0.5 * mm,
                     qPrintable(QString("%1: %2 / %3").arg(text).arg(wa->xMin).arg(wb->xMin)));
            QVERIFY2(qAbs(wa->yMin - wb->yMin) < 0.5 * mm,
                     qPrintable(QString("%1: %2 / %3").arg(text).arg(wa->yMin).arg(wb->yMin)));
        }
        // Label and value: the value follows the label after two spaces in the PDF run, one on
        // the printer, and wraps to the label's left edge.
        for (const auto& [list, gapSpaces, space] :
             {std::tuple{a, 2, spaceExport}, std::tuple{b, 1, spacePrinter}}) {
            const Word* label = find(list, "Commune");
            const Word* colon = find(list, ":");
            const Word* value = find(list, "Valeur");
            QVERIFY(label && colon && value);
            // Within 1 pt of the label's top, so the value begins on the label's own line.
            QVERIFY(qAbs(value->yMin - label->yMin) < 1);
            const double gap = value->xMin - colon->xMax;
            // Two spaces at 2.50 pt allow 4.5 to 8.0 pt; one space at 2.55 pt allows about 2.0 to
            // 5.6 pt.
            QVERIFY2(gap >= (gapSpaces - 0.2) * space && gap < (gapSpaces + 1.2) * space,
                     qPrintable(QString("gap %1, space %2").arg(gap).arg(space)));
            // Picks the leftmost word starting below the label's bottom but less than 20 pt below
            // it, that is, the start of the next line.
            const Word* wrapped = nullptr;
            for (const Word& w : list)
                if (w.yMin > label->yMax && w.yMin < label->yMax + 20 && (!wrapped || w.xMin < wrapped->xMin))
                    wrapped = &w;
            QVERIFY(wrapped);
            QVERIFY2(qAbs(wrapped->xMin - label->xMin) < 1.0,
                     qPrintable(QString("%1 at %2").arg(wrapped->text).arg(wrapped->xMin)));
        }
    }
}

void TestPdf::previewMatchesPdf()
{
    const QString folder = m_dir.filePath("preview");
    QDir().mkpath(folder);
    Report r(2, folder);
    r.engine.PdfFileName = folder + "/page.pdf";
    r.engine.EncryptPdf = false;
    r.engine.LastPage = 1;
    // Exports page 1 alone; its word boxes are the reference for the preview.
    QCOMPARE(r.engine.Execute(), TRunResult::Completed);
    const QList<Word> list = words(r.engine.PdfFileName, 1);

    // The same page drawn on the preview bitmap at 96 dots per inch with no offset.
    for (double zoom : {1.0, 2.0}) {
        r.engine.Mode = 0;
        r.engine.Zoom = zoom;
        TPreviewCanvas preview;
        preview.begin(r.engine);
        QCOMPARE(preview.image().width(), report::roundEven(2100 * zoom));
        bool last = false;
        // Calls the drawer directly, without Execute, so it paints into the preview begun above
        // with the engine in mode 0.
        r.engine.OnDrawPage(1, last);
        preview.end();
        for (const QString& text : {QString("Repère1"), QString("Commune")}) {
            const Word* w = find(list, text);
            QVERIFY(w);
            // Preview pixels per PDF point: 96 / 72 × zoom, which is 1.33 at zoom 1 and 2.67 at
            // zoom 2.
            const double px = 96 / 72.0 * zoom;
            // The box starts 10 px left of the word and is 11 px wider, so ink falling just
            // outside the PDF's box is still caught.
            const QRect area(int(w->xMin * px) - 10, int(w->yMin * px),
                             int((w->xMax - w->xMin) * px) + 11, int((w->yMax - w->yMin) * px));
            QImage img = preview.image().copy(area);
            int left = INT_MAX, right = -1;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qGray(img.pixel(x, y)) < 160) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            QVERIFY2(right >= 0, qPrintable(text));
            // The leftmost ink must be within 2 × zoom px of the word's PDF left edge, and the
            // rightmost within 3 × zoom px of its right edge.
            QVERIFY2(qAbs(area.left() + left - w->xMin * px) <= 2 * zoom,
                     qPrintable(QString("%1: %2 / %3").arg(text).arg(area.left() + left).arg(w->xMin * px)));
            QVERIFY(qAbs(area.left() + right - w->xMax * px) <= 3 * zoom);
        }
    }
}

// Creates the application object and runs each private slot in declaration order, with _data rows
// feeding their tests.
QTEST_MAIN(TestPdf)
#include "tst_pdf.moc"
