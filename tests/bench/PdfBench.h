#pragma once
// The PDF benchmarks' runs: the program's finished PDF and, for the ratios, the same drawing
// without the libqpdf finishing.
#include "report/SuperPrint.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <memory>

// The PDF target's metrics at 96 dots per inch.
inline bool pdfMetrics(report::DeviceMetrics& m)
{
    m.LogPixelsX = m.LogPixelsY = 96;
    m.HorzRes = m.PhysicalWidth = 2100;
    m.VertRes = m.PhysicalHeight = 2970;
    return true;
}

// The same drawing, written by QPdfWriter alone.
class RawPdfTarget : public TReportTarget {
public:
    bool metrics(report::DeviceMetrics& m) override { return pdfMetrics(m); }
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
    void end() override { m_painter.end(); }
    void abort() override { m_painter.end(); }
    qint64 size() const { return m_buffer.size(); }

private:
    QBuffer m_buffer;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
};

// Runs the engine once; the seconds it took.
inline double timedRun(TSuperPrint& e, TRunResult* result = nullptr)
{
    QElapsedTimer t;
    t.start();
    const TRunResult r = e.Execute();
    if (result)
        *result = r;
    return t.nsecsElapsed() / 1e9;
}

// The engine writes the report as the program does: encrypted, with outlines, into dir.
inline void writeEncryptedPdf(TSuperPrint& e, const QTemporaryDir& dir)
{
    e.PdfFileName = dir.filePath(QStringLiteral("bench.pdf"));
    e.EncryptPdf = true;
    e.SecretFolder = dir.filePath(QStringLiteral("secret"));
}

// The engine writes the same drawing through QPdfWriter alone.
inline void writeRawPdf(TSuperPrint& e)
{
    e.TargetFactory = [](int) { return std::make_unique<RawPdfTarget>(); };
}
