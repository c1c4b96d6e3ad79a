/*
 * Shows a ChartModel and turns left-button drags into zoom changes. A press records the origin and
 * shows a rubber band, moves stretch the band, and the release decides what happens. A drag under
 * MinZoomDrag pixels both ways is ignored, and a drag up or left undoes the zoom. A drag down and
 * right is clipped to the plot area and mapped through the current layout into data ranges.
 * Painting and geometryNow both build their options from renderOptions(), so the zoom that is
 * drawn and the zoom the mouse picks read the same layout.
 */
#include "platform/ui/ChartWidget.h"

#include "platform/Guard.h"
#include "platform/ui/ErrorBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

namespace plat::chart {

namespace {
constexpr int MinZoomDrag = 4;   // pixels: a smaller drag is a click
}

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent)
{
    // With this attribute Qt does not erase the background before each paintEvent, so paint() is
    // relied on to cover the widget's rect.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events then arrive only while a button is held, which is all the rubber band needs.
    setMouseTracking(false);
}

void ChartWidget::setModel(ChartModel model)
{
    m_model = std::move(model);
    update();
}

void ChartWidget::zoomTo(const Zoom& z)
{
    m_zoom = z;
    update();
    emit zoomChanged();
}

void ChartWidget::undoZoom()
{
    // With no zoom set there is no repaint and no signal, so zoomChanged fires only on a real
    // change.
    if (!m_zoom)
        return;
    m_zoom.reset();
    update();
    emit zoomChanged();
}

RenderOptions ChartWidget::renderOptions() const
{
    RenderOptions o;
    o.zoom = m_zoom;
    return o;
}

ChartGeometry ChartWidget::geometryNow() const
{
    return layoutChart(m_model, QSizeF(size()), renderOptions());
}

void ChartWidget::paintEvent(QPaintEvent*)
{
    plat::paintGuarded(this, [&] {
        QPainter p(this);
        paint(p, QRectF(rect()), m_model, renderOptions());
    });
}

void ChartWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_origin = event->position().toPoint();
    m_dragging = true;
    // The band is created once, on the first press, and is parented to the widget, which deletes
    // it.
    if (!m_band)
        m_band = new QRubberBand(QRubberBand::Rectangle, this);
    m_band->setGeometry(QRect(m_origin, QSize()));
    m_band->show();
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && m_band)
        m_band->setGeometry(QRect(m_origin, event->position().toPoint()).normalized());
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // A release of another button, or one with no press seen here, goes to the base class.
    if (!m_dragging || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    if (m_band)
        m_band->hide();
    const QPoint end = event->position().toPoint();
    const int dx = end.x() - m_origin.x();
    const int dy = end.y() - m_origin.y();
    // Example: a release 3 px right of and 2 px below the press counts as a click and changes
    // nothing.
    if (std::abs(dx) < MinZoomDrag && std::abs(dy) < MinZoomDrag)
        return;
    // Example: dx = +50 with dy = -10 undoes the zoom rather than zooming.
    if (dx < 0 || dy < 0) {
        undoZoom();
        return;
    }
    // An exception from the layout or the pixel mapping is caught by guarded() instead of leaving
    // the handler.
    plat::guarded([&] {
        const ChartGeometry g = geometryNow();
        const QRectF r = QRectF(QPointF(m_origin), QPointF(end)).intersected(g.plot);
        if (r.width() < 1 || r.height() < 1)
            return;
        const double x0 = g.pixelToX(r.left()), x1 = g.pixelToX(r.right());
        const double y0 = g.pixelToY(r.top()), y1 = g.pixelToY(r.bottom());
        // min and max keep each range ordered, whichever direction pixelToX and pixelToY map in.
        zoomTo({std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1)});
    });
}

} // namespace plat::chart
