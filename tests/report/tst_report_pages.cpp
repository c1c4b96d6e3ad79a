// The report's pages written as PDF through the page table and the page drawers, read back
// with poppler: page order, footers, watermark, verdict colours, pictures that do not decode,
// the penetrogram and measurement pages, and the report test tool.
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "model/TextNumbers.h"
#include "platform/Locale.h"
#include "platform/StringList.h"
#include "report/ImpDlg.h"
#include "report/ReportLayout.h"
#include "report/ReportPictures.h"
#include "report/SuperPrint.h"
#include "view/penetro/CourbesRef.h"
#include "PdfTools.h"
#include "RecordingTarget.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QSet>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace pdftools;

namespace {

// Report x or y in tenths of a millimetre to PDF points, with a 10 mm margin.
double pt(int tenths) { return (tenths + 100) / 254.0 * 72; }

// Encodes a solid 120 x 80 picture in the named Qt format; that size is how the photos are
// recognised in the PDF image listing.
QByteArray pictureBytes(const char* format, QColor color = Qt::darkBlue)
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

struct PdfReport {
    // Declared before job, which is constructed from it.
    Settings settings;
    TRapportPenetro job{settings};
    TSuperPrint engine;
    // Used as the engine's progress dialog.
    TImpDlg dialog;
    QString file;

    // Builds a type-4 job with all five sections on and distinct cover and page footer texts, so
    // footer tests can tell which set a page printed.
    explicit PdfReport(const QString& path) : file(path)
    {
        TEnteteRapport& h = job.Entete;
        h.TypeRapport = 4;
        h.AvecPageGarde = h.AvecCriteres = h.AvecSynthese = h.AvecPenetrogrammes = h.AvecTableauxMesures = true;
        h.Cartouche1 = "Adresse un";
        h.Cartouche2 = "Adresse deux";
        h.Cartouche3 = "Adresse trois";
        h.Pages1 = "Pied un";
        h.Pages2 = "Pied deux";
        // No logo file by default; tests that need one set it.
        job.Cartouche.FichierLogo.clear();
        job.Cartouche.NumDossier = "D-17";
        job.Cartouche.MaitreOuvrage = "Ville";
        job.NomFichier = "CHANTIER.KLD";
        engine.Mode = 2;
        // Progress goes to the dialog member, which lives as long as the engine.
        engine.ProgressDialog = &dialog;
        engine.FontPercent = [] { return 100; };
        engine.ScreenPpi = [] { return 96; };
        engine.OpenFile = [](const QString&) {};
        engine.AutoLaunch = false;
        engine.Copies = 1;
        engine.FirstPage = 1;
        // From page 1 up to MaxPages covers the whole report.
        engine.LastPage = TSuperPrint::MaxPages;
        engine.SetDocument(&job);
        // The page callbacks route back to the engine's own builders and drawers, so the PDF goes
        // through the same path as a real run.
        engine.SetOnBuildPages([this] { engine.BuildPages(); });
        engine.SetOnDrawPage([this](std::uint16_t p, bool& last) { engine.DrawPage(p, last); });
    }
    // A function B test, 40 blows down to about 1 m.
    TTestPenetro& addTest(const QString& number, const QString& address = "Rue A")
    {
        // AddTest returns a pointer into the job; the reference stays tied to the job's storage.
        TTestPenetro& t = *job.AddTest();
        t.NumEssai = number;
        t.Adresse = address;
        t.PoidsMouton = "64";
        t.MasseTige = "6";
        t.ProfPreTrou = "100";
        t.ProfGraphique = "1200";
        t.DateEssai = 45048;   // 02/05/2023
        for (int i = 0; i < 40; ++i)
            t.Mesures.add(QString("%1=1").arg(15 + i % 7));
        return t;
    }
    bool write(bool watermark = false)
    {
        // Margins come from the header at write time, so header changes made after construction
        // still apply.
        engine.PdfFileName = file;
        engine.LeftMargin = job.Entete.Marge;
        engine.TopMargin = job.Entete.MargeH;
        engine.Watermark = watermark;
        // Execute runs the whole job; on failure the engine's LastError is logged as a warning for
        // the test output.
        const TRunResult r = engine.Execute();
        if (r != TRunResult::Completed)
            qWarning("%s", qPrintable(engine.LastError));
        return r == TRunResult::Completed;
    }
    int pages() const
    {
        // Reads the page count from pdfinfo's "Pages:" line; without a match the capture is empty
        // and toInt gives 0.
        const QString info = run("pdfinfo", {file});
        return QRegularExpression(R"(Pages:\s+(\d+))").match(info).captured(1).toInt();
    }
    QString text(int page) const
    {
        // pdftotext writes one page to standard output when the output name is "-".
        return run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), file, "-"});
    }
    // The page at 72 dots per inch (one pixel per point), without smoothing.
    QImage image(int page) const
    {
        // Each page gets its own base name; with -singlefile pdftoppm writes base + ".png" without
        // a page suffix.
        const QString base = file + QString("-p%1").arg(page);
        // At 72 dpi a pixel is one PDF point, so word boxes from the text layer index pixels
        // directly; anti-aliasing is off so exact colours such as the watermark's grey survive.
        run("pdftoppm", {"-r", "72", "-aa", "no", "-aaVector", "no", "-png", "-singlefile", "-f",
                         QString::number(page), "-l", QString::number(page), file, base});
        return QImage(base + ".png").convertToFormat(QImage::Format_RGB32);
    }
};

QString squeezed(QString s)
{
    // Dropping all whitespace lets a phrase match even when pdftotext breaks it across lines or
    // spaces out its letters.
    s.remove(QRegularExpression("\\s"));
    return s;
}

// Pixels of the image inside a word's box that satisfy the test.
int countPixels(const QImage& image, const Word& w, const std::function<bool(QColor)>& test)
{
    // The box bounds are truncated to int and included at both ends; pixels outside the image are
    // skipped rather than read.
    int n = 0;
    for (int y = int(w.yMin); y <= int(w.yMax); ++y)
        for (int x = int(w.xMin); x <= int(w.xMax); ++x)
            if (image.rect().contains(x, y) && test(image.pixelColor(x, y)))
                ++n;
    return n;
}

// A test whose page is as full as a real one gets: ten zones whose materials take several
// lines, eight torque readings, accreditation lines, observations and a photo.
TTestPenetro& addCrowdedTest(PdfReport& r, const QString& number)
{
    // The long address is meant to take more than one line in the column.
    TTestPenetro& t = r.addTest(number, "12 avenue de la République, lotissement Les Coteaux");
    t.OriginesClassif = "Fiches matériaux fournies par l'entreprise de pose";
    t.TypeOuvrage = "Assainissement eaux usées DN 200";
    t.Latitude = 45.76123456;
    t.Longitude = 4.83567891;
    t.ProfVisee = "1500";
    t.ProfAtteinte = "1230";
    t.NbrCoups = "40";
    const QStringList materials = {
        "Grave non traitée 0/31,5 issue de concassage",
        "Sable de carrière 0/4 lavé, humidité moyenne",
        "Matériau d'apport recyclé 0/20, quelques éléments de béton",
        "Grave naturelle roulée 0/40 avec fines argileuses",
    };
    // Thicknesses 0.12, 0.24 … 1.20; the material cycles through the four texts by i mod 4.
    for (int i = 1; i <= 10; ++i)
        t.Zones.add(QString("q4;%1;%2;D1;D1q4").arg(i * 0.12, 0, 'f', 2).arg(materials[i % materials.size()]));
    for (int i = 0; i < 8; ++i)
        t.Couples.add(QString("%1 à %2m=%3").arg(i).arg(i + 1).arg(11 + 2 * i));
    // Comma text: each quoted item becomes one line of the block.
    t.Accreditation = "\"Essai réalisé sous accréditation\",\"Portée disponible sur demande\",\"Laboratoire n° 1-2345\"";
    t.Observations = "\"Terrain humide en surface, présence de cailloux vers 0,80 m\",\"Regard amont non visitable\"";
    t.Photo = pictureBytes("JPG", Qt::darkGreen);
    return t;
}

// The texts of the first sheet drawn through the recording target.
QList<DrawnText> recordFirstSheet(PdfReport& r)
{
    // The recording target fills texts with every drawn string and its measured and visible boxes.
    QList<DrawnText> texts;
    QStringList log;
    // Every sheet the run opens gets a recording target in place of the PDF writer.
    r.engine.TargetFactory = [&](int) { return std::make_unique<RecordingTarget>(log, texts); };
    r.engine.PdfFileName = r.file;
    r.engine.LeftMargin = r.job.Entete.Marge;
    r.engine.TopMargin = r.job.Entete.MargeH;
    if (r.engine.Execute() != TRunResult::Completed)
        qWarning("%s", qPrintable(r.engine.LastError));
    // Reset, so a later write on the same report goes back to the PDF.
    r.engine.TargetFactory = nullptr;
    QList<DrawnText> first;
    // Only sheet 0 is kept, and blank strings are dropped since they carry nothing to check.
    for (const DrawnText& t : texts)
        if (t.sheet == 0 && !t.text.trimmed().isEmpty())
            first << t;
    return first;
}

// Every text of the left column is whole, inside the column and the frame, and over no other.
void checkColumn(const QList<DrawnText>& texts, const TSuperPrint& e, const QStringList& wanted)
{
    // In report tenths of a millimetre: the column runs from 0 to 700 across and from 200 to 2600
    // down.
    const QRectF column(QPointF(e.ToDeviceX(0), e.ToDeviceY(200)), QPointF(e.ToDeviceX(700), e.ToDeviceY(2600)));
    // The sheet's printable width from 0 to 1900, with half a pixel of rounding on each side.
    const QRectF sheet(QPointF(e.ToDeviceX(0) - 0.5, 0), QPointF(e.ToDeviceX(1900) + 0.5, e.ToDeviceY(2850)));
    QList<DrawnText> inColumn;
    for (const DrawnText& t : texts) {
        QVERIFY2(sheet.contains(t.rect), qPrintable(t.text));   // within the margins
        // A text belongs to the column when its right edge is inside it and its top and bottom lie
        // between 200 and 2600.
        if (t.rect.right() <= column.right() + 0.5 && t.rect.top() >= column.top() && t.rect.bottom() < column.bottom())
            inColumn << t;
    }
    QString all;
    for (const DrawnText& t : inColumn) {
        // Whole: the clip leaves it all but the fraction of a pixel its measures are rounded by.
        QVERIFY2(t.visible.width() > t.rect.width() - 1 && t.visible.height() > t.rect.height() - 1,
                 qPrintable("cut: " + t.text));
        // Every column text must also lie fully between the column's sides.
        QVERIFY2(column.adjusted(-0.5, 0, 0.5, 0).contains(t.rect), qPrintable("outside: " + t.text));
        all += t.text + ' ';
    }
    // Joined and simplified, so a wanted value split into several drawn strings is still found.
    all = all.simplified();
    for (const QString& w : wanted)
        QVERIFY2(all.contains(w), qPrintable("missing: " + w));
    for (int i = 0; i < inColumn.size(); ++i)
        for (int j = i + 1; j < inColumn.size(); ++j) {
            // Each box is shrunk by half a pixel per side, so boxes that merely touch do not count
            // as overlapping.
            const QRectF a = inColumn[i].rect.adjusted(0.5, 0.5, -0.5, -0.5);
            QVERIFY2(!a.intersects(inColumn[j].rect.adjusted(0.5, 0.5, -0.5, -0.5)),
                     qPrintable(inColumn[i].text + " / " + inColumn[j].text));
        }
}

// Every label of the column's head and every value of a test, as the page words them.
QStringList columnTexts(const TTestPenetro& t)
{
    // The fixed labels of the column head and foot, then the test's own values formatted as the
    // page prints them.
    QStringList wanted = {"Fonction utilisée :", "Fonction B - conforme à la norme NF P94-063",
                          "Profondeur visée : " + FormatThousandths(t.ProfVisee) + " m",
                          "Profondeur atteinte : " + FormatThousandths(t.ProfAtteinte) + " m",
                          "Nombre de coups : " + t.NbrCoups, "Couples de frottement (Max=32,8 N.m) :",
                          "Observations :", "KELDORANE", "Masse du mouton"};
    // By value, so replace changes the copy: "0 à 1m=11" becomes "0 à 1m = 11 N.m".
    for (QString c : t.Couples.items())
        wanted << c.replace("=", " = ") + " N.m";
    // The accreditation heading and lines are expected only when the test has accreditation text.
    if (!t.Accreditation.isEmpty()) {
        plat::StringList lines;
        lines.setCommaText(t.Accreditation);
        wanted << "Accréditation :" << lines.items();
    }
    plat::StringList observations;
    observations.setCommaText(t.Observations);
    wanted << observations.items();
    // For each zone, the material and the depth: "q4;0.12;Sable…;D1;D1q4" adds "Sable…" and
    // "0.12".
    for (const QString& z : t.Zones.items()) {
        const QStringList f = z.split(';');
        wanted << f[2] << f[1];
    }
    return wanted;
}

} // namespace

class TestReportPages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pageOrder_data();
    void pageOrder();
    void footer();
    void footerBeyondInt32();
    void watermark();
    void verdictColours();
    void accreditationLogo_data();
    void accreditationLogo();
    void coverPage();
    void coverLogos();
    void checkCircles();
    void previewDrawsEveryPage();
    void criteriaPage();
    void penetrogramPage();
    void zoneTable();
    void crowdedColumnStopsAboveFoot();
    void crowdedColumnPrintsEverything();
    void overfullColumnStillPrintsEverything();
    void longHeaderValuesKeptWhole();
    void longTextsKeptToTheirLines();
    void fonctionGPages();
    void measuresAddressKeptApart();
    void drawingErrorFailsTheRun();
    void picturesOfALongRun();
    void reportTool();

private:
    // Every output file goes into the temporary folder.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Removed at the end of the run unless KEEP_PDF is set.
    QTemporaryDir m_dir;
};

void TestReportPages::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // With KEEP_PDF set the folder is kept and its path printed, so the PDFs can be inspected.
    if (qEnvironmentVariableIsSet("KEEP_PDF")) { m_dir.setAutoRemove(false); qWarning() << m_dir.path(); }
    // The reference curves are loaded before any chart is drawn.
    CurveTable::LoadBuiltinCourbesRef();
    // The test pages' numbers follow the user's regional settings: fixed here, whatever the
    // machine's.
    plat::SetUserLocale(QLocale::c());
}

void TestReportPages::pageOrder_data()
{
    QTest::addColumn<int>("tests");
    QTest::addColumn<int>("places");
    QTest::addColumn<bool>("penetrograms");
    QTest::addColumn<int>("pages");
    // Page numbers start at 1, as in pdftotext.
    QTest::addColumn<int>("page");        // a page to look at
    QTest::addColumn<QString>("shows");   // and what it shows
    QTest::newRow("no test") << 0 << 1 << true << 2 << 2 << "Critères d'acceptation";
    // Pages 1 to 3 are cover, criteria and summary, so with one penetrogram per test the tenth
    // lands on page 13.
    QTest::newRow("10 tests, one location") << 10 << 1 << true << 13 << 13 << "PENETROGRAMME T10";
    QTest::newRow("40 tests, one location") << 40 << 1 << false << 4 << 4 << "T40";
    // With 21 places, the addresses run from "Rue 0" to "Rue 20".
    QTest::newRow("21 locations") << 21 << 21 << false << 4 << 4 << "Rue 20";
}

void TestReportPages::pageOrder()
{
    QFETCH(int, tests);
    QFETCH(int, places);
    QFETCH(bool, penetrograms);
    QFETCH(int, pages);
    QFETCH(int, page);
    QFETCH(QString, shows);
    PdfReport r(path(QString("order-%1-%2.pdf").arg(tests).arg(places)));
    r.job.Entete.AvecPenetrogrammes = penetrograms;
    // The address cycles through the places: (i - 1) mod places, so one place gives every test
    // "Rue 0".
    for (int i = 1; i <= tests; ++i)
        r.addTest(QString("T%1").arg(i), QString("Rue %1").arg((i - 1) % places));
    QVERIFY(r.write());
    QCOMPARE(r.pages(), pages);
    QVERIFY2(r.text(page).contains(shows), qPrintable(r.text(page)));
    QVERIFY(r.text(1).contains("RAPPORT DE COMPACTAGE"));
    if (tests > 0)
        QVERIFY(r.text(3).contains("SYNTHESE DES TESTS DE COMPACTAGE"));
}

void TestReportPages::footer()
{
    PdfReport r(path("footer.pdf"));
    r.addTest("T1");
    // A first page number of 5 shifts every number by 4: four pages print as 5/8 to 8/8.
    r.job.Entete.PremierePage = 5;
    r.job.Entete.Confidentiel = true;
    QVERIFY(r.write());
    QCOMPARE(r.pages(), 4);
    for (int p = 1; p <= 4; ++p) {
        const QString text = r.text(p);
        QVERIFY2(text.contains(QString("Page : %1/8").arg(p + 4)), qPrintable(text));
        // No page is printed as number 1: the page lines everywhere, never the cover's.
        QVERIFY(text.contains("Pied un") && text.contains("Pied deux"));
        QVERIFY(!text.contains("Adresse un"));
        QVERIFY(text.contains("CONFIDENTIEL"));
    }
    const QList<Word> w = words(r.file, 2);
    const Word* confidential = find(w, "CONFIDENTIEL");
    QVERIFY(confidential);
    // pt(10) = 110 / 254 x 72 ≈ 31.2 points, so the mark starts 1 mm inside the margin.
    QVERIFY(qAbs(confidential->xMin - pt(10)) < 1.5);
    QVERIFY(confidential->yMin > pt(2690) && confidential->yMin < pt(2720));
    const Word* page = find(w, "Page");
    const Word* number = find(w, "6/8");
    QVERIFY(page && number);
    // The midpoint of "Page" and the number lies at report x 1800 within 1.5 points, so the footer
    // number is centred there.
    QVERIFY(qAbs((page->xMin + number->xMax) / 2 - pt(1800)) < 1.5);
    const Word* line = find(w, "Pied");
    QVERIFY(line && qAbs(line->yMin - pt(2720)) < 3);

    // A default job without tests: a cover and the criteria, so the cover prints as 1/2.
    PdfReport first(path("footer1.pdf"));
    QVERIFY(first.write());
    const QString cover = first.text(1);
    QVERIFY(cover.contains("Adresse un") && cover.contains("Adresse trois") && !cover.contains("Pied un"));
    QVERIFY(cover.contains("Page : 1/2"));
    // That job leaves Confidentiel unset, so the mark is absent.
    QVERIFY(!cover.contains("CONFIDENTIEL"));
    QVERIFY(first.text(2).contains("Pied un"));
}

void TestReportPages::footerBeyondInt32()
{
    // A first page number of 2147483647 read from a job file: the footer prints the real numbers.
    PdfReport r(path("footer-max.pdf"));
    r.addTest("T1");
    // The last of four pages is 2147483647 + 3 = 2147483650, past the 32-bit range.
    r.job.Entete.PremierePage = 2147483647;
    QVERIFY(r.write());
    QCOMPARE(r.pages(), 4);
    for (int p = 1; p <= 4; ++p)
        QVERIFY2(r.text(p).contains(QString("Page : %1/2147483650").arg(2147483646LL + p)), qPrintable(r.text(p)));
    // The long number stays on the paper, 5 mm inside its right edge.
    const QList<Word> w = words(r.file, 1);
    const Word* number = find(w, "2147483647/2147483650");
    QVERIFY(number);
    // pt(1950) is 195 mm plus the 10 mm margin, 5 mm short of a 210 mm sheet.
    QVERIFY2(number->xMax <= pt(1950) + 1, qPrintable(QString::number(number->xMax)));
}

void TestReportPages::watermark()
{
    for (bool on : {false, true}) {
        // The cover alone: no picture with light greys of its own.
        PdfReport r(path(QString("watermark-%1.pdf").arg(on)));
        // Without criteria the job is the cover alone.
        r.job.Entete.AvecCriteres = false;
        QVERIFY(r.write(on));
        // Whitespace is removed, since the large spaced lettering may come out split.
        QCOMPARE(squeezed(r.text(1)).contains("PROVISOIRE"), on);
        // The watermark's light grey lies wholly on the sheet, about its middle.
        const QImage image = r.image(1);
        QRect ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == qRgb(0xF0, 0xF0, 0xF0))
                    ink |= QRect(x, y, 1, 1);
        QCOMPARE(!ink.isEmpty(), on);
        if (on) {
            // The grey's bounding box stays more than 5 pixels from every edge.
            QVERIFY2(ink.left() > 5 && ink.top() > 5 && ink.right() < image.width() - 5
                         && ink.bottom() < image.height() - 5,
                     qPrintable(QString("%1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
            // Its centre is within a sixth of the page width from the middle, and it covers more
            // than half the height.
            QVERIFY(qAbs(ink.center().x() - image.width() / 2) < image.width() / 6);
            QVERIFY(ink.height() > image.height() / 2);
        }
    }
}

void TestReportPages::verdictColours()
{
    PdfReport r(path("verdicts.pdf"));
    // Without penetrograms, page 3 is the summary holding all three verdicts.
    r.job.Entete.AvecPenetrogrammes = false;
    TTestPenetro& bad = r.addTest("T1");
    bad.ResultatRemblai = 2;
    bad.ResultatEnrobage = 5;
    TTestPenetro& good = r.addTest("T2");
    good.ResultatRemblai = 1;
    TTestPenetro& odd = r.addTest("T3");
    // A value the test expects printed as question marks.
    odd.ResultatRemblai = 9;
    QVERIFY(r.write());
    const QString text = r.text(3);
    QVERIFY(text.contains("NON ACCEPTABLE") && text.contains("SANS ANOMALIE") && text.contains("?????"));
    const QList<Word> w = words(r.file, 3);
    const QImage image = r.image(3);
    // Colour classes loose enough for the exact-colour rendering, yet separate: strong red against
    // strong green.
    auto red = [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    auto green = [](QColor c) { return c.green() > 100 && c.red() < 40 && c.blue() < 40; };
    const Word* nonAcceptable = find(w, "NON");
    const Word* sans = find(w, "SANS");
    QVERIFY(nonAcceptable && sans);
    // Each verdict is drawn in its own colour and none of the other's.
    QVERIFY(countPixels(image, *nonAcceptable, red) > 5);
    QCOMPARE(countPixels(image, *nonAcceptable, green), 0);
    QVERIFY(countPixels(image, *sans, green) > 5);
    QCOMPARE(countPixels(image, *sans, red), 0);
}

void TestReportPages::accreditationLogo_data()
{
    QTest::addColumn<QByteArray>("logo");
    QTest::addColumn<bool>("mentions");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("BMP bytes, mentions") << pictureBytes("BMP") << true << true;
    QTest::newRow("JPEG bytes, no mention") << pictureBytes("JPG") << false << true;
    // Bytes that do not decode as a picture: no logo is drawn and the run still completes.
    QTest::newRow("damaged bytes") << QByteArray("\xFF\xD8 pas une image", 17) << true << false;
}

void TestReportPages::accreditationLogo()
{
    QFETCH(QByteArray, logo);
    QFETCH(bool, mentions);
    QFETCH(bool, drawn);
    // Spaces in the data tag become underscores in the file name.
    PdfReport r(path(QString("cofrac-%1.pdf").arg(QTest::currentDataTag()).replace(' ', '_')));
    r.job.Cartouche.Cofrac = true;
    r.job.Cartouche.LogoSuppl = logo;
    r.job.Cartouche.NumCofrac = "1-2345";
    if (mentions)
        r.job.Cartouche.MentionsCofrac = QStringList{"Portée disponible", "sur demande"};
    // A damaged signature and logo file on the same page: drawn as nothing, the report goes on.
    r.job.Cartouche.SignApprouve = QByteArray("\xFF\xD8 abimee", 9);
    r.job.Cartouche.FichierLogo = "ABSENT.BMP";
    r.job.Entete.Confidentiel = true;
    QVERIFY(r.write());
    // No tests: cover and criteria only.
    QCOMPARE(r.pages(), 2);
    // The confidentiality mark: bottom left on the first page, clear of the accreditation
    // block on the others.
    const QList<Word> footer1 = words(r.file, 1);
    const Word* onCover = find(footer1, "CONFIDENTIEL");
    // On the cover the mark sits at the far left, under 20 tenths.
    QVERIFY(onCover && onCover->xMin < pt(20));
    const QList<Word> footer2 = words(r.file, 2);
    const Word* mark = find(footer2, "CONFIDENTIEL");
    // On the other page it sits between 1200 and 1900 across and above the footer line at 2720.
    QVERIFY(mark && mark->xMin > pt(1200) && mark->xMax < pt(1900) + 1 && mark->yMax < pt(2720));
    for (int p = 1; p <= 2; ++p)
        QCOMPARE(r.text(p).contains("ACCREDITATION N° 1-2345"), mentions);
    if (mentions) {
        const QList<Word> first = words(r.file, 1);
        const Word* number = find(first, "ACCREDITATION");
        const Word* mention = find(first, "Portée");
        // The accreditation number is above its first mention line, allowing a point of rounding.
        QVERIFY(number && mention && number->yMax <= mention->yMin + 1);
        const QList<Word> other = words(r.file, 2);
        const Word* number2 = find(other, "ACCREDITATION");
        const Word* last = nullptr;
        // The last "sur" low on the page is the end of the mentions in the foot.
        for (const Word& x : other)
            if (x.text == "sur" && x.yMin > pt(2600))
                last = &x;
        QVERIFY(number2 && last && number2->yMax <= last->yMin + 1 && last->yMax < pt(2800) + 1);
    }
    // The logo: top right on the first page, bottom left on the others.
    auto blue = [](QColor c) { return c.blue() > 80 && c.red() < 40 && c.green() < 40; };
    // Empty-text words used as boxes in points (x from, y from, x to, y to) for countPixels.
    const Word topRight{"", pt(1657), pt(0), pt(1850), pt(300)};
    const Word bottomLeft{"", pt(0), pt(2650), pt(102), pt(2810)};
    // The two regions hold the blue logo only when its bytes decode.
    QCOMPARE(countPixels(r.image(1), topRight, blue) > 100, drawn);
    QCOMPARE(countPixels(r.image(2), bottomLeft, blue) > 20, drawn);
}

void TestReportPages::coverPage()
{
    // The signature boxes shown grow with the count: "Approuvé" always, "Vérifié" from two,
    // "Etabli" at three.
    for (int signatures : {1, 2, 3}) {
        PdfReport r(path(QString("cover-%1.pdf").arg(signatures)));
        r.job.Entete.AvecCriteres = false;
        r.job.Entete.NbSignatures = signatures;
        TCartouche& c = r.job.Cartouche;
        // Empty client fields drop their captions from the cover.
        c.MaitreOuvrage.clear();
        c.MaitreOeuvre.clear();
        c.Entreprise.clear();
        c.NumDevis = "DV-9";
        for (int i = 1; i <= 79; ++i)
            c.Observations.add(QString("Ligne%1").arg(i));
        QVERIFY(r.write());
        const QString text = r.text(1);
        const QList<Word> w = words(r.file, 1);
        QCOMPARE(find(w, "Etabli") != nullptr, signatures >= 3);
        QCOMPARE(find(w, "Vérifié") != nullptr, signatures >= 2);
        QVERIFY(find(w, "Approuvé"));
        QVERIFY(!text.contains("Maître d'ouvrage") && !text.contains("Maître d'oeuvre") && !text.contains("Entreprise T.P."));
        QVERIFY(!text.contains("Ligne79"));
        const Word* devis = find(w, "devis");
        const Word* value = find(w, "DV-9");
        const Word* numero = nullptr;
        for (const Word& x : w)
            if (x.text == "Numéro" && x.xMin > pt(900))
                numero = &x;
        QVERIFY(devis && value && numero);
        // The quote number's label sits at x 1050 and its value at 1400, within 1.5 points.
        QVERIFY(qAbs(numero->xMin - pt(1050)) < 1.5);
        QVERIFY(qAbs(value->xMin - pt(1400)) < 1.5);
        if (signatures == 1) {
            // Small enough type for many lines: the 79th is still not handed to the page.
            PdfReport small(path("cover-small.pdf"));
            // A type scale of 10 % leaves room for every line; the line cap still holds.
            small.engine.FontPercent = [] { return 10; };
            small.job.Cartouche.Observations = c.Observations;
            QStringList given;
            // Records every text handed to the page, whether or not it is visible in the PDF.
            small.engine.TraceText = [&](const TTextTrace& t) { given << t.text; };
            QVERIFY(small.write());
            const QString all = given.join(u'\n');
            QVERIFY(all.contains("Ligne78") && !all.contains("Ligne79"));
            // Read from the normal-size run w: with one signature the approval box starts at x
            // 1320.
            const Word* approved = find(w, "Approuvé");
            QVERIFY(approved && qAbs(approved->xMin - pt(1320)) < 1.5);
        }
    }
}

void TestReportPages::coverLogos()
{
    // The logo file beside the program and an extra logo: side by side unless accredited.
    QString error;
    // Writes the default pictures into the temporary folder, which becomes the program folder
    // below.
    QVERIFY2(report::WriteDefaultPictures(m_dir.path(), error), qPrintable(error));
    const QString saved = ConfigurationDlg().RepertoireBase;
    // The base folder is redirected so that the logo file name resolves to the written picture,
    // and it is put back after the loop.
    ConfigurationDlg().RepertoireBase = m_dir.path() + '/';
    for (bool cofrac : {false, true}) {
        PdfReport r(path(QString("logos-%1.pdf").arg(cofrac)));
        r.job.Entete.AvecCriteres = false;
        r.job.Cartouche.FichierLogo = "LOGODEF.BMP";
        r.job.Cartouche.LogoSuppl = pictureBytes("JPG");
        r.job.Cartouche.Cofrac = cofrac;
        QVERIFY(r.write());
        const QImage image = r.image(1);
        auto ink = [](QColor c) { return c.lightness() < 200; };
        // Three cover regions: left, middle and right of the header band, in report tenths
        // converted to points.
        const int left = countPixels(image, {"", pt(0), pt(50), pt(500), pt(470)}, ink);
        const int middle = countPixels(image, {"", pt(700), pt(50), pt(1240), pt(470)}, ink);
        const int right = countPixels(image, {"", pt(1450), pt(310), pt(1900), pt(470)}, ink);
        // With accreditation only the middle holds a logo; otherwise the logo file is on the left
        // and the extra logo on the right.
        if (cofrac) {
            QCOMPARE(left, 0);
            QVERIFY(middle > 100);
            QCOMPARE(right, 0);
        } else {
            QVERIFY(left > 100);
            QVERIFY(right > 100);
        }
    }
    ConfigurationDlg().RepertoireBase = saved;
}

void TestReportPages::checkCircles()
{
    PdfReport r(path("circles.pdf"));
    // Only the summary page remains, so page 1 holds both option circles.
    r.job.Entete.AvecPageGarde = r.job.Entete.AvecCriteres = r.job.Entete.AvecPenetrogrammes = false;
    r.job.Cartouche.PointsTraces = true;
    r.job.Cartouche.PasFiches = false;
    r.addTest("T1");
    QVERIFY(r.write());
    const QList<Word> w = words(r.file, 1);
    const Word* points = find(w, "Points");
    const Word* fiches = find(w, "Fiches");
    QVERIFY(points && fiches);
    const QImage image = r.image(1);
    auto red = [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
    auto dark = [](QColor c) { return c.lightness() < 100; };
    // A box from the left margin to just before each label, a little taller than the word.
    const Word first{"", pt(0), points->yMin - 2, points->xMin - 1, points->yMax + 2};
    const Word second{"", pt(0), fiches->yMin - 2, fiches->xMin - 1, fiches->yMax + 2};
    QVERIFY(countPixels(image, first, red) > 3);
    // A selected option has a red dot; the unselected one keeps only its dark outline.
    QCOMPARE(countPixels(image, second, red), 0);
    QVERIFY(countPixels(image, second, dark) > 3);   // the empty circle
}

void TestReportPages::previewDrawsEveryPage()
{
    // The same drawers on a preview bitmap at half size: every page gets its footer.
    PdfReport r(path("unused.pdf"));
    r.addTest("T1");
    TTestPenetro& g = r.addTest("G1");
    g.FonctionB = 0;
    g.FonctionG = 1;
    g.Norme = true;
    TSuperPrint& e = r.engine;
    // Drawing goes to the canvas given below, with screen metrics in place of the printer's.
    e.Mode = 0;
    e.LogPixelsX = e.LogPixelsY = 96;
    e.PhysicalOffsetX = e.PhysicalOffsetY = 0;
    // A4 at 96 dpi: 210 / 25.4 x 96 ≈ 794 by 297 / 25.4 x 96 ≈ 1123 pixels, with no unprintable
    // offset.
    e.HorzRes = e.PhysicalWidth = 794;
    e.VertRes = e.PhysicalHeight = 1123;
    e.Zoom = 0.5;
    e.LeftMargin = e.TopMargin = 10;
    e.BuildPages();
    // Three fixed pages, one for the function B test and two for the function G test (penetrogram
    // and table): 3 + 1 + 2 = 6.
    QCOMPARE(int(e.PageCount), 6);
    for (int p = 1; p <= e.PageCount; ++p) {
        // Half of 794 x 1123, rounded, matching the 0.5 zoom.
        QImage image(397, 562, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        e.SetCanvas(&painter, image.width(), image.height());
        bool last = false;
        e.DrawPage(std::uint16_t(p), last);
        painter.end();
        // Only the sixth page reports itself as the last one.
        QCOMPARE(last, p == 6);
        // The page number, about x = 1800, y = 2720.
        int ink = 0;
        // A box around the footer number, converted by the engine so it follows the zoom and
        // margins.
        for (int y = e.ToDeviceY(2715); y < e.ToDeviceY(2770); ++y)
            for (int x = e.ToDeviceX(1700); x < e.ToDeviceX(1900); ++x)
                ink += qGray(image.pixel(x, y)) < 128;
        QVERIFY2(ink > 5, qPrintable(QString("page %1").arg(p)));
    }
}

void TestReportPages::criteriaPage()
{
    PdfReport r(path("criteria.pdf"));
    // Without the cover, the criteria page is page 1.
    r.job.Entete.AvecPageGarde = false;
    QVERIFY(r.write());
    const QString text = r.text(1);
    for (int n = 1; n <= 4; ++n)
        QVERIFY(text.contains(QString("Résultat avec anomalie de type %1").arg(n)));
    const QList<Word> w = words(r.file, 1);
    const Word* jamais = find(w, "jamais");
    const Word* epaisseurs = find(w, "épaisseurs");
    QVERIFY(jamais && epaisseurs);
    // The carriage return in the criteria text starts a new line: "épaisseurs" is below "jamais"
    // and more than 20 points away across.
    QVERIFY(epaisseurs->yMin >= jamais->yMax - 0.5);   // the carriage return starts a line
    QVERIFY(qAbs(epaisseurs->xMin - jamais->xMin) > 20);
    // The four drawings are on the page.
    const QImage image = r.image(1);
    // The four picture boxes, two per row, in report tenths.
    const Word pictures[] = {{"", pt(50), pt(745), pt(900), pt(1450)}, {"", pt(1000), pt(745), pt(1850), pt(1450)},
                             {"", pt(50), pt(1845), pt(900), pt(2550)}, {"", pt(1000), pt(1845), pt(1850), pt(2550)}};
    for (const Word& p : pictures)
        QVERIFY(countPixels(image, p, [](QColor c) { return c.lightness() < 200; }) > 300);
}

void TestReportPages::penetrogramPage()
{
    PdfReport r(path("penetrogram.pdf"));
    // Only the penetrogram pages, one per test: P7 is page 1 and P8 page 2.
    r.job.Entete.AvecPageGarde = r.job.Entete.AvecCriteres = r.job.Entete.AvecSynthese = false;
    r.job.Cartouche.IntituleOuvrage = "Client :";
    TTestPenetro& t = r.addTest("P7");
    t.LocalisRegard = true;
    t.RegardAmont = "R1";
    t.RegardAval = "R2";
    t.Distance = "12,5";
    t.DiametreCanalisation1 = "300";
    t.ProfCanalisation1 = "1,200";
    // A verdict code that the test expects printed as question marks.
    t.ResultatRemblai = 9;   // outside the list
    // The fraction 14.5 / 24 of a day adds 14 h 30 to the date.
    t.DateEssai = 45048 + 14.5 / 24;
    t.Couples = QStringList{"0 à 1m=10", "1 à 2m=11", "2 à 3m=12", "3 à 4m=13", "4 à 5m=14"};
    // Photo bytes that do not decode: the page is still drawn.
    t.Photo = QByteArray("\xFF\xD8\xFF\xE0 pas une photo", 18);
    t.Zones.clear();
    TTestPenetro& plain = r.addTest("P8");
    plain.DateEssai = 45048;
    plain.LocalisRegard = false;
    plain.Latitude = 0;
    plain.Longitude = 2.5;
    // The calibrating laboratory comes from the settings.
    const QString calibration = ConfigurationDlg().EtalonnePar;
    ConfigurationDlg().EtalonnePar = "Labo Métrologie Sud, accréditation n° 2-1234";
    // The scope guard restores the settings value even if a check returns early.
    const auto restoreCalibration = qScopeGuard([&] { ConfigurationDlg().EtalonnePar = calibration; });
    QVERIFY(r.write());
    QCOMPARE(r.pages(), 2);

    const QString text = r.text(1);
    QVERIFY(text.contains("Matériel étalonné par : Labo Métrologie Sud, accréditation n° 2-1234"));
    for (const char* s : {"PENETROGRAMME P7", "?????", "Date : 02/05/2023 à 14h30", "Coord. GPS du point : Non déterminées",
                          "NON DEFINIS", "Diam. 300mm / Prof. 1,200m", "12,5m", "Client : Ville", "Masse d'une tige",
                          "Matériel étalonné par :"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    // Torques in two columns: lines 1 and 4, 2 and 5, then 3 alone.
    const QList<Word> w = words(r.file, 1);
    auto lineOf = [&](const QString& band) -> const Word* {
        // The band's start number followed by "à" marks the start of a torque line.
        for (int i = 0; i < w.size() - 1; ++i)
            if (w[i].text == band && w[i + 1].text == "à")
                return &w[i];
        return nullptr;
    };
    const Word* one = lineOf("0");
    const Word* four = lineOf("3");
    const Word* three = lineOf("2");
    const Word* five = lineOf("4");
    QVERIFY(one && four && three && five);
    QVERIFY(qAbs(one->yMin - four->yMin) < 0.5 && four->xMin > one->xMin + 50);
    QVERIFY(three->yMin > five->yMin + 1);
    QVERIFY(text.contains("2 à 3m = 12 N.m"));
    // The chart is drawn onto the page in the picture's rectangle, right of the column.
    const Word* depth = find(w, "Profondeur");
    // The last "Profondeur" right of the column is the chart's axis label.
    for (const Word& x : w)
        if (x.text == "Profondeur" && x.xMin > pt(700))
            depth = &x;
    QVERIFY(depth && depth->xMin > pt(710) && depth->xMax < pt(1900) && depth->yMin > pt(410) && depth->yMax < pt(2300));

    // With the pipe diagram the chart stops at 2300; without it, it runs down to 2600.
    const Word belowChart{"", pt(1250), pt(2330), pt(1390), pt(2480)};
    auto notWhite = [](QColor c) { return c != QColor(Qt::white); };
    // On page 1 the pipe diagram keeps the area below 2300 blank; on page 2 the chart runs through
    // it.
    QCOMPARE(countPixels(r.image(1), belowChart, notWhite), 0);
    QVERIFY(countPixels(r.image(2), belowChart, notWhite) > 50);

    const QString second = r.text(2);
    // Without a time of day, only the date is printed.
    QVERIFY(second.contains("Date : 02/05/2023\n") || second.contains("Date : 02/05/2023 "));
    QVERIFY(!second.contains("02/05/2023 à"));
    // A latitude of 0 is still printed as a coordinate when the longitude is not 0.
    QVERIFY(second.contains("Coord. GPS du point : 0.00000000 / 2.50000000"));
    QVERIFY(second.contains("Masse du mouton : 64.0 kg"));
    QVERIFY(!second.contains("Diam."));

    // With French regional settings, a decimal comma.
    plat::SetUserLocale(QLocale(QLocale::French, QLocale::France));
    const auto restore = qScopeGuard([] { plat::SetUserLocale(QLocale::c()); });
    // The same job is written again to a second file under the French locale.
    r.file = path("penetrogram-fr.pdf");
    QVERIFY(r.write());
    const QString french = r.text(2);
    QVERIFY2(french.contains("Coord. GPS du point : 0,00000000 / 2,50000000"), qPrintable(french));
    QVERIFY(french.contains("Masse du mouton : 64,0 kg"));
}

void TestReportPages::zoneTable()
{
    PdfReport r(path("zones.pdf"));
    // Only penetrograms: Z1 on page 1 and Z2 on page 2.
    r.job.Entete.AvecPageGarde = r.job.Entete.AvecCriteres = r.job.Entete.AvecSynthese = false;
    r.job.Cartouche.IntituleOuvrage = "Maître d'ouvrage :";
    TTestPenetro& zoned = r.addTest("Z1");
    // Depths are cumulative: each zone starts at the previous zone's depth, giving 0.00 à 0.30 and
    // 0.30 à 0.80.
    zoned.Zones = QStringList{"q3;0.30;Sable fin;B2;B2hq3", "q4;0.80;Grave;D1;D1q4"};
    TTestPenetro& bare = r.addTest("Z2");
    bare.Zones.clear();
    QVERIFY(r.write());
    QCOMPARE(r.pages(), 2);

    const QString text = r.text(1);
    for (const char* s : {"0.00 à 0.30", "0.30 à 0.80", "Sable fin", "Grave", "couche (m)"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    // The curve key less as many characters as the objective has.
    const QList<Word> w = words(r.file, 1);
    // The curve key loses as many characters as the first field has: "B2hq3" less "q3" is "B2h",
    // "D1q4" less "q4" is "D1".
    QVERIFY(find(w, "B2h") && find(w, "D1") && !find(w, "B2hq3") && !find(w, "D1q4"));
    // Only three captions put their caption before the client's name.
    QVERIFY(text.contains("Ville") && !text.contains("Maître d'ouvrage"));

    // Without zones the part still takes 15 line steps below its heading's line.
    const QList<Word> b = words(r.file, 2);
    const Word* adresse = nullptr;
    const Word* date = nullptr;
    const Word* objectifs = find(b, "Objectifs");
    const Word* visee = find(b, "visée");
    for (const Word& x : b) {
        // Only the left column below the header band, so header words of the same name are
        // skipped.
        if (x.xMax > pt(700) || x.yMin < pt(200))
            continue;
        if (x.text == "Adresse" && !adresse)
            adresse = &x;
        if (x.text == "Date" && !date)
            date = &x;
    }
    QVERIFY(adresse && date && objectifs && visee);
    // The gap from Adresse to Date is one line step, measured on the page.
    const double s = date->yMin - adresse->yMin;   // one line step: the address took one line
    QVERIFY(s > 8 && s < 16);
    // The zone part, even when empty, spans at least 15 steps from its heading to the next label,
    // with one point of slack.
    QVERIFY2(visee->yMin - objectifs->yMin >= 15 * s - 1, qPrintable(QString::number((visee->yMin - objectifs->yMin) / s)));
    // Less than 17 steps as well, so it reserves no more than that.
    QVERIFY(visee->yMin - objectifs->yMin < 17 * s);
}

void TestReportPages::crowdedColumnStopsAboveFoot()
{
    // Many zones and torques: the column's head stops above its foot, which stays as it is.
    PdfReport r(path("crowded.pdf"));
    r.job.Entete.AvecPageGarde = r.job.Entete.AvecCriteres = r.job.Entete.AvecSynthese = false;
    TTestPenetro& crowded = r.addTest("C1");
    const QString material = "Grave non traitée 0/31,5 issue de concassage, humidité moyenne, avec passages argileux";
    // Ten zones with a long material each, at depths 0.10 to 1.00.
    for (int i = 1; i <= 10; ++i)
        crowded.Zones.add(QString("q4;%1;%2;D1;D1q4").arg(i / 10.0, 0, 'f', 2).arg(material));
    for (int i = 0; i < 24; ++i)
        crowded.Couples.add(QString("%1 à %2m=%3").arg(i).arg(i + 1).arg(5 + i));
    crowded.Accreditation = "Essai sous accréditation";
    crowded.Observations = "Observations";
    // A second test with a short head, whose foot is the reference.
    r.addTest("C2");   // the same foot with a short head
    QVERIFY(r.write());
    QCOMPARE(r.pages(), 2);
    const QList<Word> plain = words(r.file, 2);
    const Word* device = find(plain, "KELDORANE");
    QVERIFY(device);
    // From just above the device line down to the column bottom at 2600, inset 2 points on each
    // side.
    const Word foot{"", pt(0) + 2, device->yMin - 3, pt(700) - 2, pt(2600) - 2};
    const QImage a = r.image(1).copy(QRect(QPoint(int(foot.xMin), int(foot.yMin)), QPoint(int(foot.xMax), int(foot.yMax))));
    const QImage b = r.image(2).copy(QRect(QPoint(int(foot.xMin), int(foot.yMin)), QPoint(int(foot.xMax), int(foot.yMax))));
    // The crowded page's foot must match the plain page's pixel for pixel.
    QVERIFY(!a.isNull() && a == b);
    // Nothing of the head is left out.
    const QString text = squeezed(r.text(1));
    // Whitespace is removed on both sides, so wrapped values still match.
    for (QString label : columnTexts(crowded))
        QVERIFY2(text.contains(label.remove(QRegularExpression("\\s"))), qPrintable(label));
}

void TestReportPages::crowdedColumnPrintsEverything()
{
    PdfReport r(path("crowded-recorded.pdf"));
    r.job.Entete.AvecPageGarde = r.job.Entete.AvecCriteres = r.job.Entete.AvecSynthese = false;
    const TTestPenetro& t = addCrowdedTest(r, "C1");
    const QList<DrawnText> texts = recordFirstSheet(r);
    QVERIFY(!texts.isEmpty());
    checkColumn(texts, r.engine, columnTexts(t));
    // Such a page stays readable: no text of the column below the floor size.
    const double floor = report::fontPixelSize(r.engine.ToFontHeight(report::ColumnFontFloor));
    for (const DrawnText& d : texts)
        if (d.rect.right() < r.engine.ToDeviceX(700))
            QVERIFY2(d.pixelSize >= floor - 0.01, qPrintable(d.text));
}

void TestReportPages::overfullColumnStillPrintsEverything()
{
    // More than any test holds: smaller still, but nothing lost and nothing over the foot.
    PdfReport r(path("overfull-recorded.pdf"));
    r.job.Entete.AvecPageGarde = r.job.Entete.AvecCriteres = r.job.Entete.AvecSynthese = false;
    TTestPenetro& t = addCrowdedTest(r, "X1");
    // 52 more torques after the crowded test's 8, each under 30 N.m through i mod 30.
    for (int i = 8; i < 60; ++i)
        t.Couples.add(QString("%1 à %2m=%3").arg(i).arg(i + 1).arg(i % 30));
    QStringList zones;
    for (const QString& z : t.Zones.items()) {
        QStringList f = z.split(';');
        // Each material gets a long phrase repeated six times, so it wraps over many lines.
        f[2] = QString("%1 très long %2").arg(f[2]).arg(QString("mélange de graves et de sables ").repeated(6));
        zones << f.join(';');
    }
    t.Zones = zones;
    QStringList notes;
    for (int i = 1; i <= 30; ++i)
        notes << QString("Observation numéro %1 relevée sur le chantier").arg(i);
    plat::StringList comma;
    comma.items() = notes;
    // The thirty notes are stored as one comma text, as observations are kept.
    t.Observations = comma.commaText();
    const QList<DrawnText> texts = recordFirstSheet(r);
    QVERIFY(!texts.isEmpty());
    checkColumn(texts, r.engine, columnTexts(t));
    const QList<DrawnText> foot = [&] {
        QList<DrawnText> list;
        for (const DrawnText& d : texts)
            if (d.text.startsWith("KELDORANE"))
                list << d;
        return list;
    }();
    // The device line is drawn exactly once.
    QCOMPARE(foot.size(), 1);
    // The head ends above the photo's box, which lies 1 + 51 + 2 mm above the device line
    // less the 30 mm of its height a crowded column may take.
    const double limit = foot[0].rect.top() - r.engine.ToDeviceH(240) + 1;
    for (const DrawnText& d : texts)
        if (d.rect.right() < r.engine.ToDeviceX(700) && d.rect.top() < foot[0].rect.top() - 1)
            QVERIFY2(d.rect.bottom() <= limit, qPrintable(d.text));
}

void TestReportPages::longHeaderValuesKeptWhole()
{
    PdfReport r(path("header-recorded.pdf"));
    // Without the cover, the first recorded sheet is the penetrogram page with its header band.
    r.job.Entete.AvecPageGarde = r.job.Entete.AvecCriteres = r.job.Entete.AvecSynthese = false;
    TCartouche& c = r.job.Cartouche;
    c.Commune = "Saint-Germain-au-Mont-d'Or et communes associées de la vallée";
    c.IntituleOuvrage = "Pour le compte de :";
    c.MaitreOuvrage = "Syndicat Intercommunal d'Assainissement de la Vallée de l'Azergues et du Beaujolais";
    // Eight repetitions: too long even at a smaller size, so it ends with an ellipsis.
    c.Entreprise = QString("Société Nouvelle des Travaux Publics ").repeated(8);
    c.NumDossier = "2024-LY-000457-B";
    r.addTest("H1", "Rue du Château d'Eau").Operateur = "Jean-Baptiste Lefèvre-Duchamp";
    const QList<DrawnText> texts = recordFirstSheet(r);
    const TSuperPrint& e = r.engine;
    // The header band from x 410 to 1900, y 0 to 200, in device units.
    const QRectF band(QPointF(e.ToDeviceX(410), e.ToDeviceY(0)), QPointF(e.ToDeviceX(1900), e.ToDeviceY(200)));
    QList<DrawnText> header;
    QString all;
    for (const DrawnText& t : texts)
        if (band.intersects(t.rect)) {
            header << t;
            all += t.text + '\n';
        }
    // Whole, set smaller when needed; one too long for that ends with "…".
    QVERIFY2(all.contains(c.Commune + '\n'), qPrintable(all));
    QVERIFY(all.contains("Pour le compte de : " + c.MaitreOuvrage + '\n'));
    QVERIFY(all.contains(QRegularExpression("Entreprise de pose : Société Nouvelle .*…\n")));
    for (int i = 0; i < header.size(); ++i) {
        // Each header text lies inside the band, is not clipped, and overlaps no other.
        QVERIFY2(band.adjusted(-0.5, -0.5, 0.5, 0.5).contains(header[i].rect), qPrintable(header[i].text));
        QVERIFY2(header[i].visible.width() > header[i].rect.width() - 1, qPrintable("cut: " + header[i].text));
        for (int j = i + 1; j < header.size(); ++j)
            QVERIFY2(!header[i].rect.adjusted(0.5, 0.5, -0.5, -0.5).intersects(header[j].rect),
                     qPrintable(header[i].text + " / " + header[j].text));
    }
}

void TestReportPages::longTextsKeptToTheirLines()
{
    PdfReport r(path("long.pdf"));
    // Cover on, criteria and penetrograms off: the cover is page 1 and the summary page 2.
    r.job.Entete.AvecCriteres = r.job.Entete.AvecPenetrogrammes = false;
    TCartouche& c = r.job.Cartouche;
    c.Adresse = QString("Avenue du Général de Gaulle prolongée jusqu'au carrefour de la Libération ").repeated(4);
    c.NumDossier = "DOSSIER-2024-000123456789-ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    c.NumDevis = "DV-9";
    // A long job: its test dates fill more than one line.
    for (int i = 0; i < 30; ++i)
        r.addTest(QString("T%1").arg(i + 1)).DateEssai = 45048 + i;
    r.job.GetTest(1)->Adresse = QString("Chemin du Moulin à Vent, lieu-dit Les Hauts de la Colline ").repeated(3);
    QVERIFY(r.write());
    auto dark = [](QColor x) { return x.lightness() < 100; };
    // Labels start at the left margin, under 100 tenths, which tells them apart from the same word
    // in a value.
    auto labelOf = [](const QList<Word>& list, const QString& text) -> const Word* {
        for (const Word& x : list)
            if (x.text == text && x.xMin < pt(100))
                return &x;
        return nullptr;
    };

    // Cover: the address shows two whole lines, nothing of a third above the date line.
    const QList<Word> cover = words(r.file, 1);
    const Word* adresse = labelOf(cover, "Adresse");
    const Word* date = labelOf(cover, "Date");
    QVERIFY(adresse && date);
    // The address takes two lines, so the step is half the Adresse to Date distance.
    const double L = (date->yMin - adresse->yMin) / 2;
    // One millimetre is 10 / 254 x 72 ≈ 2.83 points.
    const double textLine = L - 10 / 254.0 * 72;   // a line step less 1 mm
    const QImage page1 = r.image(1);
    // From the bottom of the second address line to just above the date: a third line would leave
    // ink here.
    const Word gap{"", pt(560), adresse->yMin + 2 * textLine + 1, pt(1880), date->yMin - 1};
    QVERIFY(gap.yMax > gap.yMin);
    QCOMPARE(countPixels(page1, gap, dark), 0);
    // The file number stops before the quote number's label.
    const Word* numero = nullptr;
    for (const Word& x : cover)
        if (x.text == "Numéro" && x.xMin > pt(900))
            numero = &x;
    QVERIFY(numero);
    // A 4-point strip just left of the quote label must be free of the file number's ink.
    const Word beforeLabel{"", numero->xMin - 5, numero->yMin + 1, numero->xMin - 1, numero->yMax - 1};
    QCOMPARE(countPixels(page1, beforeLabel, dark), 0);

    // Summary: every date shown, the heading kept above the rule over the statements.
    const QList<Word> summary = words(r.file, 2);
    const Word* dates = labelOf(summary, "Date");
    const Word* points = find(summary, "Points");
    const Word* last = find(summary, "31/05/2023");
    QVERIFY(dates && points && last);
    // The dates are listed with commas and no spaces lost in wrapping.
    QVERIFY(squeezed(r.text(2)).contains("02/05/2023,03/05/2023,"));
    const QImage summaryPage = r.image(2);
    int rule = 0;
    // Scans down at x 950 from the last date to "Points" for the rule's exact colour.
    for (int y = int(last->yMax); y < int(points->yMin) && !rule; ++y)
        if (summaryPage.pixelColor(int(pt(950)), y) == QColor(0, 192, 255))
            rule = y;
    QVERIFY(rule > 0);
    // From 3 pixels below the rule to 2 above "Points", nothing may be drawn.
    const Word below{"", pt(0), double(rule) + 3, pt(1900), points->yMin - 2};
    QVERIFY(below.yMax > below.yMin + 3);
    QCOMPARE(countPixels(summaryPage, below, dark), 0);
    // Every word of the dates block ends at or above the rule.
    for (const Word& x : summary)
        if (x.yMin > dates->yMin - 1 && x.yMin < rule)
            QVERIFY2(x.yMax <= rule, qPrintable(x.text));
    // A long location stops at the table's right edge.
    const QImage page2 = r.image(2);
    // Right of the table's edge at 1900, within the first location's row, the page must be blank.
    const Word right{"", pt(1900) + 2, pt(860), double(page2.width() - 1), pt(860 + 44)};
    QCOMPARE(countPixels(page2, right, [](QColor x) { return x != QColor(Qt::white); }), 0);
}

void TestReportPages::fonctionGPages()
{
    PdfReport r(path("fonctiong.pdf"));
    // Two function G tests, one on the norm and one not, each giving a penetrogram and a table
    // page.
    r.job.Entete.AvecPageGarde = r.job.Entete.AvecCriteres = r.job.Entete.AvecSynthese = false;
    for (bool norme : {true, false}) {
        TTestPenetro& t = r.addTest(norme ? "G1" : "G2");
        t.FonctionB = 0;
        t.FonctionG = 1;
        t.Norme = norme;
        t.PasH = "0,10";
        t.ProfPreTrou = "1200";
        t.SurfacePointe = "20";
        t.MassePointe = "0.3";
        t.PoidsEnclume = "14.1";
        // 7 blows over exactly 10 cm: 7 blows per interval at 1.20 m.
        t.Mesures = QStringList{"10=1", "10=1", "10=1", "10=1", "20=1", "20=1", "20=1"};
        t.HauteursChute = QStringList(7, "750");
    }
    QVERIFY(r.write());
    // Pages 1 and 2 belong to G1 and pages 3 and 4 to G2.
    QCOMPARE(r.pages(), 4);
    const QString penetrogram = r.text(1);
    QVERIFY(penetrogram.contains("Surface de la pointe : 20 cm²"));
    QVERIFY(penetrogram.contains("Masse de l'enclume : 14.1 kg"));
    QVERIFY(!penetrogram.contains("Remblai"));
    QVERIFY(!penetrogram.contains("Profondeur couche"));
    const QString table = r.text(2);
    QVERIFY2(table.contains("Nombre de coups pour un enfoncement de 0,10 m"), qPrintable(table));
    // The norm test's table counts blows and gives no resistance column.
    QVERIFY(squeezed(table).contains("Nbredecoups") && !squeezed(table).contains("Resistance"));
    const QList<Word> w = words(r.file, 2);
    const Word* depth = find(w, "1.20");
    const Word* value = find(w, "7.000");
    // The depth and its blow count share a row.
    QVERIFY(depth && value && qAbs(depth->yMin - value->yMin) < 0.5);
    const QString resistance = r.text(4);
    QVERIFY(resistance.contains("Tableau des mesures de résistance de pointe"));
    // The test off the norm gets the resistance table instead.
    QVERIFY(squeezed(resistance).contains("Resistance(MPa)") && !squeezed(resistance).contains("Nbredecoups"));
}

void TestReportPages::measuresAddressKeptApart()
{
    PdfReport r(path("address.pdf"));
    r.job.Entete.AvecPageGarde = r.job.Entete.AvecCriteres = r.job.Entete.AvecSynthese = false;
    TTestPenetro& t = r.addTest("G9", "Très longue adresse du point d'essai au bout du chemin vicinal numéro douze");
    t.FonctionB = 0;
    t.FonctionG = 1;
    t.Norme = true;
    QVERIFY(r.write());
    QList<Word> w;
    // Page 2 is the measures table; only its left column below the header is kept.
    for (const Word& x : words(r.file, 2))
        if (x.yMin > pt(200) && x.xMax < pt(700))
            w << x;
    const Word* vicinal = find(w, "vicinal");
    const Word* date = find(w, "Date");
    const Word* type = find(w, "d'ouvrage");
    const Word* index = find(w, "Indice");
    QVERIFY(vicinal && date && type && index);
    // "Très" above "vicinal" shows the address took more than one line.
    QVERIFY(find(w, "Très")->yMax <= vicinal->yMin + 0.5);   // the address did wrap
    // Each following label starts at or below the previous one's bottom, so none overlaps.
    QVERIFY(date->yMin >= vicinal->yMax - 0.5);
    QVERIFY(type->yMin >= date->yMax - 0.5);
    QVERIFY(index->yMin > type->yMax);
}

void TestReportPages::drawingErrorFailsTheRun()
{
    // Resistances need a drop height per blow: without them the chart cannot be drawn, and
    // the run fails with the reason instead of writing a report without the penetrogram.
    PdfReport r(path("error.pdf"));
    TTestPenetro& t = r.addTest("G5");
    t.FonctionB = 0;
    t.FonctionG = 1;
    t.Norme = false;
    // With no drop heights the resistance chart cannot be drawn.
    t.HauteursChute.clear();
    r.engine.PdfFileName = r.file;
    QCOMPARE(r.engine.Execute(), TRunResult::Failed);
    QVERIFY(!r.engine.LastError.isEmpty());
    // A failed run leaves no PDF behind.
    QVERIFY(!QFile::exists(r.file));
}

namespace {
// Images of a PDF by their size ("400x190"): how many are drawn and how many objects they use.
struct Embedded {
    // Number of times a picture of this size is placed.
    int drawn = 0;
    // Distinct PDF object numbers behind those placements; one means a single shared copy.
    QSet<QString> objects;
};
QHash<QString, Embedded> embeddedImages(const QString& file)
{
    QHash<QString, Embedded> images;
    // pdfimages -list prints two header lines, then one row per placed image.
    const QStringList lines = run("pdfimages", {"-list", file}).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines.mid(2)) {
        const QStringList cols = line.simplified().split(u' ');
        // Rows without every column are skipped.
        if (cols.size() < 12)
            continue;
        // Columns 3 and 4 are width and height, and column 10 the object number.
        Embedded& e = images[cols[3] + 'x' + cols[4]];
        ++e.drawn;
        e.objects.insert(cols[10]);
    }
    return images;
}
} // namespace

void TestReportPages::picturesOfALongRun()
{
    // More pictures than a run used to keep: 40 tests, each with its own photo, the logo file and
    // the accreditation logo on every page. Each logo is decoded and embedded once for the whole
    // run, each photo once, in the PDF and on a printer alike.
    QString error;
    QVERIFY2(report::WriteDefaultPictures(m_dir.path(), error), qPrintable(error));
    const QString saved = ConfigurationDlg().RepertoireBase;
    ConfigurationDlg().RepertoireBase = m_dir.path() + '/';
    PdfReport r(path("long.pdf"));
    r.job.Entete.AvecPageGarde = r.job.Entete.AvecCriteres = r.job.Entete.AvecSynthese = false;
    r.job.Cartouche.FichierLogo = "LOGODEF.BMP";
    r.job.Cartouche.Cofrac = true;
    // A 60 x 90 picture, a size no other picture in the run has.
    QImage accreditation(60, 90, QImage::Format_RGB32);
    accreditation.fill(Qt::darkGreen);
    QBuffer buffer(&r.job.Cartouche.LogoSuppl);
    buffer.open(QIODevice::WriteOnly);
    accreditation.save(&buffer, "JPG");
    for (int i = 0; i < 40; ++i)
        r.addTest(QString("T%1").arg(i + 1)).Photo = pictureBytes("JPG", QColor::fromHsv(i * 9, 200, 200));
    QVERIFY(r.write());
    // One page per test.
    QCOMPARE(r.pages(), 40);
    QHash<QString, Embedded> images = embeddedImages(r.file);
    QCOMPARE(images["400x190"].drawn, 40);
    // The logo file is placed 40 times and embedded once, like the accreditation picture.
    QCOMPARE(images["400x190"].objects.size(), 1);
    QCOMPARE(images["60x90"].drawn, 40);
    QCOMPARE(images["60x90"].objects.size(), 1);
    QCOMPARE(images["120x80"].drawn, 40);
    // Each photo is embedded as its own object.
    QCOMPARE(images["120x80"].objects.size(), 40);

    const QString printed = path("long-printed.pdf");
    // Printer output written as a PDF, to check that the shared pictures hold there too.
    r.engine.Mode = 1;
    r.engine.Printer().setOutputFormat(QPrinter::PdfFormat);
    r.engine.Printer().setOutputFileName(printed);
    QCOMPARE(r.engine.Execute(), TRunResult::Completed);
    images = embeddedImages(printed);
    QCOMPARE(images["400x190"].objects.size(), 1);
    QCOMPARE(images["60x90"].objects.size(), 1);
    QCOMPARE(images["120x80"].drawn, 40);
    ConfigurationDlg().RepertoireBase = saved;
}

void TestReportPages::reportTool()
{
    const QString tool = QStringLiteral(STRATIVORE_TOOLS_DIR "/report");
    // Skipped rather than failed when the tool is not built.
    if (!QFile::exists(tool))
        QSKIP("the report tool is not built");
    const QString job = QStringLiteral(STRATIVORE_TEST_DATA "/kld/rich.KLD");
    int code = -1;
    const QString out = path("tool.pdf");
    // Pages 2 and 3 with the watermark: two pages in the output.
    run(tool, {job, out, "--from", "2", "--to", "3", "--watermark"}, &code);
    QCOMPARE(code, 0);
    QVERIFY(run("pdfinfo", {out}).contains(QRegularExpression(R"(Pages:\s+2\b)")));
    QVERIFY(squeezed(run("pdftotext", {out, "-"})).contains("PROVISOIRE"));

    // A missing input gives a non-zero code, a message prefixed with "report:", and no output
    // file.
    const QString message = run(tool, {path("absent.KLD"), path("none.pdf")}, &code);
    QVERIFY(code != 0);
    QVERIFY(message.contains("report:"));
    QVERIFY(!QFile::exists(path("none.pdf")));

    // Protected as the program protects it, with the owner secret of the data folder.
    QProcess protectedRun;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The data folder is moved into the temporary folder, so the tool's owner secret lives there
    // and not in the user's folder.
    env.insert("XDG_DATA_HOME", path("share"));
    protectedRun.setProcessEnvironment(env);
    protectedRun.start(tool, {job, path("protected.pdf"), "--to", "1", "--encrypt"});
    // Waits up to 60 seconds.
    QVERIFY(protectedRun.waitForFinished(60000));
    QCOMPARE(protectedRun.exitCode(), 0);
    // pdfinfo must report the file as encrypted with AES-256.
    QVERIFY(run("pdfinfo", {path("protected.pdf")}).contains(QRegularExpression(R"(Encrypted:\s+yes.*AES-256)")));
}

QTEST_MAIN(TestReportPages)
#include "tst_report_pages.moc"
