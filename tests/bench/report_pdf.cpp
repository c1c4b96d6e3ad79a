// Time to write a 200-page PDF report (text, lines and one picture per page), with and
// without the libqpdf finishing. Prints pages per second; not a pass/fail test.
#include "report/ImpDlg.h"
#include "report/ReportTargets.h"
#include "report/SuperPrint.h"
#include "PdfBench.h"

#include <QApplication>
#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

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
        e.PageCount = 200;
        for (int p = 1; p <= 200; ++p)
            e.Pages[p].Caption = QStringLiteral("p%1 : Essai %1").arg(p);
    });
    e.SetOnDrawPage([&e, &picture](std::uint16_t p, bool& last) {
        e.SetFontName(QStringLiteral("Arial"));
        e.SetFontHeight(e.ToFontHeight(39));
        for (int i = 0; i < 40; ++i)
            e.TextOut(e.ToDeviceX(0), e.ToDeviceY(1200 + i * 40),
                      QStringLiteral("Ligne %1 de la page %2 : Résultat conforme, Ec = 12.345 MPa")
                          .arg(i).arg(p));
        for (int i = 0; i < 30; ++i)
            e.Line(e.ToDeviceX(0), e.ToDeviceY(100 + i * 30), e.ToDeviceX(1900),
                   e.ToDeviceY(100 + i * 30));
        e.DrawBitmapFile(picture, e.Canvas,
                         QRect(e.ToDeviceX(1000), e.ToDeviceY(100), e.ToDeviceW(800),
                               e.ToDeviceH(900)),
                         true, false);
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

    double raw = 0;
    {
        TSuperPrint e;
        e.ProgressDialog = &dialog;
        setUp(e, picture);
        writeRawPdf(e);
        raw = timedRun(e);
        std::printf("report PDF, 200 pages, QPdfWriter only:        %.2f s, %.1f pages/s\n", raw,
                    200 / raw);
    }
    {
        TSuperPrint e;
        e.ProgressDialog = &dialog;
        setUp(e, picture);
        writeEncryptedPdf(e, dir);
        TRunResult r;
        const double s = timedRun(e, &r);
        std::printf("report PDF, 200 pages, with qpdf finishing:    %.2f s, %.1f pages/s; ratio to "
                    "QPdfWriter only %.2f%s\n",
                    s, 200 / s, s / raw, r == TRunResult::Completed ? "" : " (run failed)");
    }
    return 0;
}
