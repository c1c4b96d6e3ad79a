#include "platform/PdfPost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <fcntl.h>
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

} // namespace

QByteArray postProcessPdf(const QByteArray& input, const PdfPostOptions& options)
{
    if (options.encrypt && options.ownerPassword.isEmpty())
        throw std::runtime_error("Mot de passe du propriétaire du PDF absent");
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("report.pdf", input.constData(), size_t(input.size()));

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

        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.setCompressStreams(true);
        if (options.encrypt) {
            const std::string owner = options.ownerPassword.toStdString();
            // Printing only; accessibility extraction is always granted by this revision.
            writer.setR6EncryptionParameters("", owner.c_str(), true, false, false, false, false,
                                             false, qpdf_r3p_full, true);
        }
        writer.write();
        std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
    } catch (const QPDFExc& e) {
        throw std::runtime_error(std::string("Document PDF incorrect : ") + e.what());
    }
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
        int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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
