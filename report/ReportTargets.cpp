/*
 * Implements the printer and PDF run targets and the preview bitmap. A run calls begin, draws
 * through painter(), calls newPage between pages and finishes with end or abort. begin returns
 * false and keeps a message, while newPage and end throw std::runtime_error. The PDF target writes
 * into an unnamed file in the destination's folder and fills its post options with outline entries
 * and JPEG slots as pages are drawn. end hands the flushed file to plat::postProcessPdfFile.
 */
#include "report/ReportTargets.h"

#include "platform/Memory.h"
#include "platform/ui/Printers.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

TPrinterTarget::TPrinterTarget(QPrinter& printer, const QString& jobTitle)
    : m_printer(printer), m_title(jobTitle)
{
}

bool TPrinterTarget::begin()
{
    m_printer.setDocName(m_title);
    // Copies are made by the program, collated.
    m_printer.setCopyCount(1);
    m_printer.setPrintRange(QPrinter::AllPages);
    // Printing goes through Qt's PDF output as well.
    plat::keepLargeBlocksForReuse();
    if (!m_painter.begin(&m_printer)) {
        // Always a name: the queue, or the built-in PDF printer with its file.
        QString name = plat::printerDisplayName(m_printer);
        // For Qt's PDF output the file name is added, so the message says which file could not be
        // started.
        if (m_printer.outputFormat() == QPrinter::PdfFormat && !m_printer.outputFileName().isEmpty())
            name += QStringLiteral(" (%1)").arg(m_printer.outputFileName());
        m_error = QStringLiteral("Impossible de démarrer l'impression sur %1").arg(name);
        return false;
    }
    return true;
}

void TPrinterTarget::newPage()
{
    // Thrown rather than returned; Execute turns it into LastError, and the run scope aborts the
    // target.
    if (!m_printer.newPage())
        throw std::runtime_error("Impossible de passer à la page suivante de l'impression");
}

void TPrinterTarget::end()
{
    // Guarded so that a second call, such as abort after end, does nothing.
    if (m_painter.isActive())
        m_painter.end();
}

TPdfTarget::TPdfTarget(const QString& fileName, int ppi, const plat::PdfPostOptions& post)
    : m_fileName(fileName), m_ppi(ppi), m_post(post)
{
}

TPdfTarget::~TPdfTarget()
{
    discard();
}

bool TPdfTarget::metrics(report::DeviceMetrics& m)
{
    // These are fixed values, not read from the writer, so the engine can take them before begin:
    // 2100 by 2970 with no offset, at m_ppi pixels per inch.
    m.LogPixelsX = m.LogPixelsY = m_ppi;
    m.PhysicalOffsetX = m.PhysicalOffsetY = 0;
    m.HorzRes = m.PhysicalWidth = 2100;
    m.VertRes = m.PhysicalHeight = 2970;
    return true;
}

namespace {
// A file without a name in folder, readable and writable by its owner only; -1 on failure.
int unnamedFile(const QString& folder)
{
    const QByteArray dir = QFile::encodeName(folder);
    int fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    // Only errors that mean O_TMPFILE is unavailable lead to the fallback; any other failure, such
    // as a folder that cannot be written, returns -1.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // A file system without unnamed files: a named one, its name removed at once.
    QByteArray name = dir + "/.rapport-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.constData());
    return fd;
}
} // namespace

bool TPdfTarget::begin()
{
    // Starts from a clean state, so begin may follow an earlier run on the same target.
    discard();
    const int fd = unnamedFile(QFileInfo(m_fileName).absolutePath());
    // On success the QFile owns the descriptor and closes it; when open fails, the descriptor is
    // closed here.
    if (fd < 0 || !m_draft.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        m_error = QStringLiteral("Impossible d'écrire le fichier %1").arg(m_fileName);
        return false;
    }
    plat::keepLargeBlocksForReuse();
    m_writer = std::make_unique<QPdfWriter>(&m_draft);
    m_writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                        QMarginsF(0, 0, 0, 0)));
    m_writer->setResolution(m_ppi);
    m_writer->setTitle(m_post.title);
    m_writer->setCreator(m_post.producer);
    if (!m_painter.begin(m_writer.get())) {
        m_error = QStringLiteral("Impossible de créer le document PDF");
        discard();
        return false;
    }
    // Page indexes count from 0. newPage raises the index only after the writer accepts the page,
    // so addOutline records the page just drawn.
    m_pageIndex = 0;
    return true;
}

void TPdfTarget::newPage()
{
    if (!m_writer->newPage())
        throw std::runtime_error("Impossible d'ajouter une page au document PDF");
    ++m_pageIndex;
}

void TPdfTarget::addOutline(const QString& caption)
{
    m_post.outline.push_back({caption, m_pageIndex});
}

bool TPdfTarget::drawJpeg(QPainter& painter, const QRectF& rect, const QByteArray& jpeg,
                          const plat::JpegFacts& facts)
{
    // Only the target's own painter with working slots takes this path; false leaves the drawing
    // to the caller.
    if (&painter != &m_painter || !plat::pdfJpegSlotsWork())
        return false;
    auto it = m_slots.constFind(jpeg);
    if (it == m_slots.constEnd()) {
        // The slot number is the JPEG's index in m_post.jpegs. The first distinct JPEG gets slot 0
        // and the next gets slot 1; the same bytes drawn again reuse their slot and add no entry.
        it = m_slots.insert(jpeg, plat::pdfJpegSlot(quint32(m_post.jpegs.size())));
        m_post.jpegs.push_back({jpeg, facts});
    }
    // Saved and restored so the render hints stay local to this picture.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Written as it is, so the finishing finds the slot and puts the JPEG in its place.
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    painter.drawImage(rect, *it);
    painter.restore();
    return true;
}

void TPdfTarget::end()
{
    if (m_painter.isActive())
        m_painter.end();
    m_writer.reset();
    // The painter is ended and the writer released first, so the draft holds the whole document
    // before it is checked.
    if (!m_draft.flush() || m_draft.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Impossible d'écrire le fichier %1")
                                     .arg(m_fileName).toStdString());
    // Written beside the target and renamed over it only once complete.
    plat::postProcessPdfFile(m_draft.handle(), m_fileName, m_post);
    // Reached only if post-processing returns; a throw leaves the target current in the engine,
    // whose run scope then aborts it.
    discard();
}

void TPdfTarget::abort()
{
    discard();
}

void TPdfTarget::discard()
{
    if (m_painter.isActive())
        m_painter.end();
    m_writer.reset();
    m_draft.close();
    // Cleared so a later run on this target starts with no slots and no JPEG entries.
    m_slots.clear();
    m_post.jpegs.clear();
}

TPreviewCanvas::~TPreviewCanvas()
{
    end();
}

void TPreviewCanvas::begin(TSuperPrint& engine)
{
    // Ends any earlier painting so the painter can begin again on the image.
    end();
    // Example: HorzRes 2000 at Zoom 0.5 gives 1000 pixels; a product that rounds to 0 still gives
    // 1, so the image is never empty.
    const QSize size(std::max(1, report::roundEven(engine.HorzRes * engine.Zoom)),
                     std::max(1, report::roundEven(engine.VertRes * engine.Zoom)));
    // The image is kept when its size is unchanged, and is only cleared.
    if (m_image.size() != size)
        m_image = QImage(size, QImage::Format_RGB32);
    m_image.fill(Qt::white);
    m_painter.begin(&m_image);
    engine.SetCanvas(&m_painter, size.width(), size.height());
}

void TPreviewCanvas::end()
{
    if (m_painter.isActive())
        m_painter.end();
}
