// The preview (page fit, page tree, wheel, drawing errors), the print dialog (digits, range
// checks) and the page set-up (what it reads from and writes to the job).
#include "model/RapportPenetro.h"
#include "report/ImpressionDlg.h"
#include "report/MiseEnPageDlg.h"
#include "report/PreviewProForm.h"
#include "report/SuperPrint.h"
#include "support/ModalDriver.h"
#include "support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QPrinter>
#include <QLineEdit>
#include <QListWidget>
#include <QButtonGroup>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <QWheelEvent>

#include <stdexcept>

namespace {
// Device metrics of a 600 dpi sheet of 4960 x 7016 pixels, which is 210 x 297 mm, with a 100-pixel
// unprintable offset on each side, so the printable area is 4960 - 2 x 100 = 4760 columns by 7016
// - 2 x 100 = 6816 rows.
report::DeviceMetrics a4At600()
{
    report::DeviceMetrics m;
    m.LogPixelsX = m.LogPixelsY = 600;
    m.PhysicalWidth = 4960;
    m.PhysicalHeight = 7016;
    m.PhysicalOffsetX = m.PhysicalOffsetY = 100;
    m.HorzRes = 4760;
    m.VertRes = 6816;
    return m;
}

// A preview over a page table of the given levels; the drawer records the pages it draws.
struct Preview {
    // Declared before form because members are built in declaration order and the form is
    // constructed from this engine.
    TSuperPrint engine;
    TPreviewProForm form{engine};
    // One entry per page, giving that page's level in the page tree; the vector is indexed from 0
    // while the engine's page table starts at 1.
    std::vector<int> levels;
    // Every page number handed to DrawPage, in call order, including a page whose drawing throws.
    QList<int> drawn;
    // Page whose drawing throws; 0 throws on nothing, because page numbers start at 1.
    int throwOn = 0;

    // Every callback is installed before show(), because the tests expect page 1 to be built and
    // drawn once the window is exposed.
    explicit Preview(std::vector<int> pageLevels) : levels(std::move(pageLevels))
    {
        // A fixed font scale of 100 keeps the drawn sizes the same on every machine.
        engine.FontPercent = [] { return 100; };
        // The printer set-up callback reports false and opens no dialog.
        form.PrinterSetup = [](QPrinter&) { return false; };
        form.BuildPages = [this] {
            // The page count comes from the vector's size, so an empty vector gives a table with
            // no pages.
            engine.PageCount = std::uint16_t(levels.size());
            for (size_t i = 0; i < levels.size(); ++i) {
                // Entries go to Pages[1..n]: for levels {0, 1}, Pages[1] gets level 0 and caption
                // "p1", and Pages[2] gets level 1 and caption "p2".
                engine.Pages[i + 1].Level = std::uint8_t(levels[i]);
                engine.Pages[i + 1].Caption = QString("p%1").arg(i + 1);
            }
        };
        form.DrawPage = [this](std::uint16_t page, bool& last) {
            // The page is recorded before the throw, so a failing page still counts as one drawing
            // attempt.
            drawn << page;
            if (page == throwOn)
                throw std::runtime_error("page illisible");
            // A filled rectangle from 0 to 1000 in report units, converted to device pixels,
            // leaves ink the tests can find on the page bitmap.
            engine.SetBrushColor(0);
            engine.Rectangle(engine.ToDeviceX(0), engine.ToDeviceY(0), engine.ToDeviceX(1000),
                             engine.ToDeviceY(1000));
            // The page reports itself as the last one only when it is the table's final page.
            last = page == engine.PageCount;
        };
        // A fixed window size keeps the fitted zoom and the scroll ranges the same from run to
        // run.
        form.resize(1200, 800);
        form.show();
        // When this check fails, QVERIFY records the failure and returns from the constructor
        // early.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    // Walks the tree depth-first and writes each item as "parent/child" or as a bare caption,
    // separated by spaces; only the direct parent is prefixed.
    QString tree() const
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(form.TreePage); *it; ++it)
            out << ((*it)->parent() ? (*it)->parent()->text(0) + "/" : QString()) + (*it)->text(0);
        return out.join(' ');
    }
};
} // namespace

class TestReportDialogs : public QObject {
    Q_OBJECT
private slots:
    void fit_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QRect>("sheet");
        // The image is the printable area inside the sheet: the offset is 100 x 0.0948 ≈ 9 px,
        // which gives (262, 27), and the size is 4760 x 0.0948 ≈ 451 by 6816 x 0.0948 ≈ 646.
        QTest::addColumn<QRect>("image");
        // z = 0.95 x 700 / 7016 = 0.0948: 470 x 665 centred at (488, 350)
        QTest::newRow("100 %") << 100 << QRect(253, 18, 470, 665) << QRect(262, 27, 451, 646);
        // Twice that is taller than the area: it starts one pixel from the top edge.
        QTest::newRow("200 %") << 200 << QRect(18, 1, 940, 1330) << QRect(37, 20, 902, 1292);
    }
    void fit()
    {
        QFETCH(int, zoom);
        QFETCH(QRect, sheet);
        QFETCH(QRect, image);
        // A 1000 x 700 area with a portrait sheet is height-bound: 0.95 x 700 / 7016 ≈ 0.0948 is
        // smaller than 0.95 x 1000 / 4960 ≈ 0.19.
        const TPreviewFit f = FitPreviewPage(QSize(1000, 700), a4At600(), zoom);
        // The zoom percent scales the fitted factor linearly; the tolerance only absorbs
        // floating-point rounding.
        QVERIFY(qAbs(f.Zoom - 0.95 * 700 / 7016 * zoom / 100) < 1e-12);
        QCOMPARE(f.Sheet, sheet);
        QCOMPARE(f.Image, image);
    }

    // Collects the visible accept-role buttons of the dialog that RunPrinterSetup opens, then
    // rejects that dialog so the modal call returns.
    void printerSetupConfirmsTheChoice()
    {
        // Qt's dialog would confirm with "Imprimer"; here it chooses and sets up the printer.
        QPrinter printer;
        testsupport::ModalDriver driver;
        QStringList accept;
        // The callback is given the window that appears while the modal call runs.
        driver.onShown = [&](QWidget* w) {
            for (QDialogButtonBox* box : w->findChildren<QDialogButtonBox*>())
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == QDialogButtonBox::AcceptRole && b->isVisible())
                        accept << b->text();
            // Rejecting ends the modal loop; without it RunPrinterSetup would not return and the
            // test would hang.
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        };
        // A rejected set-up gives false.
        QVERIFY(!RunPrinterSetup(printer, nullptr));
        // Exactly one visible accept button is expected, and it carries the relabelled text.
        QCOMPARE(accept, QStringList{"&Valider l'imprimante"});
    }

    void fitWideAreaAndNothing()
    {
        // A wide area fits the width: 0.95 x 300 / 4960
        QVERIFY(qAbs(FitPreviewPage(QSize(300, 2000), a4At600(), 100).Zoom - 0.95 * 300 / 4960) < 1e-12);
        // No printer metrics or no area: an empty sheet, no division by zero
        QCOMPARE(FitPreviewPage(QSize(1000, 700), report::DeviceMetrics{}, 100).Zoom, 0.0);
        // An empty area gives a zoom of 0 as well, and no division by zero.
        QCOMPARE(FitPreviewPage(QSize(0, 0), a4At600(), 100).Zoom, 0.0);
    }

    void treeNestsTablesUnderTheirPage()
    {
        // Level-1 pages 6 and 7 nest under the level-0 page just before them (p5), and p8 returns
        // to the root.
        Preview p({0, 0, 0, 0, 0, 1, 1, 0});
        QCOMPARE(p.tree(), QString("p1 p2 p3 p4 p5 p5/p6 p5/p7 p8"));
        QCOMPARE(p.form.CurrentPage, 1);
        QCOMPARE(p.drawn.last(), 1);
        // ItemAt counts items in tree order, so index 6 is p5/p7 (p1..p5, then p6 and p7 under
        // p5), and selecting it makes page 7 current and draws it.
        p.form.TreePage->setCurrentItem(p.form.ItemAt(6));
        QCOMPARE(p.form.CurrentPage, 7);
        QCOMPARE(p.drawn.last(), 7);
    }

    void levelOneFirstPageAtTheRoot()
    {
        // Level-1 pages with no level-0 page before them have no parent to join, so all three stay
        // top-level.
        Preview p({1, 1, 0});
        QCOMPARE(p.tree(), QString("p1 p2 p3"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(p.form.AbsoluteIndex(p.form.ItemAt(i)) + 1, i + 1);
        p.form.TreePage->setCurrentItem(p.form.ItemAt(1));
        QCOMPARE(p.form.CurrentPage, 2);
    }

    void emptyTable()
    {
        // With no pages nothing is drawn and no page is current, yet the form still builds a page
        // bitmap.
        Preview p({});
        QCOMPARE(p.form.CurrentPage, 0);
        QCOMPARE(p.form.TreePage->topLevelItemCount(), 0);
        QVERIFY(p.drawn.isEmpty());
        // A blank page framed in silver
        const QImage& bitmap = p.form.PageBitmap();
        // The corner pixel belongs to the silver frame and the centre to the blank white sheet.
        QCOMPARE(bitmap.pixelColor(0, 0), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(bitmap.pixelColor(bitmap.width() / 2, bitmap.height() / 2), QColor(Qt::white));
    }

    void wheelOverTree()
    {
        // Ten root-level pages, so tree order and page order match.
        Preview p(std::vector<int>(10, 0));
        p.form.TreePage->setCurrentItem(p.form.ItemAt(2));
        QCOMPARE(p.form.CurrentPage, 3);
        // A delta of -120 is one notch towards the user and moves to the next page; the call
        // returns true for a wheel it handled.
        QVERIFY(p.form.WheelOver(p.form.TreePage->viewport(), -120, {}));
        QCOMPARE(p.form.CurrentPage, 4);
        QVERIFY(p.form.WheelOver(p.form.TreePage->viewport(), 120, {}));
        QCOMPARE(p.form.CurrentPage, 3);
        p.form.TreePage->setCurrentItem(p.form.ItemAt(9));
        // On the last page a further notch down still counts as handled but leaves page 10
        // current.
        QVERIFY(p.form.WheelOver(p.form.TreePage->viewport(), -120, {}));
        QCOMPARE(p.form.CurrentPage, 10);
    }

    void zoomScrollsAndWheelMovesThePage()
    {
        Preview p({0, 0});
        // Sheet width at the fitted 100 % zoom, used as the reference once the zoom doubles.
        const int width = p.form.Sheet->ShPage.width();
        // The zoom button switches between 100 and 200 %.
        p.form.BtnZoom->click();
        QCOMPARE(p.form.ZoomPercent, 200);
        // Doubling may differ by one pixel because each size is rounded separately.
        QVERIFY(qAbs(p.form.Sheet->ShPage.width() - 2 * width) <= 1);
        // At 200 % the sheet is taller than the area, so it starts one pixel from the top, as in
        // the 200 % fit row.
        QCOMPARE(p.form.Sheet->ShPage.top(), 1);
        QScrollBar* v = p.form.ScrollBox->verticalScrollBar();
        QScrollBar* h = p.form.ScrollBox->horizontalScrollBar();
        QVERIFY(v->maximum() > 0);
        QVERIFY(p.form.WheelOver(p.form.ScrollBox->viewport(), -120, {}));
        // Over the scroll area a notch scrolls by one step instead of changing page.
        QCOMPARE(v->value(), v->singleStep());
        // A real wheel turn over the page, delivered to the sheet under the pointer
        const QPoint at = p.form.Sheet->rect().center();
        // A real wheel event sent to the sheet itself must reach the same scrolling, giving a
        // second step.
        QWheelEvent wheel(at, p.form.Sheet->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(p.form.Sheet, &wheel);
        QCOMPARE(v->value(), 2 * v->singleStep());
        // With Shift held the notch scrolls horizontally; std::min allows for a horizontal range
        // shorter than one step.
        QVERIFY(p.form.WheelOver(p.form.ScrollBox->viewport(), -120, Qt::ShiftModifier));
        QCOMPARE(h->value(), std::min(h->maximum(), h->singleStep()));
        // Going back to 100 % also resets the vertical scroll to the top.
        p.form.BtnZoom->click();
        QCOMPARE(p.form.ZoomPercent, 100);
        QCOMPARE(v->value(), 0);
    }

    void zoneFrameWithoutRedraw()
    {
        Preview p({0});
        // Number of drawings so far, to show that toggling the zone frame does not redraw the
        // page.
        const int draws = p.drawn.size();
        // With the zone shown, the bitmap corner is the silver frame.
        QCOMPARE(p.form.PageBitmap().pixelColor(0, 0), QColor(0xC0, 0xC0, 0xC0));
        p.form.CkBoxZone->click();
        // The click turns the zone off, and the corner becomes white paper.
        QVERIFY(!p.form.ShowZone);
        QCOMPARE(p.form.PageBitmap().pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(p.drawn.size(), draws);
        // The page drawn in the printable area at the printer's offset and margins
        QVERIFY(p.form.PageBitmap().pixelColor(p.form.PageBitmap().width() / 4, p.form.PageBitmap().height() / 8)
                != QColor(Qt::white));
    }

    void drawErrorShownOncePerPage()
    {
        // Captures message boxes in place of showing them, so their count and text can be checked.
        plat::ScriptedDialogs dialogs;
        Preview p({0, 0});
        // Set after construction, so page 1, drawn on show, succeeds.
        p.throwOn = 2;
        p.form.TreePage->setCurrentItem(p.form.ItemAt(1));
        p.form.resize(1100, 700);
        // A resize and an explicit repaint of the failing page must not raise the error a second
        // time.
        p.form.PaintPage();
        // QTRY_COMPARE waits, so a message queued for later is still counted.
        QTRY_COMPARE(dialogs.shown().size(), size_t(1));
        // Runs any repaint still pending; the count must stay at one.
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.shown().size(), size_t(1));
        // The message text is the exception's what() text.
        QCOMPARE(dialogs.shown()[0].text, QString("page illisible"));
        // A blank page, framed
        const QImage& bitmap = p.form.PageBitmap();
        // Where the rectangle would be drawn, the page is left white.
        QCOMPARE(bitmap.pixelColor(bitmap.width() / 4, bitmap.height() / 8), QColor(Qt::white));
        // Back to a good page, then the bad one again: shown again
        p.form.TreePage->setCurrentItem(p.form.ItemAt(0));
        // Leaving the failing page and coming back to it allows one more message.
        p.form.TreePage->setCurrentItem(p.form.ItemAt(1));
        QTRY_COMPARE(dialogs.shown().size(), size_t(2));
    }

    // Print dialog
    void digitFilter()
    {
        TSuperPrint engine;
        TImpressionDlg dlg(engine);
        int beeps = 0;
        // Counts rejected keystrokes in place of sounding the bell.
        dlg.Beep = [&] { ++beeps; };
        dlg.PageMax = 5;
        dlg.show();
        // The dialog opens with "all pages" selected.
        QVERIFY(dlg.BtnTout->isChecked());
        dlg.DePage->clear();
        // The letter is dropped with one beep; typing in the start field also selects the
        // page-range button.
        QTest::keyClicks(dlg.DePage, "1a2");
        QCOMPARE(dlg.DePage->text(), QString("12"));
        QCOMPARE(beeps, 1);
        QVERIFY(dlg.BtnPage->isChecked());
        // The caret stays after the two kept digits.
        QCOMPARE(dlg.DePage->cursorPosition(), 2);
        // Pasted at once: one beep per removed character, caret kept after the kept digits
        dlg.APage->clear();
        dlg.APage->setFocus();
        // The pasted text holds two non-digits, so one paste removes two characters.
        QApplication::clipboard()->setText("x3y4");
        dlg.APage->paste();
        QCOMPARE(dlg.APage->text(), QString("34"));
        // The earlier beep plus one per removed character: 1 + 2 = 3.
        QCOMPARE(beeps, 3);
        QCOMPARE(dlg.APage->cursorPosition(), 2);
    }

    void rangeChecks_data()
    {
        QTest::addColumn<bool>("pages");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        QTest::newRow("start 0") << true << "0" << "3" << "Valeur de début de page incorrecte ! (min : 1)";
        // An empty start field is rejected like 0, with the same minimum of 1.
        QTest::newRow("start empty") << true << "" << "3" << "Valeur de début de page incorrecte ! (min : 1)";
        // An end before the start names the start as the minimum end.
        QTest::newRow("5 to 3") << true << "5" << "3" << "Valeur de fin de page incorrecte ! (min : 5)";
        // Only the start is checked against PageMax, so 7 names the maximum of 5.
        QTest::newRow("start beyond the count") << true << "7" << "9" << "Valeur de début de page incorrecte ! (max : 5)";
        QTest::newRow("2 to 3") << true << "2" << "3" << "";
        // An end past PageMax is accepted.
        QTest::newRow("end beyond the count") << true << "4" << "9" << "";
        // With all pages chosen, the two fields are not checked even though they hold 0.
        QTest::newRow("all, edits unchecked") << false << "0" << "0" << "";
    }
    void rangeChecks()
    {
        QFETCH(bool, pages);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        plat::ScriptedDialogs dialogs;
        TSuperPrint engine;
        TImpressionDlg dlg(engine);
        dlg.PageMin = 1;
        dlg.PageMax = 5;
        dlg.NbCopies = 2;
        dlg.show();
        QCOMPARE(dlg.SpinCopie->value(), 2);
        // The copies spin box holds 2 and allows up to 10.
        QCOMPARE(dlg.SpinCopie->maximum(), 10);
        // The test expects collation ticked but disabled.
        QVERIFY(dlg.CkAssemblees->isChecked() && !dlg.CkAssemblees->isEnabled());
        dlg.DePage->setText(from);
        dlg.APage->setText(to);
        (pages ? dlg.BtnPage : dlg.BtnTout)->setChecked(true);
        // On a bad range the dialog shows exactly one error and stays open; otherwise it accepts
        // and hides.
        dlg.OKBtn->click();
        if (message.isEmpty()) {
            QVERIFY(dialogs.shown().empty());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(!dlg.isVisible());
        } else {
            QCOMPARE(dialogs.shown().size(), size_t(1));
            QCOMPARE(dialogs.shown()[0].text, message);
            QCOMPARE(dialogs.shown()[0].type, plat::MsgType::Error);
            QVERIFY(dlg.isVisible());
        }
        // PageDebut follows the start field in every row, even a rejected one or an unchecked one;
        // "" and "0" both give 0.
        QCOMPARE(dlg.PageDebut, from.toInt());
        // Copies come through unchanged.
        QCOMPARE(dlg.NbCopies, 2);
    }

    // Page set-up
    void pageSetupReadsAndWrites()
    {
        TRapportPenetro job;
        // A reference, so the checks after OK read what the dialog wrote into the job.
        TEnteteRapport& h = job.Entete;
        h.Marge = 12;
        h.MargeH = 7;
        h.Cartouche1 = "Société";
        h.Pages2 = "bas";
        h.AvecPageGarde = true;
        h.AvecPenetrogrammes = true;
        h.AvecSchemaReseau = true;
        h.Confidentiel = true;
        h.NbSignatures = 2;
        TMiseEnPageDlg dlg;
        dlg.Job = &job;
        dlg.show();
        // The dialog opens on the report type tab.
        QCOMPARE(dlg.NoteBook->currentWidget(), dlg.TabTypeRapport);
        QCOMPARE(dlg.SpinMargeG->value(), 12);
        QCOMPARE(dlg.SpinMargeH->value(), 7);
        QCOMPARE(dlg.EditCartouche1->text(), QString("Société"));
        // Radio ids count from 0: two signatures is id 1, and id 2 written below gives three.
        QCOMPARE(dlg.LMDRGNbreSignatures->checkedId(), 1);
        // Five section entries for this job's report type; item 0 follows AvecPageGarde and item 4
        // AvecTableauxMesures, as the writes after OK show.
        QCOMPARE(dlg.CLOptionsRap->count(), 5);
        QCOMPARE(dlg.CLOptionsRap->item(0)->checkState(), Qt::Checked);
        QCOMPARE(dlg.CLOptionsRap->item(1)->checkState(), Qt::Unchecked);
        QCOMPARE(dlg.CLOptionsRap->item(3)->checkState(), Qt::Checked);
        QCOMPARE(dlg.CLOptionsRap->item(4)->text(), QString("Tableaux des mesures (fonction G)"));
        // Escape does not close it
        QTest::keyClick(&dlg, Qt::Key_Escape);
        // Escape leaves the dialog open, so only its buttons close it.
        QVERIFY(dlg.isVisible());

        dlg.CLOptionsRap->item(0)->setCheckState(Qt::Unchecked);
        dlg.CLOptionsRap->item(4)->setCheckState(Qt::Checked);
        dlg.SpinMargeG->setValue(60);   // capped at 50
        dlg.EditPages1->setText("ligne 1");
        dlg.LMDRGNbreSignatures->button(2)->setChecked(true);
        dlg.BtnOK->click();
        QVERIFY(!dlg.isVisible());
        // OK marks the job as modified.
        QVERIFY(job.Modifie);
        QVERIFY(!h.AvecPageGarde && h.AvecPenetrogrammes && h.AvecTableauxMesures);
        QCOMPARE(h.Marge, 50);
        QCOMPARE(h.Pages1, QString("ligne 1"));
        QCOMPARE(h.NbSignatures, 3);
        // Fields the test did not touch in the dialog keep their values.
        QVERIFY(h.AvecSchemaReseau && h.Confidentiel);
    }

    // OK marks the job as modified even when nothing changed, and the same dialog is reused for a
    // job of another type.
    void pageSetupOkWithoutChangeMarksModified()
    {
        TMiseEnPageDlg dlg;
        // A report job first, unchanged: still counts as modified.
        TRapportPenetro report;
        report.Entete.AvecCriteres = true;
        dlg.Job = &report;
        dlg.show();
        QCOMPARE(dlg.CLOptionsRap->count(), 5);
        dlg.BtnOK->click();
        // Modified, although the only flag set stays as it was.
        QVERIFY(report.Modifie);
        QVERIFY(report.Entete.AvecCriteres);

        // Then another kind: its sections are neither shown (none left from the first job)
        // nor written.
        TRapportPenetro job;
        // For type 3 the list stays empty; the list is rebuilt on each show, so the first job's
        // five entries are gone.
        job.Entete.TypeRapport = 3;
        job.Entete.AvecCriteres = true;
        dlg.Job = &job;
        dlg.show();
        QCOMPARE(dlg.CLOptionsRap->count(), 0);
        // The empty section list is also disabled.
        QVERIFY(!dlg.CLOptionsRap->isEnabled());
        dlg.BtnOK->click();
        QVERIFY(job.Modifie);
        // With no entries, OK writes no section flag, so AvecCriteres keeps the value set before.
        QVERIFY(job.Entete.AvecCriteres);
    }
};

QTEST_MAIN(TestReportDialogs)
#include "tst_report_dialogs.moc"
