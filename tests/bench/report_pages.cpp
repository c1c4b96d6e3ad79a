// The report of a realistic job (100 function G tests of about 300 blows, each with its own
// 800 x 600 photo and raw records, the default and accreditation logos: 205 pages) written as
// the program writes it (encrypted, with outlines), against a plain QPdfWriter program drawing
// the same pages with the same pictures; then the report tool's peak memory at about 200 and
// 1,000 pages, each in a process of its own. Prints one line per figure with its goal.
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/Files.h"
#include "report/ImpDlg.h"
#include "report/ReportPictures.h"
#include "report/SuperPrint.h"
#include "view/penetro/CourbesRef.h"
#include "BarePdf.h"
#include "BenchJob.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Rounds = 5;

void setUp(TSuperPrint& e, TRapportPenetro& job, TImpDlg& dialog)
{
    e.Mode = 2;
    e.ProgressDialog = &dialog;
    e.ScreenPpi = [] { return 96; };
    e.FontPercent = [] { return 100; };
    e.AutoLaunch = false;
    e.LeftMargin = job.Entete.Marge;
    e.TopMargin = job.Entete.MargeH;
    e.FirstPage = 1;
    e.LastPage = TSuperPrint::MaxPages;
    e.Copies = 1;
    e.SetDocument(&job);
    e.SetOnBuildPages([&e] { e.BuildPages(); });
    e.SetOnDrawPage([&e](std::uint16_t p, bool& last) { e.DrawPage(p, last); });
}

double seconds(const std::function<void()>& run)
{
    QElapsedTimer t;
    t.start();
    run();
    return t.nsecsElapsed() / 1e9;
}

struct Spread {
    double min, median, max;
};
Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

// Built in a process of its own, so this one stays small: a child's peak memory counts the
// memory of the process it was forked from.
bool saveJob(int tests, const QString& path)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        TRapportPenetro job(ConfigurationDlg());
        benchjob::fill(job, tests);
        job.NomFichier = path;
        ::_exit(plat::saveWholeFile(path, job.SaveToBytes()) ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct ChildRun {
    bool ok = false;
    long maxRssKb = 0;
};

// The report tool on a job file, in a process of its own; its peak resident memory. The tool
// is copied into folder, its program folder then, where the logo files are.
ChildRun reportTool(const QString& job, const QString& pdf, const QString& folder, bool firstPageOnly = false)
{
    const QString copy = QDir(folder).filePath(QStringLiteral("report"));
    QFile::remove(copy);
    if (!QFile::copy(QStringLiteral(STRATIVORE_TOOLS_DIR "/report"), copy))
        return {};
    const QByteArray tool = QFile::encodeName(copy);
    const QByteArray jobArg = QFile::encodeName(job), pdfArg = QFile::encodeName(pdf);
    const QByteArray data = QFile::encodeName(QDir(folder).filePath(QStringLiteral("share")));
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The owner secret is kept in the data folder.
        ::setenv("XDG_DATA_HOME", data.constData(), 1);
        if (firstPageOnly)
            ::execl(tool.constData(), tool.constData(), jobArg.constData(), pdfArg.constData(), "--encrypt", "--to", "1",
                    static_cast<char*>(nullptr));
        else
            ::execl(tool.constData(), tool.constData(), jobArg.constData(), pdfArg.constData(), "--encrypt",
                    static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ChildRun r;
    if (pid < 0)
        return r;
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return r;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.maxRssKb = usage.ru_maxrss;
    return r;
}

int pagesOf(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // STRATIVORE_BENCH_DIR keeps the jobs and PDFs in a folder of one's choice, for profiling.
    QTemporaryDir temporary;
    const QDir dir(qEnvironmentVariableIsSet("STRATIVORE_BENCH_DIR") ? qEnvironmentVariable("STRATIVORE_BENCH_DIR")
                                                                     : temporary.path());
    QString error;
    report::WriteDefaultPictures(dir.path(), error);
    ConfigurationDlg().RepertoireBase = dir.path() + QLatin1Char('/');
    CurveTable::LoadBuiltinCourbesRef();
    TImpDlg dialog;

    // Peak memory of the report tool at about 200 and 1,000 pages, measured first while this
    // process is small.
    const QString jobFile = dir.filePath(QStringLiteral("CHANTIER.KLD"));
    const QString bigJob = dir.filePath(QStringLiteral("GRAND.KLD"));
    if (!saveJob(100, jobFile) || !saveJob(500, bigJob)) {
        std::printf("report: the bench jobs cannot be written\n");
        return 1;
    }
    const QString toolPdf = dir.filePath(QStringLiteral("tool.pdf")), bigPdf = dir.filePath(QStringLiteral("grand.pdf"));
    const ChildRun small = reportTool(jobFile, toolPdf, dir.path());
    const ChildRun big = reportTool(bigJob, bigPdf, dir.path());
    // The same jobs printing their first page only: what holding the job takes.
    const ChildRun smallJob = reportTool(jobFile, toolPdf + QStringLiteral("1"), dir.path(), true);
    const ChildRun bigJobOnly = reportTool(bigJob, bigPdf + QStringLiteral("1"), dir.path(), true);

    // The job as the program holds it: read back from its file.
    TRapportPenetro job(ConfigurationDlg());
    if (job.LoadFile(jobFile) != LoadResult::Loaded) {
        std::printf("report: the bench job cannot be read\n");
        return 1;
    }

    // The pages, recorded once for the plain program.
    std::vector<bare::Page> pages;
    {
        TSuperPrint e;
        setUp(e, job, dialog);
        e.TargetFactory = [&pages](int) { return std::make_unique<bare::RecordingTarget>(pages); };
        e.Execute();
    }
    const int pageCount = int(pages.size());

    const QString ours = dir.filePath(QStringLiteral("rapport.pdf"));
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    TSuperPrint e;
    setUp(e, job, dialog);
    e.PdfFileName = ours;
    e.EncryptPdf = true;
    e.SecretFolder = dir.filePath(QStringLiteral("secret"));
    bool failed = false;
    auto runOurs = [&] { failed |= e.Execute() != TRunResult::Completed; };
    auto runPlain = [&] { bare::draw(pages, plain); };
    runOurs();   // warm-up: fonts, curve table, pictures
    runPlain();
    std::vector<double> oursTimes, plainTimes;
    for (int i = 0; i < Rounds; ++i) {
        oursTimes.push_back(seconds(runOurs));
        plainTimes.push_back(seconds(runPlain));
    }
    const Spread o = spread(oursTimes), b = spread(plainTimes);
    std::printf("report speed, %d pages: %.0f/%.0f/%.0f pages/s (min/median/max of %d), plain QPdfWriter "
                "program %.0f/%.0f/%.0f; time ratio %.2f (goal <= 1.0)%s\n",
                pageCount, pageCount / o.max, pageCount / o.median, pageCount / o.min, Rounds,
                pageCount / b.max, pageCount / b.median, pageCount / b.min, o.median / b.median,
                failed ? qPrintable(QStringLiteral(" (run failed: %1)").arg(e.LastError)) : "");
    const double mb = QFileInfo(ours).size() / 1e6, plainMb = QFileInfo(plain).size() / 1e6;
    std::printf("report PDF size, %d pages: %.1f MB, plain program %.1f MB; ratio %.2f (goal <= 12 MB)\n",
                pageCount, mb, plainMb, mb / plainMb);

    if (!small.ok || !big.ok || !smallJob.ok || !bigJobOnly.ok) {
        std::printf("report memory: the report tool failed\n");
        return 1;
    }
    const int smallPages = pagesOf(toolPdf), bigPages = pagesOf(bigPdf);
    const double smallMb = small.maxRssKb / 1024.0, bigMb = big.maxRssKb / 1024.0;
    std::printf("report peak memory, %d pages: %.0f MB (first page only: %.0f MB; job file %.0f MB); "
                "ratio to goal %.2f (goal <= 100 MB)\n",
                smallPages, smallMb, smallJob.maxRssKb / 1024.0, QFileInfo(jobFile).size() / 1e6, smallMb / 100);
    std::printf("report peak memory, %d pages: %.0f MB (first page only: %.0f MB; job file %.0f MB); "
                "ratio to goal %.2f (goal <= 110 MB)\n",
                bigPages, bigMb, bigJobOnly.maxRssKb / 1024.0, QFileInfo(bigJob).size() / 1e6, bigMb / 110);
    return failed ? 1 : 0;
}
