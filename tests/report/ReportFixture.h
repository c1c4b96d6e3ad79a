/*
 * Gives a TSuperPrint engine the metrics of an A4 page at the given resolution and backs it with a
 * white image the size of that page times the zoom. A painter stays open on the image, so whatever
 * the engine draws lands in pixels that the tests inspect with ink.
 */
#pragma once
// A preview-like canvas: an A4 page at 96 dots per inch on a QImage, the engine in mode 0.
#include "report/SuperPrint.h"

#include <QImage>
#include <QPainter>
#include <QRect>

struct PreviewCanvas {
    QImage image;
    QPainter painter;
    TSuperPrint engine;

    explicit PreviewCanvas(int dpi = 96, double zoom = 1.0)
    {
        engine.Mode = 0;
        engine.FontPercent = [] { return 100; };
        engine.LogPixelsX = engine.LogPixelsY = dpi;
        engine.PhysicalOffsetX = engine.PhysicalOffsetY = 0;
        engine.HorzRes = engine.PhysicalWidth = report::roundEven(dpi * report::A4WidthInches);
        engine.VertRes = engine.PhysicalHeight = report::roundEven(dpi * report::A4HeightInches);
        engine.Zoom = zoom;
        // With zoom 2 the image is twice the page's device size in each direction, while the
        // engine keeps the unzoomed page metrics.
        image = QImage(report::roundEven(engine.HorzRes * zoom),
                       report::roundEven(engine.VertRes * zoom), QImage::Format_RGB32);
        image.fill(Qt::white);
        painter.begin(&image);
        engine.SetCanvas(&painter, image.width(), image.height());
    }
    // Runs before the members are destroyed, so the painter is ended while its image still exists.
    ~PreviewCanvas()
    {
        if (painter.isActive())
            painter.end();
    }
    void clear() { image.fill(Qt::white); }
    // Bounding box of every non-white pixel within an area (all of the image by default).
    QRect ink(QRect area = {}) const
    {
        // A given area must lie inside the image, because rows and columns are read straight from
        // the scan lines.
        if (area.isNull())
            area = image.rect();
        int l = INT_MAX, t = INT_MAX, r = INT_MIN, b = INT_MIN;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(line[x]) < 200) {
                    l = std::min(l, x); r = std::max(r, x);
                    t = std::min(t, y); b = std::max(b, y);
                }
        }
        // If no pixel qualified, l is still INT_MAX. Both corners are inclusive: ink in columns 10
        // to 12 gives a width of 3.
        return l == INT_MAX ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
    }
};
