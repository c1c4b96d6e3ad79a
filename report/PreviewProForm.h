#pragma once
// "Aperçu avant impression": the report's pages in a tree, one page at a time drawn by the
// report engine on an off-screen bitmap, fitted to the window, with the printable area framed.
#include "report/ReportTargets.h"
#include "report/ReportUnits.h"
#include "report/SuperPrint.h"

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>

class QCheckBox;
class QScrollArea;
class QSplitter;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TRapportPenetro;

// Where the sheet and the printable-area bitmap go in a free area of the given size.
struct TPreviewFit {
    double Zoom = 0;   // engine zoom for the bitmap
    QRect Sheet;       // the paper
    QRect Image;       // the printable area (the page bitmap), at the printer's offset
};
// The sheet fills 95 % of the limiting side, times zoomPercent / 100; a sheet larger than the
// area starts one pixel from its left or top edge.
TPreviewFit FitPreviewPage(QSize area, const report::DeviceMetrics& printer, int zoomPercent);

// The sheet and the page bitmap over it, inside the scroll box.
class TPreviewSheet : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    QRect ShPage;
    QRect PBPage;
    QImage Picture;   // a copy of the page bitmap

protected:
    void paintEvent(QPaintEvent*) override;
};

class TPreviewProForm : public QDialog {
    Q_OBJECT
public:
    explicit TPreviewProForm(TSuperPrint& engine, QWidget* parent = nullptr);

    // The job shown; set by the preview command before exec().
    TRapportPenetro* Job = nullptr;

    bool ShowZone = true;
    std::uint16_t CurrentPage = 0;
    bool Building = false;
    std::int32_t ZoomPercent = 100;
    QImage& PageBitmap() { return m_canvas.image(); }

    QWidget* Panel;
    QToolButton* BtnConfigImpr;
    QToolButton* BtnZoom;
    QToolButton* BtnExit;
    QCheckBox* CkBoxZone;
    QSplitter* Splitter;
    QTreeWidget* TreePage;
    QScrollArea* ScrollBox;
    TPreviewSheet* Sheet;
    QStatusBar* StatusBar;

    // The engine's page builder and page drawer by default (tests give their own).
    std::function<void()> BuildPages;
    std::function<void(std::uint16_t page, bool& last)> DrawPage;
    // The printer set-up dialog; true when the user confirmed.
    std::function<bool(QPrinter&)> PrinterSetup;

    void PaintPage();
    void BuildPageTree();
    void FormShow();
    void TreePageChange();
    void BtnZoomClick();
    void BtnConfigImprClick();
    void CkBoxZoneClick();
    // d > 0: away from the user. True when handled.
    bool WheelOver(QWidget* target, int d, Qt::KeyboardModifiers modifiers);

    // Tree order index (pre-order, from 0) of an item.
    int AbsoluteIndex(QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemAt(int absoluteIndex) const;
    int NodeCount() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resetScroll();
    void frameZone();
    void reportDrawError();

    TSuperPrint& m_engine;
    TPreviewCanvas m_canvas;
    QString m_drawError;          // error of the last page drawn, shown once per page change
    std::uint16_t m_errorPage = 0;
    bool m_errorPending = false;
};

// The printer set-up: Qt's print dialog on the engine's printer; copies stay 1 and the range
// whole because the program makes the copies and ranges itself.
bool RunPrinterSetup(QPrinter& printer, QWidget* parent);

