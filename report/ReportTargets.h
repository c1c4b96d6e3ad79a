#pragma once
// The two run targets: a printer job (CUPS through QPrinter) and a PDF document (pages recorded
// as they are laid out, written by QPdfWriter on threads of their own into unnamed temporary
// files, finished by libqpdf into the PDF file, which is put in place atomically only when
// complete).
#include "platform/PdfPost.h"
#include "report/PageRecording.h"
#include "report/SuperPrint.h"

#include <QHash>
#include <QPainter>
#include <memory>
#include <vector>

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

    // How many threads write the pages (they take them in turn): Writers when set, else one less
    // than the processors, at most two.
    static int writerCount();
    static inline int Writers = 0;

private:
    class Writer;
    void discard();
    // The page drawn so far goes to the writer whose turn it is.
    void handOver();

    QString m_fileName;
    int m_ppi;
    plat::PdfPostOptions m_post;
    std::unique_ptr<report::PageRecorder> m_recorder;
    // Each writes its pages into a file of the target's folder without a name, so nothing of
    // them is left once they are closed, whatever ends the run.
    std::vector<std::unique_ptr<Writer>> m_writers;
    static constexpr int SecondWriterPages = 128;
    int m_secondShare = 0;            // pages given to the writers after the first
    std::vector<int> m_pageDrafts;    // the writer of each page, in the document's order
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
