#pragma once
// Finishing of a PDF written by QPdfWriter: document information, one outline entry per page,
// the open action, print-only protection and the JPEG files that take the place of their slot
// pictures, done with libqpdf.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

namespace plat {

struct PdfOutlineEntry {
    QString title;
    int pageIndex = 0;   // 0-based page of the document
};

// What a PDF needs to embed a JPEG file as it is: baseline or progressive, 8 bits, grey or
// colour (components 1 or 3). components is 0 for any other file.
struct JpegFacts {
    int width = 0;
    int height = 0;
    int components = 0;
};
JpegFacts embeddableJpeg(const QByteArray& bytes);

// A JPEG file drawn through its slot picture (pdfJpegSlot of its index in PdfPostOptions::jpegs).
struct PdfJpeg {
    QByteArray bytes;
    JpegFacts facts;
};

struct PdfPostOptions {
    QString title;
    QString author;
    QString producer;
    std::vector<PdfOutlineEntry> outline;   // top-level entries, in this order
    bool encrypt = false;                   // AES-256, printing allowed, empty user password
    QString ownerPassword;                  // required when encrypt is set
    std::vector<PdfJpeg> jpegs;             // slot n is replaced by jpegs[n]
};

// An 8 x 1 picture that stands for JPEG number n. Drawn with QPainter::LosslessImageRendering
// where the JPEG goes, it is replaced by the JPEG's own bytes when the file is finished, so the
// photo is neither decoded nor encoded again.
QImage pdfJpegSlot(quint32 n);
// Whether this Qt writes slot pictures as the finishing finds them (checked once per process
// on a small document); when not, pictures are to be drawn decoded.
bool pdfJpegSlotsWork();

// Receives the finished file's bytes in order; false stops the finishing.
using PdfSink = std::function<bool(const char* data, qint64 size)>;

// Hands the finished file's bytes to sink. Throws std::runtime_error on a damaged input, an
// outline entry pointing past the last page, a JPEG slot missing from the document, encryption
// asked without an owner password, or a sink that failed.
void postProcessPdf(const QByteArray& pdf, const PdfPostOptions& options, const PdfSink& sink);
// The same, returning the finished file's bytes.
QByteArray postProcessPdf(const QByteArray& pdf, const PdfPostOptions& options);
// The same, read from an open file (the descriptor is read from its start and left open) and
// written beside outputPath, then renamed over it only once complete: on failure outputPath is
// as it was. Throws std::runtime_error.
void postProcessPdfFile(int inputFd, const QString& outputPath, const PdfPostOptions& options);

// The installation's owner password for protected PDFs: read from "PdfOwner.key" in the given
// folder, or generated at random (32 characters) and stored there readable by its owner only
// on first use. Never shown or logged. Throws std::runtime_error when it cannot be kept.
QString pdfOwnerSecret(const QString& folder);
inline constexpr const char* PdfOwnerSecretFile = "PdfOwner.key";

} // namespace plat
