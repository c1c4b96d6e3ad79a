// A job file may hold any number: doubles of 1E308, infinities and not-a-number in its binary
// fields, the ends of the integer range, texts such as "1E308" where a mass or a depth is
// expected. Such a job goes through the load, the test view and its chart, every report page
// and the GPS export without undefined behaviour (the test build's sanitizers end the program
// on any), and the chart keeps its ranges within what it can draw.
#include "devices/Gps.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/chart/Chart.h"
#include "platform/ui/ChartWidget.h"
#include "platform/Guard.h"
#include "report/SuperPrint.h"
#include "view/AfficheEssai.h"
#include "view/penetro/CourbesRef.h"
#include "support/FakeMainWindowLink.h"
#include "support/ScriptedDialogs.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// The numbers of a job file held as text, in groups that fail apart: a mass that does not
// compute stops the drawing before a depth is drawn.
enum TextGroup { NoText = 0, Masses = 1, Depths = 2, Blows = 4, Positions = 8 };

struct Hostile {
    double real = 0;          // every double of the file
    std::int32_t whole = 0;   // every int32 of the file
    QString text;             // the numbers held as text of the groups below
    int groups = NoText;
};

// A number of a text item: the row's text when it makes that group hostile.
QString num(const Hostile& h, TextGroup group, const char* sane)
{
    return (h.groups & group) ? h.text : QString::fromLatin1(sane);
}

float asFloat(double v)
{
    if (std::isnan(v) || std::abs(v) <= double(FLT_MAX))
        return float(v);
    return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

// Function B with zones, pipes and torques; function G in blows; function G in resistance.
void fillTest(TTestPenetro& t, const Hostile& h, int kind)
{
    t.NumEssai = QStringLiteral("H%1").arg(kind);
    t.FonctionB = kind == 0 ? 1 : 0;
    t.FonctionG = kind == 0 ? 0 : 1;
    t.Norme = kind == 1;
    t.EchelleLog = kind != 1;
    t.PoidsMouton = num(h, Masses, "64");
    t.MasseTige = num(h, Masses, "6");
    t.MassePointe = num(h, Masses, "1");
    t.PoidsEnclume = num(h, Masses, "14");
    t.SurfacePointe = num(h, Masses, "10");
    t.ProfPreTrou = num(h, Depths, "100");
    t.ProfVisee = num(h, Depths, "1000");
    t.ProfGraphique = num(h, Depths, "1200");
    t.ProfAtteinte = num(h, Depths, "900");
    t.PasH = num(h, Depths, "0,10");
    t.ProfAuto = false;
    for (int i = 0; i < 30; ++i) {
        t.Mesures.add((i == 7 ? num(h, Blows, "12") : QStringLiteral("%1").arg(20 + i % 5)) + QStringLiteral("=1"));
        t.HauteursChute.add(i == 9 ? num(h, Blows, "750") : QStringLiteral("750"));
    }
    t.NbrCoups = QStringLiteral("30");
    t.Zones = QStringList{QStringLiteral("q3;0.4;Sable;A1;A1thq3"),
                          QStringLiteral("q2;") + num(h, Depths, "0.9") + QStringLiteral(";Sable fin;DC1;DC1q2")};
    t.Couples = QStringList{QStringLiteral("2 à 3m=") + num(h, Positions, "12.5")};
    t.Distance = num(h, Positions, "12,5");
    t.ProfCanalisation1 = num(h, Positions, "0,800");
    t.DiametreCanalisation1 = num(h, Positions, "300");
    t.PosXCanalisation1 = num(h, Positions, "0");
    t.ProfCanalisation2 = num(h, Positions, "0,500");
    t.DiametreCanalisation2 = QStringLiteral("200");
    t.PosXCanalisation2 = num(h, Positions, "20");
    t.ProfNiveauEau = num(h, Positions, "0,600");
    t.PosXNiveauEau = num(h, Positions, "30");
    if (h.groups != NoText)
        return;
    t.LimiteRemblai = h.whole;
    t.Refus = h.whole;
    t.ResultatRemblai = h.whole;
    t.ResultatEnrobage = h.whole;
    t.EtalonHauteur = h.whole;
    t.BorneMin = h.real;
    t.BorneMax = h.real;
    t.DateEssai = h.real;
    t.DateAcquisition = h.real;
    t.EtalonDate = h.real;
    t.EtalonMasse = asFloat(h.real);
    t.Latitude = h.real;
    t.Longitude = h.real;
    t.Altitude = h.real;
    t.HauteurEllipsoidale = h.real;
    t.DRMS = h.real;
}

} // namespace

Q_DECLARE_METATYPE(Hostile)

class TestNumbersInRange : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_DATA_HOME", m_dir.filePath("share").toLocal8Bit());
        CurveTable::LoadBuiltinCourbesRef();
    }

    void jobThroughViewAndReport_data()
    {
        QTest::addColumn<Hostile>("hostile");
        const double inf = std::numeric_limits<double>::infinity();
        const std::int32_t big = std::numeric_limits<std::int32_t>::max();
        const std::int32_t low = std::numeric_limits<std::int32_t>::min();
        QTest::newRow("doubles 1E308") << Hostile{1e308, big, {}, NoText};
        QTest::newRow("doubles -1E308") << Hostile{-1e308, low, {}, NoText};
        QTest::newRow("doubles infinite") << Hostile{inf, big, {}, NoText};
        QTest::newRow("doubles -infinite") << Hostile{-inf, low, {}, NoText};
        QTest::newRow("doubles not a number") << Hostile{std::nan(""), 0, {}, NoText};
        QTest::newRow("doubles smallest") << Hostile{4.9e-324, 1, {}, NoText};
        QTest::newRow("doubles 1E-300, integers -1") << Hostile{1e-300, -1, {}, NoText};
        const struct {
            const char* name;
            int groups;
        } groups[] = {{"masses", Masses}, {"depths", Depths}, {"blows", Blows}, {"positions", Positions}};
        for (const auto& g : groups)
            for (const char* text : {"1E308", "-1E308", "1E-300", "99999999999"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(g.name), QLatin1String(text))))
                    << Hostile{0, 0, QString::fromLatin1(text), g.groups};
    }

    void jobThroughViewAndReport()
    {
        QFETCH(Hostile, hostile);
        plat::ScriptedDialogs dialogs;   // every error box answered with its first button
        testsupport::FakeMainWindowLink link;
        Settings& settings = ConfigurationDlg();
        settings.RepertoireRapports = m_dir.filePath(QStringLiteral("reports/"));
        QVERIFY(QDir().mkpath(settings.RepertoireRapports + QStringLiteral("Sauvegardes")));

        const QString path = settings.RepertoireRapports + QStringLiteral("HOSTILE.KLD");
        {
            TRapportPenetro job(settings);
            job.NewReport();
            TEnteteRapport& e = job.Entete;
            e.AvecPageGarde = e.AvecCriteres = e.AvecSynthese = e.AvecPenetrogrammes = e.AvecTableauxMesures = true;
            if (hostile.groups == NoText) {
                e.PremierePage = hostile.whole;
                e.NbSignatures = hostile.whole;
                e.MargeH = e.Marge = 65535;
                job.Cartouche.Date = job.Cartouche.DateEtabli = job.Cartouche.DateVerifie =
                    job.Cartouche.DateApprouve = hostile.real;
            }
            job.Cartouche.FichierLogo.clear();
            for (int kind = 0; kind < 3; ++kind)
                fillTest(*job.AddTest(), hostile, kind);
            job.NomFichier = path;
            job.SaveToFile();
        }

        TRapportPenetro job(settings);
        QCOMPARE(job.LoadFromFile(path), LoadResult::Loaded);
        QCOMPARE(job.NbTests(), 3);
        RapportPenetro = &job;
        const auto unset = qScopeGuard([] { RapportPenetro = nullptr; });

        // The test view, its chart painted, for each test.
        {
            TAfficheEssaiForm view;
            view.resize(1300, 800);
            view.show();
            for (int k = 1; k <= job.NbTests(); ++k) {
                job.SetCurrentTest(k);
                // As the window's handlers run it: an error is a box, answered.
                plat::guarded([&] { view.ShowCurrentTest(); });
                QVERIFY(!view.grab().isNull());
                const plat::chart::ChartGeometry g =
                    plat::chart::layoutChart(view.Graphique->model(), QSizeF(900, 700));
                for (double v : {g.xMin(), g.xMax(), g.yMin(), g.yMax()})
                    QVERIFY2(std::isfinite(v) && std::abs(v) <= 1e13, qPrintable(QString::number(v)));
                QVERIFY(g.xMax() > g.xMin() && g.yMax() > g.yMin());
            }
        }

        // Every page of the report on a preview bitmap; a page may stop on an error, which the
        // run would show, but nothing undefined happens on the way.
        TSuperPrint engine;
        engine.Mode = 0;
        engine.FontPercent = [] { return 100; };
        engine.ScreenPpi = [] { return 96; };
        engine.LogPixelsX = engine.LogPixelsY = 96;
        engine.PhysicalOffsetX = engine.PhysicalOffsetY = 0;
        engine.HorzRes = engine.PhysicalWidth = 794;
        engine.VertRes = engine.PhysicalHeight = 1123;
        engine.Zoom = 0.5;
        engine.LeftMargin = job.Entete.Marge;
        engine.TopMargin = job.Entete.MargeH;
        engine.SetDocument(&job);
        // A number that does not compute stops the building of the pages with its message, as
        // in a run; the pages built are drawn.
        try {
            engine.BuildPages();
        } catch (const std::exception& e) {
            QVERIFY(*e.what() != '\0');
        }
        // Cover, criteria, summary and the three tests' pages at least.
        if (hostile.groups == NoText)
            QVERIFY(engine.PageCount >= 6);
        for (int p = 1; p <= engine.PageCount; ++p) {
            QImage image(397, 562, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            engine.SetCanvas(&painter, image.width(), image.height());
            bool last = false;
            try {
                engine.DrawPage(std::uint16_t(p), last);
            } catch (const std::exception& e) {
                QVERIFY(*e.what() != '\0');
            }
        }

        // The positions as the GPS export writes them.
        QVERIFY(gps::CsvGPS(job, u',').count("\r\n") == 4);
    }
};

QTEST_MAIN(TestNumbersInRange)
#include "tst_numbers_in_range.moc"
