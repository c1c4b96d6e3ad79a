#pragma once
// The two run targets: a printer job (CUPS through QPrinter) and a PDF document (QPdfWriter in
// memory, finished by libqpdf and put in place atomically only when complete).
#include "platform/PdfPost.h"
#include "report/SuperPrint.h"

#include <QBuffer>
#include <QPainter>
#include <memory>

class QPdfWriter;

class TPrinterTarget : public TReportTarget {
public:
    TPrinterTarget(QPrinter& printer, const QString& jobTitle);
    bool begin() override;
    QPainter* painter() override { return &m_painter; }
    void newPage() override;
    void end() override;
    void abort() override { end(); }   // nothing is cancelled at the printer

private:
    QPrinter& m_printer;
    QString m_title;
    QPainter m_painter;
};

class TPdfTarget : public TReportTarget {
public:
    // post: title, author, producer and protection; the outline is collected here.
    TPdfTarget(const QString& fileName, int ppi, const plat::PdfPostOptions& post);
    ~TPdfTarget() override;
    bool metrics(report::DeviceMetrics& m) override;
    bool begin() override;
    QPainter* painter() override { return &m_painter; }
    void newPage() override;
    void addOutline(const QString& caption) override;
    void end() override;
    void abort() override;

private:
    QString m_fileName;
    int m_ppi;
    plat::PdfPostOptions m_post;
    QBuffer m_buffer;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
    int m_pageIndex = 0;
};

// The preview's bitmap: the printable area at the engine's zoom, R(HorzRes x Zoom) by
// R(VertRes x Zoom), cleared to white and made the engine's canvas (mode 0).
class TPreviewCanvas {
public:
    ~TPreviewCanvas();
    void begin(TSuperPrint& engine);
    void end();
    QImage& image() { return m_image; }

private:
    QImage m_image;
    QPainter m_painter;
};
