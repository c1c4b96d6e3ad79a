// The penetro test tool: JSON of a job file's numbers, and a test's chart rendered to PNG.
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the built penetro command-line tool as a child process against one job file. initTestCase
// writes that file once, and each slot then checks one kind of output: the JSON numbers, a PNG
// rendering, or the exit code for a test number that does not exist.
class TestPenetroTool : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void jsonOfEachTest();
    void pngOfATest();
    void missingTest();

private:
    // Holds the job file and every PNG the tool writes, so nothing is left outside the temporary
    // folder when the test object goes away.
    QTemporaryDir m_dir;
    QString m_job;
    QByteArray run(const QStringList& args, int expectedExit = 0);
};

// Builds a two-test job in memory and saves it as JOB.KLD through SaveToBytes; every other slot
// reads that same file, so this must succeed before they run.
void TestPenetroTool::initTestCase()
{
    QVERIFY(m_dir.isValid());
    Settings settings;
    TRapportPenetro job(settings);
    // The first test uses the default function and has three blow lines, two zones, a backfill
    // limit, refusal, a pipe and a water level, so the chart has every band to draw.
    TTestPenetro* b = job.AddTest();
    b->NumEssai = "1";
    b->PoidsMouton = "64";
    b->MasseTige = "6";
    b->ProfPreTrou = "200";
    b->ProfGraphique = "1200";
    // The empty middle line still counts as a measure: the expected ec list below has "0.000" for
    // it, while the point list skips it.
    b->Mesures = QStringList({"10=1", "", "20=3"});
    b->HauteursChute = QStringList(3, "750");
    b->Zones = QStringList({"q2;0.5;Sable;DC1;DC1q2", "q3;0.9;Limon;A1;A1thq3"});
    b->LimiteRemblai = 1;
    b->Refus = 1;
    b->ProfCanalisation1 = "0.8";
    b->DiametreCanalisation1 = "200";
    b->ProfNiveauEau = "1.0";
    b->PosXNiveauEau = "20";
    // The second test switches to function G under the norm, with a comma interval step and an
    // upper bound of 25 that the chart's maximum must follow.
    TTestPenetro* g = job.AddTest();
    g->NumEssai = "2";
    g->FonctionB = 0;
    g->FonctionG = 1;
    g->Norme = true;
    g->PasH = "0,10";
    g->Mesures = QStringList(7, "30=1");
    g->BorneMax = 25;
    m_job = m_dir.filePath("JOB.KLD");
    QFile f(m_job);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(job.SaveToBytes());
}

// Returns standard output only when the exit code matches. A timeout after 60 s gives an empty
// array, and a mismatch gives a marker text that neither JSON parsing nor an image load accepts;
// standard error is logged as a warning.
QByteArray TestPenetroTool::run(const QStringList& args, int expectedExit)
{
    QProcess p;
    p.start(testsupport::toolPath("penetro"), args);
    if (!p.waitForFinished(60000))
        return {};
    if (p.exitCode() != expectedExit)
        qWarning() << p.readAllStandardError();
    return p.exitCode() == expectedExit ? p.readAllStandardOutput() : QByteArray("exit code differs");
}

void TestPenetroTool::jsonOfEachTest()
{
    // Passing only the job path asks for JSON; an empty or invalid output gives an empty document,
    // so the size check fails instead of the test crashing.
    const QJsonDocument doc = QJsonDocument::fromJson(run({m_job}));
    const QJsonArray tests = doc.object().value("tests").toArray();
    QCOMPARE(tests.size(), 2);
    const QJsonObject b = tests[0].toObject();
    // ec comes as fixed three-decimal strings, one per blow line, with the empty line kept as
    // zero.
    QCOMPARE(b.value("ec").toArray(), QJsonArray({"10.000", "0.000", "23.429"}));
    const QJsonObject fb = b.value("fonctionB").toObject();
    // Points are depth/value pairs as numbers; the empty line gives no point, so two remain.
    QCOMPARE(fb.value("points").toArray(), QJsonArray({QJsonArray{10.0, 0.21}, QJsonArray{23.429, 0.23}}));
    QCOMPARE(fb.value("xMax").toDouble(), 100.0);
    // The refusal entry is an array whose third element is the caption text.
    QCOMPARE(fb.value("refus").toArray()[0].toArray()[2].toString(), QStringLiteral("REFUS DE BATTAGE"));
    const QJsonObject fg = tests[1].toObject().value("fonctionG").toObject();
    const QJsonArray pts = fg.value("points").toArray();
    QCOMPARE(pts.size(), 4);
    // The first depth is 10/3, so it is compared with a tolerance rather than by exact double
    // equality.
    QVERIFY(std::abs(pts[0].toArray()[0].toDouble() - 10.0 / 3) < 1e-12);
    QCOMPARE(pts[3].toArray()[1].toDouble(), 0.21);
    QCOMPARE(fg.value("xMax").toDouble(), 10.0);
    // The chart's own maximum follows the fixed upper bound.
    QCOMPARE(tests[0].toObject().value("xMax").toDouble(), 100.0);
    QCOMPARE(tests[1].toObject().value("xMax").toDouble(), 25.0);
}

void TestPenetroTool::pngOfATest()
{
    // --png takes the test number and the output path; with no size given, the image is 500 by
    // 916.
    const QString png = m_dir.filePath("t1.png");
    run({m_job, "--png", "1", png});
    QImage img(png);
    QCOMPARE(img.size(), QSize(500, 916));
    // The backfill band and the title band are there.
    int backfill = 0;
    // Samples every fourth pixel in each direction and counts those in the backfill colour; the
    // band only has to cover more than 100 samples.
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4)
            backfill += QColor(img.pixel(x, y)) == CouleurRemblai;
    QVERIFY(backfill > 100);
    // A pixel near the top centre lies in the title band, which is drawn black.
    QCOMPARE(QColor(img.pixel(250, 10)), QColor(0, 0, 0));
    // Two more arguments set the width and height: here the default size doubled in each
    // direction.
    run({m_job, "--png", "2", m_dir.filePath("t2.png"), "1000", "1832"});
    QCOMPARE(QImage(m_dir.filePath("t2.png")).size(), QSize(1000, 1832));
}

void TestPenetroTool::missingTest()
{
    // The job has only two tests, so asking for test 3 must end with exit code 1 and create no
    // file.
    run({m_job, "--png", "3", m_dir.filePath("none.png")}, 1);
    QVERIFY(!QFile::exists(m_dir.filePath("none.png")));
}

QTEST_GUILESS_MAIN(TestPenetroTool)
#include "tst_penetro_tool.moc"
