// Every text of every report page whole inside its place: jobs whose fields hold what their
// forms allow are drawn through every page kind while the canvas records each text it draws.
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/StringList.h"
#include "report/ImpDlg.h"
#include "report/ReportPictures.h"
#include "report/SuperPrint.h"
#include "support/KldFixtures.h"
#include "support/ReportJobs.h"
#include "view/penetro/CourbesRef.h"
#include "PdfTools.h"
#include "RecordingTarget.h"

#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

using namespace pdftools;

namespace {

enum JobKind { Realistic, Limits, Crowded, Overlong };

void fillJob(TRapportPenetro& job, JobKind kind)
{
    switch (kind) {
    case Realistic: reportjobs::realisticJob(job); break;
    case Limits: reportjobs::limitJob(job); break;
    case Crowded:
        reportjobs::realisticJob(job);
        // The crowded test is appended after the realistic ones, so the crowded check below finds
        // its page as the penetrogram page whose TestIndex equals NbTests().
        reportjobs::addCrowdedTest(job, QStringLiteral("4"));
        break;
    case Overlong: reportjobs::overlongJob(job); break;
    }
}

// Realistic and Crowded get the short calibration statement, Limits and Overlong the long one;
// both tests call this, so the statement given to the report is the one looked for in it.
QString statementOf(JobKind kind)
{
    return kind == Realistic || kind == Crowded ? reportjobs::calibrationStatement()
                                                : reportjobs::longCalibrationStatement();
}

// Drops every whitespace character, so a text compares equal however the page broke it into lines
// or spaced it: "Ec = 12" and "Ec =12" both become "Ec=12".
QString squeezed(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// The texts a job must show whole somewhere in its report: every field of the cover form, the
// page set-up, the options and the tests, as the pages word them.
QStringList fieldTexts(const TRapportPenetro& job, const QString& statement)
{
    const TCartouche& c = job.Cartouche;
    const TEnteteRapport& h = job.Entete;
    QStringList texts = {c.Commune, c.Adresse, c.NumDossier, c.MaitreOuvrage, c.MaitreOeuvre, c.Entreprise,
                         c.Objectifs, c.TypeReseau, c.NomEtabli, c.NomVerifie, c.NomApprouve,
                         h.Cartouche1, h.Cartouche2, h.Cartouche3, h.Pages1, h.Pages2, statement};
    texts << c.Observations.items();
    if (!c.NumDevis.isEmpty())
        texts << c.NumDevis;
    // The accreditation number and mentions are looked for only when the job is accredited.
    if (c.Cofrac)
        texts << c.NumCofrac << c.MentionsCofrac.items();
    for (int i = 1; i <= job.NbTests(); ++i) {
        const TTestPenetro& t = *job.GetTest(i);
        texts << t.NumEssai << t.Adresse << t.TypeOuvrage << t.Operateur << t.EtalonReference;
        if (t.FonctionB == 1)
            texts << t.OriginesClassif;
        // A test located by manholes is expected to show the upstream and downstream ones;
        // otherwise its free location text.
        if (!t.LocalisRegard)
            texts << t.LocalisAutre;
        else
            texts << t.RegardAmont << t.RegardAval;
        // A test's observations and accreditation are stored as comma texts; each is split into
        // its lines, and every line is checked on its own.
        plat::StringList lines;
        lines.setCommaText(t.Observations);
        texts << lines.items();
        lines.setCommaText(t.Accreditation);
        texts << lines.items();
        // Each zone is a ';'-separated record whose third field is the shown text; value(2) gives
        // an empty string when a record has fewer fields.
        for (const QString& z : t.Zones.items())
            texts << z.split(u';').value(2);
    }
    // Empty fields, including those from short zone records, are removed: an empty text is
    // contained in any string and would be found whatever the pages show.
    texts.removeAll(QString());
    return texts;
}

} // namespace

// Two checks of the rendered report: the drawing's own traces of every text, and the text layer of
// the PDF written by the separate report tool; both put their files in m_dir.
class TestPageTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyTextInItsPlace_data();
    void everyTextInItsPlace();
    void reportToolTextLayer_data();
    void reportToolTextLayer();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestPageTexts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // With KEEP_PDF set, the folder outlives the run and its path is printed, so its pictures and
    // PDFs can be opened afterwards.
    if (qEnvironmentVariableIsSet("KEEP_PDF")) {
        m_dir.setAutoRemove(false);
        qWarning() << m_dir.path();
    }
    CurveTable::LoadBuiltinCourbesRef();
    // The default locale is fixed to C, so anything formatted through it reads the same on every
    // machine.
    QLocale::setDefault(QLocale::c());
    QString error;
    // The default pictures go into the temporary folder, which the first test then uses as the
    // base folder and the second passes as --base.
    QVERIFY2(report::WriteDefaultPictures(m_dir.path(), error), qPrintable(error));
}

void TestPageTexts::everyTextInItsPlace_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("whole");   // every text fits its place, at 6 points at least
    QTest::addColumn<int>("dpi");      // of the target: the PDF's, a printer's
    // Each kind runs at both resolutions; only overlong jobs are allowed to cut texts.
    for (int dpi : {96, 600}) {
        const QByteArray at = " " + QByteArray::number(dpi) + " dpi";
        QTest::newRow("realistic" + at) << int(Realistic) << true << dpi;
        QTest::newRow("limits" + at) << int(Limits) << true << dpi;
        QTest::newRow("crowded" + at) << int(Crowded) << true << dpi;
        QTest::newRow("overlong" + at) << int(Overlong) << false << dpi;
    }
}

void TestPageTexts::everyTextInItsPlace()
{
    QFETCH(int, kind);
    QFETCH(bool, whole);
    QFETCH(int, dpi);
    Settings settings;
    TRapportPenetro job(settings);
    fillJob(job, JobKind(kind));
    const QString statement = statementOf(JobKind(kind));
    Settings& global = ConfigurationDlg();
    // The global settings are copied and put back by the scope guard even when a failed check
    // returns early, so later rows start from the same settings.
    const Settings saved = global;
    const auto restore = qScopeGuard([&] { global = saved; });
    global.EtalonnePar = statement;
    global.RepertoireBase = m_dir.path() + u'/';

    TSuperPrint e;
    TImpDlg dialog;
    e.Mode = 2;
    e.ProgressDialog = &dialog;
    e.FontPercent = [] { return 100; };
    e.AutoLaunch = false;
    e.Copies = 1;
    e.FirstPage = 1;
    e.LastPage = TSuperPrint::MaxPages;
    e.LeftMargin = job.Entete.Marge;
    e.TopMargin = job.Entete.MargeH;
    e.SetDocument(&job);
    QHash<int, QList<TTextTrace>> traces;   // by page
    int page = 0;
    // The draw callback records the page number before drawing it, so each TraceText call made
    // while that page is drawn is filed under it.
    e.SetOnBuildPages([&] { e.BuildPages(); });
    e.SetOnDrawPage([&](std::uint16_t p, bool& last) {
        page = p;
        e.DrawPage(p, last);
    });
    e.TraceText = [&](const TTextTrace& t) { traces[page] << t; };
    QStringList log;
    QList<DrawnText> drawn;
    QList<DrawnImage> images;
    // Every target the report asks for records into the same lists, at the row's resolution.
    e.TargetFactory = [&](int) { return std::make_unique<RecordingTarget>(log, drawn, &images, dpi); };
    QCOMPARE(e.Execute(), TRunResult::Completed);
    QSet<int> kinds;
    for (int p = 1; p <= e.PageCount; ++p)
        kinds.insert(e.Pages[p].PageType);
    QCOMPARE(kinds, QSet<int>({28, 31, 9, 30, 33}));   // every kind of page

    // Nothing drawn is hidden by a clip, so the text layer holds nothing a reader cannot see.
    for (const DrawnText& d : drawn)
        QVERIFY2(d.visible.width() > d.rect.width() - 1 && d.visible.height() > d.rect.height() - 1,
                 qPrintable("clipped: " + d.text));

    // At a LogPixelsY of 600 the floor is 6 × 600 / 72 = 50 pixels; at 96 it is 8.
    const int floor = int(std::ceil(6.0 * e.LogPixelsY / 72));   // 6 points in pixels
    // The logical area from (0, 0) to (1900, 2850), in device pixels; every text must stay inside
    // it.
    const QRect frame(QPoint(e.ToDeviceX(0), e.ToDeviceY(0)), QPoint(e.ToDeviceX(1900), e.ToDeviceY(2850)));
    QSet<QString> shownWhole;
    for (int p = 1; p <= e.PageCount; ++p) {
        const QList<TTextTrace>& list = traces[p];
        QVERIFY(!list.isEmpty());
        const QString where = QStringLiteral("page %1 (%2): ").arg(p).arg(e.Pages[p].PageType);
        QHash<int, QString> lines;   // drawn lines of each text
        for (const TTextTrace& t : list) {
            // One pixel of slack on each side absorbs rounding between logical and device units.
            QVERIFY2(t.box.adjusted(-1, -1, 1, 1).contains(t.rect), qPrintable(where + "outside its place: " + t.line));
            QVERIFY2(frame.adjusted(-1, -1, 1, 1).contains(t.rect), qPrintable(where + "outside the frame: " + t.line));
            // Only the accreditation block is smaller, as its place always had it.
            QVERIFY2(t.pixelSize >= floor || (t.text.startsWith("ACCREDITATION N°") && t.pixelSize == t.nominalPixelSize),
                     qPrintable(where + "too small: " + t.line));
            if (whole)
                QVERIFY2(!t.cut, qPrintable(where + "cut: " + t.text));
            // Joins the drawn lines of each text by its id, so a text wrapped over several lines
            // can be compared with its whole text.
            lines[t.id] += t.line;
        }
        // A text cut short says so.
        for (const TTextTrace& t : list)
            if (t.cut)
                QVERIFY2(lines[t.id].endsWith(u'…'), qPrintable(where + lines[t.id]));
        // A text counts as shown whole only when it was not cut and its joined lines, without
        // whitespace, equal its text.
        for (const TTextTrace& t : list)
            if (!t.cut && squeezed(lines[t.id]) == squeezed(t.text))
                shownWhole.insert(squeezed(t.text));
        // No two texts over each other, nor over a picture (touching is not overlapping).
        for (int i = 0; i < list.size(); ++i)
            for (int j = i + 1; j < list.size(); ++j)
                QVERIFY2(!list[i].rect.adjusted(1, 1, -1, -1).intersects(list[j].rect.adjusted(1, 1, -1, -1)),
                         qPrintable(where + list[i].line + " / " + list[j].line));
        // Drawn images number their sheets from 0, pages from 1.
        for (const DrawnImage& image : images)
            if (image.sheet == p - 1)
                for (const TTextTrace& t : list)
                    QVERIFY2(!QRectF(t.rect.adjusted(1, 1, -1, -1)).intersects(image.rect.adjusted(1, 1, -1, -1)),
                             qPrintable(where + "over a picture: " + t.line));
    }
    // A crowded test's photo gives up height before its column's texts go below 6 points; it
    // keeps at least 20 of its 50 mm.
    if (kind == Crowded) {
        // If no page matches, crowded stays 0, no image has sheet -1, and the count check below
        // fails.
        int crowded = 0;   // the crowded test's penetrogram page
        for (int p = 1; p <= e.PageCount; ++p)
            if (e.Pages[p].PageType == 30 && e.Pages[p].TestIndex == job.NbTests())
                crowded = p;
        QList<QRectF> photos;
        // The photo is looked for low on the left of the crowded page: right edge before logical x
        // 700, top below y 400, bottom above y 2600.
        for (const DrawnImage& image : images)
            if (image.sheet == crowded - 1 && image.rect.right() < e.ToDeviceX(700) && image.rect.top() > e.ToDeviceY(400)
                && image.rect.bottom() < e.ToDeviceY(2600))
                photos << image.rect;
        QCOMPARE(photos.size(), 1);
        // Heights are compared with logical 500 and 200 in device pixels, allowing 2 and 1 pixels
        // for rounding.
        QVERIFY2(photos[0].height() < e.ToDeviceH(500) - 2 && photos[0].height() >= e.ToDeviceH(200) - 1,
                 qPrintable(QString::number(photos[0].height())));
    }
    // Overlong rows expect cut texts, so their fields are not looked for whole.
    if (!whole)
        return;
    // Every field is on some page, whole.
    for (const QString& field : fieldTexts(job, statement)) {
        const QString wanted = squeezed(field);
        bool found = false;
        // A field need only be part of some text shown whole, since a page may draw it inside a
        // longer text.
        for (const QString& shown : std::as_const(shownWhole))
            found = found || shown.contains(wanted);
        QVERIFY2(found, qPrintable("not shown whole: " + field));
    }
}

void TestPageTexts::reportToolTextLayer_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("realistic") << int(Realistic);
    QTest::newRow("limits") << int(Limits);
    QTest::newRow("crowded") << int(Crowded);
    QTest::newRow("overlong") << int(Overlong);
}

void TestPageTexts::reportToolTextLayer()
{
    QFETCH(int, kind);
    // The tool's path comes from STRATIVORE_TOOLS_DIR; without the tool the row is skipped, not
    // failed.
    const QString tool = QStringLiteral(STRATIVORE_TOOLS_DIR "/report");
    if (!QFile::exists(tool))
        QSKIP("the report tool is not built");
    Settings settings;
    TRapportPenetro job(settings);
    fillJob(job, JobKind(kind));
    // Files are named after the data row, so rows do not overwrite each other and kept PDFs say
    // which row wrote them.
    const QString name = QTest::currentDataTag();
    const QString kld = path(name + ".KLD");
    kld::writeFile(kld, job.SaveToBytes());
    const QString pdf = path(name + ".pdf");
    int code = -1;
    const QString message =
        run(tool, {kld, pdf, "--calibration", statementOf(JobKind(kind)), "--base", m_dir.path()}, &code);
    QVERIFY2(code == 0, qPrintable(message));
    // A text search finds what a reader sees, and nothing a page had no room for.
    const QString text = squeezed(run("pdftotext", {"-raw", pdf, "-"}));
    // Overlong rows check that one visible company name is found and HiddenEnd is not; their other
    // fields are cut and not looked for.
    if (kind == Overlong) {
        QVERIFY(text.contains(squeezed("Société Nouvelle des Travaux Publics")));
        QVERIFY(!text.contains(reportjobs::HiddenEnd));
        return;
    }
    for (const QString& field : fieldTexts(job, statementOf(JobKind(kind))))
        QVERIFY2(text.contains(squeezed(field)), qPrintable("not found: " + field));
}

QTEST_MAIN(TestPageTexts)
#include "tst_page_texts.moc"
