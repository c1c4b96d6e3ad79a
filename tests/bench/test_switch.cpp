// Switching tests in the test view: the work done when the tree selects another test (leave
// the test, make the other one current, show it with its photo) and the window's paint that
// follows, for function G tests of about 300 blows with an 800 x 600 photo each, the photo's
// tab in view. Prints the median and the slowest of the switches against the 25 ms goal, and
// the processor time they took (what a loaded machine does not inflate).
#include "model/RapportPenetro.h"
#include "view/AfficheEssai.h"
#include "view/penetro/CourbesRef.h"
#include "support/FakeMainWindowLink.h"
#include "BenchJob.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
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
        std::sort(ms.begin(), ms.end());
        std::sort(cpu.begin(), cpu.end());
        const double median = ms[ms.size() / 2];
        std::printf("test switch (handler and paint, photo and %s blows): median %.1f ms, slowest %.1f ms of %d "
                    "(processor time median %.1f ms); ratio to goal %.2f (goal <= 25 ms)\n",
                    qPrintable(job.GetTest(1)->NbrCoups), median, ms.back(), Switches, cpu[cpu.size() / 2],
                    median / 25);
    }
    RapportPenetro = nullptr;
    return 0;
}
