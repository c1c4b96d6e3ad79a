/*
 * Draws a report straight into an in-memory PDF with QPdfWriter and no further finishing, as the
 * benchmarks' comparison. begin must run before painter or newPage is used.
 */
#pragma once
// A PDF target without the libqpdf finishing, for the benchmarks' ratios.
#include "report/SuperPrint.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <memory>

// The same drawing, written by QPdfWriter alone.
class RawPdfTarget : public TReportTarget {
public:
    bool metrics(report::DeviceMetrics& m) override
    {
        // 2100 by 2970 is ten times the A4 page's 210 by 297 millimetres.
        m.LogPixelsX = m.LogPixelsY = 96;
        m.HorzRes = m.PhysicalWidth = 2100;
        m.VertRes = m.PhysicalHeight = 2970;
        return true;
    }
    bool begin() override
    {
        m_buffer.open(QIODevice::WriteOnly);
        m_writer = std::make_unique<QPdfWriter>(&m_buffer);
        m_writer->setPageSize(QPageSize(QPageSize::A4));
        m_writer->setPageMargins(QMarginsF(0, 0, 0, 0));
        m_writer->setResolution(96);
        return m_painter.begin(m_writer.get());
    }
    QPainter* painter() override { return &m_painter; }
    void newPage() override { m_writer->newPage(); }
    // Ending the painter completes the PDF in the buffer; size gives its full length only after
    // end or abort.
    void end() override { m_painter.end(); }
    void abort() override { m_painter.end(); }
    qint64 size() const { return m_buffer.size(); }

private:
    QBuffer m_buffer;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
};
