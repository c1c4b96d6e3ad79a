// Time to write the whole report of a realistic job (about 200 pages: cover, criteria,
// summaries, penetrograms with their charts, photos and logos, measurement tables) as an
// encrypted PDF with outlines, and the same pages written by QPdfWriter alone. Prints pages
// per second and the ratio; not a pass/fail test.
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "report/ImpDlg.h"
#include "report/ReportPictures.h"
#include "report/SuperPrint.h"
#include "view/CourbesRef.h"
#include "PdfBench.h"

#include <QApplication>
#include <QLinearGradient>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QByteArray photoBytes()
{
    QImage picture(640, 480, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient g(0, 0, 640, 480);
    g.setColorAt(0, QColor(90, 70, 40));
    g.setColorAt(1, QColor(170, 160, 120));
    p.fillRect(picture.rect(), g);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 80);
    return bytes;
}

void fillJob(TRapportPenetro& job)
{
    TEnteteRapport& h = job.Entete;
    h.TypeRapport = 4;
    h.AvecPageGarde = h.AvecCriteres = h.AvecSynthese = h.AvecPenetrogrammes = h.AvecTableauxMesures = true;
    job.Cartouche.NumDossier = QStringLiteral("D-2024/200");
    job.Cartouche.FichierLogo = QStringLiteral("LOGODEF.BMP");
    const QByteArray photo = photoBytes();
    for (int i = 0; i < 180; ++i) {
        TTestPenetro& t = *job.AddTest();
        t.NumEssai = QStringLiteral("E%1").arg(i + 1);
        t.Adresse = QStringLiteral("Rue %1").arg(i / 15);
        t.PoidsMouton = QStringLiteral("64");
        t.MasseTige = QStringLiteral("6");
        t.ProfPreTrou = QStringLiteral("100");
        t.ProfGraphique = QStringLiteral("1600");
        t.Photo = photo;
        t.Couples = QStringList{QStringLiteral("0 à 1m=12"), QStringLiteral("1 à 2m=18")};
        const bool g = i % 18 == 17;
        t.FonctionB = g ? 0 : 1;
        t.FonctionG = g ? 1 : 0;
        t.Norme = g;
        if (!g) {
            t.AddZone(QStringLiteral("q3"), QStringLiteral("0.50"), QStringLiteral("Sable"), QStringLiteral("A1"),
                      QStringLiteral("A1thq3"));
            t.AddZone(QStringLiteral("q4"), QStringLiteral("1.20"), QStringLiteral("Grave"), QStringLiteral("F2"),
                      QStringLiteral("F2thq4"));
        }
        double depth = 100;
        for (int b = 0; depth < 1500; ++b) {
            const double p = 6 + (b * 7) % 13;
            depth += p;
            t.Mesures.add(QStringLiteral("%1=%2").arg(p).arg(1 + int(depth / 1000)));
        }
    }
}

void setUp(TSuperPrint& e, TRapportPenetro& job, TImpDlg& dialog)
{
    e.Mode = 2;
    e.ProgressDialog = &dialog;
    e.ScreenPpi = [] { return 96; };
    e.FontPercent = [] { return 100; };
    e.AutoLaunch = false;
    e.LeftMargin = e.TopMargin = 10;
    e.FirstPage = 1;
    e.LastPage = TSuperPrint::MaxPages;
    e.Copies = 1;
    e.SetDocument(&job);
    e.SetOnBuildPages([&e] { e.BuildPages(); });
    e.SetOnDrawPage([&e](std::uint16_t p, bool& last) { e.DrawPage(p, last); });
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QString error;
    report::WriteDefaultPictures(dir.path(), error);
    ConfigurationDlg().RepertoireBase = dir.path() + QLatin1Char('/');
    CurveTable::LoadBuiltinCourbesRef();
    Settings settings;
    TRapportPenetro job(settings);
    fillJob(job);
    TImpDlg dialog;

    {
        // Warm-up: fonts, curve table and pictures are loaded once before the timed runs.
        TSuperPrint e;
        setUp(e, job, dialog);
        e.LastPage = 5;
        writeRawPdf(e);
        e.Execute();
    }
    double raw = 0;
    {
        TSuperPrint e;
        setUp(e, job, dialog);
        writeRawPdf(e);
        TRunResult r;
        raw = timedRun(e, &r);
        std::printf("report pages, %d pages, QPdfWriter only:         %.2f s, %.1f pages/s%s\n", int(e.PageCount),
                    raw, e.PageCount / raw, r == TRunResult::Completed ? "" : " (run failed)");
    }
    {
        TSuperPrint e;
        setUp(e, job, dialog);
        writeEncryptedPdf(e, dir);
        TRunResult r;
        const double s = timedRun(e, &r);
        std::printf("report pages, %d pages, encrypted with outlines: %.2f s, %.1f pages/s (goal 20), "
                    "ratio to QPdfWriter only %.2f%s\n",
                    int(e.PageCount), s, e.PageCount / s, s / raw,
                    r == TRunResult::Completed ? "" : qPrintable(QStringLiteral(" (run failed: %1)").arg(e.LastError)));
    }
    return 0;
}
