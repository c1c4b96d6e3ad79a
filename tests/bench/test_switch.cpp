// Switching tests in the test view: the work done when the tree selects another test (leave
// the test, make the other one current, show it with its photo) and the window's paint that
// follows, for function G tests of about 300 blows with an 800 x 600 photo each, the photo's
// tab in view, against the 25 ms a switch may take; beside it the processor time the switches
// took (what a loaded machine does not inflate).
#include "model/RapportPenetro.h"
#include "view/AfficheEssai.h"
#include "view/penetro/CourbesRef.h"
#include "support/FakeMainWindowLink.h"
#include "BenchJob.h"
#include "Figures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>

#include <ctime>
#include <vector>

namespace {
double threadMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("share")).toLocal8Bit());
    QApplication app(argc, argv);
    CurveTable::LoadBuiltinCourbesRef();
    testsupport::FakeMainWindowLink link;
    TRapportPenetro job;
    job.NomFichier = dir.filePath(QStringLiteral("CHANTIER.KLD"));
    benchjob::fill(job, 4);
    RapportPenetro = &job;
    {
        TAfficheEssaiForm form;
        form.resize(1300, 800);
        form.LMDPageControl->setCurrentWidget(form.LMDTSObservations);
        form.show();
        QApplication::processEvents();

        constexpr int Switches = 40;
        std::vector<double> ms, cpu;
        for (int i = 0; i < Switches + 4; ++i) {
            QElapsedTimer t;
            t.start();
            const double cpu0 = threadMs();
            form.BeforeLeaveTest();
            job.SetCurrentTest(1 + i % job.NbTests());
            form.ShowCurrentTest();
            form.repaint();
            const double elapsed = t.nsecsElapsed() / 1e6;
            if (i >= 4) {   // the first switches warm up fonts, curves and the grids
                ms.push_back(elapsed);
                cpu.push_back(threadMs() - cpu0);
            }
            QApplication::processEvents();
        }
        bench::print({QStringLiteral("test switch, handler and paint, a photo and %1 blows").arg(job.GetTest(1)->NbrCoups),
                      QStringLiteral("ms"), bench::spread(ms), QStringLiteral("limit"), bench::limit(25), 1.0,
                      QStringLiteral("processor time %1 ms").arg(bench::number(bench::spread(cpu).median))});
    }
    RapportPenetro = nullptr;
    return 0;
}
