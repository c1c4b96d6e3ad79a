// Files in the user's folders with things planted in them: links to a file, to a folder and to
// nowhere, FIFOs, devices and huge sparse files. Nothing is written or removed through a link,
// nothing but a regular file is read, and no read blocks or goes past the size checked.
#include "platform/Files.h"
#include "platform/Mail.h"
#include "platform/PdfPost.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray Outside = "the user's own document";
const QByteArray Fresh = "bytes the program writes";

// What lies at a path without following it: "missing", "file", "link", "fifo", "folder".
QString entryKind(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder");
    return S_ISREG(st.st_mode) ? QStringLiteral("file") : QStringLiteral("other");
}

QStringList everything(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A user folder ("data") beside the user's own things ("outside"): a document and a folder
// holding one.
struct Planted {
    QTemporaryDir dir;
    QString data = dir.filePath(QStringLiteral("data"));
    QString outside = dir.filePath(QStringLiteral("outside"));
    QString document = outside + QStringLiteral("/document.txt");
    QString documents = outside + QStringLiteral("/Documents");
    QString nowhere = outside + QStringLiteral("/nowhere.txt");
    Planted()
    {
        QDir().mkpath(data);
        QDir().mkpath(documents);
        testsupport::writeBytes(document, Outside);
        testsupport::writeBytes(documents + QStringLiteral("/letter.txt"), Outside);
    }
    // Puts at path: "file" (holding Outside), "link to file", "link to folder", "dangling link",
    // "fifo", "folder", or nothing ("absent").
    bool plant(const QString& path, const QString& what) const
    {
        if (what == QLatin1String("absent"))
            return true;
        if (what == QLatin1String("file")) {
            testsupport::writeBytes(path, Outside);
            return true;
        }
        if (what == QLatin1String("link to file"))
            return QFile::link(document, path);
        if (what == QLatin1String("link to folder"))
            return QFile::link(documents, path);
        if (what == QLatin1String("dangling link"))
            return QFile::link(nowhere, path);
        if (what == QLatin1String("fifo"))
            return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        if (what == QLatin1String("folder"))
            return QDir().mkpath(path);
        return false;
    }
    // The user's things exactly as they were.
    bool outsideUntouched() const
    {
        return testsupport::readBytes(document) == Outside
               && testsupport::readBytes(documents + QStringLiteral("/letter.txt")) == Outside
               && everything(documents) == QStringList{QStringLiteral("letter.txt")}
               && everything(outside) == QStringList({QStringLiteral("Documents"), QStringLiteral("document.txt")});
    }
};

const QStringList Targets = {QStringLiteral("absent"), QStringLiteral("file"), QStringLiteral("link to file"),
                             QStringLiteral("link to folder"), QStringLiteral("dangling link")};

} // namespace

class TstFiles : public QObject {
    Q_OBJECT
private slots:
    void writesReplaceNeverFollow_data();
    void writesReplaceNeverFollow();
    void writesKeepTakenNames_data();
    void writesKeepTakenNames();
    void neverReplacedTargets_data();
    void neverReplacedTargets();
    void permissionsKept();
    void copyCutShortLeavesNothing();
    void readsOnlyRegularFiles_data();
    void readsOnlyRegularFiles();
    void removesOnlyOwnEntries_data();
    void removesOnlyOwnEntries();
    void mailFoldersPurged();
    void mailFolderThatIsALink();
    void ownerKeyThatIsAFifo();
};

void TstFiles::writesReplaceNeverFollow_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("unnamed");   // the filesystem makes files without a name
    for (bool unnamed : {true, false})
        for (const char* writer : {"save", "scratch save", "copy", "backup"})
            for (const QString& target : Targets)
                QTest::addRow("%s over %s%s", writer, qPrintable(target), unnamed ? "" : ", named temporary file")
                    << QString::fromLatin1(writer) << target << unnamed;
}

void TstFiles::writesReplaceNeverFollow()
{
    QFETCH(QString, writer);
    QFETCH(QString, target);
    QFETCH(bool, unnamed);
    Planted p;
    const QString path = p.data + QStringLiteral("/Chantier.KLD");
    QVERIFY(p.plant(path, target));
    const QString source = p.dir.filePath(QStringLiteral("source.KLD"));
    testsupport::writeBytes(source, Fresh);

    testsupport::ChildLimits limits;
    limits.noUnnamedFiles = !unnamed;
    const testsupport::ChildResult r = testsupport::runInChild(
        [&] {
            if (!unnamed && ::open(QFile::encodeName(p.data).constData(), O_TMPFILE | O_WRONLY, 0600) >= 0)
                return QStringLiteral("unnamed files were not refused");
            plat::SaveError error;
            if (writer == QLatin1String("save"))
                return plat::saveWholeFile(path, Fresh) ? QStringLiteral("ok") : QStringLiteral("failed");
            if (writer == QLatin1String("scratch save"))
                return plat::saveWholeFile(path, Fresh, error, plat::NewFile::Sync::No) ? QStringLiteral("ok")
                                                                                       : error.text;
            if (writer == QLatin1String("copy"))
                return plat::copyFile(source, path) ? QStringLiteral("ok") : QStringLiteral("failed");
            plat::backUpFile(source, path);
            return QStringLiteral("ok");
        },
        limits);
    if (r.message == QLatin1String(testsupport::CannotRefuseUnnamedFiles))
        QSKIP(testsupport::CannotRefuseUnnamedFiles);
    QVERIFY(r.finished);
    QCOMPARE(r.message, QStringLiteral("ok"));
    // The entry itself was replaced by a file of the new bytes; whatever a link led to is as it
    // was, and nothing else is left in the folder.
    QCOMPARE(entryKind(path), QStringLiteral("file"));
    QCOMPARE(testsupport::readBytes(path), Fresh);
    QVERIFY(p.outsideUntouched());
    QCOMPARE(entryKind(p.nowhere), QStringLiteral("missing"));
    QCOMPARE(everything(p.data), QStringList{QStringLiteral("Chantier.KLD")});
}

void TstFiles::writesKeepTakenNames_data()
{
    QTest::addColumn<QString>("target");
    for (const QString& target : Targets + QStringList{QStringLiteral("fifo"), QStringLiteral("folder")})
        QTest::newRow(qPrintable(target)) << target;
}

void TstFiles::writesKeepTakenNames()
{
    // A copy that must not replace anything (a recovery copy) takes only a free name: any entry
    // of that name, a link leading nowhere included, stays as it is.
    QFETCH(QString, target);
    Planted p;
    const QString path = p.data + QStringLiteral("/Chantier - Restaure 1.KLD");
    QVERIFY(p.plant(path, target));
    const QString kind = entryKind(path);
    const QString source = p.dir.filePath(QStringLiteral("source.KLD"));
    testsupport::writeBytes(source, Fresh);
    const bool absent = target == QLatin1String("absent");
    bool copied = false;
    try {
        copied = plat::copyFile(source, path, plat::NewFile::Place::OnlyIfAbsent);
    } catch (const std::runtime_error&) {
        QVERIFY(target == QLatin1String("fifo") || target == QLatin1String("folder"));
    }
    QCOMPARE(copied, absent);
    QCOMPARE(entryKind(path), absent ? QStringLiteral("file") : kind);
    if (absent)
        QCOMPARE(testsupport::readBytes(path), Fresh);
    QVERIFY(p.outsideUntouched());
    QCOMPARE(entryKind(p.nowhere), QStringLiteral("missing"));
    QCOMPARE(everything(p.data), QStringList{QStringLiteral("Chantier - Restaure 1.KLD")});
}

void TstFiles::neverReplacedTargets_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("fifo") << QStringLiteral("fifo");
    QTest::newRow("folder") << QStringLiteral("folder");
}

void TstFiles::neverReplacedTargets()
{
    // A FIFO or a folder under a file's name is no file this program made: it stays.
    QFETCH(QString, target);
    Planted p;
    const QString path = p.data + QStringLiteral("/Configuration.ini");
    QVERIFY(p.plant(path, target));
    const QString source = p.dir.filePath(QStringLiteral("source"));
    testsupport::writeBytes(source, Fresh);
    plat::SaveError error;
    QVERIFY(!plat::saveWholeFile(path, Fresh, error));
    QVERIFY(error.opening);
    QVERIFY(!error.text.isEmpty());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, plat::copyFile(source, path));
    QCOMPARE(entryKind(path), target);
    QCOMPARE(everything(p.data), QStringList{QStringLiteral("Configuration.ini")});
}

void TstFiles::permissionsKept()
{
    Planted p;
    const QString kept = p.data + QStringLiteral("/PdfOwner.key"), made = p.data + QStringLiteral("/new.csv");
    testsupport::writeBytes(kept, Outside);
    QVERIFY(::chmod(QFile::encodeName(kept).constData(), 0600) == 0);
    const mode_t mask = ::umask(022);
    QVERIFY(plat::saveWholeFile(kept, Fresh));
    QVERIFY(plat::saveWholeFile(made, Fresh));
    ::umask(mask);
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(kept).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    QVERIFY(::stat(QFile::encodeName(made).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0644));
}

void TstFiles::copyCutShortLeavesNothing()
{
    // A copy the file system cuts short leaves the earlier file whole and no part of the new one.
    Planted p;
    const QString source = p.dir.filePath(QStringLiteral("source.KLD"));
    const QString backup = p.data + QStringLiteral("/Chantier.BAK");
    testsupport::writeBytes(source, QByteArray(200000, 'k'));
    testsupport::writeBytes(backup, Outside);
    const testsupport::ChildResult r = testsupport::runInChild(
        [&] {
            plat::copyFile(source, backup);
            return QStringLiteral("copied");
        },
        {100000, 20000});
    QVERIFY(r.finished);
    QCOMPARE(r.message, QStringLiteral("exception: Erreur d'écriture dans le fichier ") + backup);
    QCOMPARE(testsupport::readBytes(backup), Outside);
    QCOMPARE(everything(p.data), QStringList{QStringLiteral("Chantier.BAK")});
}

void TstFiles::readsOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");   // plat::ReadStatus
    const int ok = int(plat::ReadStatus::Ok), cannot = int(plat::ReadStatus::CannotOpen);
    QTest::newRow("regular file") << QStringLiteral("file") << ok;
    QTest::newRow("link to a regular file") << QStringLiteral("link to file") << ok;
    QTest::newRow("fifo") << QStringLiteral("fifo") << cannot;
    QTest::newRow("link to a fifo") << QStringLiteral("link to fifo") << cannot;
    QTest::newRow("link to /dev/zero") << QStringLiteral("link to /dev/zero") << cannot;
    QTest::newRow("folder") << QStringLiteral("folder") << cannot;
    QTest::newRow("dangling link") << QStringLiteral("dangling link") << cannot;
    QTest::newRow("sparse 2 GB over the limit") << QStringLiteral("sparse") << int(plat::ReadStatus::TooLarge);
}

void TstFiles::readsOnlyRegularFiles()
{
    // Each read runs in a child that is killed if it blocks: a FIFO without a writer holds an
    // ordinary open for ever, and /dev/zero never ends.
    QFETCH(QString, kind);
    QFETCH(int, status);
    Planted p;
    const QString path = p.data + QStringLiteral("/LogoCofrac.image");
    const bool sparse = kind == QLatin1String("sparse");
    if (kind == QLatin1String("link to fifo")) {
        QVERIFY(p.plant(p.dir.filePath(QStringLiteral("pipe")), QStringLiteral("fifo")));
        QVERIFY(QFile::link(p.dir.filePath(QStringLiteral("pipe")), path));
    } else if (kind == QLatin1String("link to /dev/zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (sparse) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(qint64(2) << 30));
    } else {
        QVERIFY(p.plant(path, kind));
    }
    const qint64 limit = 256 * 1024 * 1024;
    const testsupport::ChildResult r = testsupport::runInChild([&] {
        QByteArray bytes;
        const plat::ReadStatus got = plat::readRegularFile(path, bytes, limit);
        // A copy reads the same way (the sparse file is not copied: it would be written whole).
        QString copy = QStringLiteral("copied");
        try {
            if (!sparse)
                plat::copyFile(path, p.data + QStringLiteral("/copy"));
        } catch (const std::runtime_error& e) {
            copy = QString::fromUtf8(e.what());
        }
        return QString::number(int(got)) + u'|' + QString::fromLatin1(bytes) + u'|' + copy;
    });
    QVERIFY2(r.finished, r.timedOut ? "the read blocked" : "the child failed");
    const QStringList parts = r.message.split(u'|');
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts[0].toInt(), status);
    const bool read = status == int(plat::ReadStatus::Ok);
    QCOMPARE(parts[1], read ? QString::fromLatin1(Outside) : QString());
    // A refused source leaves no copy behind.
    if (!sparse)
        QCOMPARE(parts[2], read ? QStringLiteral("copied") : QStringLiteral("Impossible d'ouvrir le fichier ") + path);
    QCOMPARE(entryKind(p.data + QStringLiteral("/copy")), read ? QStringLiteral("file") : QStringLiteral("missing"));
    // Refused before anything was read or allocated for it.
    QVERIFY2(r.peakGrowthKb < 64 * 1024, qPrintable(QString::number(r.peakGrowthKb)));
    QVERIFY(p.outsideUntouched());
}

void TstFiles::removesOnlyOwnEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QStringList>("left");   // in the entry, when it stays
    QTest::newRow("file") << QStringLiteral("file") << true << QStringList();
    QTest::newRow("link to a file") << QStringLiteral("link to file") << true << QStringList();
    QTest::newRow("link to a folder") << QStringLiteral("link to folder") << true << QStringList();
    QTest::newRow("dangling link") << QStringLiteral("dangling link") << true << QStringList();
    QTest::newRow("folder of files and links") << QStringLiteral("folder of links") << true << QStringList();
    QTest::newRow("folder holding a folder") << QStringLiteral("folder of folder") << false
                                             << QStringList{QStringLiteral("sub")};
}

void TstFiles::removesOnlyOwnEntries()
{
    QFETCH(QString, entry);
    QFETCH(bool, removed);
    QFETCH(QStringList, left);
    Planted p;
    const QString path = p.data + QStringLiteral("/20200101-000000-000");
    if (entry.startsWith(QLatin1String("folder"))) {
        QVERIFY(QDir().mkpath(path));
        testsupport::writeBytes(path + QStringLiteral("/Chantier.PDF"), Fresh);
        QVERIFY(QFile::link(p.documents, path + QStringLiteral("/into documents")));
        QVERIFY(QFile::link(p.document, path + QStringLiteral("/to document")));
        if (entry == QLatin1String("folder of folder")) {
            QVERIFY(QDir().mkpath(path + QStringLiteral("/sub")));
            testsupport::writeBytes(path + QStringLiteral("/sub/kept"), Fresh);
        }
    } else {
        QVERIFY(p.plant(path, entry));
    }
    QCOMPARE(plat::removeOwnEntry(path), removed);
    QCOMPARE(entryKind(path), removed ? QStringLiteral("missing") : QStringLiteral("folder"));
    if (!removed)
        QCOMPARE(everything(path), left);
    QVERIFY(p.outsideUntouched());
}

void TstFiles::mailFoldersPurged()
{
    Planted p;
    const QString mail = p.data + QStringLiteral("/mail/");
    QVERIFY(QDir().mkpath(mail));
    const QString format = QStringLiteral("yyyyMMdd-hhmmss-zzz");
    const QString old = QDateTime::currentDateTime().addDays(-2).toString(format);
    const QString older = QDateTime::currentDateTime().addDays(-3).toString(format);
    const QString oldest = QDateTime::currentDateTime().addDays(-4).toString(format);
    const QString recent = QDateTime::currentDateTime().addSecs(-60).toString(format);
    // An old send folder of ours, holding its PDF and a link planted into the documents.
    QVERIFY(QDir().mkpath(mail + old));
    testsupport::writeBytes(mail + old + QStringLiteral("/Chantier.PDF"), Fresh);
    QVERIFY(QFile::link(p.documents, mail + old + QStringLiteral("/Documents")));
    // Links named as send folders: to the documents, and to nowhere.
    QVERIFY(QFile::link(p.documents, mail + older));
    QVERIFY(QFile::link(p.nowhere, mail + oldest));
    // What is not ours, or not old enough, stays: a file, even of a send folder's name.
    QVERIFY(QDir().mkpath(mail + recent));
    testsupport::writeBytes(mail + QStringLiteral("notes.txt"), Outside);
    const QString named = QDateTime::currentDateTime().addDays(-5).toString(format);
    testsupport::writeBytes(mail + named, Outside);

    plat::purgeMailFolders(p.data);
    QVERIFY(p.outsideUntouched());
    QCOMPARE(everything(mail), QStringList({named, recent, QStringLiteral("notes.txt")}));

    // A new send folder is a folder of its own, never a name already taken.
    const QString made = plat::newMailFolder(p.data);
    QVERIFY(made.startsWith(mail));
    QCOMPARE(entryKind(made), QStringLiteral("folder"));
}

void TstFiles::mailFolderThatIsALink()
{
    // mail/ itself leading into the user's documents: nothing there is removed or made.
    Planted p;
    const QString old = QDateTime::currentDateTime().addDays(-2).toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    QVERIFY(QDir().mkpath(p.documents + u'/' + old));
    QVERIFY(QFile::link(p.documents, p.data + QStringLiteral("/mail")));
    plat::purgeMailFolders(p.data);
    QCOMPARE(plat::newMailFolder(p.data), QString());
    QCOMPARE(everything(p.documents), QStringList({old, QStringLiteral("letter.txt")}));
}

void TstFiles::ownerKeyThatIsAFifo()
{
    // The key of protected PDFs as a FIFO: the export is refused at once, never held.
    Planted p;
    QVERIFY(p.plant(p.data + u'/' + QLatin1String(plat::PdfOwnerSecretFile), QStringLiteral("fifo")));
    const testsupport::ChildResult r = testsupport::runInChild([&] { return plat::pdfOwnerSecret(p.data); }, {0, 10000});
    QVERIFY2(r.finished, "the key's read blocked");
    QVERIFY2(r.message.startsWith(QStringLiteral("exception: Impossible de conserver la clé")), qPrintable(r.message));
}

QTEST_GUILESS_MAIN(TstFiles)
#include "tst_files.moc"
