#pragma once
// A print target on an A4 sheet at 96 dpi (or the resolution given) that records the run's calls (begin, sheet, outline,
// end, abort) in a log the test reads, and every text drawn: its words, where it lies on the
// sheet and what of it the clip leaves visible; and where each picture lies. failBegin makes
// the printer refuse to start.
#include "report/SuperPrint.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStringList>
#include <QTextItem>

#include <climits>
#include <cmath>

// One text item as the painter handed it over, in device units of the sheet.
struct DrawnText {
    int sheet = 0;         // 0 for the first sheet of the run
    QString text;
    QRectF rect;           // ascent to descent, start to advance, after the painter's transform
    QRectF visible;        // the part of rect inside the clip (rect when nothing clips)
    double pixelSize = 0;  // the font's pixel size on the sheet
};

// One picture as the painter handed it over, in device units of the sheet.
struct DrawnImage {
    int sheet = 0;
    QRectF rect;
};

class TextRecordingEngine : public QPaintEngine {
public:
    explicit TextRecordingEngine(QList<DrawnText>& texts, QList<DrawnImage>* images = nullptr)
        : QPaintEngine(QPaintEngine::AllFeatures), m_texts(texts), m_images(images)
    {
    }
    int sheet = 0;
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { image(r); }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { image(r); }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QPainter* painter = this->painter();
        const QTransform t = painter->combinedTransform();
        const QRectF logical(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        DrawnText d;
        d.sheet = sheet;
        d.text = item.text();
        d.rect = t.mapRect(logical);
        d.visible = painter->hasClipping() ? d.rect & t.mapRect(painter->clipBoundingRect()) : d.rect;
        const QFont f = item.font();
        d.pixelSize = (f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * 96 / 72) * std::abs(t.m22());
        m_texts.append(d);
    }
    Type type() const override { return QPaintEngine::User; }

private:
    void image(const QRectF& r)
    {
        if (m_images)
            m_images->append({sheet, painter()->combinedTransform().mapRect(r)});
    }
    QList<DrawnText>& m_texts;
    QList<DrawnImage>* m_images;
};

class TextRecordingDevice : public QPaintDevice {
public:
    explicit TextRecordingDevice(QList<DrawnText>& texts, QList<DrawnImage>* images = nullptr, int dpi = 96)
        : m_engine(texts, images), m_dpi(dpi)
    {
    }
    int width() const { return report::roundEven(m_dpi * report::A4WidthInches); }
    int height() const { return report::roundEven(m_dpi * report::A4HeightInches); }
    ~TextRecordingDevice() override = default;
    QPaintEngine* paintEngine() const override { return &m_engine; }
    void nextSheet() { ++m_engine.sheet; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return width();
        case PdmHeight: return height();
        case PdmWidthMM: return 210;
        case PdmHeightMM: return 297;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return m_dpi;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    mutable TextRecordingEngine m_engine;
    int m_dpi;
};

class RecordingTarget : public TReportTarget {
public:
    explicit RecordingTarget(QStringList& log) : m_log(log) {}
    // Also keeps every text drawn in texts, and every picture in images.
    RecordingTarget(QStringList& log, QList<DrawnText>& texts, QList<DrawnImage>* images = nullptr, int dpi = 96)
        : m_log(log), m_texts(&texts), m_images(images), m_dpi(dpi)
    {
    }
    bool metrics(report::DeviceMetrics& m) override
    {
        m.LogPixelsX = m.LogPixelsY = m_dpi;
        m.HorzRes = m.PhysicalWidth = m_device.width();
        m.VertRes = m.PhysicalHeight = m_device.height();
        return true;
    }
    bool begin() override
    {
        m_log << "begin";
        if (failBegin) {
            m_error = "refused";
            return false;
        }
        return m_painter.begin(&m_device);
    }
    QPainter* painter() override { return &m_painter; }
    void newPage() override
    {
        m_log << "sheet";
        m_device.nextSheet();
    }
    void addOutline(const QString& caption) override { m_log << "outline " + caption; }
    void end() override
    {
        m_log << "end";
        m_painter.end();
    }
    void abort() override
    {
        m_log << "abort";
        if (m_painter.isActive())
            m_painter.end();
    }
    bool failBegin = false;

private:
    QStringList& m_log;
    QList<DrawnText> m_ownTexts;
    QList<DrawnText>* m_texts = &m_ownTexts;
    QList<DrawnImage>* m_images = nullptr;
    int m_dpi = 96;
    TextRecordingDevice m_device{*m_texts, m_images, m_dpi};
    QPainter m_painter;
};
