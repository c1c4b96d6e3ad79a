#pragma once
// Finishing of a PDF written by QPdfWriter: document information, one outline entry per page,
// the open action and print-only protection, done with libqpdf on the bytes in memory.
#include <QByteArray>
#include <QString>
#include <vector>

namespace plat {

struct PdfOutlineEntry {
    QString title;
    int pageIndex = 0;   // 0-based page of the document
};

struct PdfPostOptions {
    QString title;
    QString author;
    QString producer;
    std::vector<PdfOutlineEntry> outline;   // top-level entries, in this order
    bool encrypt = false;                   // AES-256, printing allowed, empty user password
    QString ownerPassword;                  // required when encrypt is set
};

// Returns the finished file's bytes. Throws std::runtime_error on a damaged input, an outline
// entry pointing past the last page, or encryption asked without an owner password.
QByteArray postProcessPdf(const QByteArray& pdf, const PdfPostOptions& options);

// The installation's owner password for protected PDFs: read from "PdfOwner.key" in the given
// folder, or generated at random (32 characters) and stored there readable by its owner only
// on first use. Never shown or logged. Throws std::runtime_error when it cannot be kept.
QString pdfOwnerSecret(const QString& folder);
inline constexpr const char* PdfOwnerSecretFile = "PdfOwner.key";

} // namespace plat
