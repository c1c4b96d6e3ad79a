// report JOB OUT.pdf [--from N] [--to M] [--watermark] [--encrypt] [--calibration TEXT]
//        [--base DIR]
// Writes the PDF report of a job file through the program's own page table and page drawers
// (the whole report, or pages N to M); --encrypt protects it as the program does, with the
// owner secret of the data folder. --calibration gives the calibration statement of the test
// pages and --base the folder of the logo files, both settings of the program. Exits non-zero
// with the error text when the run fails.
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "report/SuperPrint.h"
#include "view/penetro/CourbesRef.h"

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <exception>

namespace {

int usage()
{
    std::fputs("usage: report JOB OUT.pdf [--from N] [--to M] [--watermark] [--encrypt] [--calibration TEXT]\n"
               "              [--base DIR]\n",
               stderr);
    return 2;
}

int fail(const QString& text)
{
    std::fprintf(stderr, "report: %s\n", text.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return usage();
    int from = 1;
    int to = TSuperPrint::MaxPages;
    bool watermark = false;
    bool encrypt = false;
    for (int i = 2; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == QLatin1String("--watermark"))
            watermark = true;
        else if (args[i] == QLatin1String("--encrypt"))
            encrypt = true;
        else if (args[i] == QLatin1String("--from") && i + 1 < args.size())
            from = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--to") && i + 1 < args.size())
            to = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--calibration") && i + 1 < args.size())
            ConfigurationDlg().EtalonnePar = args[++i];
        else if (args[i] == QLatin1String("--base") && i + 1 < args.size())
            ConfigurationDlg().RepertoireBase = QDir(args[++i]).absolutePath() + u'/';
        else
            return usage();
        if (!ok || from < 1 || to < 1)
            return usage();
    }
    try {
        // The program fills the curve table at start; the built-in rows serve here.
        CurveTable::LoadBuiltinCourbesRef();
        TRapportPenetro job(ConfigurationDlg());
        if (job.LoadFromFile(args[0]) != LoadResult::Loaded)
            return fail(QStringLiteral("cannot read the job file %1").arg(args[0]));
        TSuperPrint& e = SuperPrint;
        e.Mode = 2;
        e.Orientation = 0;
        e.SetDocument(&job);
        e.SetOnBuildPages([&e] { e.BuildPages(); });
        e.SetOnDrawPage([&e](std::uint16_t p, bool& last) { e.DrawPage(p, last); });
        e.FirstPage = std::uint16_t(from);
        e.LastPage = std::uint16_t(to);
        e.PdfFileName = args[1];
        e.AutoLaunch = false;
        e.EncryptPdf = encrypt;
        e.Zoom = 1.0;
        e.Copies = 1;
        e.LeftMargin = job.Entete.Marge;
        e.TopMargin = job.Entete.MargeH;
        e.Watermark = watermark;
        if (e.Execute() != TRunResult::Completed)
            return fail(e.LastError.isEmpty() ? QStringLiteral("the run was stopped") : e.LastError);
    } catch (const std::exception& ex) {
        return fail(QString::fromUtf8(ex.what()));
    }
    return 0;
}
