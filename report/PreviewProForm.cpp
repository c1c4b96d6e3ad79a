/*
 * Shows a print preview. Each time the page is fitted to the scroll area, the engine draws the
 * current page into an off-screen canvas, frameZone outlines that image and gives the sheet widget
 * a copy, and the sheet paints the paper and then the image. The page tree is built from the
 * engine's page levels and captions, and a selected node's position in tree order, plus one,
 * becomes CurrentPage. FormShow runs when the dialog is shown: it sets the engine's mode,
 * orientation and document, builds the pages and the tree, and paints page 1. PaintPage does
 * nothing before that, while the dialog is hidden or the engine's Mode is not 0. Wheel events over
 * the tree or the sheet are caught by the event filter to step through pages or scroll, and a
 * drawing error blanks the page and is reported once per page in a deferred message box.
 */
#include "report/PreviewProForm.h"

#include "model/RapportPenetro.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormShow.h"
#include "platform/Guard.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdint>
#include <exception>

using report::roundEven;


// The zoom is 0.95 times the tighter of width and height, times the zoom percent. For example, an
// area of 900 x 700 and a page of 2480 x 3508 give 2480*700 < 900*3508, so the height limits: Zoom
// = 665/3508 ≈ 0.1896, the sheet is 470 x 665, its centre is (438, 350) and its top-left is (203,
// 18). With a zero size, Zoom keeps TPreviewFit's default.
TPreviewFit FitPreviewPage(QSize area, const report::DeviceMetrics& m, int zoomPercent)
{
    TPreviewFit fit;
    const int cw = area.width();
    const int ch = area.height();
    const int pw = m.PhysicalWidth;
    const int ph = m.PhysicalHeight;
    if (pw > 0 && ph > 0 && cw > 0 && ch > 0) {
        // PW / PH >= cw / ch, compared without a division by a zero height
        if (std::int64_t(pw) * ch >= std::int64_t(cw) * ph)
            fit.Zoom = 0.95 * cw / pw;
        else
            fit.Zoom = 0.95 * ch / ph;
        fit.Zoom = fit.Zoom * zoomPercent / 100;
    }
    const double z = fit.Zoom;
    const int w = roundEven(pw * z);
    const int h = roundEven(ph * z);
    // The centre is set 24 pixels left of the area's middle. A sheet larger than the area is
    // pushed to start at 1 pixel, and PaintPage enlarges the sheet widget so that the rest can be
    // scrolled to.
    int cx = (cw - 24) / 2;
    int cy = ch / 2;
    if (cx - w / 2 < 0)
        cx = w / 2 + 1;
    if (cy - h / 2 < 0)
        cy = h / 2 + 1;
    fit.Sheet = QRect(cx - w / 2, cy - h / 2, w, h);
    // The printable area lies inside the sheet, at the device's physical offsets scaled by the
    // same zoom.
    fit.Image = QRect(fit.Sheet.left() + roundEven(m.PhysicalOffsetX * z),
                      fit.Sheet.top() + roundEven(m.PhysicalOffsetY * z),
                      roundEven(m.HorzRes * z), roundEven(m.VertRes * z));
    return fit;
}

void TPreviewSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // An empty ShPage paints no paper, and a null Picture paints no image.
    if (ShPage.width() > 0 && ShPage.height() > 0) {
        // White paper, its outline inside its bounds
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        // The rectangle is shrunk by one pixel so that the 1-pixel pen stays inside the sheet's
        // bounds.
        p.drawRect(ShPage.adjusted(0, 0, -1, -1));
    }
    if (!Picture.isNull())
        p.drawImage(PBPage.topLeft(), Picture);
}

bool RunPrinterSetup(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("Configuration de l'impression"));
    // The program prints its own range and copies.
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    dlg.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
    // Qt's dialog confirms with "Imprimer", but here it only chooses and sets up the printer.
    for (QDialogButtonBox* buttons : dlg.findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : buttons->buttons())
            if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
                b->setText(QStringLiteral("&Valider l'imprimante"));
    // The copy count and range are reset whether or not the dialog was accepted. The result only
    // tells whether it was accepted.
    const bool ok = dlg.exec() == QDialog::Accepted;
    printer.setCopyCount(1);
    printer.setPrintRange(QPrinter::AllPages);
    return ok;
}

namespace {
// The hourglass while a page is drawn, restored however the drawing ends.
struct BusyCursor {
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
};

QToolButton* toolButton(QWidget* parent, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setMinimumHeight(28);
    return b;
}
} // namespace

// The dialog is a modal top-level window, with the button bar on top, the splitter with the
// scrolled sheet and the page tree in the middle, and the status bar below.
TPreviewProForm::TPreviewProForm(TSuperPrint& engine, QWidget* parent)
    : QDialog(parent, Qt::Window), m_engine(engine)
{
    setWindowTitle(QStringLiteral("Aperçu avant impression"));
    setModal(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    Panel = new QWidget(this);
    auto* bar = new QHBoxLayout(Panel);
    bar->setContentsMargins(6, 3, 6, 3);
    BtnConfigImpr = toolButton(Panel, QStringLiteral("Imprimante..."),
                               QStringLiteral("Choix de l'imprimante"));
    BtnZoom = toolButton(Panel, QStringLiteral("Zoom x2"), QStringLiteral("Zoom x2"));
    BtnZoom->setCheckable(true);
    BtnExit = toolButton(Panel, QStringLiteral("Quitter"), QStringLiteral("Quitter l'apperçu"));
    CkBoxZone = new QCheckBox(QStringLiteral("Afficher la zone imprimable"), Panel);
    CkBoxZone->setChecked(true);
    bar->addWidget(BtnConfigImpr);
    bar->addWidget(BtnZoom);
    bar->addWidget(BtnExit);
    bar->addSpacing(16);
    bar->addWidget(CkBoxZone);
    bar->addStretch(1);
    root->addWidget(Panel);

    Splitter = new QSplitter(Qt::Horizontal, this);
    ScrollBox = new QScrollArea(Splitter);
    // The sheet keeps the size PaintPage gives it, so it can grow past the viewport when zoomed
    // and be scrolled.
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setBackgroundRole(QPalette::Dark);
    Sheet = new TPreviewSheet;
    ScrollBox->setWidget(Sheet);
    TreePage = new QTreeWidget(Splitter);
    TreePage->setHeaderHidden(true);
    TreePage->setColumnCount(1);
    TreePage->setSelectionMode(QAbstractItemView::SingleSelection);
    TreePage->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreePage->header()->setStretchLastSection(false);
    TreePage->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The selection stays visible when the tree loses the focus.
    QPalette pal = TreePage->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    TreePage->setPalette(pal);
    Splitter->addWidget(ScrollBox);
    Splitter->addWidget(TreePage);
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    Splitter->setChildrenCollapsible(false);
    Splitter->setSizes({900, 260});
    root->addWidget(Splitter, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    root->addWidget(StatusBar);

    // These filters send the wheel events of the tree, the scroll viewport and the sheet to
    // eventFilter, and from there to WheelOver.
    TreePage->viewport()->installEventFilter(this);
    ScrollBox->viewport()->installEventFilter(this);
    Sheet->installEventFilter(this);

    // These callables default to the engine and the printer dialog. FormShow, PaintPage and
    // BtnConfigImprClick check each one for emptiness before calling it.
    BuildPages = [this] { m_engine.BuildPages(); };
    DrawPage = [this](std::uint16_t page, bool& last) { m_engine.DrawPage(page, last); };
    PrinterSetup = [this](QPrinter& printer) { return RunPrinterSetup(printer, this); };

    connect(BtnZoom, &QToolButton::clicked, this, plat::guardedSlot(this, &TPreviewProForm::BtnZoomClick));
    connect(BtnConfigImpr, &QToolButton::clicked, this,
            plat::guardedSlot(this, &TPreviewProForm::BtnConfigImprClick));
    connect(BtnExit, &QToolButton::clicked, this, [this] { accept(); });
    connect(CkBoxZone, &QCheckBox::clicked, this, plat::guardedSlot(this, &TPreviewProForm::CkBoxZoneClick));
    connect(TreePage, &QTreeWidget::itemSelectionChanged, this,
            plat::guardedSlot(this, &TPreviewProForm::TreePageChange));
    // Moving the splitter changes the scroll box's size, so the page is fitted and drawn again.
    connect(Splitter, &QSplitter::splitterMoved, this, [this] {
        plat::guarded([this] {
            resetScroll();
            PaintPage();
        });
    });
    plat::runOnShow(this, [this] { FormShow(); });
}

void TPreviewProForm::resetScroll()
{
    ScrollBox->horizontalScrollBar()->setValue(0);
    ScrollBox->verticalScrollBar()->setValue(0);
}

void TPreviewProForm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // A new size means a new fit, so the scroll position goes back to the origin before redrawing.
    plat::guarded([this] {
        resetScroll();
        PaintPage();
    });
}

// The order matters: the document is set before InitPrinter and BuildPages, and BuildPageTree
// reads PageCount only after the pages are built. m_errorPage is cleared so that an error on the
// first page is reported again.
void TPreviewProForm::FormShow()
{
    resetScroll();
    CurrentPage = 1;
    m_engine.Mode = 0;
    m_engine.Orientation = 0;
    m_engine.SetDocument(Job);
    m_engine.InitPrinter();
    BtnZoom->setChecked(false);
    ZoomPercent = 100;
    m_errorPage = 0;
    if (BuildPages)
        BuildPages();
    BuildPageTree();
    PaintPage();
}

void TPreviewProForm::PaintPage()
{
    // Before the show step the engine may still be set for another run.
    if (!isVisible() || m_engine.Mode != 0)
        return;
    // The free area beside the tree; the layout gives it to the scroll box.
    const TPreviewFit fit = FitPreviewPage(ScrollBox->size(), m_engine, ZoomPercent);
    m_engine.Zoom = fit.Zoom;
    Sheet->ShPage = fit.Sheet;
    Sheet->PBPage = fit.Image;
    // The sheet is at least as large as the viewport and reaches 2 pixels past the paper, so the
    // scroll bars appear exactly when the zoomed page overflows.
    Sheet->resize(std::max(ScrollBox->viewport()->width(), fit.Sheet.right() + 2),
                  std::max(ScrollBox->viewport()->height(), fit.Sheet.bottom() + 2));

    // The engine's margins are set from the job's header after the canvas is opened and before the
    // page is drawn.
    m_canvas.begin(m_engine);
    if (Job) {
        m_engine.LeftMargin = Job->Entete.Marge;
        m_engine.TopMargin = Job->Entete.MargeH;
    }
    if (CurrentPage != 0 && DrawPage) {
        BusyCursor busy;
        QString error;
        try {
            bool last = false;
            DrawPage(CurrentPage, last);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("Erreur inattendue");
        }
        // A page that throws is shown blank.
        if (!error.isEmpty()) {
            // A blank page then, and the error once for this page: a resize repaints it
            // without another box.
            m_canvas.image().fill(Qt::white);
            // Only the first failure on a given page stores the message. Choosing another page in
            // the tree resets m_errorPage.
            if (m_errorPage != CurrentPage) {
                m_errorPage = CurrentPage;
                m_drawError = error;
                if (!m_errorPending) {
                    m_errorPending = true;
                    // The box is shown from the event loop rather than inside the paint path, and
                    // m_errorPending keeps at most one such call queued.
                    QTimer::singleShot(0, this, [this] { reportDrawError(); });
                }
            }
        }
    }
    m_canvas.end();
    frameZone();
}

void TPreviewProForm::reportDrawError()
{
    // The flag and the message are cleared before the box opens, so that an error that follows
    // while it is open can queue a new report.
    m_errorPending = false;
    const QString text = m_drawError;
    m_drawError.clear();
    if (!text.isEmpty())
        plat::MessageDlg(text, plat::MsgType::Error, plat::mbOK);
}

void TPreviewProForm::frameZone()
{
    // The border lies on the image's outermost pixels. When the zone is hidden it is painted
    // white, which hides a grey border drawn before without redrawing the page.
    QImage& bitmap = m_canvas.image();
    if (!bitmap.isNull()) {
        QPainter p(&bitmap);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ShowZone ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::white), 1));
        p.drawRect(0, 0, bitmap.width() - 1, bitmap.height() - 1);
    }
    // The sheet gets its own copy, so drawing into the canvas later does not change what is on
    // screen until the next frameZone.
    Sheet->Picture = bitmap.copy();
    Sheet->update();
}

void TPreviewProForm::BuildPageTree()
{
    // Building makes TreePageChange ignore the selection changes fired by clear and
    // setCurrentItem.
    Building = true;
    TreePage->hide();
    TreePage->clear();
    const int count = m_engine.PageCount;
    if (count == 0) {
        CurrentPage = 0;
        TreePage->show();
        Building = false;
        return;
    }
    int level = 0;
    QTreeWidgetItem* current = nullptr;
    QTreeWidgetItem* parent = nullptr;
    // Each page is appended as the last child of a node on the path to the previous page, so the
    // tree's pre-order matches page order. For example, levels 0, 1, 1, 0 give page 1 at the root,
    // pages 2 and 3 under it, and page 4 at the root.
    for (int n = 1; n <= count; ++n) {
        const int l = m_engine.GetPageLevel(std::uint16_t(n));
        // Going deeper, the walk goes down through last children. A jump of more than one level
        // can leave current null, and then the item goes under parent.
        while (level < l) {
            parent = current;
            current = current && current->childCount() > 0 ? current->child(current->childCount() - 1)
                                                           : nullptr;
            ++level;
        }
        while (level > l) {
            current = current ? current->parent() : nullptr;
            --level;
        }
        auto* item = new QTreeWidgetItem(QStringList(m_engine.GetPageCaption(std::uint16_t(n))));
        item->setData(0, Qt::UserRole, n);
        if (level > 0 && !current) {
            // A first page of level 1 has nothing above it: it goes to the root.
            if (parent)
                parent->addChild(item);
            else
                TreePage->addTopLevelItem(item);
        } else if (current && current->parent()) {
            current->parent()->addChild(item);
        } else {
            TreePage->addTopLevelItem(item);
        }
        current = item;
    }
    TreePage->expandAll();
    // The first node is selected while Building is still set, so CurrentPage is set to 1 directly.
    TreePage->setCurrentItem(TreePage->topLevelItem(0));
    TreePage->show();
    Building = false;
    CurrentPage = 1;
}

// The index is the pre-order position of the item, or -1 when it is not in the tree. Each call
// walks the tree from its start.
int TPreviewProForm::AbsoluteIndex(QTreeWidgetItem* item) const
{
    int index = 0;
    for (QTreeWidgetItemIterator it(TreePage); *it; ++it, ++index)
        if (*it == item)
            return index;
    return -1;
}

QTreeWidgetItem* TPreviewProForm::ItemAt(int absoluteIndex) const
{
    int index = 0;
    for (QTreeWidgetItemIterator it(TreePage); *it; ++it, ++index)
        if (index == absoluteIndex)
            return *it;
    return nullptr;
}

int TPreviewProForm::NodeCount() const
{
    int n = 0;
    for (QTreeWidgetItemIterator it(TreePage); *it; ++it)
        ++n;
    return n;
}

void TPreviewProForm::TreePageChange()
{
    if (Building)
        return;
    QTreeWidgetItem* item = TreePage->currentItem();
    if (!item)
        return;
    resetScroll();
    // Because of the pre-order rule in BuildPageTree, node index + 1 is the page number.
    CurrentPage = std::uint16_t(AbsoluteIndex(item) + 1);
    // Reselecting a page that failed reports its error again.
    m_errorPage = 0;
    PaintPage();
}

void TPreviewProForm::BtnZoomClick()
{
    ZoomPercent = BtnZoom->isChecked() ? 200 : 100;
    resetScroll();
    PaintPage();
}

void TPreviewProForm::BtnConfigImprClick()
{
    if (PrinterSetup)
        PrinterSetup(m_engine.Printer());
    // The engine re-reads the printer whether or not the dialog was accepted, and the page is
    // fitted to the new metrics.
    m_engine.InitPrinter();
    PaintPage();
}

void TPreviewProForm::CkBoxZoneClick()
{
    ShowZone = CkBoxZone->isChecked();
    // Only the border is redrawn. The page itself is not drawn again.
    frameZone();
}

bool TPreviewProForm::WheelOver(QWidget* target, int d, Qt::KeyboardModifiers modifiers)
{
    // Over the tree, a wheel turned up selects the previous node and a wheel turned down selects
    // the next one. At either end the event is still consumed, and the new current item reaches
    // TreePageChange through the selection signal.
    if (d == 0)
        return false;
    if (target == TreePage->viewport() || target == TreePage) {
        const int count = NodeCount();
        if (count == 0)
            return false;
        TreePage->setFocus();
        QTreeWidgetItem* selected = TreePage->currentItem();
        // With no current item, the wheel selects the first node and does not move further.
        if (!selected) {
            TreePage->setCurrentItem(ItemAt(0));
            return true;
        }
        const int i = AbsoluteIndex(selected);
        if (d > 0 && i >= 1)
            TreePage->setCurrentItem(ItemAt(i - 1));
        else if (d < 0 && i < count - 1)
            TreePage->setCurrentItem(ItemAt(i + 1));
        return true;
    }
    if (target == ScrollBox->viewport() || target == ScrollBox || target == Sheet) {
        // Over the sheet, Shift scrolls horizontally. Each notch moves the bar by one single step,
        // kept within its range.
        QScrollBar* bar = (modifiers & Qt::ShiftModifier) ? ScrollBox->horizontalScrollBar()
                                                          : ScrollBox->verticalScrollBar();
        const int step = d > 0 ? -bar->singleStep() : bar->singleStep();
        bar->setValue(std::clamp(bar->value() + step, bar->minimum(), bar->maximum()));
        return true;
    }
    return false;
}

bool TPreviewProForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        bool handled = false;
        plat::guarded([&] {
            handled = WheelOver(qobject_cast<QWidget*>(watched), wheel->angleDelta().y(),
                                wheel->modifiers());
        });
        // Events that WheelOver leaves alone go on to QDialog's filter.
        if (handled)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
