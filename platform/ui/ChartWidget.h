#pragma once
// The chart on screen: paints a ChartModel, rubber-band zoom with the left button (drag down and
// right to zoom, up or left to undo), no panning. Drawing never lets window messages run.
#include "platform/chart/Chart.h"

#include <QWidget>

class QRubberBand;

namespace plat::chart {

class ChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit ChartWidget(QWidget* parent = nullptr);

    const ChartModel& model() const { return m_model; }
    void setModel(ChartModel model);

    bool isZoomed() const { return m_zoom.has_value(); }
    const std::optional<Zoom>& zoom() const { return m_zoom; }
    void zoomTo(const Zoom& z);
    void undoZoom();

    RenderOptions renderOptions() const;
    ChartGeometry geometryNow() const;

signals:
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ChartModel m_model;
    std::optional<Zoom> m_zoom;
    QRubberBand* m_band = nullptr;
    QPoint m_origin;
    bool m_dragging = false;
};

} // namespace plat::chart
