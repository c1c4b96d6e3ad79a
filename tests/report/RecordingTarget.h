#pragma once
// A print target that draws on an A4 image at 96 dpi and records the run's calls (begin, sheet,
// outline, end, abort) in a log the test reads; failBegin makes the printer refuse to start.
#include "report/SuperPrint.h"

#include <QImage>
#include <QPainter>
#include <QStringList>

class RecordingTarget : public TReportTarget {
public:
    explicit RecordingTarget(QStringList& log) : m_log(log) {}
    bool metrics(report::DeviceMetrics& m) override
    {
        m.LogPixelsX = m.LogPixelsY = 96;
        m.HorzRes = m.PhysicalWidth = 794;
        m.VertRes = m.PhysicalHeight = 1123;
        return true;
    }
    bool begin() override
    {
        m_log << "begin";
        if (failBegin) {
            m_error = "refused";
            return false;
        }
        m_image = QImage(794, 1123, QImage::Format_RGB32);
        return m_painter.begin(&m_image);
    }
    QPainter* painter() override { return &m_painter; }
    void newPage() override { m_log << "sheet"; }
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
    QImage m_image;
    QPainter m_painter;
};
