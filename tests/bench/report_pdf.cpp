// Time to write a 200-page PDF report (text, lines and one picture per page) as the program
// writes it, finished by libqpdf (information, outline, encryption), against the same drawing
// written by QPdfWriter alone: what the finishing costs. The program's own pace is held to 20
// pages a second.
#include "report/ImpDlg.h"
#include "report/ReportTargets.h"
#include "report/SuperPrint.h"
#include "Figures.h"
#include "PdfBench.h"

#include <QApplication>
#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <vector>

namespace {

// Configures a printer for a fixed 200-page document; the build and draw callbacks capture e and
// picture by reference, so both must outlive every run of e.
void setUp(TSuperPrint& e, const QImage& picture)
{
    e.Mode = 2;
    e.ScreenPpi = [] { return 96; };
    e.AutoLaunch = false;
    e.LeftMargin = e.TopMargin = 10;
    e.FirstPage = 1;
    e.LastPage = 200;
    e.Copies = 1;
    e.SetOnBuildPages([&e] {
        // Pages are numbered from 1, matching FirstPage and LastPage, so page 200 is the last one
        // built and drawn.
        e.PageCount = 200;
        for (int p = 1; p <= 200; ++p)
            e.Pages[p].Caption = QStringLiteral("p%1 : Essai %1").arg(p);
    });
    e.SetOnDrawPage([&e, &picture](std::uint16_t p, bool& last) {
        e.SetFontName(QStringLiteral("Arial"));
        e.SetFontHeight(e.ToFontHeight(39));
        // Forty text lines, 40 units apart from 1200, so the last one sits at 1200 + 39 * 40 =
        // 2760.
        for (int i = 0; i < 40; ++i)
            e.TextOut(e.ToDeviceX(0), e.ToDeviceY(1200 + i * 40),
                      QStringLiteral("Ligne %1 de la page %2 : Résultat conforme, Ec = 12.345 MPa")
                          .arg(i).arg(p));
        for (int i = 0; i < 30; ++i)
            e.Line(e.ToDeviceX(0), e.ToDeviceY(100 + i * 30), e.ToDeviceX(1900),
                   e.ToDeviceY(100 + i * 30));
        // The same 800 x 600 image is drawn on every page, so each run embeds the picture 200
        // times.
        e.DrawBitmapFile(picture, e.Canvas,
                         QRect(e.ToDeviceX(1000), e.ToDeviceY(100), e.ToDeviceW(800),
                               e.ToDeviceH(900)),
                         true, false);
        // Only page 200 sets last, which ends the drawing.
        last = p == e.PageCount;
    });
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QImage picture(800, 600, QImage::Format_RGB32);
    {
        QPainter p(&picture);
        QLinearGradient g(0, 0, 800, 600);
        g.setColorAt(0, Qt::darkGreen);
        g.setColorAt(1, Qt::yellow);
        p.fillRect(picture.rect(), g);
    }
    TImpDlg dialog;

    TSuperPrint raw, finished;
    // Both printers get the same setup, so the raw and finished runs differ only in how their
    // output is written.
    for (TSuperPrint* e : {&raw, &finished}) {
        e->ProgressDialog = &dialog;
        setUp(*e, picture);
    }
    writeRawPdf(raw);
    writeEncryptedPdf(finished, dir);
    auto run = [](TSuperPrint& e) {
        TRunResult r;
        const double s = timedRun(e, &r);
        // A run that does not complete gives -1 in place of its time.
        return r == TRunResult::Completed ? s : -1;
    };
    // The first round warms the fonts.
    std::vector<double> raws, finishes;
    if (!bench::inTurns(7, [&] { return run(raw); }, [&] { return run(finished); }, raws, finishes)) {
        bench::printFailure(QStringLiteral("report PDF finishing, 200 pages"), QStringLiteral("a run failed"));
        return 1;
    }
    const bench::Spread f = bench::spread(finishes);
    bench::print({QStringLiteral("report PDF finishing, 200 pages of text, lines and a picture"), QStringLiteral("s"), f,
                  QStringLiteral("the same drawing, QPdfWriter alone"), bench::spread(raws), 0});
    // The limit of 10 s for 200 pages is 20 pages a second; the pace shown is 200 over the median,
    // e.g. 200 / 5 s = 40 pages a second.
    bench::print({QStringLiteral("report PDF pace, 200 pages of text, lines and a picture, finished"),
                  QStringLiteral("s"), f, QStringLiteral("limit (20 pages/s)"), bench::limit(10), 1.0,
                  QStringLiteral("%1 pages/s").arg(bench::number(200 / f.median))});
    return 0;
}
