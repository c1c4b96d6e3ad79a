// The report of a realistic job (100 function G tests of about 300 blows, each with its own
// 800 x 600 photo and raw records, the default and accreditation logos: 205 pages) written as
// the program writes it (encrypted, with outlines, photos embedded as their own bytes), against
// a plain QPdfWriter program drawing the same pages with the same fonts, texts, vectors and
// pictures, its photos embedded as they are and the document encrypted by libqpdf as well; then
// the report tool's peak memory at about 200 and 1,000 pages, each in a process of its own.
#include "model/AppInfo.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/Files.h"
#include "report/ImpDlg.h"
#include "report/ReportPictures.h"
#include "report/SuperPrint.h"
#include "view/penetro/CourbesRef.h"
#include "BarePdf.h"
#include "BenchJob.h"
#include "Figures.h"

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

// STRATIVORE_BENCH_ROUNDS sets fewer rounds, for profiling.
int rounds()
{
    const int n = qEnvironmentVariableIntValue("STRATIVORE_BENCH_ROUNDS");
    return n > 0 ? n : 11;
}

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


int run()
{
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
        bench::printFailure(QStringLiteral("report"), QStringLiteral("the bench jobs cannot be written"));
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
    if (job.LoadFromFile(jobFile) != LoadResult::Loaded) {
        bench::printFailure(QStringLiteral("report"), QStringLiteral("the bench job cannot be read"));
        return 1;
    }

    // The pages, recorded once for the plain program.
    bare::Recording record;
    {
        TSuperPrint e;
        setUp(e, job, dialog);
        e.TargetFactory = [&record](int) { return std::make_unique<bare::RecordingTarget>(record); };
        e.Execute();
    }
    const int pageCount = int(record.pages.size());

    const QString ours = dir.filePath(QStringLiteral("rapport.pdf"));
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    const QString secret = dir.filePath(QStringLiteral("secret"));
    TSuperPrint e;
    setUp(e, job, dialog);
    e.PdfFileName = ours;
    e.EncryptPdf = true;
    e.SecretFolder = secret;
    // The plain program's document: the same information and protection, its owner password
    // read once, as a program reads its settings.
    plat::PdfPostOptions plainPost;
    plainPost.title = QFileInfo(job.NomFichier).fileName();
    plainPost.author = plainPost.producer = GetApplicationTitle();
    plainPost.encrypt = true;
    plainPost.ownerPassword = plat::pdfOwnerSecret(secret);
    bool failed = false;
    auto runOurs = [&] { failed |= e.Execute() != TRunResult::Completed; };
    auto runPlain = [&] { bare::draw(record, plain, plainPost); };
    // The first round warms fonts, curve table and pictures.
    std::vector<double> oursTimes, plainTimes;
    bench::inTurns(rounds(), [&] { return seconds(runOurs); }, [&] { return seconds(runPlain); }, oursTimes, plainTimes);
    if (failed) {
        bench::printFailure(QStringLiteral("report speed"), QStringLiteral("the program's run failed: %1").arg(e.LastError));
        return 1;
    }
    const int plainPages = pagesOf(plain);
    if (plainPages != pageCount || pagesOf(ours) != pageCount) {
        bench::printFailure(QStringLiteral("report speed"),
                            QStringLiteral("the PDFs have %1 and %2 pages, not %3").arg(pagesOf(ours)).arg(plainPages).arg(pageCount));
        return 1;
    }
    const bench::Spread o = bench::spread(oursTimes), b = bench::spread(plainTimes);
    bench::print({QStringLiteral("report PDF, %1 pages, photos as their own bytes, encrypted by libqpdf in both").arg(pageCount),
                  QStringLiteral("s"), o, QStringLiteral("plain QPdfWriter+libqpdf program"), b, 1.0,
                  QStringLiteral("%1 against %2 pages/s").arg(bench::number(pageCount / o.median), bench::number(pageCount / b.median))});
    const double mb = QFileInfo(ours).size() / 1e6, plainMb = QFileInfo(plain).size() / 1e6;
    bench::print({QStringLiteral("report PDF size, %1 pages").arg(pageCount), QStringLiteral("MB"), bench::once(mb),
                  QStringLiteral("limit"), bench::limit(12), 1.0,
                  QStringLiteral("plain program %1 MB").arg(bench::number(plainMb))});

    if (!small.ok || !big.ok || !smallJob.ok || !bigJobOnly.ok) {
        bench::printFailure(QStringLiteral("report peak memory"), QStringLiteral("the report tool failed"));
        return 1;
    }
    const int smallPages = pagesOf(toolPdf), bigPages = pagesOf(bigPdf);
    auto memory = [&](int pages, const ChildRun& whole, const ChildRun& firstPage, const QString& jobPath, double limitMb) {
        bench::print({QStringLiteral("report tool peak memory, %1 pages").arg(pages), QStringLiteral("MB"),
                      bench::once(whole.maxRssKb / 1024.0), QStringLiteral("limit"), bench::limit(limitMb), 1.0,
                      QStringLiteral("first page only %1 MB, job file %2 MB")
                          .arg(bench::number(firstPage.maxRssKb / 1024.0), bench::number(QFileInfo(jobPath).size() / 1e6))});
    };
    memory(smallPages, small, smallJob, jobFile, 100);
    memory(bigPages, big, bigJobOnly, bigJob, 110);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    try {
        return run();
    } catch (const std::exception& e) {
        bench::printFailure(QStringLiteral("report"), QString::fromUtf8(e.what()));
        return 1;
    }
}
