#include "platform/chart/Chart.h"

#include "platform/Numbers.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <limits>

namespace plat::chart {

namespace {

constexpr double Border = 7;        // around the whole chart
constexpr double LeftMargin = 5;    // besides the border
constexpr double TickLength = 4;
constexpr double MinorTickLength = 2;
constexpr double LabelGap = 2;
// Between an axis title and its labels: the title's round brackets reach down into the room
// below its baseline, which faces the labels.
constexpr double TitleGap = 5;
constexpr double LabelPad = 2;      // a label's box is its text plus this
constexpr double LabelInset = 3;    // between a point label and the plot frame
constexpr int MaxLabels = 5000;
// The values a chart places. A number of a job file may be any double; the chart's arithmetic
// and its labels stay exact for anything far beyond a depth, a penetration or a resistance,
// up to this: beyond it a value is drawn at the limit.
constexpr double ValueLimit = 1e12;

double held(double v)
{
    return std::isnan(v) ? v : std::clamp(v, -ValueLimit, ValueLimit);
}

QFont labelFont(bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    f.setBold(bold);
    return f;
}

QFont titleFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    f.setBold(true);
    return f;
}

QPen solidPen(const QColor& c, double width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(c, width, style, Qt::FlatCap, Qt::MiterJoin);
    pen.setCosmetic(false);
    return pen;
}

double axisT(const ChartGeometry::Scale& s, double v)
{
    if (!s.log)
        return v;
    // A value that has no logarithm stands at the axis minimum, where the user still sees it
    // (a water level or a pipe left at position 0, a refusal without blows).
    return std::log10(v > 0 ? v : s.lo);
}

ChartGeometry::Scale makeScale(const Axis& a, const std::optional<std::pair<double, double>>& zoom)
{
    ChartGeometry::Scale s;
    s.log = a.logarithmic;
    double lo = zoom ? zoom->first : a.minimum;
    double hi = zoom ? zoom->second : a.maximum;
    if (!std::isfinite(lo))
        lo = 0;
    if (std::isnan(hi))
        hi = lo + 1;
    lo = held(lo);
    hi = held(hi);
    if (lo > hi)
        std::swap(lo, hi);
    if (s.log) {
        if (lo <= 0)
            lo = LogAxisFloor;
        lo = std::max(lo, 1 / ValueLimit);
        if (hi <= lo)   // still draw: one decade above the lower bound
            hi = std::pow(10.0, std::floor(std::log10(lo)) + 1);
    } else if (!(hi - lo >= 1 / ValueLimit)) {
        // An empty range, or one too narrow to map the values the chart holds onto pixels.
        hi = lo + 1;
    }
    s.lo = lo;
    s.hi = hi;
    return s;
}

QString formatLabel(const Axis& a, double v)
{
    // The locale the program's other numbers use, so a chart and the counters beside it agree.
    const QChar dec = a.decimalSeparator.isNull() ? plat::DecimalSeparator() : a.decimalSeparator;
    QChar thou = a.thousandSeparator;
    QString pattern = a.labelFormat;
    if (thou.isNull()) {
        // Thousands grouped by a space, as French writes 1 000. A comma or a point between the
        // thousands would read as a decimal mark to the program's readers ("1,000" for a
        // thousand): with such a locale the labels are not grouped.
        thou = plat::ThousandSeparator();
        if (thou != u' ' && thou != QChar(0x00A0) && thou != QChar(0x202F))
            pattern.remove(u',');
    }
    if (std::abs(v) < 1e-12)
        v = 0;   // no "-0"
    return plat::FormatFloat(pattern, v, dec, thou);
}

double niceStep(double range, int wanted)
{
    if (wanted < 1)
        wanted = 1;
    const double raw = range / wanted;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * mag >= raw)
            return m * mag;
    return 10 * mag;
}

struct AxisTicks {
    struct Label {
        double value;
        QString text;
        double width;   // the text's advance in the label font
    };
    QVector<Label> labels;   // kept after thinning
    QVector<double> minors;
};

// Candidate labels (value + index used for thinning) of an axis, before thinning.
struct Candidate {
    double value;
    long long index;
};

QVector<Candidate> candidates(const Axis& a, const ChartGeometry::Scale& s, double lengthPx,
                              double& linearStep, bool& decades)
{
    QVector<Candidate> out;
    decades = false;
    linearStep = 0;
    if (s.log) {
        const int e0 = plat::ClampToInt(std::ceil(std::log10(s.lo) - 1e-9));
        const int e1 = plat::ClampToInt(std::floor(std::log10(s.hi) + 1e-9));
        if (e1 - e0 + 1 >= 2) {
            decades = true;
            for (int e = e0; e <= e1; ++e)
                out.append({std::pow(10.0, e), e});
            return out;
        }
        // Less than two decades in sight: label the multiples 1..9 of each decade.
        long long idx = 0;
        for (int e = plat::ClampToInt(std::floor(std::log10(s.lo))); e <= e1; ++e)
            for (int m = 1; m <= 9; ++m) {
                const double v = m * std::pow(10.0, e);
                if (v >= s.lo * (1 - 1e-12) && v <= s.hi * (1 + 1e-12))
                    out.append({v, idx++});
            }
        return out;
    }
    double inc = a.increment;
    const double range = s.hi - s.lo;
    if (!(inc > 0) || range / inc > MaxLabels)
        inc = niceStep(range, std::max(2, int(std::abs(lengthPx) / 40)));
    linearStep = inc;
    const long long n0 = plat::ClampToInt<long long>(std::ceil(s.lo / inc - 1e-9));
    const long long n1 = plat::ClampToInt<long long>(std::floor(s.hi / inc + 1e-9));
    for (long long n = n0; n <= n1; ++n)
        out.append({double(n) * inc, n});
    return out;
}

AxisTicks computeTicks(const Axis& a, const ChartGeometry::Scale& s, bool vertical)
{
    AxisTicks t;
    double step = 0;
    bool decades = false;
    const QVector<Candidate> cands = candidates(a, s, s.length, step, decades);
    const QFontMetricsF fm(labelFont());
    // Neighbours at least a character apart, so that "100 000" and "150 000" (a space groups
    // the thousands) never read as one number.
    const double spacing = fm.horizontalAdvance(QChar(u'0'));

    QVector<QString> texts;
    QVector<double> pos, extent, widths;
    for (const Candidate& c : cands) {
        texts.append(formatLabel(a, c.value));
        pos.append(s.start + (axisT(s, c.value) - axisT(s, s.lo)) / (axisT(s, s.hi) - axisT(s, s.lo)) * s.length);
        widths.append(fm.horizontalAdvance(texts.last()));
        extent.append(vertical ? fm.height() : widths.last());
    }

    // Thin by keeping every k-th label (k = 1, 2, 5, 10, 20 ...) until none overlaps.
    long long k = 1;
    for (int round = 0;; ++round) {
        bool overlap = false;
        int last = -1;
        for (int i = 0; i < cands.size(); ++i) {
            if (cands[i].index % k != 0)
                continue;
            if (last >= 0
                && std::abs(pos[i] - pos[last]) < (extent[i] + extent[last]) / 2 + spacing) {
                overlap = true;
                break;
            }
            last = i;
        }
        if (!overlap || k > cands.size())
            break;
        static const int mult[] = {2, 5, 10};
        const long long base = plat::ClampToInt<long long>(std::pow(10.0, round / 3));
        k = mult[round % 3] * base;
    }
    for (int i = 0; i < cands.size(); ++i)
        if (cands[i].index % k == 0)
            t.labels.append({cands[i].value, texts[i], widths[i]});

    // Minor ticks.
    const int minorCount = a.minorTickCount;
    if (minorCount > 0) {
        if (s.log && decades) {
            const int e0 = plat::ClampToInt(std::floor(std::log10(s.lo)));
            const int e1 = plat::ClampToInt(std::floor(std::log10(s.hi)));
            for (int e = e0; e <= e1; ++e) {
                const double d = std::pow(10.0, e);
                for (int j = 1; j <= minorCount; ++j) {
                    const double v = d + j * (10 * d - d) / (minorCount + 1);
                    if (v > s.lo && v < s.hi)
                        t.minors.append(v);
                }
            }
        } else if (!s.log && step > 0) {
            const double major = step * double(k);
            const long long m0 = plat::ClampToInt<long long>(std::floor(s.lo / major));
            const long long m1 = plat::ClampToInt<long long>(std::ceil(s.hi / major));
            if (m1 - m0 < MaxLabels)
                for (long long m = m0; m < m1; ++m)
                    for (int j = 1; j <= minorCount; ++j) {
                        const double v = m * major + j * major / (minorCount + 1);
                        if (v > s.lo && v < s.hi)
                            t.minors.append(v);
                    }
        }
    }
    return t;
}

std::optional<std::pair<double, double>> zoomX(const RenderOptions& o)
{
    if (!o.zoom)
        return std::nullopt;
    return std::make_pair(o.zoom->xMin, o.zoom->xMax);
}

std::optional<std::pair<double, double>> zoomY(const RenderOptions& o)
{
    if (!o.zoom)
        return std::nullopt;
    return std::make_pair(o.zoom->yMin, o.zoom->yMax);
}

QSizeF logicalSizeFor(const QRectF& target, const RenderOptions& o)
{
    if (o.logicalSize.isEmpty())
        return target.size();
    return o.logicalSize;
}

struct Layout {
    ChartGeometry geo;
    AxisTicks xTicks, yTicks;
    QRectF titleRect;
    QFont titleFont;
    QString titleText;
    double xTitleTop = 0, xLabelsTop = 0, yLabelsLeft = 0, yTitleLeft = 0;
    double labelHeight = 0;
};

Layout measureLayout(const ChartModel& model, const QSizeF& size, const RenderOptions& options)
{
    Layout L;
    const QFontMetricsF fm(labelFont());
    L.labelHeight = fm.height();
    const double W = size.width();
    const double H = size.height();

    double top = Border;
    if (options.showTitle && !model.title.isEmpty()) {
        // A title wider than the chart shrinks to the label size, then is cut, rather than
        // running off both sides.
        const double room = W - 2 * Border;
        L.titleFont = titleFont();
        while (L.titleFont.pixelSize() > labelFont().pixelSize()
               && QFontMetricsF(L.titleFont).horizontalAdvance(model.title) + 8 > room)
            L.titleFont.setPixelSize(L.titleFont.pixelSize() - 1);
        const QFontMetricsF tfm(L.titleFont);
        L.titleText = tfm.elidedText(model.title, Qt::ElideRight, std::max(0.0, room - 8));
        const double tw = tfm.horizontalAdvance(L.titleText) + 8;
        L.titleRect = QRectF((W - tw) / 2, top, tw, tfm.height() + 4);
        top += L.titleRect.height() + 4;
    }
    if (!model.xAxis.title.isEmpty()) {
        L.xTitleTop = top;
        top += fm.height() + TitleGap;
    }
    L.xLabelsTop = top;
    top += fm.height() + LabelGap + TickLength;

    ChartGeometry::Scale ys = makeScale(model.yAxis, zoomY(options));
    ChartGeometry::Scale xs = makeScale(model.xAxis, zoomX(options));

    // Right side: width of the widest vertical label that may be drawn.
    double bottom = H - Border;
    ys.start = model.yAxis.inverted ? top : bottom;
    ys.length = model.yAxis.inverted ? bottom - top : top - bottom;
    double yLabelWidth = 0;
    {
        double step = 0;
        bool decades = false;
        const QVector<Candidate> c = candidates(model.yAxis, ys, ys.length, step, decades);
        for (const Candidate& cd : c)
            yLabelWidth = std::max(yLabelWidth, fm.horizontalAdvance(formatLabel(model.yAxis, cd.value)));
    }
    double right = W - Border;
    if (!model.yAxis.title.isEmpty()) {
        L.yTitleLeft = right - fm.height();
        right = L.yTitleLeft - TitleGap;
    }
    right -= yLabelWidth + LabelPad + LabelGap + TickLength;
    L.yLabelsLeft = right + TickLength + LabelGap;

    double widestX = 0;
    {
        double step = 0;
        bool decades = false;
        const QVector<Candidate> c = candidates(model.xAxis, xs, right - Border, step, decades);
        for (const Candidate& cd : c.size() > 200 ? c.mid(0, 1) + c.mid(c.size() - 1) : c)
            widestX = std::max(widestX, fm.horizontalAdvance(formatLabel(model.xAxis, cd.value)));
    }
    const double left = Border + LeftMargin + widestX / 2;
    if (right < left + 10)
        right = left + 10;
    if (bottom < top + 10)
        bottom = top + 10;

    L.geo.plot = QRectF(QPointF(left, top), QPointF(right, bottom));
    xs.start = model.xAxis.inverted ? right : left;
    xs.length = model.xAxis.inverted ? left - right : right - left;
    ys.start = model.yAxis.inverted ? top : bottom;
    ys.length = model.yAxis.inverted ? bottom - top : top - bottom;
    L.geo.m_x = xs;
    L.geo.m_y = ys;
    L.xTicks = computeTicks(model.xAxis, xs, false);
    L.yTicks = computeTicks(model.yAxis, ys, true);
    return L;
}

// What a layout depends on: everything of the model but its data and colours, the size, the
// options and the separators of the user's locale.
struct LayoutInputs {
    QSizeF size;
    bool showTitle = true;
    std::optional<Zoom> zoom;
    QString title;
    Axis x, y;
    QChar decimal, thousand;
};

bool sameAxisLayout(const Axis& a, const Axis& b)
{
    return a.minimum == b.minimum && a.maximum == b.maximum && a.logarithmic == b.logarithmic
           && a.inverted == b.inverted && a.increment == b.increment && a.minorTickCount == b.minorTickCount
           && a.labelFormat == b.labelFormat && a.decimalSeparator == b.decimalSeparator
           && a.thousandSeparator == b.thousandSeparator && a.title == b.title;
}

bool sameZoom(const std::optional<Zoom>& a, const std::optional<Zoom>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->xMin == b->xMin && a->xMax == b->xMax && a->yMin == b->yMin && a->yMax == b->yMax;
}

bool sameInputs(const LayoutInputs& a, const LayoutInputs& b)
{
    return a.size == b.size && a.showTitle == b.showTitle && sameZoom(a.zoom, b.zoom) && a.title == b.title
           && sameAxisLayout(a.x, b.x) && sameAxisLayout(a.y, b.y) && a.decimal == b.decimal
           && a.thousand == b.thousand;
}

// Charts drawn one after the other (a report's pages, a window repainted) mostly share their
// axes, fonts and size: their layout, which measures every axis label, is kept for the few last
// inputs seen by this thread.
Layout computeLayout(const ChartModel& model, const QSizeF& size, const RenderOptions& options)
{
    struct Kept {
        LayoutInputs inputs;
        Layout layout;
    };
    constexpr std::size_t KeptLayouts = 8;
    thread_local std::vector<Kept> kept;
    thread_local std::size_t next = 0;
    // A title not shown takes no room: charts that differ by it alone share their layout.
    LayoutInputs inputs{size, options.showTitle, options.zoom, options.showTitle ? model.title : QString(),
                        model.xAxis, model.yAxis, plat::DecimalSeparator(), plat::ThousandSeparator()};
    for (const Kept& k : kept)
        if (sameInputs(k.inputs, inputs))
            return k.layout;
    Layout L = measureLayout(model, size, options);
    if (kept.size() < KeptLayouts) {
        kept.push_back({std::move(inputs), L});
    } else {
        kept[next] = {std::move(inputs), L};
        next = (next + 1) % KeptLayouts;
    }
    return L;
}

// Left edge of a text of width w centred on centre, moved inward to stay within lo..hi.
double keepInside(double centre, double w, double lo, double hi)
{
    return std::max(lo, std::min(centre - w / 2, hi - w));
}

// The box of an axis label, centred on its tick (top axis) or beside it (right axis).
QRectF labelBox(const Layout& L, bool vertical, const AxisTicks::Label& label)
{
    const double w = label.width + LabelPad;
    if (vertical)
        return QRectF(L.yLabelsLeft, L.geo.yToPixel(label.value) - L.labelHeight / 2, w, L.labelHeight);
    return QRectF(L.geo.xToPixel(label.value) - w / 2, L.xLabelsTop, w, L.labelHeight);
}

// An axis title as drawn: its text (cut when longer than the chart) and its box, centred on the
// plot and moved inward to stay inside the chart. The right axis's box stands upright.
struct AxisTitle {
    QString text;
    QRectF box;
};
AxisTitle axisTitle(const Layout& L, const Axis& axis, bool vertical, const QSizeF& size)
{
    AxisTitle t;
    if (axis.title.isEmpty())
        return t;
    const QFontMetricsF fm(labelFont());
    const QRectF& plot = L.geo.plot;
    const double room = (vertical ? size.height() : size.width()) - 2 * Border;
    t.text = fm.elidedText(axis.title, Qt::ElideRight, room);
    const double tw = fm.horizontalAdvance(t.text) + LabelPad;
    if (vertical)
        t.box = QRectF(L.yTitleLeft, keepInside(plot.center().y(), tw, Border, size.height() - Border),
                       fm.height(), tw);
    else
        t.box = QRectF(keepInside(plot.center().x(), tw, Border, size.width() - Border), L.xTitleTop, tw,
                       fm.height());
    return t;
}

// The rectangle moved inward, as little as needed, to lie inside bounds.
QRectF moveInside(QRectF r, const QRectF& bounds)
{
    r.moveLeft(std::max(bounds.left(), std::min(r.left(), bounds.right() - r.width())));
    r.moveTop(std::max(bounds.top(), std::min(r.top(), bounds.bottom() - r.height())));
    return r;
}

// Where point labels may go: the plot, a few pixels off its frame so that no text touches the
// frame line (printed text runs a little wider than the screen measures it).
QRectF labelArea(const QRectF& plot)
{
    const double inset = std::min(LabelInset, std::min(plot.width(), plot.height()) / 4);
    return plot.adjusted(inset, inset, -inset, -inset);
}

// A label moved inside the label area; one wider than the area keeps its start and is cut at
// the area's right.
QRectF fitInside(const QRectF& r, const QRectF& area)
{
    QRectF out = moveInside(r, area);
    if (out.width() > area.width())
        out.setWidth(area.width());
    return out;
}

// The pixel path of a series as drawSeries draws it, one polyline per piece.
QVector<QPolygonF> seriesPieces(const ChartGeometry& g, const Series& s)
{
    QVector<QPolygonF> pieces(1);
    for (const ChartPoint& pt : s.points) {
        const QPointF here(g.xToPixel(pt.x), g.yToPixel(pt.y));
        // A value that is not a number has no place: a gap, as a null point.
        if (pt.isNull || !std::isfinite(here.x()) || !std::isfinite(here.y())) {
            if (!pieces.last().isEmpty())
                pieces.append(QPolygonF());
            continue;
        }
        QPolygonF& piece = pieces.last();
        if (s.style == SeriesStyle::Stairs && !piece.isEmpty())
            piece.append(QPointF(piece.last().x(), here.y()));
        piece.append(here);
    }
    return pieces;
}

bool drawsLine(const Series& s)
{
    return s.active && s.style != SeriesStyle::Points && s.penStyle != Qt::NoPen;
}

bool crosses(const QRectF& r, const QVector<QLineF>& segments)
{
    const QLineF edges[] = {{r.topLeft(), r.topRight()}, {r.topRight(), r.bottomRight()},
                            {r.bottomRight(), r.bottomLeft()}, {r.bottomLeft(), r.topLeft()}};
    for (const QLineF& s : segments) {
        if (r.contains(s.p1()) || r.contains(s.p2()))
            return true;
        for (const QLineF& e : edges)
            if (s.intersects(e, nullptr) == QLineF::BoundedIntersection)
                return true;
    }
    return false;
}

// Distance from a point to a rectangle (0 inside).
double distanceTo(const QPointF& p, const QRectF& r)
{
    const double dx = std::max({r.left() - p.x(), 0.0, p.x() - r.right()});
    const double dy = std::max({r.top() - p.y(), 0.0, p.y() - r.bottom()});
    return std::hypot(dx, dy);
}

// What a label that must stay clear has to keep off: the solid lines and the other labels, and
// better also the pipe circles (a label over a circle stays readable, so that is only avoided).
struct Obstacles {
    QVector<QLineF> lines;
    QVector<QRectF> labels;
    QVector<QPair<QPointF, double>> circles;   // centre and radius, in pixels

    bool blocks(const QRectF& r) const
    {
        if (crosses(r, lines))
            return true;
        for (const QRectF& l : labels)
            if (r.intersects(l))
                return true;
        return false;
    }
    bool overCircle(const QRectF& r) const
    {
        for (const auto& [centre, radius] : circles)
            if (distanceTo(centre, r) < radius)
                return true;
        return false;
    }
};

// The place nearest to the point, inside the plot, that crosses no line and no other label;
// just below the point when that is free. With no free place, below the point all the same.
QRectF clearPlace(const QPointF& at, const QSizeF& size, const QRectF& plot, const Obstacles& obstacles)
{
    const double gap = 3;
    const double w = size.width();
    const double h = size.height();
    const QRectF below = fitInside(QRectF(at.x() - w / 2, at.y() + gap, w, h), plot);
    if (!obstacles.blocks(below) && !obstacles.overCircle(below))
        return below;
    QRectF best = below;
    double bestCost = std::numeric_limits<double>::infinity();
    for (int j = -30; j <= 12; ++j) {
        const double top = j >= 0 ? at.y() + gap + j * h / 2 : at.y() - gap - h + (j + 1) * h / 2;
        for (int k = -16; k <= 16; ++k) {
            const QRectF r = fitInside(QRectF(at.x() - w / 2 + k * w / 8, top, w, h), plot);
            // Below the point reads best; a label above it sits where the curve came from.
            const double cost = distanceTo(at, r) + (r.center().y() < at.y() ? 2 : 0)
                + (obstacles.overCircle(r) ? 2 * h : 0);
            if (cost < bestCost && !obstacles.blocks(r)) {
                best = r;
                bestCost = cost;
            }
        }
    }
    return best;
}

struct PlacedLabel {
    const Series* series;
    const ChartPoint* point;
    QRectF rect;
    QPointF at;   // the point, in pixels
};

QSizeF labelSize(const LabelStyle& st, const QString& text)
{
    const QFontMetricsF fm(labelFont(st.bold));
    return {fm.horizontalAdvance(text) + 4, fm.height()};
}

// Where the arrow from a label down to its point is drawn, with the point's triangle; empty
// when there is none (no arrow, the label not above its point, the point beside the plot).
QRectF arrowArea(const LabelStyle& st, const QPointF& at, const QRectF& r, const QRectF& plot)
{
    const double tipY = st.pointTriangle ? at.y() - 3 : at.y();
    if (!st.arrow || r.bottom() >= tipY || at.x() < plot.left() - 1 || at.x() > plot.right() + 1)
        return {};
    return QRectF(QPointF(at.x() - 4, r.bottom()), QPointF(at.x() + 4, at.y() + 4));
}

// The label moved as little as needed to leave the labels already placed and their arrows:
// up or down by half its height, or sideways by a quarter of its width, up first. Where no
// place is free it stays where it was.
QRectF offOtherLabels(const QRectF& r, const QVector<PlacedLabel>& placed, const QRectF& area,
                      const QRectF& plot)
{
    auto freeAt = [&](const QRectF& c) {
        for (const PlacedLabel& l : placed)
            if (!l.series->labels.clearOfLines   // those move later
                && (c.intersects(l.rect) || c.intersects(arrowArea(l.series->labels, l.at, l.rect, plot))))
                return false;
        return true;
    };
    if (freeAt(r))
        return r;
    const double dy = r.height() / 2;
    const double dx = std::max(1.0, r.width() / 4);
    QRectF best = r;
    double bestCost = std::numeric_limits<double>::infinity();
    for (int k = -int(area.height() / dy); k * dy <= area.height(); ++k)
        for (int j = -int(area.width() / dx); j * dx <= area.width(); ++j) {
            const QRectF c = fitInside(r.translated(j * dx, k * dy), area);
            const double cost = std::hypot(c.left() - r.left(), c.top() - r.top()) + (c.top() > r.top() ? 1 : 0);
            if (cost < bestCost && freeAt(c)) {
                best = c;
                bestCost = cost;
            }
        }
    return best;
}

// Every label inside the plot, off its frame: moved inward when its point is near or beyond a
// side, and off the labels placed before it. A point above or below the plot (a pipe deeper
// than the chart goes) is not on the chart, so neither is its label. A label that must stay
// clear of the lines is placed last, off the other labels too: it tries below its point first
// (a curve comes from above), then beside and above it.
QVector<PlacedLabel> placeLabels(const ChartModel& model, const ChartGeometry& g)
{
    QVector<PlacedLabel> out;
    QVector<int> clear;   // indexes in out still to place
    const QRectF area = labelArea(g.plot);
    for (const Series& s : model.series) {
        if (!s.active || !s.labels.visible)
            continue;
        for (const ChartPoint& pt : s.points) {
            if (pt.isNull || pt.label.isEmpty())
                continue;
            const QPointF at(g.xToPixel(pt.x), g.yToPixel(pt.y));
            if (!std::isfinite(at.x()) || !std::isfinite(at.y()) || at.y() < g.plot.top() - 1
                || at.y() > g.plot.bottom() + 1)
                continue;
            const QSizeF size = labelSize(s.labels, pt.label);
            const QRectF r = fitInside(QRectF(at.x() - size.width() / 2, at.y() - s.labels.offset - size.height(),
                                              size.width(), size.height()),
                                       area);
            if (s.labels.clearOfLines)
                clear.append(int(out.size()));
            out.append({&s, &pt, s.labels.clearOfLines ? r : offOtherLabels(r, out, area, g.plot), at});
        }
    }
    if (clear.isEmpty())
        return out;

    Obstacles obstacles;
    for (const Series& other : model.series)
        if (drawsLine(other) && other.penStyle == Qt::SolidLine)
            for (const QPolygonF& piece : seriesPieces(g, other))
                for (int i = 1; i < piece.size(); ++i)
                    obstacles.lines.append(QLineF(piece[i - 1], piece[i]));
    for (const Circle& c : model.circles) {
        const double rp = g.yLengthToPixels(c.radius);
        obstacles.circles.append({QPointF(g.xToPixel(c.x), g.yToPixel(c.yTop) + rp), rp});
    }
    for (int i = 0; i < out.size(); ++i)
        if (!clear.contains(i)) {
            obstacles.labels.append(out[i].rect);
            const QRectF arrow = arrowArea(out[i].series->labels, out[i].at, out[i].rect, g.plot);
            if (!arrow.isEmpty())
                obstacles.labels.append(arrow);
        }
    for (const int i : clear) {
        PlacedLabel& l = out[i];
        l.rect = clearPlace(l.at, l.rect.size(), area, obstacles);
        obstacles.labels.append(l.rect);
    }
    return out;
}

void drawLabel(QPainter& p, const LabelStyle& st, const QColor& textColor, const QPointF& at,
               const QRectF& r, const QString& text, const QRectF& plot)
{
    const double px = at.x();
    const double py = at.y();
    // The arrow and the triangle mark a point of the plot: none in the margins or over the axes
    // for a point beside the range (its label is moved inside all the same); one on the frame
    // shows whole.
    const bool onPlot = px >= plot.left() - 1 && px <= plot.right() + 1;
    p.save();
    p.setClipRect(plot.adjusted(-5, -5, 5, 5), Qt::IntersectClip);
    // The arrow runs from the label down to the point, when the label is above it.
    const double tipY = st.pointTriangle ? py - 3 : py;
    if (!arrowArea(st, at, r, plot).isEmpty()) {
        p.setPen(solidPen(st.arrowColor, 1));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(px, r.bottom()), QPointF(px, tipY));
        p.setBrush(st.arrowColor);
        p.drawPolygon(QPolygonF({QPointF(px, tipY), QPointF(px - 3, tipY - 6), QPointF(px + 3, tipY - 6)}));
    }
    if (onPlot && st.pointTriangle) {
        p.setPen(solidPen(st.arrowColor, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygonF({QPointF(px - 4, py - 3), QPointF(px + 4, py - 3), QPointF(px, py + 4)}));
    }
    p.restore();
    // The label never leaves the plot, whatever the device makes of the font: a text wider than
    // the plot is cut at the right.
    p.save();
    p.setClipRect(plot, Qt::IntersectClip);
    if (st.background.isValid())
        p.fillRect(r, st.background);
    if (st.frame) {
        p.setPen(solidPen(QColor(0, 0, 0), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
    p.setFont(labelFont(st.bold));
    p.setPen(textColor);
    if (labelSize(st, text).width() > r.width() + 0.5)
        p.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    else
        p.drawText(r, Qt::AlignCenter, text);
    p.restore();
}

void drawSeries(QPainter& p, const ChartGeometry& g, const Series& s)
{
    if (!drawsLine(s))
        return;
    p.setPen(solidPen(s.color, s.penWidth, s.penStyle));
    p.setBrush(Qt::NoBrush);
    for (const QPolygonF& piece : seriesPieces(g, s))
        if (piece.size() >= 2)
            p.drawPolyline(piece);
}

} // namespace

double ChartGeometry::toPixel(const Scale& s, double v)
{
    const double t0 = axisT(s, s.lo);
    const double t1 = axisT(s, s.hi);
    return s.start + (axisT(s, held(v)) - t0) / (t1 - t0) * s.length;
}

double ChartGeometry::fromPixel(const Scale& s, double px)
{
    const double t0 = axisT(s, s.lo);
    const double t1 = axisT(s, s.hi);
    const double t = t0 + (px - s.start) / s.length * (t1 - t0);
    return s.log ? std::pow(10.0, t) : t;
}

double ChartGeometry::yLengthToPixels(double length) const
{
    if (m_y.log)
        return std::abs(yToPixel(m_y.lo * std::pow(10.0, length)) - yToPixel(m_y.lo));
    return std::abs(held(length) / (m_y.hi - m_y.lo) * m_y.length);
}

ChartGeometry layoutChart(const ChartModel& model, const QSizeF& logicalSize, const RenderOptions& options)
{
    return computeLayout(model, logicalSize, options).geo;
}

QVector<QRectF> pointLabelRects(const ChartModel& model, const QSizeF& logicalSize,
                                const RenderOptions& options)
{
    const Layout L = computeLayout(model, logicalSize, options);
    QVector<QRectF> out;
    for (const PlacedLabel& l : placeLabels(model, L.geo))
        out.append(l.rect);
    return out;
}

QStringList axisLabels(const ChartModel& model, bool vertical, const QSizeF& logicalSize,
                       const RenderOptions& options)
{
    const Layout L = computeLayout(model, logicalSize, options);
    QStringList out;
    for (const auto& l : vertical ? L.yTicks.labels : L.xTicks.labels)
        out.append(l.text);
    return out;
}

AxisTextBoxes axisTextBoxes(const ChartModel& model, bool vertical, const QSizeF& logicalSize,
                            const RenderOptions& options)
{
    const Layout L = computeLayout(model, logicalSize, options);
    AxisTextBoxes out;
    for (const auto& l : vertical ? L.yTicks.labels : L.xTicks.labels)
        out.labels.append(labelBox(L, vertical, l));
    out.title = axisTitle(L, vertical ? model.yAxis : model.xAxis, vertical, logicalSize).box;
    return out;
}

void paint(QPainter& painter, const QRectF& target, const ChartModel& model, const RenderOptions& options)
{
    const QSizeF size = logicalSizeFor(target, options);
    if (size.isEmpty() || target.isEmpty())
        return;
    const Layout L = computeLayout(model, size, options);
    const ChartGeometry& g = L.geo;
    const QRectF plot = g.plot;
    const QRectF whole(QPointF(0, 0), size);

    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / size.width(), target.height() / size.height());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setClipRect(whole, Qt::IntersectClip);

    painter.fillRect(whole, QColor(255, 255, 255));

    // Bands, under everything drawn inside the plot.
    painter.save();
    painter.setClipRect(plot, Qt::IntersectClip);
    for (const Band& b : model.bands) {
        auto edge = [&](double v) {
            if (std::isinf(v)) {
                const bool towardsMax = v > 0;
                const bool downward = model.yAxis.inverted;
                return (towardsMax == downward) ? plot.bottom() : plot.top();
            }
            return std::clamp(g.yToPixel(v), plot.top() - 1, plot.bottom() + 1);
        };
        const double y0 = edge(b.fromY);
        const double y1 = edge(b.toY);
        painter.fillRect(QRectF(QPointF(plot.left(), std::min(y0, y1)), QPointF(plot.right(), std::max(y0, y1))),
                         b.color);
    }

    // Grid.
    if (model.xAxis.minorGrid) {
        painter.setPen(solidPen(model.xAxis.gridColor, 1));
        for (double v : L.xTicks.minors) {
            const double x = g.xToPixel(v);
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
    }
    if (model.yAxis.minorGrid) {
        painter.setPen(solidPen(model.yAxis.gridColor, 1));
        for (double v : L.yTicks.minors) {
            const double y = g.yToPixel(v);
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
    }
    if (model.xAxis.grid) {
        painter.setPen(solidPen(model.xAxis.gridColor, 1));
        for (const auto& l : L.xTicks.labels) {
            const double x = g.xToPixel(l.value);
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
    }
    if (model.yAxis.grid) {
        painter.setPen(solidPen(model.yAxis.gridColor, 1));
        for (const auto& l : L.yTicks.labels) {
            const double y = g.yToPixel(l.value);
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
    }

    // Circles, then the series.
    for (const Circle& c : model.circles) {
        const double cx = g.xToPixel(c.x);
        const double cy = g.yToPixel(c.yTop);
        const double rp = g.yLengthToPixels(c.radius);
        if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rp))
            continue;
        painter.setPen(solidPen(c.pen, c.penWidth));
        painter.setBrush(c.brush);
        painter.drawEllipse(QRectF(cx - rp, cy, 2 * rp, 2 * rp));
    }
    painter.setBrush(Qt::NoBrush);
    for (const Series& s : model.series)
        if (s.active)
            drawSeries(painter, g, s);
    painter.restore();

    // Plot frame and axes.
    painter.setPen(solidPen(QColor(0, 0, 0), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);

    painter.setFont(labelFont());
    for (double v : L.xTicks.minors) {
        const double x = g.xToPixel(v);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.top() - MinorTickLength));
    }
    for (const auto& l : L.xTicks.labels) {
        const double x = g.xToPixel(l.value);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.top() - TickLength));
        painter.drawText(labelBox(L, false, l), Qt::AlignCenter, l.text);
    }
    for (double v : L.yTicks.minors) {
        const double y = g.yToPixel(v);
        painter.drawLine(QPointF(plot.right(), y), QPointF(plot.right() + MinorTickLength, y));
    }
    for (const auto& l : L.yTicks.labels) {
        const double y = g.yToPixel(l.value);
        painter.drawLine(QPointF(plot.right(), y), QPointF(plot.right() + TickLength, y));
        painter.drawText(labelBox(L, true, l), Qt::AlignLeft | Qt::AlignVCenter, l.text);
    }
    // Axis titles are centred on the plot; one longer than the plot moves inward, then is cut,
    // to stay inside the chart.
    if (const AxisTitle t = axisTitle(L, model.xAxis, false, size); !t.text.isEmpty())
        painter.drawText(t.box, Qt::AlignCenter, t.text);
    if (const AxisTitle t = axisTitle(L, model.yAxis, true, size); !t.text.isEmpty()) {
        // Written downwards, the foot of its letters towards the labels.
        painter.save();
        painter.translate(t.box.left(), t.box.top());
        painter.rotate(90);
        painter.drawText(QRectF(0, -t.box.width(), t.box.height(), t.box.width()), Qt::AlignCenter, t.text);
        painter.restore();
    }

    // Point labels, above the series and the axes.
    for (const PlacedLabel& l : placeLabels(model, g))
        drawLabel(painter, l.series->labels, QColor(0, 0, 0), l.at, l.rect, l.point->label, g.plot);

    if (!L.titleRect.isEmpty()) {
        painter.fillRect(L.titleRect, QColor(0, 0, 0));
        painter.setFont(L.titleFont);
        painter.setPen(QColor(255, 255, 255));
        painter.drawText(L.titleRect, Qt::AlignCenter, L.titleText);
    }
    painter.restore();
}

} // namespace plat::chart
