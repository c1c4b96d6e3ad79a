#include "report/ReportTargets.h"

#include "platform/Files.h"
#include "platform/Printers.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>

#include <stdexcept>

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
    if (!m_painter.begin(&m_printer)) {
        // Always a name: the queue, or the built-in PDF printer with its file.
        QString name = plat::printerDisplayName(m_printer);
        if (m_printer.outputFormat() == QPrinter::PdfFormat && !m_printer.outputFileName().isEmpty())
            name += QStringLiteral(" (%1)").arg(m_printer.outputFileName());
        m_error = QStringLiteral("Impossible de démarrer l'impression sur %1").arg(name);
        return false;
    }
    return true;
}

void TPrinterTarget::newPage()
{
    if (!m_printer.newPage())
        throw std::runtime_error("Impossible de passer à la page suivante de l'impression");
}

void TPrinterTarget::end()
{
    if (m_painter.isActive())
        m_painter.end();
}

TPdfTarget::TPdfTarget(const QString& fileName, int ppi, const plat::PdfPostOptions& post)
    : m_fileName(fileName), m_ppi(ppi), m_post(post)
{
}

TPdfTarget::~TPdfTarget()
{
    if (m_painter.isActive())
        m_painter.end();
}

bool TPdfTarget::metrics(report::DeviceMetrics& m)
{
    m.LogPixelsX = m.LogPixelsY = m_ppi;
    m.PhysicalOffsetX = m.PhysicalOffsetY = 0;
    m.HorzRes = m.PhysicalWidth = 2100;
    m.VertRes = m.PhysicalHeight = 2970;
    return true;
}

bool TPdfTarget::begin()
{
    m_buffer.setData(QByteArray());
    if (!m_buffer.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("Impossible de créer le document PDF");
        return false;
    }
    m_writer = std::make_unique<QPdfWriter>(&m_buffer);
    m_writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                        QMarginsF(0, 0, 0, 0)));
    m_writer->setResolution(m_ppi);
    m_writer->setTitle(m_post.title);
    m_writer->setCreator(m_post.producer);
    if (!m_painter.begin(m_writer.get())) {
        m_error = QStringLiteral("Impossible de créer le document PDF");
        return false;
    }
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

void TPdfTarget::end()
{
    if (m_painter.isActive())
        m_painter.end();
    m_writer.reset();
    m_buffer.close();
    const QByteArray finished = plat::postProcessPdf(m_buffer.data(), m_post);
    m_buffer.setData(QByteArray());

    // Written beside the target and renamed over it only once complete.
    if (!plat::saveWholeFile(m_fileName, finished))
        throw std::runtime_error(QStringLiteral("Impossible d'écrire le fichier %1")
                                     .arg(m_fileName).toStdString());
}

void TPdfTarget::abort()
{
    if (m_painter.isActive())
        m_painter.end();
    m_writer.reset();
    m_buffer.close();
    m_buffer.setData(QByteArray());
}

TPreviewCanvas::~TPreviewCanvas()
{
    end();
}

void TPreviewCanvas::begin(TSuperPrint& engine)
{
    end();
    const QSize size(std::max(1, report::roundEven(engine.HorzRes * engine.Zoom)),
                     std::max(1, report::roundEven(engine.VertRes * engine.Zoom)));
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
