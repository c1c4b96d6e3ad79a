#pragma once
// The report benchmark's baseline: a plain program drawing the same pages with QPdfWriter. The
// report's drawing is recorded once (texts with their fonts, lines, shapes, pictures, the
// drawing state, the outline), then each baseline run draws that record with ordinary QPainter
// calls into memory and finishes the document with libqpdf as a plain program that embeds its
// JPEG photos as they are would: each photo drawn as a stand-in picture that libqpdf replaces
// by the file's own bytes, with the same information, outline and encryption.
#include "platform/PdfPost.h"
#include "report/SuperPrint.h"
#include "PdfBench.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPageSize>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextItem>

#include <memory>
#include <stdexcept>
#include <vector>

namespace bare {

struct Op {
    enum Kind { State, Text, Lines, Rects, Polygon, Path, Ellipse, Points, Image, Jpeg } kind;
    QPaintEngine::DirtyFlags dirty = {};
    QPen pen;
    QBrush brush;
    QFont font;
    QTransform transform;
    bool clip = false;
    QPainterPath clipPath;   // device coordinates
    QPainter::RenderHints hints;
    QPointF pos;
    QString text;
    QList<QLineF> lines;
    QList<QRectF> rects;
    QPolygonF polygon;
    QPaintEngine::PolygonDrawMode mode = QPaintEngine::OddEvenMode;
    QPainterPath path;
    QRectF rect;
    QRectF source;
    QImage image;
    QByteArray jpeg;
};
using Page = std::vector<Op>;

struct Recording {
    std::vector<Page> pages;
    std::vector<plat::PdfOutlineEntry> outline;
};

class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    std::vector<Page>* pages = nullptr;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& s) override
    {
        Op op{Op::State};
        op.dirty = s.state();
        if (op.dirty & DirtyPen)
            op.pen = s.pen();
        if (op.dirty & DirtyBrush)
            op.brush = s.brush();
        if (op.dirty & DirtyFont)
            op.font = s.font();
        if (op.dirty & DirtyTransform)
            op.transform = s.transform();
        if (op.dirty & DirtyHints)
            op.hints = s.renderHints();
        if (op.dirty & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) {
            op.clip = painter()->hasClipping();
            if (op.clip)
                op.clipPath = painter()->worldTransform().map(painter()->clipPath());
        }
        add(std::move(op));
    }
    void drawTextItem(const QPointF& p, const QTextItem& ti) override
    {
        Op op{Op::Text};
        op.pos = p;
        op.text = ti.text();
        op.font = ti.font();
        add(std::move(op));
    }
    void drawLines(const QLineF* lines, int n) override
    {
        Op op{Op::Lines};
        op.lines = QList<QLineF>(lines, lines + n);
        add(std::move(op));
    }
    void drawRects(const QRectF* rects, int n) override
    {
        Op op{Op::Rects};
        op.rects = QList<QRectF>(rects, rects + n);
        add(std::move(op));
    }
    void drawPolygon(const QPointF* points, int n, PolygonDrawMode mode) override
    {
        Op op{Op::Polygon};
        op.polygon = QPolygonF(QList<QPointF>(points, points + n));
        op.mode = mode;
        add(std::move(op));
    }
    void drawPath(const QPainterPath& path) override
    {
        Op op{Op::Path};
        op.path = path;
        add(std::move(op));
    }
    void drawEllipse(const QRectF& r) override
    {
        Op op{Op::Ellipse};
        op.rect = r;
        add(std::move(op));
    }
    void drawPoints(const QPointF* points, int n) override
    {
        Op op{Op::Points};
        op.polygon = QPolygonF(QList<QPointF>(points, points + n));
        add(std::move(op));
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override
    {
        Op op{Op::Image};
        op.rect = r;
        op.image = image;
        op.source = sr;
        add(std::move(op));
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }
    void add(Op&& op) { pages->back().push_back(std::move(op)); }
};

// An A4 page at 96 dots per inch, as the PDF target's.
class RecordingDevice : public QPaintDevice {
public:
    RecordingEngine engine;
    QPaintEngine* paintEngine() const override { return const_cast<RecordingEngine*>(&engine); }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 794;
        case PdmHeight: return 1123;
        case PdmWidthMM: return 210;
        case PdmHeightMM: return 297;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }
};

// The engine's run target that records the pages; JPEG files are recorded as their bytes.
class RecordingTarget : public TReportTarget {
public:
    explicit RecordingTarget(Recording& record) : m_record(record) { m_device.engine.pages = &record.pages; }
    bool metrics(report::DeviceMetrics& m) override { return pdfMetrics(m); }
    bool begin() override
    {
        m_record.pages.clear();
        m_record.outline.clear();
        m_record.pages.emplace_back();
        return m_painter.begin(&m_device);
    }
    QPainter* painter() override { return &m_painter; }
    void newPage() override { m_record.pages.emplace_back(); }
    void addOutline(const QString& caption) override
    {
        m_record.outline.push_back({caption, int(m_record.pages.size()) - 1});
    }
    bool drawJpeg(QPainter& p, const QRectF& rect, const QByteArray& jpeg, const plat::JpegFacts&) override
    {
        Op op{Op::Jpeg};
        op.rect = rect;
        op.jpeg = jpeg;
        op.transform = p.worldTransform();
        m_record.pages.back().push_back(std::move(op));
        return true;
    }
    void end() override { finish(); }
    void abort() override { finish(); }

private:
    void finish()
    {
        if (m_painter.isActive())
            m_painter.end();
    }
    Recording& m_record;
    RecordingDevice m_device;
    QPainter m_painter;
};

// Draws the recorded pages into a PDF file: QPdfWriter into memory, then libqpdf for the
// information, the outline, the photos' own bytes and the encryption that post asks for.
inline void draw(const Recording& record, const QString& file, plat::PdfPostOptions post)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer.setResolution(96);
        writer.setTitle(post.title);
        writer.setCreator(post.producer);
        QPainter p(&writer);
        // A stand-in per JPEG file: a photo drawn again is embedded once.
        QHash<QByteArray, QImage> standIns;
        bool first = true;
        const QFont* textFont = nullptr;   // the font the painter has for texts, if known
        for (const Page& page : record.pages) {
            if (!first)
                writer.newPage();
            first = false;
            for (const Op& op : page) {
                switch (op.kind) {
                case Op::State:
                    if (op.dirty & (QPaintEngine::DirtyClipPath | QPaintEngine::DirtyClipRegion
                                    | QPaintEngine::DirtyClipEnabled)) {
                        const QTransform t = p.worldTransform();
                        p.setWorldTransform(QTransform());
                        if (op.clip)
                            p.setClipPath(op.clipPath);
                        else
                            p.setClipping(false);
                        p.setWorldTransform(t);
                    }
                    if (op.dirty & QPaintEngine::DirtyTransform)
                        p.setWorldTransform(op.transform);
                    if (op.dirty & QPaintEngine::DirtyPen)
                        p.setPen(op.pen);
                    if (op.dirty & QPaintEngine::DirtyBrush)
                        p.setBrush(op.brush);
                    if (op.dirty & QPaintEngine::DirtyFont) {
                        p.setFont(op.font);
                        textFont = nullptr;
                    }
                    if (op.dirty & QPaintEngine::DirtyHints) {
                        p.setRenderHints(~op.hints, false);
                        p.setRenderHints(op.hints, true);
                    }
                    break;
                case Op::Text: {
                    // A text item carries its own font; the painter's may be another. Its
                    // underline was recorded as a line of its own. The painter is told of a
                    // font only when it changes, as a program drawing its pages would.
                    if (!textFont || op.font != *textFont) {
                        QFont font = op.font;
                        if (font.underline() || font.overline() || font.strikeOut()) {
                            font.setUnderline(false);
                            font.setOverline(false);
                            font.setStrikeOut(false);
                        }
                        p.setFont(font);
                        textFont = &op.font;
                    }
                    p.drawText(op.pos, op.text);
                    break;
                }
                case Op::Lines: p.drawLines(op.lines); break;
                case Op::Rects: p.drawRects(op.rects); break;
                case Op::Polygon:
                    if (op.mode == QPaintEngine::PolylineMode)
                        p.drawPolyline(op.polygon);
                    else
                        p.drawPolygon(op.polygon, op.mode == QPaintEngine::WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
                    break;
                case Op::Path: p.drawPath(op.path); break;
                case Op::Ellipse: p.drawEllipse(op.rect); break;
                case Op::Points: p.drawPoints(op.polygon); break;
                case Op::Image: p.drawImage(op.rect, op.image, op.source); break;
                case Op::Jpeg: {
                    auto it = standIns.constFind(op.jpeg);
                    if (it == standIns.constEnd()) {
                        it = standIns.insert(op.jpeg, plat::pdfJpegSlot(quint32(post.jpegs.size())));
                        post.jpegs.push_back({op.jpeg, plat::embeddableJpeg(op.jpeg)});
                    }
                    p.save();
                    // Set only when it differs: a new transform costs the PDF a state change.
                    if (p.worldTransform() != op.transform)
                        p.setWorldTransform(op.transform);
                    p.setRenderHint(QPainter::SmoothPixmapTransform);
                    // Written as it is, so that libqpdf finds it and puts the JPEG in its place.
                    p.setRenderHint(QPainter::LosslessImageRendering);
                    p.drawImage(op.rect, *it);
                    p.restore();
                    break;
                }
                }
            }
        }
    }
    post.outline = record.outline;
    // Written straight to the file as libqpdf hands it out.
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("the plain program cannot write its PDF");
    plat::postProcessPdf(buffer.data(), post, [&out](const char* data, qint64 size) { return out.write(data, size) == size; });
    if (!out.flush())
        throw std::runtime_error("the plain program cannot write its PDF");
}

} // namespace bare
