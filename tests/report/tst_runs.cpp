// Print and PDF run sequencing against a recording target: copies, ranges, stops, failures.
#include "platform/ui/Printers.h"
#include "report/ImpDlg.h"
#include "report/SuperPrint.h"
#include "RecordingTarget.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {

// The engine with a page table of n pages whose drawer records each call.
struct Run {
    // The engine under test; its TargetFactory and page callbacks below all write into the same
    // log, so one list shows both what the target did and which pages were drawn, in order.
    TSuperPrint engine;
    TImpDlg dialog;
    QStringList log;
    // The drawer clicks Abandon while drawing page stopPage of copy number stopCopy, and throws
    // while drawing page throwPage. copy starts at 1 and only the drawer advances it, when it
    // reports the table's last page. So for a range ending before PageCount, last is never set,
    // copy stays 1, and stopCopy can only pick copy 1.
    int stopPage = 0, stopCopy = 0, copy = 1, throwPage = 0;
    // Copied into each target when the factory makes it, so it must be set before Execute.
    bool failBegin = false;
    // Counts page-table builds: sequence expects exactly one per run and otherModesDoNothing
    // expects none.
    int built = 0;

    Run(int mode, int pages)
    {
        engine.Mode = std::uint8_t(mode);
        engine.ProgressDialog = &dialog;
        // Fixed at 100 so no font scaling takes part in these runs.
        engine.FontPercent = [] { return 100; };
        engine.AutoLaunch = false;
        // Each target records into the shared log, so its begin, sheet, outline, end and abort
        // entries interleave with the drawer's draw lines.
        engine.TargetFactory = [this](int) {
            auto t = std::make_unique<RecordingTarget>(log);
            t->failBegin = failBegin;
            return t;
        };
        // Fills PageCount and captions p1..pn; the PDF rows expect these captions back as outline
        // entries.
        engine.SetOnBuildPages([this, pages] {
            ++built;
            engine.PageCount = std::uint16_t(pages);
            for (int p = 1; p <= pages; ++p)
                engine.Pages[p].Caption = QString("p%1").arg(p);
        });
        // Besides drawing, checks the conditions that must hold on every page: an active canvas,
        // and the dialog shown and application-modal.
        engine.SetOnDrawPage([this](std::uint16_t p, bool& last) {
            log << QString("draw %1").arg(p);
            QVERIFY(engine.Canvas && engine.Canvas->isActive());
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
            engine.TextOut(10, 10, "x");
            // Tests drawerErrorEndsRun with this: the engine must catch the exception and report
            // its text in LastError.
            if (int(p) == throwPage)
                throw std::runtime_error("page en erreur");
            // The click lands mid-page; the rows expect the engine to act on it once that page is
            // done, including on a copy's last page.
            if (int(p) == stopPage && copy == stopCopy)
                dialog.StopBtn->click();
            // Telling the engine this page is the last ends the copy; bumping copy here makes the
            // next page's comparison with stopCopy use the next copy's number.
            last = p == engine.PageCount;
            if (last)
                ++copy;
        });
        // Entries a former build left beyond the table must never be read.
        for (int p = pages + 1; p <= pages + 5; ++p)
            engine.Pages[p].Caption = "stale";
    }
};

} // namespace

class TestRuns : public QObject {
    Q_OBJECT
private slots:
    void sequence_data();
    void sequence();
    void progressTexts_data();
    void progressTexts();
    void drawerErrorEndsRun();
    void refusedJobFails();
    void otherModesDoNothing();
    void stateResetBetweenPages();
    void progressPaintedAFewTimesASecond();
    void progressDialog();
    void progressDialogOutlivedByItsParent();
    void printerList();
};

// Each row gives mode, table size, requested range, copies, where to stop, the expected log joined
// with commas and the expected TRunResult.
void TestRuns::sequence_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("stopPage");
    QTest::addColumn<int>("stopCopy");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("result");   // TRunResult

    // Held as int because the result column is an int column.
    const int done = int(TRunResult::Completed), stopped = int(TRunResult::Stopped);
    // No sheet at all: an empty job would still feed one blank sheet.
    QTest::newRow("printer, empty table") << 1 << 0 << 1 << 0 << 1 << 0 << 0 << "" << done;
    // Six draws with five sheets: a sheet is fed between pages and between copies, but none after
    // the final page, which is followed directly by end.
    QTest::newRow("printer, 3 pages x 2 copies") << 1 << 3 << 1 << 3 << 2 << 0 << 0
        << "begin,draw 1,sheet,draw 2,sheet,draw 3,sheet,draw 1,sheet,draw 2,sheet,draw 3,end" << done;
    // The range is cut at the table's end: last 50 becomes 6, so pages 2 to 6 are drawn.
    QTest::newRow("printer, range 2-50 of 6") << 1 << 6 << 2 << 50 << 1 << 0 << 0
        << "begin,draw 2,sheet,draw 3,sheet,draw 4,sheet,draw 5,sheet,draw 6,end" << done;
    QTest::newRow("printer, range 2-3 of 5, 2 copies") << 1 << 5 << 2 << 3 << 2 << 0 << 0
        << "begin,draw 2,sheet,draw 3,sheet,draw 2,sheet,draw 3,end" << done;
    // When nothing falls in the range the printer job is never begun, and the run still counts as
    // Completed.
    QTest::newRow("printer, first page beyond the table") << 1 << 6 << 8 << 9 << 1 << 0 << 0 << "" << done;
    // Zero copies also opens no job and counts as Completed.
    QTest::newRow("printer, no copy") << 1 << 3 << 1 << 3 << 0 << 0 << 0 << "" << done;
    // A stopped printer run closes its job with end, not abort, right after the page that was
    // being drawn.
    QTest::newRow("printer, stop on p2 of copy 1 of 3") << 1 << 3 << 1 << 3 << 3 << 2 << 1
        << "begin,draw 1,sheet,draw 2,end" << stopped;
    // The stop is read on the last page of a copy too.
    QTest::newRow("printer, stop on the last page of copy 1") << 1 << 3 << 1 << 3 << 2 << 3 << 1
        << "begin,draw 1,sheet,draw 2,sheet,draw 3,end" << stopped;
    // Unlike the printer, PDF mode begins and ends a document even when it has no pages.
    QTest::newRow("pdf, empty table: one empty page, no outline") << 2 << 0 << 1 << 0 << 1 << 0 << 0
        << "begin,end" << done;
    // Each PDF page is followed by its outline entry, named by the page caption.
    QTest::newRow("pdf, 3 pages") << 2 << 3 << 1 << 3 << 1 << 0 << 0
        << "begin,draw 1,outline p1,sheet,draw 2,outline p2,sheet,draw 3,outline p3,end" << done;
    QTest::newRow("pdf, first page beyond the table") << 2 << 3 << 5 << 5 << 1 << 0 << 0
        << "begin,end" << done;
    // A stopped PDF run ends with abort rather than end.
    QTest::newRow("pdf, stop on p2") << 2 << 3 << 1 << 3 << 1 << 2 << 1
        << "begin,draw 1,outline p1,sheet,draw 2,outline p2,abort" << stopped;
    QTest::newRow("pdf, stop on the last page") << 2 << 3 << 1 << 3 << 1 << 3 << 1
        << "begin,draw 1,outline p1,sheet,draw 2,outline p2,sheet,draw 3,outline p3,abort" << stopped;
}

// After every row, also checks that the table was built once, that no error was left, and that the
// dialog was hidden and the canvas released.
void TestRuns::sequence()
{
    QFETCH(int, mode);
    QFETCH(int, pages);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, copies);
    QFETCH(int, stopPage);
    QFETCH(int, stopCopy);
    QFETCH(QString, expected);
    QFETCH(int, result);

    Run run(mode, pages);
    run.stopPage = stopPage;
    run.stopCopy = stopCopy;
    run.engine.FirstPage = std::uint16_t(first);
    run.engine.LastPage = std::uint16_t(last);
    run.engine.Copies = copies;
    const TRunResult r = run.engine.Execute();
    QCOMPARE(run.log.join(','), expected);
    QCOMPARE(int(r), result);
    QCOMPARE(run.built, 1);
    QVERIFY(run.engine.LastError.isEmpty());
    QVERIFY(!run.dialog.isVisible());
    QVERIFY(run.engine.Canvas == nullptr);
}

// Both modes draw the 3 pages twice, so the bar's maximum is 3 × 2 = 6.
void TestRuns::progressTexts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("textOfPage2Copy1");
    QTest::addColumn<int>("maximum");
    // The printer text names the page and the copy; the PDF text names only the page.
    QTest::newRow("printer") << 1 << "Impression" << "Impression de la page 2 (Copie 1/2)" << 6;
    QTest::newRow("pdf") << 2 << "Export PDF" << "Création de la page 2" << 6;
}

void TestRuns::progressTexts()
{
    QFETCH(int, mode);
    QFETCH(QString, caption);
    QFETCH(QString, textOfPage2Copy1);
    QFETCH(int, maximum);
    Run run(mode, 3);
    run.engine.FirstPage = 1;
    run.engine.LastPage = 3;
    run.engine.Copies = 2;
    QStringList texts;
    QList<int> values;
    // Keeps the constructor's drawer and wraps it, so the stop, throw and last logic still runs
    // after each sample.
    auto draw = run.engine.OnDrawPage;
    run.engine.SetOnDrawPage([&](std::uint16_t p, bool& last) {
        texts << run.dialog.Label1->text();
        values << run.dialog.ProgressBar->value();
        QCOMPARE(run.dialog.windowTitle(), caption);
        QCOMPARE(run.dialog.ProgressBar->maximum(), maximum);
        QVERIFY(run.dialog.StopBtn->isEnabled());
        draw(p, last);
    });
    // Execute must clear this leftover request. Otherwise the first page would end the run, and
    // the result would not be Completed.
    run.dialog.StopRequest = 1;   // left over from an earlier run
    QCOMPARE(run.engine.Execute(), TRunResult::Completed);
    QCOMPARE(texts.size(), 6);
    QCOMPARE(texts[1], textOfPage2Copy1);
    // Before each page the bar shows how many pages are already finished, 0 to 5; it reaches 6
    // only after the last one.
    QCOMPARE(values, (QList<int>{0, 1, 2, 3, 4, 5}));
    QCOMPARE(run.dialog.ProgressBar->value(), 6);
}

// In both modes, an exception on page 2 gives Failed with the thrown text, closes with abort, and
// page 3 is never drawn.
void TestRuns::drawerErrorEndsRun()
{
    for (int mode : {1, 2}) {
        Run run(mode, 4);
        run.throwPage = 2;
        run.engine.FirstPage = 1;
        run.engine.LastPage = 4;
        QCOMPARE(run.engine.Execute(), TRunResult::Failed);
        QCOMPARE(run.engine.LastError, QString("page en erreur"));
        // Closing steps ran: the job or document is closed, the dialog hidden.
        QCOMPARE(run.log.last(), QString("abort"));
        QVERIFY(!run.log.contains("draw 3"));
        QVERIFY(!run.dialog.isVisible());
        QVERIFY(run.engine.Canvas == nullptr);
    }
}

// When the target's begin fails, the run fails with the text "refused" before any page is drawn.
void TestRuns::refusedJobFails()
{
    for (int mode : {1, 2}) {
        Run run(mode, 2);
        run.failBegin = true;
        run.engine.FirstPage = 1;
        run.engine.LastPage = 2;
        QCOMPARE(run.engine.Execute(), TRunResult::Failed);
        QCOMPARE(run.engine.LastError, QString("refused"));
        QVERIFY(!run.log.contains("draw 1"));
    }
}

// Modes other than 1 and 2 return Completed without building the table or making a target.
void TestRuns::otherModesDoNothing()
{
    for (int mode : {0, 3}) {
        Run run(mode, 2);
        run.engine.FirstPage = 1;
        run.engine.LastPage = 2;
        QCOMPARE(run.engine.Execute(), TRunResult::Completed);
        QVERIFY(run.log.isEmpty());
        QCOMPARE(run.built, 0);
    }
}

// The drawer changes alignment, font style and pen width on every page. Page 2 still sees
// alignment 0 and style 0, so these are reset before each page.
void TestRuns::stateResetBetweenPages()
{
    Run run(2, 2);
    run.engine.FirstPage = 1;
    run.engine.LastPage = 2;
    QList<int> aligns;
    QList<TFontStyles> styles;
    run.engine.SetOnDrawPage([&](std::uint16_t p, bool& last) {
        aligns << run.engine.TextAlignFlags();
        styles << run.engine.FontStyle();
        run.engine.SetTextAlign(1, 1);
        run.engine.SetFontStyle(fsBold);
        run.engine.SetPenWidth(9);
        // Replaces the constructor's drawer, so it must end the run itself at page 2.
        last = p == 2;
    });
    QCOMPARE(run.engine.Execute(), TRunResult::Completed);
    QCOMPARE(aligns, (QList<int>{0, 0}));
    QCOMPARE(styles, (QList<TFontStyles>{0, 0}));
}

// Sixty PDF pages at about 10 ms each, stopped by a real mouse click on page 40. It measures how
// often the bar is painted and how often the dialog is laid out.
void TestRuns::progressPaintedAFewTimesASecond()
{
    // The value the bar shows each time it is painted, and how often the dialog is laid out.
    struct Paints : QObject {
        QProgressBar* bar = nullptr;
        QList<int> shown;
        int layouts = 0;
        // Returns false so every event still reaches its target; it only observes them.
        bool eventFilter(QObject* o, QEvent* ev) override
        {
            if (o == bar && ev->type() == QEvent::Paint)
                shown << bar->value();
            // Counted for both the bar and the dialog, since the filter is installed on each.
            if (ev->type() == QEvent::LayoutRequest)
                ++layouts;
            return false;
        }
    } paints;
    Run run(2, 60);
    paints.bar = run.dialog.ProgressBar;
    run.dialog.ProgressBar->installEventFilter(&paints);
    run.dialog.installEventFilter(&paints);
    run.engine.FirstPage = 1;
    run.engine.LastPage = 60;
    QElapsedTimer clock;
    auto draw = run.engine.OnDrawPage;
    QStringList texts;
    run.engine.SetOnDrawPage([&](std::uint16_t p, bool& last) {
        texts << run.dialog.Label1->text();
        // The sleep stretches the run to about 400 ms, long enough for paint pacing to show.
        QTest::qSleep(10);
        if (p == 40)
            QTest::mouseClick(run.dialog.StopBtn, Qt::LeftButton);
        draw(p, last);
    });
    clock.start();
    QCOMPARE(run.engine.Execute(), TRunResult::Stopped);
    const qint64 ms = clock.elapsed();
    // Every page still says which it is, and the stop button answered on page 40.
    QCOMPARE(texts.size(), 40);
    QCOMPARE(texts.last(), QString("Création de la page 40"));
    // Painted when the run starts, a few times a second, and at its end with the last count.
    QVERIFY2(paints.shown.size() >= 2 && paints.shown.size() <= 3 + ms / TImpDlg::PaceMs,
             qPrintable(QString("%1 paints in %2 ms").arg(paints.shown.size()).arg(ms)));
    QCOMPARE(paints.shown.last(), 40);
    // A new page's text does not lay the dialog out again.
    QVERIFY2(paints.layouts <= 2, qPrintable(QString("%1 layouts").arg(paints.layouts)));
    QCOMPARE(run.dialog.ProgressBar->value(), 40);
    // Painted as usual outside a run.
    QVERIFY(run.dialog.updatesEnabled() && run.dialog.ProgressBar->updatesEnabled());
}

// Checks the dialog's fixed texts, the missing close button, and how StopRequest and the button
// behave across clicks and reshowing.
void TestRuns::progressDialog()
{
    TImpDlg dlg;
    QCOMPARE(dlg.windowTitle(), QString("Impression"));
    QCOMPARE(dlg.StopBtn->text(), QString("Abandon"));
    QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
    // The longest status a run writes is whole.
    const QString longest = QStringLiteral("Impression de la page 10000 (Copie 999/999)");
    dlg.Label1->setText(longest);
    // The status label must be wide enough for the largest page and copy numbers a run writes.
    QVERIFY(dlg.Label1->fontMetrics().horizontalAdvance(longest) <= dlg.Label1->contentsRect().width());
    dlg.show();
    QCOMPARE(dlg.StopRequest, 0);
    dlg.StopBtn->click();
    QCOMPARE(dlg.StopRequest, 1);
    // Disabled after the first click, so a further click cannot be made during the same run.
    QVERIFY(!dlg.StopBtn->isEnabled());
    // Neither Escape nor a close request ends the dialog while a run goes on.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    dlg.close();
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.StopRequest, 1);
    // Shown again for the next run: no stop request, the button usable.
    dlg.hide();
    dlg.show();
    QCOMPARE(dlg.StopRequest, 0);
    QVERIFY(dlg.StopBtn->isEnabled());
}

// Deleting the parent window also deletes the dialog, and the engine's pointer must then read null
// rather than dangle.
void TestRuns::progressDialogOutlivedByItsParent()
{
    TSuperPrint e;
    QVERIFY(e.ProgressDialog == nullptr);
    auto* window = new QWidget;
    e.ProgressDialog = new TImpDlg(window);
    delete window;
    QVERIFY(e.ProgressDialog == nullptr);
}

// "Fichier PDF" is always listed exactly once, as the last entry. Selecting it switches the
// printer to PDF output with one copy; an unknown name is refused.
void TestRuns::printerList()
{
    // Without CUPS there is still one printer.
    const QStringList list = plat::installedPrinters();
    QVERIFY(!list.isEmpty());
    QCOMPARE(list.last(), QString("Fichier PDF"));
    QCOMPARE(list.count("Fichier PDF"), 1);
    TSuperPrint e;
    QPrinter& printer = e.Printer();
    QVERIFY(!plat::selectPrinter(printer, "Imprimante absente"));
    QVERIFY(plat::selectPrinter(printer, "Fichier PDF"));
    QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
    QCOMPARE(e.GetPrinterName(), QString("Fichier PDF"));
    QCOMPARE(printer.copyCount(), 1);
}

QTEST_MAIN(TestRuns)
#include "tst_runs.moc"
