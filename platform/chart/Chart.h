#pragma once
// A small chart drawn with QPainter: a value axis along the top, a vertical axis on the right,
// line, stairs and point series, background bands and circles in axis units. paint() draws in
// logical pixels scaled onto any target (widget, image, printer, PDF page), so fonts and pens
// scale with it. Plain data: no widget here (ChartWidget wraps it for the screen).
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <optional>
#include <vector>

class QPainter;

namespace plat::chart {

struct ChartPoint {
    double x = 0;
    double y = 0;
    QString label;
    bool isNull = false;   // a gap: a line breaks here and the point is not drawn
};

enum class SeriesStyle {
    Line,     // polyline through the points, broken at null points
    Stairs,   // vertical at each x down to the next point's y, then horizontal to the next x
    Points,   // nothing but the labels
};

struct LabelStyle {
    bool visible = false;
    bool bold = false;
    double offset = 8;             // logical pixels between the point and the label's bottom
    bool arrow = false;            // an arrow from the label down to the point
    QColor arrowColor = QColor(0, 0, 255);
    bool pointTriangle = false;    // a small downward triangle at the point
    QColor background;             // invalid: transparent
    bool frame = false;
    // Placed just below its point, else beside or above it, so that it crosses no solid line of
    // the chart and no other label; every label stays inside the plot.
    bool clearOfLines = false;
};

struct Series {
    QString title;
    SeriesStyle style = SeriesStyle::Line;
    QColor color = QColor(0, 0, 0);
    double penWidth = 1;           // logical pixels
    Qt::PenStyle penStyle = Qt::SolidLine;
    bool active = true;            // an inactive series only carries data
    LabelStyle labels;
    QVector<ChartPoint> points;    // kept in insertion order, never sorted

    void clear() { points.clear(); }
    void addXY(double x, double y, const QString& label = {}) { points.append({x, y, label, false}); }
    void addNullXY(double x = 0, double y = 0) { points.append({x, y, {}, true}); }
    int count() const { return int(points.size()); }
};

struct Axis {
    double minimum = 0;
    double maximum = 1;
    bool logarithmic = false;
    // A horizontal axis normally grows rightwards, a vertical one upwards; inverted reverses it.
    bool inverted = false;
    double increment = 0;          // label step of a linear axis; 0 chooses one
    int minorTickCount = 0;        // minor ticks between two labels (8 on a log axis: 2..9)
    QString labelFormat = QStringLiteral("#,##0.###");
    QChar decimalSeparator;        // null: the user's locale
    QChar thousandSeparator;       // null: the user's locale when it groups with a space, else none
    QString title;
    bool grid = true;
    bool minorGrid = false;
    QColor gridColor = QColor(221, 221, 221);

    void setMinMax(double lo, double hi) { minimum = lo; maximum = hi; }
};

// A band across the whole plot width between two values of the vertical axis; an infinite
// bound stands for the plot's edge on that side.
struct Band {
    double fromY = 0;
    double toY = 0;
    QColor color;
};

// A circle hanging from (x, yTop): its radius is in vertical-axis units, converted with that
// axis for both directions so it stays round.
struct Circle {
    double x = 0;
    double yTop = 0;
    double radius = 0;
    QColor pen = QColor(0x80, 0x80, 0x80);
    double penWidth = 2;
    QColor brush = QColor(0xC0, 0xC0, 0xC0);
};

struct ChartModel {
    QString title;
    Axis xAxis;                    // top
    Axis yAxis;                    // right
    QVector<Band> bands;           // drawn under the grid and the series
    QVector<Circle> circles;       // drawn before the series
    std::vector<Series> series;    // drawn in list order
};

struct Zoom {
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
};

struct RenderOptions {
    bool showTitle = true;
    QSizeF logicalSize;            // empty: the target's own size (one logical pixel per unit)
    std::optional<Zoom> zoom;
};

// One layout of a chart, in logical pixels: where the plot is and how values map onto it.
class ChartGeometry {
public:
    QRectF plot;

    double xToPixel(double v) const { return toPixel(m_x, v); }
    double yToPixel(double v) const { return toPixel(m_y, v); }
    double pixelToX(double px) const { return fromPixel(m_x, px); }
    double pixelToY(double px) const { return fromPixel(m_y, px); }
    // A length in vertical-axis units as a number of pixels (always positive).
    double yLengthToPixels(double length) const;

    // The ranges actually drawn, after zoom, clamping and repair of empty ranges.
    double xMin() const { return m_x.lo; }
    double xMax() const { return m_x.hi; }
    double yMin() const { return m_y.lo; }
    double yMax() const { return m_y.hi; }

    struct Scale {
        double lo = 0, hi = 1;
        bool log = false;
        double start = 0;          // pixel of lo
        double length = 1;         // signed pixel distance from lo to hi
    };
    Scale m_x, m_y;

private:
    static double toPixel(const Scale& s, double v);
    static double fromPixel(const Scale& s, double px);
};

// The smallest positive value a log axis shows when its bound is not positive.
constexpr double LogAxisFloor = 0.01;

ChartGeometry layoutChart(const ChartModel& model, const QSizeF& logicalSize,
                          const RenderOptions& options = {});

// Draws the chart into target. With options.logicalSize set, the chart is laid out at that size
// and stretched onto target; pens and pixel-sized fonts follow the stretch.
void paint(QPainter& painter, const QRectF& target, const ChartModel& model,
           const RenderOptions& options = {});

// Where the point labels are drawn, in logical pixels, in series and point order; a point above
// or below the plot has none (tests).
QVector<QRectF> pointLabelRects(const ChartModel& model, const QSizeF& logicalSize,
                                const RenderOptions& options = {});

// Label texts of an axis as drawn for a given length in logical pixels, after thinning (tests).
QStringList axisLabels(const ChartModel& model, bool vertical, const QSizeF& logicalSize,
                       const RenderOptions& options = {});

// The boxes of an axis's labels and of its title, in logical pixels (tests).
struct AxisTextBoxes {
    QVector<QRectF> labels;
    QRectF title;   // empty without a title
};
AxisTextBoxes axisTextBoxes(const ChartModel& model, bool vertical, const QSizeF& logicalSize,
                            const RenderOptions& options = {});

} // namespace plat::chart
