#pragma once
// A page's drawing kept as the painter hands it to its device, then drawn again with ordinary
// QPainter calls into another device, on another thread: PDF pages are written while the next
// ones are laid out. Everything a page holds belongs to it alone (fonts and paths are copies of
// their own), so a page may be drawn again on any one thread.
#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

#include <memory>
#include <variant>
#include <vector>

namespace report {

struct RecordedState {
    QPaintEngine::DirtyFlags dirty;
    QPen pen;
    QBrush brush;
    QPointF brushOrigin;
    QBrush background;
    Qt::BGMode backgroundMode = Qt::TransparentMode;
    int font = -1;   // in the page's fonts
    QTransform transform;
    bool clip = false;
    QPainterPath clipPath;   // device coordinates
    QPainter::RenderHints hints;
    qreal opacity = 1;
    QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
};
struct RecordedText {
    QPointF position;
    QString text;
    int font = -1;
};
struct RecordedLines {
    std::vector<QLineF> lines;
};
struct RecordedRects {
    std::vector<QRectF> rects;
};
struct RecordedPolygon {
    QPolygonF points;
    QPaintEngine::PolygonDrawMode mode = QPaintEngine::OddEvenMode;
};
struct RecordedPath {
    QPainterPath path;
};
struct RecordedEllipse {
    QRectF rect;
};
struct RecordedPoints {
    QPolygonF points;
};
struct RecordedImage {
    QRectF target;
    QImage image;
    QRectF source;
    Qt::ImageConversionFlags flags;
};
using RecordedOp = std::variant<RecordedState, RecordedText, RecordedLines, RecordedRects, RecordedPolygon,
                                RecordedPath, RecordedEllipse, RecordedPoints, RecordedImage>;

struct PageRecording {
    std::vector<RecordedOp> ops;
    std::vector<QFont> fonts;
};

// Draws a recorded page with painter, whatever state the painter was left in.
void replayPage(QPainter& painter, const PageRecording& page);

// A paint device with the metrics of another (taken once) that records what is drawn on it,
// page by page. Each page starts with the whole painter state, so it can be drawn on its own.
class PageRecorder : public QPaintDevice {
public:
    explicit PageRecorder(const QPaintDevice& like);
    ~PageRecorder() override;

    QPaintEngine* paintEngine() const override;
    // The page drawn so far, and a new one begun in its place.
    std::unique_ptr<PageRecording> takePage();

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    class Engine;
    std::unique_ptr<Engine> m_engine;
    int m_metrics[PdmDevicePixelRatioScaled + 1] = {};
};

} // namespace report
