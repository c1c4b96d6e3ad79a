#pragma once
// The report benchmark's baseline: a plain program drawing the same pages with QPdfWriter. The
// report's drawing is recorded once (texts with their fonts, lines, shapes, pictures, the
// drawing state, the outline), then each baseline run draws that record with ordinary QPainter
// calls, on one thread, into memory and finishes the document with libqpdf as a plain program
// that embeds its JPEG photos as they are would: each photo drawn as a stand-in picture that
// libqpdf replaces by the file's own bytes, with the same information, outline and encryption.
#include "platform/PdfPost.h"
#include "report/PageRecording.h"
#include "report/SuperPrint.h"
#include "PdfBench.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <memory>
#include <stdexcept>
#include <vector>

namespace bare {

struct Recording {
    std::vector<std::unique_ptr<report::PageRecording>> pages;
    std::vector<plat::PdfOutlineEntry> outline;
    std::vector<QByteArray> jpegs;   // JPEG n is drawn as slot picture n
};

inline void setUp(QPdfWriter& writer)
{
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setResolution(96);
}

// The engine's run target that records the pages, on a device with the metrics of the plain
// program's pages; a JPEG file is drawn as its slot picture, as the program's PDF target does.
class RecordingTarget : public TReportTarget {
public:
    explicit RecordingTarget(Recording& record) : m_record(record)
    {
        QBuffer nothing;
        QPdfWriter like(&nothing);
        setUp(like);
        m_device = std::make_unique<report::PageRecorder>(like);
    }
    bool metrics(report::DeviceMetrics& m) override { return pdfMetrics(m); }
    bool begin() override
    {
        m_record.pages.clear();
        m_record.outline.clear();
        m_record.jpegs.clear();
        m_slots.clear();
        return m_painter.begin(m_device.get());
    }
    QPainter* painter() override { return &m_painter; }
    void newPage() override { m_record.pages.push_back(m_device->takePage()); }
    void addOutline(const QString& caption) override
    {
        m_record.outline.push_back({caption, int(m_record.pages.size())});
    }
    bool drawJpeg(QPainter& p, const QRectF& rect, const QByteArray& jpeg, const plat::JpegFacts&) override
    {
        auto it = m_slots.constFind(jpeg);
        if (it == m_slots.constEnd()) {
            it = m_slots.insert(jpeg, plat::pdfJpegSlot(quint32(m_record.jpegs.size())));
            m_record.jpegs.push_back(jpeg);
        }
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Written as it is, so that libqpdf finds it and puts the JPEG in its place.
        p.setRenderHint(QPainter::LosslessImageRendering);
        p.drawImage(rect, *it);
        p.restore();
        return true;
    }
    void end() override { finish(); }
    void abort() override { finish(); }

private:
    void finish()
    {
        if (m_painter.isActive()) {
            m_record.pages.push_back(m_device->takePage());
            m_painter.end();
        }
    }
    Recording& m_record;
    std::unique_ptr<report::PageRecorder> m_device;
    QPainter m_painter;
    QHash<QByteArray, QImage> m_slots;
};

// Draws the recorded pages into a PDF file: QPdfWriter into memory, then libqpdf for the
// information, the outline, the photos' own bytes and the encryption that post asks for.
inline void draw(const Recording& record, const QString& file, plat::PdfPostOptions post)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        setUp(writer);
        writer.setTitle(post.title);
        writer.setCreator(post.producer);
        QPainter p(&writer);
        bool first = true;
        for (const auto& page : record.pages) {
            if (!first)
                writer.newPage();
            first = false;
            report::replayPage(p, *page);
        }
    }
    post.outline = record.outline;
    for (const QByteArray& jpeg : record.jpegs)
        post.jpegs.push_back({jpeg, plat::embeddableJpeg(jpeg)});
    // Written straight to the file as libqpdf hands it out.
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("the plain program cannot write its PDF");
    plat::postProcessPdf(buffer.data(), post, [&out](const char* data, qint64 size) { return out.write(data, size) == size; });
    if (!out.flush())
        throw std::runtime_error("the plain program cannot write its PDF");
}

} // namespace bare
