#include "platform/PdfPost.h"

#include "platform/Files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>

#include <qpdf/Buffer.hh>
#include <qpdf/InputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

QPDFObjectHandle text(const QString& s) { return QPDFObjectHandle::newUnicodeString(s.toStdString()); }

QPDFObjectHandle fitDestination(const QPDFObjectHandle& page)
{
    QPDFObjectHandle dest = QPDFObjectHandle::newArray();
    dest.appendItem(page);
    dest.appendItem(QPDFObjectHandle::newName("/Fit"));
    return dest;
}

// The slot pictures' pixels: this mark, then the JPEG's number (8 bytes, big-endian).
constexpr char SlotMark[16] = {'S', 'T', 'R', 'A', 'T', 'I', 'V', 'O', 'R', 'E', '-', 'J', 'P', 'E', 'G', '#'};
constexpr int SlotBytes = 24;

// The JPEG number a slot picture stands for; -1 for any other picture.
qint64 slotNumber(QPDFObjectHandle image)
{
    QPDFObjectHandle dict = image.getDict();
    auto isInt = [&](const char* key, long long value) {
        QPDFObjectHandle v = dict.getKey(key);
        return v.isInteger() && v.getIntValue() == value;
    };
    if (!isInt("/Width", SlotBytes / 3) || !isInt("/Height", 1) || !isInt("/BitsPerComponent", 8))
        return -1;
    const std::shared_ptr<Buffer> data = image.getStreamData(qpdf_dl_generalized);
    if (!data || data->getSize() != SlotBytes || std::memcmp(data->getBuffer(), SlotMark, sizeof SlotMark) != 0)
        return -1;
    quint64 n = 0;
    for (int i = int(sizeof SlotMark); i < SlotBytes; ++i)
        n = n << 8 | data->getBuffer()[i];
    return n > quint64(std::numeric_limits<qint32>::max()) ? -1 : qint64(n);
}

// The JPEG files' bytes, handed to the writer as it writes each replaced stream.
class JpegStreams : public QPDFObjectHandle::StreamDataProvider {
public:
    void add(QPDFObjGen stream, const QByteArray& bytes) { m_bytes[stream] = bytes; }
    void provideStreamData(QPDFObjGen const& stream, Pipeline* pipeline) override
    {
        const auto it = m_bytes.find(stream);
        if (it != m_bytes.end())
            pipeline->write(reinterpret_cast<const unsigned char*>(it->second.constData()), size_t(it->second.size()));
        pipeline->finish();
    }

private:
    std::map<QPDFObjGen, QByteArray> m_bytes;
};

void placeJpegs(const std::vector<QPDFPageObjectHelper>& pages, const PdfPostOptions& options)
{
    if (options.jpegs.empty())
        return;
    auto streams = std::make_shared<JpegStreams>();
    std::vector<bool> placed(options.jpegs.size());
    std::set<QPDFObjGen> seen;
    for (QPDFPageObjectHelper page : pages) {
        for (auto& [name, image] : page.getImages()) {
            if (!seen.insert(image.getObjGen()).second)
                continue;
            const qint64 n = slotNumber(image);
            if (n < 0)
                continue;
            if (size_t(n) >= options.jpegs.size())
                throw std::runtime_error("Image inconnue dans le document PDF");
            const PdfJpeg& jpeg = options.jpegs[size_t(n)];
            streams->add(image.getObjGen(), jpeg.bytes);
            image.replaceStreamData(streams, QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
            QPDFObjectHandle dict = image.getDict();
            dict.replaceKey("/Width", QPDFObjectHandle::newInteger(jpeg.facts.width));
            dict.replaceKey("/Height", QPDFObjectHandle::newInteger(jpeg.facts.height));
            dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
            dict.replaceKey("/ColorSpace",
                            QPDFObjectHandle::newName(jpeg.facts.components == 1 ? "/DeviceGray" : "/DeviceRGB"));
            dict.removeKey("/SMask");
            dict.removeKey("/Mask");
            dict.removeKey("/Decode");
            placed[size_t(n)] = true;
        }
    }
    // A photo left as its slot would print as a coloured smear: refuse the document instead.
    if (std::find(placed.begin(), placed.end(), false) != placed.end())
        throw std::runtime_error("Une photo n'a pas pu être placée dans le document PDF");
}

// Information, outline, open action and photos.
void finishDocument(QPDF& pdf, const PdfPostOptions& options)
{
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    info.replaceKey("/Title", text(options.title));
    info.replaceKey("/Author", text(options.author));
    info.replaceKey("/Producer", text(options.producer));

    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    QPDFObjectHandle root = pdf.getRoot();
    root.removeKey("/Outlines");
    if (!options.outline.empty()) {
        QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
        std::vector<QPDFObjectHandle> items;
        for (const PdfOutlineEntry& e : options.outline) {
            if (e.pageIndex < 0 || size_t(e.pageIndex) >= pages.size())
                throw std::runtime_error("Entrée de signet hors du document PDF");
            QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            item.replaceKey("/Title", text(e.title));
            item.replaceKey("/Parent", outlines);
            item.replaceKey("/Dest", fitDestination(pages[size_t(e.pageIndex)].getObjectHandle()));
            if (!items.empty()) {
                item.replaceKey("/Prev", items.back());
                items.back().replaceKey("/Next", item);
            }
            items.push_back(item);
        }
        outlines.replaceKey("/First", items.front());
        outlines.replaceKey("/Last", items.back());
        outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(items.size())));
        root.replaceKey("/Outlines", outlines);
    }
    if (!pages.empty())
        root.replaceKey("/OpenAction", fitDestination(pages.front().getObjectHandle()));
    root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseNone"));
    placeJpegs(pages, options);
}

void setUpWriter(QPDFWriter& writer, const PdfPostOptions& options)
{
    // Streams QPdfWriter compressed already are copied as they are.
    writer.setCompressStreams(true);
    if (options.encrypt) {
        const std::string owner = options.ownerPassword.toStdString();
        // Printing only; accessibility extraction is always granted by this revision.
        writer.setR6EncryptionParameters("", owner.c_str(), true, false, false, false, false,
                                         false, qpdf_r3p_full, true);
    }
}

void checkOptions(const PdfPostOptions& options)
{
    if (options.encrypt && options.ownerPassword.isEmpty())
        throw std::runtime_error("Mot de passe du propriétaire du PDF absent");
}

[[noreturn]] void cannotReread()
{
    throw std::runtime_error("Impossible de relire le document PDF");
}

[[noreturn]] void cannotWrite(const QString& path)
{
    throw std::runtime_error(QStringLiteral("Impossible d'écrire le fichier %1").arg(path).toStdString());
}

// The finished bytes handed to the sink in blocks of 64 KiB (the writer sends a few bytes at a
// time). The writer finishes its pipelines from a destructor, after each stream and while an
// error unwinds, where anything thrown ends the program: a sink that fails or throws (disk
// full, file-size limit) is kept as failed, the rest is dropped, and the caller raises it once
// the writer has returned.
class SinkOutput : public Pipeline {
public:
    explicit SinkOutput(const PdfSink& sink) : Pipeline("PDF file", nullptr), m_sink(sink) {}
    void write(unsigned char const* data, size_t length) override
    {
        while (length > 0 && !m_failed) {
            const size_t n = std::min(length, sizeof m_block - m_used);
            std::memcpy(m_block + m_used, data, n);
            m_used += n;
            data += n;
            length -= n;
            if (m_used == sizeof m_block)
                flush();
        }
    }
    void finish() override { flush(); }
    bool failed() const { return m_failed; }

private:
    void flush() noexcept
    {
        try {
            if (m_used > 0 && !m_failed && !m_sink(m_block, qint64(m_used)))
                m_failed = true;
        } catch (...) {
            m_failed = true;
        }
        m_used = 0;
    }
    const PdfSink& m_sink;
    char m_block[1 << 16];
    size_t m_used = 0;
    bool m_failed = false;
};

// The draft read through blocks of its own: the reader seeks and reads a few bytes at a time,
// which through the C library costs a system call each.
class DraftInput : public InputSource {
public:
    DraftInput(int fd, qpdf_offset_t size) : m_fd(fd), m_size(size) {}
    const std::string& getName() const override { return m_name; }
    bool failed() const { return m_failed; }
    qpdf_offset_t tell() override { return m_pos; }
    void rewind() override { m_pos = 0; }
    void seek(qpdf_offset_t offset, int whence) override
    {
        const qpdf_offset_t base = whence == SEEK_SET ? 0 : whence == SEEK_END ? m_size : m_pos;
        if (base + offset < 0)
            throw std::runtime_error("Lecture du document PDF hors du fichier");
        m_pos = base + offset;
    }
    void unreadCh(char) override
    {
        if (m_pos > 0)
            --m_pos;
    }
    size_t read(char* out, size_t length) override
    {
        last_offset = m_pos;
        size_t done = 0;
        while (done < length && m_pos < m_size) {
            const qpdf_offset_t block = m_pos / BlockSize;
            if (block != m_block)
                load(block);
            const qpdf_offset_t at = m_pos - block * BlockSize;
            const size_t n = std::min(length - done, size_t(m_blockLength - at));
            if (n == 0)
                break;
            std::memcpy(out + done, m_data + at, n);
            done += n;
            m_pos += qpdf_offset_t(n);
        }
        return done;
    }
    qpdf_offset_t findAndSkipNextEOL() override
    {
        // The offset of the next end of line; the position goes past all its CR and LF.
        char c = 0;
        while (read(&c, 1) == 1) {
            if (c != '\r' && c != '\n')
                continue;
            const qpdf_offset_t eol = m_pos - 1;
            while (read(&c, 1) == 1)
                if (c != '\r' && c != '\n') {
                    unreadCh(c);
                    break;
                }
            return eol;
        }
        return m_pos;
    }

private:
    static constexpr qpdf_offset_t BlockSize = 1 << 16;
    void load(qpdf_offset_t block)
    {
        m_blockLength = 0;
        m_block = -1;
        while (m_blockLength < BlockSize) {
            const ssize_t got = ::pread(m_fd, m_data + m_blockLength, size_t(BlockSize - m_blockLength),
                                        off_t(block * BlockSize + m_blockLength));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                // The library turns an error thrown while it copies a stream into a warning
                // and writes on: the failure is kept for the caller to see.
                m_failed = true;
                cannotReread();
            }
            if (got == 0)
                break;
            m_blockLength += got;
        }
        m_block = block;
    }
    int m_fd;
    bool m_failed = false;
    qpdf_offset_t m_size;
    qpdf_offset_t m_pos = 0;
    qpdf_offset_t m_block = -1;
    qpdf_offset_t m_blockLength = 0;
    char m_data[BlockSize];
    std::string m_name{"report.pdf"};
};

} // namespace

JpegFacts embeddableJpeg(const QByteArray& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return {};
    JpegFacts facts;
    bool tables = false;
    qsizetype pos = 2;
    while (pos + 4 <= n) {
        if (b[pos] != 0xFF)
            return {};
        const unsigned char marker = b[pos + 1];
        if (marker == 0xFF) {   // fill byte
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        const int length = b[pos + 2] << 8 | b[pos + 3];
        if (length < 2 || pos + 2 + length > n)
            return {};
        const unsigned char* segment = b + pos + 4;
        if (marker == 0xDB) {
            tables = true;
        } else if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            if (length < 8 || segment[0] != 8)
                return {};
            facts.height = segment[1] << 8 | segment[2];
            facts.width = segment[3] << 8 | segment[4];
            facts.components = segment[5];
        } else if ((marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                   || marker == 0xD8 || marker == 0xD9) {
            return {};   // lossless, hierarchical or arithmetic coding; or no scan at all
        } else if (marker == 0xDA) {
            // The scan follows: the file must have its size, its tables and an end.
            const bool ends = bytes.lastIndexOf("\xFF\xD9") > pos;
            if (!tables || !ends || facts.width <= 0 || facts.height <= 0
                || (facts.components != 1 && facts.components != 3))
                return {};
            return facts;
        }
        pos += 2 + length;
    }
    return {};
}

QImage pdfJpegSlot(quint32 n)
{
    unsigned char bytes[SlotBytes];
    std::memcpy(bytes, SlotMark, sizeof SlotMark);
    for (int i = 0; i < 8; ++i)
        bytes[sizeof SlotMark + i] = static_cast<unsigned char>(quint64(n) >> (56 - 8 * i));
    QImage slot(SlotBytes / 3, 1, QImage::Format_RGB32);
    for (int x = 0; x < slot.width(); ++x)
        slot.setPixel(x, 0, qRgb(bytes[3 * x], bytes[3 * x + 1], bytes[3 * x + 2]));
    return slot;
}

bool pdfJpegSlotsWork()
{
    static const bool works = [] {
        try {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            {
                QPdfWriter writer(&buffer);
                QPainter painter(&writer);
                painter.setRenderHint(QPainter::LosslessImageRendering);
                painter.drawImage(QRectF(10, 10, 80, 60), pdfJpegSlot(0));
            }
            QPDF pdf;
            pdf.setSuppressWarnings(true);
            const QByteArray& data = buffer.data();
            pdf.processMemoryFile("check.pdf", data.constData(), size_t(data.size()));
            for (QPDFPageObjectHelper page : QPDFPageDocumentHelper(pdf).getAllPages())
                for (auto& [name, image] : page.getImages())
                    if (slotNumber(image) == 0)
                        return true;
        } catch (const std::exception&) {
        }
        return false;
    }();
    return works;
}

void postProcessPdf(const QByteArray& input, const PdfPostOptions& options, const PdfSink& sink)
{
    checkOptions(options);
    const auto output = std::make_unique<SinkOutput>(sink);
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.setAttemptRecovery(false);
        pdf.processMemoryFile("report.pdf", input.constData(), size_t(input.size()));
        finishDocument(pdf, options);
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(output.get());
        setUpWriter(writer, options);
        writer.write();
    } catch (const std::exception& e) {
        // A failed sink is the cause; what the library made of it says less.
        if (!output->failed()) {
            if (dynamic_cast<const QPDFExc*>(&e))
                throw std::runtime_error(std::string("Document PDF incorrect : ") + e.what());
            throw;
        }
    }
    if (output->failed())
        throw std::runtime_error("Impossible d'écrire le document PDF");
}

QByteArray postProcessPdf(const QByteArray& input, const PdfPostOptions& options)
{
    QByteArray out;
    postProcessPdf(input, options, [&out](const char* data, qint64 size) {
        out.append(data, size);
        return true;
    });
    return out;
}

void postProcessPdfFile(int inputFd, const QString& outputPath, const PdfPostOptions& options)
{
    checkOptions(options);
    struct stat st {};
    if (::fstat(inputFd, &st) != 0)
        cannotReread();
    NewFile out(outputPath);
    if (!out.open())
        cannotWrite(outputPath);
    const auto input = std::make_shared<DraftInput>(inputFd, qpdf_offset_t(st.st_size));
    const PdfSink toFile = [&out](const char* data, qint64 size) { return out.write(data, size); };
    const auto output = std::make_unique<SinkOutput>(toFile);
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // A document cut short is an error, never a shorter report.
        pdf.setAttemptRecovery(false);
        pdf.processInputSource(input);
        finishDocument(pdf, options);
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(output.get());
        setUpWriter(writer, options);
        writer.write();
    } catch (const std::exception& e) {
        // A failed read or write is the cause; what the library made of it says less.
        if (!input->failed() && !output->failed()) {
            if (dynamic_cast<const QPDFExc*>(&e))
                throw std::runtime_error(std::string("Document PDF incorrect : ") + e.what());
            throw;
        }
    }
    if (output->failed())
        cannotWrite(outputPath);
    if (input->failed())
        cannotReread();
    if (!out.commit())
        cannotWrite(outputPath);
}

namespace {

QString randomSecret()
{
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    QRandomGenerator* g = QRandomGenerator::system();
    for (int i = 0; i < 32; ++i)
        s += QChar(alphabet[g->bounded(int(sizeof(alphabet) - 1))]);
    return s;
}

[[noreturn]] void cannotKeep(const QString& path)
{
    throw std::runtime_error(QStringLiteral("Impossible de conserver la clé des PDF protégés dans %1")
                                 .arg(path).toStdString());
}

} // namespace

QString pdfOwnerSecret(const QString& folder)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        cannotKeep(folder);
    const QString path = QDir(folder).filePath(QString::fromLatin1(PdfOwnerSecretFile));
    const QByteArray native = QFile::encodeName(path);

    // Another instance may create the key at the same moment: the key appears under its name
    // only whole (written to a temporary file, synced, then linked into place), and whoever
    // finds the name taken reads the key that is there. A few rounds cover a damaged key
    // replaced meanwhile.
    for (int round = 0; round < 5; ++round) {
        // Without blocking: a FIFO put in its place must not hold the export.
        int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st {};
            QByteArray bytes;
            const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
            if (regular) {
                if ((st.st_mode & 077) != 0)
                    ::fchmod(fd, S_IRUSR | S_IWUSR);
                char buf[256];
                ssize_t n;
                while ((n = ::read(fd, buf, sizeof buf)) > 0 && bytes.size() < 4096)
                    bytes.append(buf, n);
            }
            ::close(fd);
            const QString secret = QString::fromLatin1(bytes).trimmed();
            if (secret.size() >= 20)
                return secret;
            // Too short or empty: never fall back to no protection, replace it, unless another
            // instance replaced it already.
            struct stat now {};
            if (::lstat(native.constData(), &now) == 0 && regular && now.st_ino == st.st_ino
                && now.st_dev == st.st_dev && ::unlink(native.constData()) != 0 && errno != ENOENT)
                cannotKeep(path);
            if (!regular)
                cannotKeep(path);
        } else if (errno != ENOENT) {
            cannotKeep(path);
        }

        const QString secret = randomSecret();
        const QByteArray temp = native + ".tmp-" + randomSecret().left(12).toLatin1();
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0)
            cannotKeep(path);
        const QByteArray bytes = secret.toLatin1();
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size()
                             && ::fsync(fd) == 0;
        ::close(fd);
        if (!written) {
            ::unlink(temp.constData());
            cannotKeep(path);
        }
        // link() fails when the name exists: unlike rename(), it never replaces a key that
        // another instance has just put there and already used.
        const int linked = ::link(temp.constData(), native.constData());
        const int linkError = errno;
        ::unlink(temp.constData());
        if (linked == 0) {
            const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                ::fsync(dir);
                ::close(dir);
            }
            return secret;
        }
        if (linkError != EEXIST)
            cannotKeep(path);
    }
    cannotKeep(path);
}

} // namespace plat
