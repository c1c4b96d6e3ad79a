#include "report/ReportTargets.h"

#include "platform/ui/Printers.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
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

namespace {

// A file without a name in folder, readable and writable by its owner only; -1 on failure.
int unnamedFile(const QString& folder)
{
    const QByteArray dir = QFile::encodeName(folder);
    int fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // A file system without unnamed files: a named one, its name removed at once.
    QByteArray name = dir + "/.rapport-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.constData());
    return fd;
}

void setUpWriter(QPdfWriter& writer, int ppi, const plat::PdfPostOptions& post)
{
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setResolution(ppi);
    writer.setTitle(post.title);
    writer.setCreator(post.producer);
}

// The writers' threads, kept between runs: a thread keeps the fonts it has set up for drawing,
// which a new thread would set up again at each run.
QThreadPool& writerThreads()
{
    static QThreadPool* pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(4);
        threads->setExpiryTimeout(5 * 60 * 1000);
        return threads;
    }();
    return *pool;
}

} // namespace

// Draws the pages it is given into a QPdfWriter of its own, on a thread of its own, into an
// unnamed file. The pages wait in a short queue, so memory stays bounded when it falls behind.
class TPdfTarget::Writer {
public:
    Writer(int fd, int ppi, const QString& target, const plat::PdfPostOptions& post)
        : m_fd(fd), m_ppi(ppi), m_target(target), m_post(post)
    {
        writerThreads().start([this] {
            run();
            std::lock_guard lock(m_mutex);
            m_running = false;
            m_changed.notify_all();
        });
    }
    ~Writer()
    {
        cancel();
        ::close(m_fd);
    }
    int fd() const { return m_fd; }

    // False, the page dropped, once the writer has failed.
    bool post(std::unique_ptr<report::PageRecording> page)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_pending.size() < MaxPending || !m_error.isEmpty(); });
        if (!m_error.isEmpty())
            return false;
        m_pending.push_back(std::move(page));
        m_changed.notify_all();
        return true;
    }
    // Waits until every page given is written; the failure to show, or an empty text.
    QString finish()
    {
        std::unique_lock lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_running; });
        return m_error;
    }
    void cancel()
    {
        std::unique_lock lock(m_mutex);
        m_closed = m_cancelled = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_running; });
        m_pending.clear();
    }
    QString error()
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

private:
    static constexpr std::size_t MaxPending = 4;

    void fail(const QString& error)
    {
        std::lock_guard lock(m_mutex);
        if (m_error.isEmpty())
            m_error = error;
        m_changed.notify_all();
    }

    std::unique_ptr<report::PageRecording> next()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_pending.empty() || m_closed; });
        if (m_cancelled || m_pending.empty())
            return nullptr;
        auto page = std::move(m_pending.front());
        m_pending.pop_front();
        m_changed.notify_all();
        return page;
    }

    void run()
    {
        const QString cannotWrite = QStringLiteral("Impossible d'écrire le fichier %1").arg(m_target);
        QFile draft;
        if (!draft.open(m_fd, QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
            fail(cannotWrite);
            return;
        }
        try {
            QPdfWriter writer(&draft);
            setUpWriter(writer, m_ppi, m_post);
            QPainter painter;
            if (!painter.begin(&writer)) {
                fail(QStringLiteral("Impossible de créer le document PDF"));
                return;
            }
            bool first = true;
            while (auto page = next()) {
                if (!first && !writer.newPage()) {
                    fail(QStringLiteral("Impossible d'ajouter une page au document PDF"));
                    return;
                }
                first = false;
                report::replayPage(painter, *page);
                // Let go here: its fonts were used on this thread.
                page.reset();
            }
            painter.end();
        } catch (const std::exception& e) {
            fail(QString::fromUtf8(e.what()));
            return;
        }
        if (!draft.flush() || draft.error() != QFileDevice::NoError)
            fail(cannotWrite);
    }

    int m_fd;
    int m_ppi;
    QString m_target;
    plat::PdfPostOptions m_post;
    bool m_running = true;   // until run() has returned
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<report::PageRecording>> m_pending;
    bool m_closed = false;
    bool m_cancelled = false;
    QString m_error;
};

TPdfTarget::TPdfTarget(const QString& fileName, int ppi, const plat::PdfPostOptions& post)
    : m_fileName(fileName), m_ppi(ppi), m_post(post)
{
}

TPdfTarget::~TPdfTarget()
{
    discard();
}

int TPdfTarget::writerCount()
{
    // The layout keeps one processor busy; two writers keep pace with it.
    if (Writers > 0)
        return Writers;
    return std::clamp(QThread::idealThreadCount() - 1, 1, 2);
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
    discard();
    const QString folder = QFileInfo(m_fileName).absolutePath();
    const int count = writerCount();
    // A writer left waiting for a thread would hold the run for ever.
    if (writerThreads().maxThreadCount() < count)
        writerThreads().setMaxThreadCount(count);
    for (int i = count; i > 0; --i) {
        const int fd = unnamedFile(folder);
        if (fd < 0) {
            m_error = QStringLiteral("Impossible d'écrire le fichier %1").arg(m_fileName);
            discard();
            return false;
        }
        m_writers.push_back(std::make_unique<Writer>(fd, m_ppi, m_fileName, m_post));
    }
    {
        // Pages are laid out on a device with the writers' own metrics.
        QBuffer nothing;
        QPdfWriter like(&nothing);
        setUpWriter(like, m_ppi, m_post);
        m_recorder = std::make_unique<report::PageRecorder>(like);
    }
    if (!m_painter.begin(m_recorder.get())) {
        m_error = QStringLiteral("Impossible de créer le document PDF");
        discard();
        return false;
    }
    m_pageIndex = 0;
    m_secondShare = 0;
    m_pageDrafts.clear();
    return true;
}

void TPdfTarget::handOver()
{
    // The writers take pages in turn, the second up to its share: the finishing copies its
    // pages into the first draft and holds both meanwhile, so that copy stays bounded however
    // long the report.
    std::size_t k = std::size_t(m_pageIndex) % m_writers.size();
    if (k > 0 && m_secondShare >= SecondWriterPages)
        k = 0;
    if (k > 0)
        ++m_secondShare;
    Writer& writer = *m_writers[k];
    if (!writer.post(m_recorder->takePage()))
        throw std::runtime_error(writer.error().toStdString());
    m_pageDrafts.push_back(int(k));
}

void TPdfTarget::newPage()
{
    handOver();
    ++m_pageIndex;
}

void TPdfTarget::addOutline(const QString& caption)
{
    m_post.outline.push_back({caption, m_pageIndex});
}

bool TPdfTarget::drawJpeg(QPainter& painter, const QRectF& rect, const QByteArray& jpeg,
                          const plat::JpegFacts& facts)
{
    if (&painter != &m_painter || !plat::pdfJpegSlotsWork())
        return false;
    auto it = m_slots.constFind(jpeg);
    if (it == m_slots.constEnd()) {
        it = m_slots.insert(jpeg, plat::pdfJpegSlot(quint32(m_post.jpegs.size())));
        m_post.jpegs.push_back({jpeg, facts});
    }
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
    if (m_painter.isActive()) {
        handOver();
        m_painter.end();
    }
    std::vector<int> drafts;
    for (const auto& writer : m_writers) {
        const QString error = writer->finish();
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
        drafts.push_back(writer->fd());
    }
    // Written beside the target and renamed over it only once complete.
    plat::postProcessPdfFiles(drafts, m_pageDrafts, m_fileName, m_post);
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
    m_writers.clear();
    m_recorder.reset();
    m_slots.clear();
    m_post.jpegs.clear();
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
