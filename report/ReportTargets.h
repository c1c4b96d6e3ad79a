#pragma once
// The two run targets: a printer job (CUPS through QPrinter) and a PDF document (QPdfWriter on
// an unnamed temporary file, finished by libqpdf into the PDF file, which is put in place
// atomically only when complete).
#include "platform/PdfPost.h"
#include "report/SuperPrint.h"

#include <QFile>
#include <QHash>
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
    bool drawJpeg(QPainter& painter, const QRectF& rect, const QByteArray& jpeg,
                  const plat::JpegFacts& facts) override;
    void end() override;
    void abort() override;

private:
    void discard();

    QString m_fileName;
    int m_ppi;
    plat::PdfPostOptions m_post;
    // The document as QPdfWriter writes it: a file of the target's folder without a name, so
    // nothing of it is left once it is closed, whatever ends the run.
    QFile m_draft;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
    int m_pageIndex = 0;
    // Each JPEG file's slot picture, so a picture drawn again is embedded once.
    QHash<QByteArray, QImage> m_slots;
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
