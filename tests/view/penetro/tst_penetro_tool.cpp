// The penetro test tool: JSON of a job file's numbers, and a test's chart rendered to PNG.
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "support/TestSupport.h"
#include "view/penetro/CourbesRefFile.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the penetro tool as a separate process on the job file that initTestCase writes. The slots
// share m_dir and m_job, so initTestCase must run before any of them.
class TestPenetroTool : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void jsonOfEachTest();
    void curvesOfEachZone();
    void pngOfATest();
    void missingTest();

private:
    // Holds the job file, the PNG images and the data folder the tool reads its user curves from.
    // QTemporaryDir removes it with the test object.
    QTemporaryDir m_dir;
    // Path of JOB.KLD inside m_dir. It stays empty until initTestCase has written the job.
    QString m_job;
    // Returns the tool's standard output when the exit code matches expectedExit. It returns an
    // empty array on a timeout, and a fixed non-JSON text on any other exit code.
    QByteArray run(const QStringList& args, int expectedExit = 0);
};

void TestPenetroTool::initTestCase()
{
    // Every path below lies under this folder, so nothing can run without it.
    QVERIFY(m_dir.isValid());
    // The tool reads the user curves of this data folder, as the program does.
    qputenv("XDG_DATA_HOME", m_dir.filePath("share").toLocal8Bit());
    // Eleven texts: nature, état and couche form the key B5mq4, then eL20, eL60, eLpr, sDL, eR20,
    // eR60, eRpr and zDR. The curves test expects 40/20 in zone 3's limit curve and 30/15 in its
    // reference curve.
    CurveTable::CurveRow user = {"B5", "m", "q4", "40", "20", "35", "100", "30", "15", "25", "100"};
    // Comes after qputenv, so the path resolves inside the data folder the tool's process
    // inherits.
    CurveFile::Write(CurveFile::DataFilePath(), {user});
    Settings settings;
    TRapportPenetro job(settings);
    TTestPenetro* b = job.AddTest();
    b->NumEssai = "1";
    b->PoidsMouton = "64";
    b->MasseTige = "6";
    b->ProfPreTrou = "200";
    // ProfPreTrou 200 is the 0.2 m pre-hole the curves test shifts chart depths by: a zone bottom
    // of 0.5 is drawn at 0.7.
    b->ProfGraphique = "1200";
    // The empty middle measure comes back as "0.000" in the ec list and gets no point on the
    // function B curve.
    b->Mesures = QStringList({"10=1", "", "20=3"});
    b->HauteursChute = QStringList(3, "750");
    // Each zone text holds a layer, a bottom depth, a label, a class and a curve key. The curves
    // test finds the keys back in this order, as zones 1 to 3.
    b->Zones = QStringList({"q2;0.5;Sable;DC1;DC1q2", "q3;0.9;Limon;A1;A1thq3", "q4;1.2;Grave;B5;B5mq4"});
    // The PNG test counts backfill-coloured pixels in test 1's image, and the JSON test reads a
    // "REFUS DE BATTAGE" label for it.
    b->LimiteRemblai = 1;
    b->Refus = 1;
    b->ProfCanalisation1 = "0.8";
    b->DiametreCanalisation1 = "200";
    b->ProfNiveauEau = "1.0";
    b->PosXNiveauEau = "20";
    // Test 2 draws only function G. Its PasH uses a decimal comma, and its seven equal measures
    // give the four points and 10/3 first abscissa that the JSON test checks.
    TTestPenetro* g = job.AddTest();
    g->NumEssai = "2";
    g->FonctionB = 0;
    g->FonctionG = 1;
    g->Norme = true;
    g->PasH = "0,10";
    g->Mesures = QStringList(7, "30=1");
    // The JSON test expects this fixed bound as the chart's xMax of 25.
    g->BorneMax = 25;
    g->Zones = QStringList({"q3;0.5;Limon;A1;A1thq3"});
    // Test 3's first key names a built-in class without values. Its second key, Z9hq3, is in no
    // table, so its chart reports an error.
    TTestPenetro* u = job.AddTest();
    u->NumEssai = "3";
    u->PoidsMouton = "64";
    u->MasseTige = "6";
    u->Mesures = QStringList({"10=1"});
    u->HauteursChute = QStringList({"750"});
    u->Zones = QStringList({"q3;0.4;Limon;A2;A2hq3", "q3;0.8;Limon;Z9;Z9hq3"});
    m_job = m_dir.filePath("JOB.KLD");
    QFile f(m_job);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // f closes when it leaves scope, so the bytes are on disk before any slot starts the tool.
    f.write(job.SaveToBytes());
}

QByteArray TestPenetroTool::run(const QStringList& args, int expectedExit)
{
    QProcess p;
    p.start(testsupport::toolPath("penetro"), args);
    // After 60 s the empty result makes fromJson give an empty document, so the size checks fail
    // instead of hanging.
    if (!p.waitForFinished(60000))
        return {};
    // Stderr is shown only when the exit code is not the expected one, to explain the failure.
    if (p.exitCode() != expectedExit)
        qWarning() << p.readAllStandardError();
    return p.exitCode() == expectedExit ? p.readAllStandardOutput() : QByteArray("exit code differs");
}

void TestPenetroTool::jsonOfEachTest()
{
    const QJsonDocument doc = QJsonDocument::fromJson(run({m_job}));
    const QJsonArray tests = doc.object().value("tests").toArray();
    QCOMPARE(tests.size(), 3);
    const QJsonObject b = tests[0].toObject();
    // Three decimals per entry; the empty second measure reads as 0.000.
    QCOMPARE(b.value("ec").toArray(), QJsonArray({"10.000", "0.000", "23.429"}));
    const QJsonObject fb = b.value("fonctionB").toObject();
    QCOMPARE(fb.value("points").toArray(), QJsonArray({QJsonArray{10.0, 0.21}, QJsonArray{23.429, 0.23}}));
    QCOMPARE(fb.value("xMax").toDouble(), 100.0);
    QCOMPARE(fb.value("refus").toArray()[0].toArray()[2].toString(), QStringLiteral("REFUS DE BATTAGE"));
    const QJsonObject fg = tests[1].toObject().value("fonctionG").toObject();
    const QJsonArray pts = fg.value("points").toArray();
    QCOMPARE(pts.size(), 4);
    // Compared with a tolerance, because 10/3 has no exact double.
    QVERIFY(std::abs(pts[0].toArray()[0].toDouble() - 10.0 / 3) < 1e-12);
    QCOMPARE(pts[3].toArray()[1].toDouble(), 0.21);
    QCOMPARE(fg.value("xMax").toDouble(), 10.0);
    // The chart's own maximum follows the fixed upper bound.
    QCOMPARE(tests[0].toObject().value("xMax").toDouble(), 100.0);
    QCOMPARE(tests[1].toObject().value("xMax").toDouble(), 25.0);
}

void TestPenetroTool::curvesOfEachZone()
{
    // Starts the tool again, so this slot does not depend on jsonOfEachTest.
    const QJsonArray tests = QJsonDocument::fromJson(run({m_job})).object().value("tests").toArray();
    QCOMPARE(tests.size(), 3);
    // (value, depth) pairs, to the last few bits.
    auto same = [](const QJsonValue& value, const QList<QPointF>& expected) {
        const QJsonArray points = value.toArray();
        bool ok = points.size() == expected.size();
        for (qsizetype i = 0; ok && i < points.size(); ++i) {
            const QJsonArray p = points[i].toArray();
            ok = p.size() == 2 && std::abs(p[0].toDouble() - expected[i].x()) < 1e-9
                 && std::abs(p[1].toDouble() - expected[i].y()) < 1e-9;
        }
        if (!ok)
            qWarning() << points;
        return ok;
    };
    // Geometric interpolation through e20 at z = 0.2 and e60 at z = 0.6. For example, e(44.5,
    // 24.5, 0.4) = 44.5 * sqrt(24.5 / 44.5) ≈ 33.0, and z = 0.1 extrapolates above e20.
    auto e = [](double e20, double e60, double z) { return e20 * std::pow(e60 / e20, (z - 0.2) / 0.4); };
    // Function B, pre-hole 0.2 m.
    const QJsonArray b = tests[0].toObject().value("curves").toArray();
    QCOMPARE(b.size(), 3);
    const QJsonObject dc1 = b[0].toObject();
    QCOMPARE(dc1.value("zone").toInt(), 1);
    QCOMPARE(dc1.value("key").toString(), QString("DC1q2"));
    QCOMPARE(dc1.value("index").toInt(), 0);
    // Above zD (80.7 cm): interpolated from 0.1 m below the pre-hole to the zone's bottom.
    QVERIFY(same(dc1.value("limit"), {{e(44.5, 24.5, 0.1), 0.3}, {e(44.5, 24.5, 0.5), 0.7}}));
    QVERIFY(same(dc1.value("reference"), {{e(29, 15.5, 0.1), 0.3}, {e(29, 15.5, 0.5), 0.7}}));
    // The second zone (A1thq3) sits at table index 4 and gets a two-point limit curve.
    QCOMPARE(b[1].toObject().value("index").toInt(), 4);
    QCOMPARE(b[1].toObject().value("limit").toArray().size(), 2);
    // The user's curve fills the built-in class without values: the zone spans zD (1 m).
    const QJsonObject b5 = b[2].toObject();
    QCOMPARE(b5.value("zone").toInt(), 3);
    QCOMPARE(b5.value("key").toString(), QString("B5mq4"));
    QCOMPARE(b5.value("index").toInt(), 221);
    QVERIFY(same(b5.value("limit"), {{e(40, 20, 0.9), 1.1}, {e(40, 20, 1.0), 1.2}, {e(40, 20, 1.0), 1.4}}));
    QVERIFY(same(b5.value("reference"), {{e(30, 15, 0.9), 1.1}, {e(30, 15, 1.0), 1.2}, {e(30, 15, 1.0), 1.4}}));
    // A function G chart draws no curve.
    const QJsonObject g = tests[1].toObject().value("curves").toArray()[0].toObject();
    QCOMPARE(g.value("index").toInt(), 4);
    QCOMPARE(g.value("limit").toArray(), QJsonArray());
    QCOMPARE(g.value("reference").toArray(), QJsonArray());
    // An empty built-in class draws nothing; an unknown key has no index, and the chart fails.
    const QJsonArray u = tests[2].toObject().value("curves").toArray();
    QCOMPARE(u.size(), 2);
    // A2hq3 exists as a built-in, but it has no values, so it draws an empty curve.
    QVERIFY(u[0].toObject().value("index").toInt() > 0);
    QCOMPARE(u[0].toObject().value("limit").toArray(), QJsonArray());
    QCOMPARE(u[1].toObject().value("key").toString(), QString("Z9hq3"));
    QCOMPARE(u[1].toObject().value("index").toInt(), -1);
    QCOMPARE(u[1].toObject().value("reference").toArray(), QJsonArray());
    QCOMPARE(tests[2].toObject().value("chartError").toString(),
             QString("Erreur : La courbe Z9hq3 n'existe pas dans la liste !"));
}

void TestPenetroTool::pngOfATest()
{
    // Without width and height arguments, the image gets the tool's default 500 × 916.
    const QString png = m_dir.filePath("t1.png");
    run({m_job, "--png", "1", png});
    QImage img(png);
    QCOMPARE(img.size(), QSize(500, 916));
    // The backfill band and the title band are there.
    int backfill = 0;
    // Samples every fourth pixel both ways, so more than 100 hits means a band of at least about
    // 1600 pixels.
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4)
            backfill += QColor(img.pixel(x, y)) == CouleurRemblai;
    QVERIFY(backfill > 100);
    // A pixel near the top centre must be black, which is where the title band is drawn.
    QCOMPARE(QColor(img.pixel(250, 10)), QColor(0, 0, 0));
    // Explicit width and height follow the output path.
    run({m_job, "--png", "2", m_dir.filePath("t2.png"), "1000", "1832"});
    QCOMPARE(QImage(m_dir.filePath("t2.png")).size(), QSize(1000, 1832));
}

void TestPenetroTool::missingTest()
{
    // The job has three tests, so test 4 makes the tool exit with 1 and write no image.
    run({m_job, "--png", "4", m_dir.filePath("none.png")}, 1);
    QVERIFY(!QFile::exists(m_dir.filePath("none.png")));
}

QTEST_GUILESS_MAIN(TestPenetroTool)
#include "tst_penetro_tool.moc"
