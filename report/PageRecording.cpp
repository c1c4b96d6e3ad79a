/*
 * Records a page's drawing by acting as the paint engine of a PageRecorder device, and draws it
 * again through replayPage. QPainter calls into Engine. Each state change becomes a RecordedState
 * that holds only its dirty parts, and each primitive becomes a matching op appended to the
 * current PageRecording. The first state change or primitive after begin or takePage records the
 * painter's whole state instead, so a page replays without the pages before it. Fonts are stored
 * once per page and referred to by index, and replayPage walks the ops in order, setting the
 * painter's font only when that index changes.
 */
#include "report/PageRecording.h"

#include <QPixmap>
#include <QTextItem>

namespace report {

namespace {

// A font of the page's own: a changed property gives the copy a private font without the
// engines the painter's thread attached to the one it came from. Decorations are drawn as lines
// of their own, so the recorded font has none.
QFont ownFont(const QFont& font)
{
    // Toggling underline changes a property whatever the source's value was, which gives the copy
    // its own font; the next line then clears it along with the other decorations.
    QFont own = font;
    own.setUnderline(!font.underline());
    own.setUnderline(false);
    own.setOverline(false);
    own.setStrikeOut(false);
    return own;
}

// A path with elements of its own: a shared one keeps bounds it computes on demand.
QPainterPath ownPath(const QPainterPath& path)
{
    // Built empty and filled through addPath, not copied. The fill rule is set first because it is
    // part of what replay fills.
    QPainterPath own;
    own.setFillRule(path.fillRule());
    own.addPath(path);
    return own;
}

// Every flag a RecordedState can carry except the clip path and clip region flags. The clip is
// always recorded under DirtyClipEnabled with a device path, so takeWholeState and replayPage need
// no other clip flag.
constexpr QPaintEngine::DirtyFlags WholeState =
    QPaintEngine::DirtyPen | QPaintEngine::DirtyBrush | QPaintEngine::DirtyBrushOrigin | QPaintEngine::DirtyFont
    | QPaintEngine::DirtyBackground | QPaintEngine::DirtyBackgroundMode | QPaintEngine::DirtyTransform
    | QPaintEngine::DirtyClipEnabled | QPaintEngine::DirtyHints | QPaintEngine::DirtyCompositionMode
    | QPaintEngine::DirtyOpacity;

} // namespace

class PageRecorder::Engine : public QPaintEngine {
public:
    // Claiming all features keeps QPainter from emulating any of them on the engine's behalf, so
    // primitives reach the draw methods below as they were drawn.
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    // The page being filled. takePage hands it over and puts an empty one in its place at once, so
    // this pointer is not left null.
    std::unique_ptr<PageRecording> page = std::make_unique<PageRecording>();
    bool stateTaken = false;   // the page starts with the whole state

    bool begin(QPaintDevice*) override
    {
        // A new painter starts by recording its whole state, because the page may already hold ops
        // left by a painter with other settings.
        stateTaken = false;
        return true;
    }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& s) override
    {
        // The first change after begin or takePage stands for the whole state. takeWholeState
        // reads every setting from the painter, which already includes this change, so the delta
        // itself is not recorded.
        if (!stateTaken) {
            takeWholeState();
            return;
        }
        RecordedState op;
        // Only the members named in dirty are filled. The rest keep their defaults, and replayPage
        // ignores them because it tests the same flags.
        op.dirty = s.state();
        if (op.dirty & DirtyPen)
            op.pen = s.pen();
        if (op.dirty & DirtyBrush)
            op.brush = s.brush();
        if (op.dirty & DirtyBrushOrigin)
            op.brushOrigin = s.brushOrigin();
        if (op.dirty & DirtyBackground)
            op.background = s.backgroundBrush();
        if (op.dirty & DirtyBackgroundMode)
            op.backgroundMode = s.backgroundMode();
        if (op.dirty & DirtyFont)
            op.font = fontIndex(s.font());
        if (op.dirty & DirtyTransform)
            op.transform = s.transform();
        // Any clip change, whether by path, by region or by switching it on or off, is recorded as
        // DirtyClipEnabled with the painter's resulting clip. Replay then rebuilds it with one
        // setClipPath or turns clipping off.
        if (op.dirty & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) {
            op.dirty |= DirtyClipEnabled;
            takeClip(op);
        }
        if (op.dirty & DirtyHints)
            op.hints = s.renderHints();
        if (op.dirty & DirtyOpacity)
            op.opacity = s.opacity();
        if (op.dirty & DirtyCompositionMode)
            op.composition = s.compositionMode();
        page->ops.emplace_back(std::move(op));
    }

    void drawTextItem(const QPointF& p, const QTextItem& ti) override
    {
        // A page whose first op is a drawing still opens with the whole state, because ensureState
        // records it when no state change came first.
        ensureState();
        // Only the string and the font index are kept, not the glyphs, so replay lays the text out
        // again with drawText at the same point.
        page->ops.emplace_back(RecordedText{p, ti.text(), fontIndex(ti.font())});
    }
    void drawLines(const QLineF* lines, int n) override
    {
        ensureState();
        // The n lines are copied out of the painter's array, which is not kept after the call. An
        // n of zero records an empty op.
        page->ops.emplace_back(RecordedLines{std::vector<QLineF>(lines, lines + n)});
    }
    void drawRects(const QRectF* rects, int n) override
    {
        ensureState();
        page->ops.emplace_back(RecordedRects{std::vector<QRectF>(rects, rects + n)});
    }
    void drawPolygon(const QPointF* points, int n, PolygonDrawMode mode) override
    {
        ensureState();
        // The mode is kept so that replay can choose polyline, convex or fill-rule drawing again.
        page->ops.emplace_back(RecordedPolygon{QPolygonF(QList<QPointF>(points, points + n)), mode});
    }
    void drawPath(const QPainterPath& path) override
    {
        ensureState();
        page->ops.emplace_back(RecordedPath{ownPath(path)});
    }
    void drawEllipse(const QRectF& r) override
    {
        ensureState();
        page->ops.emplace_back(RecordedEllipse{r});
    }
    void drawPoints(const QPointF* points, int n) override
    {
        ensureState();
        page->ops.emplace_back(RecordedPoints{QPolygonF(QList<QPointF>(points, points + n))});
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags flags) override
    {
        ensureState();
        page->ops.emplace_back(RecordedImage{r, image, sr, flags});
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        // Pixmaps belong to the interface's thread.
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }

    std::unique_ptr<PageRecording> takePage()
    {
        // The font list is not cleared here; PageRecorder::takePage clears it first, so the new
        // page's font indexes start again from zero.
        auto done = std::move(page);
        page = std::make_unique<PageRecording>();
        // Reset so that the new page's first op records the whole state again, even though the
        // painter's state has not changed.
        stateTaken = false;
        return done;
    }

private:
    // Looks for an equal font among those already met on this page, comparing against the
    // painter's originals. A new font is appended to both lists, so they stay the same length and
    // share indexes. Example: fonts A, B, A give indexes 0, 1, 0.
    int fontIndex(const QFont& font)
    {
        for (std::size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i] == font)
                return int(i);
        fonts.push_back(font);
        page->fonts.push_back(ownFont(font));
        return int(page->fonts.size()) - 1;
    }

    void takeClip(RecordedState& op)
    {
        // With no painter or no clipping, op.clip stays false and replay turns clipping off.
        QPainter* p = painter();
        op.clip = p && p->hasClipping();
        // clipPath is in logical coordinates. Mapping it through the world transform fixes it in
        // device coordinates, so later transform changes do not move it.
        if (op.clip)
            op.clipPath = ownPath(p->worldTransform().map(p->clipPath()));
    }

    // The whole of the painter's state at the start of a page, whatever its engine was told.
    void takeWholeState()
    {
        // Set before the painter check so that a missing painter does not cause a retry on every
        // op; the page then has no opening state.
        stateTaken = true;
        QPainter* p = painter();
        if (!p)
            return;
        RecordedState op;
        op.dirty = WholeState;
        op.pen = p->pen();
        op.brush = p->brush();
        op.brushOrigin = p->brushOrigin();
        op.background = p->background();
        op.backgroundMode = p->backgroundMode();
        // The font goes through fontIndex like any other, so a later text op in the same font
        // reuses this index.
        op.font = fontIndex(p->font());
        op.transform = p->worldTransform();
        takeClip(op);
        op.hints = p->renderHints();
        op.opacity = p->opacity();
        op.composition = p->compositionMode();
        page->ops.emplace_back(std::move(op));
    }

    void ensureState()
    {
        if (!stateTaken)
            takeWholeState();
    }

    // The fonts met on this page, as the painter had them (the page keeps its own copies).
    std::vector<QFont> fonts;

    friend class PageRecorder;
};

// The metrics of like are read once here. metric answers from this copy, so later changes to like
// are not seen.
PageRecorder::PageRecorder(const QPaintDevice& like) : m_engine(std::make_unique<Engine>())
{
    m_metrics[PdmWidth] = like.width();
    m_metrics[PdmHeight] = like.height();
    m_metrics[PdmWidthMM] = like.widthMM();
    m_metrics[PdmHeightMM] = like.heightMM();
    m_metrics[PdmNumColors] = like.colorCount();
    m_metrics[PdmDepth] = like.depth();
    m_metrics[PdmDpiX] = like.logicalDpiX();
    m_metrics[PdmDpiY] = like.logicalDpiY();
    m_metrics[PdmPhysicalDpiX] = like.physicalDpiX();
    m_metrics[PdmPhysicalDpiY] = like.physicalDpiY();
    // Both ratios are stored as rounded ints because metric returns int. The scaled one keeps the
    // fraction by being multiplied by devicePixelRatioFScale before rounding.
    m_metrics[PdmDevicePixelRatio] = qRound(like.devicePixelRatio());
    m_metrics[PdmDevicePixelRatioScaled] = qRound(like.devicePixelRatio() * devicePixelRatioFScale());
}

PageRecorder::~PageRecorder() = default;

QPaintEngine* PageRecorder::paintEngine() const
{
    return m_engine.get();
}

int PageRecorder::metric(PaintDeviceMetric m) const
{
    // Metrics outside the copied range answer 0 rather than reading past the array.
    return m >= PdmWidth && m <= PdmDevicePixelRatioScaled ? m_metrics[m] : 0;
}

std::unique_ptr<PageRecording> PageRecorder::takePage()
{
    // Cleared before the engine hands over its page, so no font from the old page matches an index
    // on the new one.
    m_engine->fonts.clear();
    return m_engine->takePage();
}

void replayPage(QPainter& p, const PageRecording& page)
{
    // Texts come one after another in the same font: the painter is told only of a change.
    int font = -1;
    // font starts at -1, so the first text or font state always sets a font. A negative index
    // never does.
    auto useFont = [&](int index) {
        if (index >= 0 && index != font) {
            p.setFont(page.fonts[std::size_t(index)]);
            font = index;
        }
    };
    // Ops are applied in recorded order, and each drawing uses whatever the state ops before it
    // set. The page's opening state op overrides whatever state the painter was left in.
    for (const RecordedOp& any : page.ops) {
        if (const auto* op = std::get_if<RecordedState>(&any)) {
            const QPaintEngine::DirtyFlags d = op->dirty;
            if (d & QPaintEngine::DirtyClipEnabled) {
                // The clip is kept in device coordinates.
                const QTransform t = p.worldTransform();
                // setClipPath maps its path through the current world transform, so the transform
                // is made identity first and restored afterwards, which leaves the device path
                // unmoved. The clip is handled before the same op's transform, so the old
                // transform is restored first and then replaced.
                p.setWorldTransform(QTransform());
                if (op->clip)
                    p.setClipPath(op->clipPath);
                else
                    p.setClipping(false);
                p.setWorldTransform(t);
            }
            // Skipped when it equals the painter's current transform.
            if ((d & QPaintEngine::DirtyTransform) && p.worldTransform() != op->transform)
                p.setWorldTransform(op->transform);
            if (d & QPaintEngine::DirtyPen)
                p.setPen(op->pen);
            if (d & QPaintEngine::DirtyBrush)
                p.setBrush(op->brush);
            if (d & QPaintEngine::DirtyBrushOrigin)
                p.setBrushOrigin(op->brushOrigin);
            if (d & QPaintEngine::DirtyBackground)
                p.setBackground(op->background);
            if (d & QPaintEngine::DirtyBackgroundMode)
                p.setBackgroundMode(op->backgroundMode);
            if (d & QPaintEngine::DirtyFont)
                useFont(op->font);
            if (d & QPaintEngine::DirtyHints) {
                // Hints outside the recorded set are cleared first and the set ones are then
                // turned on, so the painter ends with exactly the recorded hints whatever it had
                // before.
                p.setRenderHints(~op->hints, false);
                p.setRenderHints(op->hints, true);
            }
            if (d & QPaintEngine::DirtyOpacity)
                p.setOpacity(op->opacity);
            if (d & QPaintEngine::DirtyCompositionMode)
                p.setCompositionMode(op->composition);
        } else if (const auto* op = std::get_if<RecordedText>(&any)) {
            useFont(op->font);
            p.drawText(op->position, op->text);
        } else if (const auto* op = std::get_if<RecordedLines>(&any)) {
            p.drawLines(op->lines.data(), int(op->lines.size()));
        } else if (const auto* op = std::get_if<RecordedRects>(&any)) {
            p.drawRects(op->rects.data(), int(op->rects.size()));
        } else if (const auto* op = std::get_if<RecordedPolygon>(&any)) {
            // PolylineMode draws the points open and ConvexMode uses the convex call. The two
            // remaining modes pick the matching fill rule.
            if (op->mode == QPaintEngine::PolylineMode)
                p.drawPolyline(op->points);
            else if (op->mode == QPaintEngine::ConvexMode)
                p.drawConvexPolygon(op->points);
            else
                p.drawPolygon(op->points, op->mode == QPaintEngine::WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        } else if (const auto* op = std::get_if<RecordedPath>(&any)) {
            p.drawPath(op->path);
        } else if (const auto* op = std::get_if<RecordedEllipse>(&any)) {
            p.drawEllipse(op->rect);
        } else if (const auto* op = std::get_if<RecordedPoints>(&any)) {
            p.drawPoints(op->points);
        } else if (const auto* op = std::get_if<RecordedImage>(&any)) {
            p.drawImage(op->target, op->image, op->source, op->flags);
        }
    }
}

} // namespace report
