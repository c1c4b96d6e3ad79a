// Saving with backups, loading with recovery copies, merging, and the 16-bit count limits.
#include "model/JobFile.h"
#include "model/RapportPenetro.h"
#include "platform/Dialogs.h"
#include "support/ScriptedDialogs.h"
#include "support/ChildProcess.h"
#include "support/KldEncoder.h"
#include "support/KldFixtures.h"
#include "support/KldJson.h"
#include "support/KldLargeJob.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <functional>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <locale.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kld;

namespace {

// Snapshot of a job's JSON minus its "version" key, so a job's state before and after a failed
// load or merge compares equal whatever file version each records.
QJsonObject content(const TRapportPenetro& job)
{
    QJsonObject o = toJson(job);
    o.remove(QLatin1String("version"));
    return o;
}

// The rich job with its tests renamed and n of them.
QJsonObject jobWithTests(int n, const QString& prefix)
{
    QJsonObject json = richJob();
    const QJsonArray rich = json.value(QLatin1String("tests")).toArray();
    QJsonArray tests;
    // Test i copies the rich job's test 0 or 1 in turn: n = 3 with prefix "B" gives B1 and B3 from
    // test 0 and B2 from test 1. This needs the rich job to hold two tests, which
    // jobOpenedFromItsBackup checks.
    for (int i = 0; i < n; ++i) {
        QJsonObject t = rich.at(i % 2).toObject();
        t.insert(QLatin1String("NumEssai"), prefix + QString::number(i + 1));
        tests.append(t);
    }
    // Replaces the rich job's own tests wholesale, so the result has exactly n tests.
    json.insert(QLatin1String("tests"), tests);
    return json;
}

// Makes every hard link of a path this process asks for fail with err, as a filesystem without
// links (EPERM) or a link across filesystems (EXDEV) does. Qt's own linking of an unnamed
// temporary file (linkat with AT_SYMLINK_FOLLOW) still works. It cannot be undone: children only.
bool refuseLinks(int err)
{
    // Trace of the program: load the call number; link jumps 3 ahead to the error return. linkat
    // goes on, and any other call jumps 3 ahead to allow. For linkat, load the low word of its
    // flags argument: zero falls through to the error, any flag skips it. Without __NR_link the
    // offsets still land on the same two returns.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef __NR_link
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_link, 3, 0),
#endif
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (std::uint32_t(err) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    // The length is the number of instructions, which differs by one depending on whether
    // __NR_link exists.
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // PR_SET_NO_NEW_PRIVS must come first: without it an unprivileged process is not allowed to
    // install a seccomp filter.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
           && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Texts a child reports back in place of a test failure; callers compare the child's message with
// them and skip when the system lacks the feature.
const char* const kCannotRefuseLinks = "this system does not let a test refuse links";
const char* const kCannotMount = "this system does not let a test mount a small file system";

// The system's reason for an error as a failed save adds it: the French text given, or the
// system's own where it has no French locale.
QString systemReason(const char* french, int errnum)
{
    // Only probes whether a French message locale exists; the locale is freed at once and the
    // French text is returned as given.
    const locale_t fr = ::newlocale(LC_MESSAGES_MASK, "fr_FR.UTF-8", locale_t(nullptr));
    if (!fr)
        return QString::fromLocal8Bit(std::strerror(errnum));
    ::freelocale(fr);
    return QString::fromUtf8(french);
}

// In a child only: a file system of 64 KB of its own at dir, seen by nobody else.
bool mountSmallDisk(const QString& dir)
{
    // A new mount namespace, with / made recursively private so the tmpfs stays invisible to the
    // parent. It vanishes with the child, and its 64 KB cap makes a write fail with ENOSPC.
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && ::mount("strativore-test", QFile::encodeName(dir).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                      "size=64k")
                  == 0;
}

// Runs body in a forked child whose hard links fail with linkError (none when 0) and whose files
// are limited to sizeLimit bytes (none when 0); what the body threw, "" when nothing.
QString inChild(const std::function<void()>& body, int linkError, rlim_t sizeLimit = 0)
{
    // The pipe carries the body's exception text from child to parent; an empty text means the
    // body ended without throwing.
    int fds[2];
    if (::pipe(fds) != 0)
        return QStringLiteral("no pipe");
    // The child works on a copy of the parent's memory, so what the body changes in a job never
    // reaches the parent's objects.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string message;
        // Refusing links is permanent for the process, which is why it is done only after the
        // fork.
        if (linkError != 0 && !refuseLinks(linkError)) {
            message = kCannotRefuseLinks;
        } else {
            if (sizeLimit > 0) {
                // With SIGXFSZ ignored, a write past the size limit fails with EFBIG instead of
                // killing the child, so the save can report the error.
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                // Only the soft limit is lowered; the hard limit read by getrlimit stays as it
                // was.
                limit.rlim_cur = sizeLimit;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            try {
                body();
            } catch (const std::exception& e) {
                // Only std::exception is caught; anything else ends the child abnormally, which
                // the parent reports.
                message = e.what();
            }
        }
        // _exit skips the parent's static destructors and Qt's cleanup in the copied process. The
        // exit code is 1 when the message was not written whole, so a truncated report is never
        // taken for the body's own text.
        const bool sent = ::write(fds[1], message.data(), message.size()) == ssize_t(message.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    // The parent's write end was closed just above, so read returns 0 once the child exits and the
    // loop ends.
    QByteArray message;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A crash, a signal or a short write all give the same text, which never matches an expected
    // message.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the child did not end normally");
    return QString::fromUtf8(message);
}

// Returns 0 when stat fails, so two missing files compare as having the same inode.
ino_t inode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// Each slot runs in its own temporary folder made by init. Scripted dialogs record every box
// shown, and the tests check that none appeared.
class TstJobFileSave : public QObject {
    Q_OBJECT
private slots:
    void init();

    void backupsOfSuccessiveSaves();
    void saveAsOverExistingFile();
    void newFileHasNoBackup();
    void jobOpenedFromItsBackup();
    void failedSaveKeepsTheFile();
    void saveIntoMissingFolder();
    void backupWithAndWithoutLinks_data();
    void backupWithAndWithoutLinks();
    void failedSaveKeepsTheBackups_data();
    void failedSaveKeepsTheBackups();
    void failedSaveSaysWhy_data();
    void failedSaveSaysWhy();
    void streamedSave();
    void saveMemory();
    void killedAtAnyMoment_data();
    void killedAtAnyMoment();
    void recovery_data();
    void recovery();
    void recoveryCopyFails();
    void recoveryWithPlantedEntries_data();
    void recoveryWithPlantedEntries();
    void backupOverPlantedLink_data();
    void backupOverPlantedLink();
    void loadNeverBlocks_data();
    void loadNeverBlocks();
    void merge();
    void mergeRefused_data();
    void mergeRefused();
    void mergeReadErrorsLeaveJobUnchanged();
    void limits_data();
    void limits();
    void mergePastTheTestLimit();

private:
    // The reports folder inside the test's temporary folder, ending in a slash so file names are
    // appended directly.
    QString reports() const { return m_dir->path() + QStringLiteral("/rapports/"); }
    // The backup folder the save uses, beneath the reports folder; several tests check that it is
    // only made when a backup is written.
    QString backups() const { return reports() + QStringLiteral("Sauvegardes/"); }

    // Records the dialogs the code under test shows; cleared in init so each test sees only its
    // own.
    plat::ScriptedDialogs m_dialogs;
    // Replaced in init before each test; the QTemporaryDir it held is destroyed then, which
    // removes the previous folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Settings from the fixture, pointed at this test's reports folder; each job is built with
    // them.
    Settings m_settings;
};

void TstJobFileSave::init()
{
    // Dialogs recorded by the previous test must not leak into this one's checks.
    m_dialogs.clear();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(reports()));
    // Made after the folder exists, from the fresh path, so no test shares files with another.
    m_settings = fixtureSettings(reports());
}

void TstJobFileSave::backupsOfSuccessiveSaves()
{
    // A job opened from disk starts with PremiereSauvegarde set. Its first save keeps the file as
    // opened in BK1; later saves keep the previous version in BAK and leave BK1 alone.
    const QString path = reports() + QStringLiteral("Chantier.KLD");
    // 48271 is the file version encode writes in the file's first four bytes (see mergeRefused).
    const QByteArray original = encode(richJob(), 48271);
    writeFile(path, original);
    TRapportPenetro job(m_settings);
    QCOMPARE(job.LoadFile(path), LoadResult::Loaded);
    // Opening alone writes nothing: the backup folder does not exist yet.
    QVERIFY(!QFileInfo::exists(backups()));

    job.Cartouche.NumDossier = QStringLiteral("v2");
    job.Modifie = true;
    job.SaveToFile();   // the missing Sauvegardes folder is made on the way
    // After the first save BK1 holds the bytes as opened and there is no BAK yet.
    QCOMPARE(testsupport::readBytes(backups() + QStringLiteral("Chantier.BK1")), original);
    QVERIFY(!QFileInfo::exists(backups() + QStringLiteral("Chantier.BAK")));
    const QByteArray second = testsupport::readBytes(path);
    // The file on disk is byte for byte what SaveToBytes produces for the same job.
    QCOMPARE(second, job.SaveToBytes());
    QVERIFY(!job.Modifie);
    QVERIFY(!job.PremiereSauvegarde);

    job.Cartouche.NumDossier = QStringLiteral("v3");
    job.SaveToFile();
    // The second save moves the first save's bytes into BAK while BK1 still holds the opened file.
    QCOMPARE(testsupport::readBytes(backups() + QStringLiteral("Chantier.BAK")), second);
    QCOMPARE(testsupport::readBytes(backups() + QStringLiteral("Chantier.BK1")), original);
    TRapportPenetro reread(m_settings);
    QCOMPARE(reread.LoadFile(path), LoadResult::Loaded);
    QCOMPARE(reread.Cartouche.NumDossier, QStringLiteral("v3"));
    // No save along the way showed a dialog.
    QVERIFY(m_dialogs.shown().empty());
}

void TstJobFileSave::saveAsOverExistingFile()
{
    const QString path = reports() + QStringLiteral("Autre.KLD");
    // The existing file is not a job at all; it is still kept as a backup before it is
    // overwritten.
    writeFile(path, QByteArray("not a job"));
    TRapportPenetro job(m_settings);
    job.NewReport();
    job.AddTest();
    job.NomFichier = path;
    job.SaveToFile();
    // A new job saved over an existing file keeps that file in BAK, not in BK1.
    QCOMPARE(testsupport::readBytes(backups() + QStringLiteral("Autre.BAK")), QByteArray("not a job"));
    QVERIFY(!QFileInfo::exists(backups() + QStringLiteral("Autre.BK1")));
    QCOMPARE(testsupport::readBytes(path), job.SaveToBytes());
}

void TstJobFileSave::newFileHasNoBackup()
{
    TRapportPenetro job(m_settings);
    job.NewReport();
    job.NomFichier = reports() + QStringLiteral("Neuf.KLD");
    job.SaveToFile();
    QVERIFY(QFileInfo::exists(job.NomFichier));
    // Nothing existed at the path before the save, so there was nothing to back up.
    QVERIFY(!QFileInfo::exists(backups() + QStringLiteral("Neuf.BAK")));
}

void TstJobFileSave::jobOpenedFromItsBackup()
{
    // Opened from Sauvegardes, the job's file is its own first backup: no copy onto itself.
    QVERIFY(QDir().mkpath(backups()));
    // The file opened here is BK1 itself, so the first save must not back it up onto its own name.
    const QString path = backups() + QStringLiteral("Chantier.BK1");
    writeFile(path, encode(richJob(), 48271));
    TRapportPenetro job(m_settings);
    QCOMPARE(job.LoadFile(path), LoadResult::Loaded);
    job.Cartouche.Commune = QStringLiteral("Sauvé");
    job.SaveToFile();
    TRapportPenetro reread(m_settings);
    QCOMPARE(reread.LoadFile(path), LoadResult::Loaded);
    QCOMPARE(reread.Cartouche.Commune, QStringLiteral("Sauvé"));
    // The saved file is whole: it reads back with both of the rich job's tests and the new town
    // name.
    QCOMPARE(reread.NbTests(), 2);
}

void TstJobFileSave::failedSaveKeepsTheFile()
{
    // A file-size limit makes the write fail half-way, whoever runs the test.
    const QString path = reports() + QStringLiteral("Chantier.KLD");
    // The small zero job is under the 1000-byte limit set below; the rich job loaded in its place
    // is over it.
    const QByteArray original = encode(zeroJob(), 48271);
    writeFile(path, original);
    TRapportPenetro job(m_settings);
    QCOMPARE(job.LoadFile(path), LoadResult::Loaded);
    fromJson(richJob(), job);
    job.Modifie = true;
    QVERIFY(job.SaveToBytes().size() > 1000);

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The limit is applied to the test process itself, so SIGXFSZ is ignored in order not to kill
    // the test runner.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        job.SaveToFile();
    } catch (const std::runtime_error&) {
        threw = true;
    }
    // Limit and handler are restored before any check: a failing QVERIFY returns at once and would
    // otherwise leave them for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(threw);
    QCOMPARE(testsupport::readBytes(path), original);
    // BK1 was made before the write failed and holds the file as opened.
    QCOMPARE(testsupport::readBytes(backups() + QStringLiteral("Chantier.BK1")), original);
    // After a failed save the job stays modified and still counts as not yet saved, so the next
    // save treats the opened file as its first backup again.
    QVERIFY(job.Modifie);
    QVERIFY(job.PremiereSauvegarde);
    const QStringList left = QDir(reports()).entryList(QDir::Files);
    // QDir::Files leaves out the Sauvegardes folder, so this checks that the failed write left no
    // partial file beside the job file.
    QCOMPARE(left, QStringList{QStringLiteral("Chantier.KLD")});   // no temporary file stays

    // The next save still keeps the file as it was opened in the first backup.
    job.SaveToFile();
    QCOMPARE(testsupport::readBytes(backups() + QStringLiteral("Chantier.BK1")), original);
    // Without a limit the retry writes the whole file.
    QCOMPARE(testsupport::readBytes(path), job.SaveToBytes());
}

void TstJobFileSave::saveIntoMissingFolder()
{
    TRapportPenetro job(m_settings);
    job.NewReport();
    job.Modifie = true;
    // The folder "absent" is never made; the save must fail rather than create it.
    job.NomFichier = m_dir->path() + QStringLiteral("/absent/Chantier.KLD");
    try {
        job.SaveToFile();
        QFAIL("the save succeeded");
    } catch (const std::runtime_error& e) {
        // The error message names the file the user tried to save.
        QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("Chantier.KLD")));
    }
    QVERIFY(job.Modifie);
    // The failed save changes neither the job's modified flag nor the disk.
    QVERIFY(!QFileInfo::exists(job.NomFichier));
}

void TstJobFileSave::backupWithAndWithoutLinks_data()
{
    // 0 lets hard links work; EPERM and EXDEV make each link fail as the comment on refuseLinks
    // describes, so the save must copy instead.
    QTest::addColumn<int>("linkError");
    QTest::newRow("linked") << 0;
    QTest::newRow("filesystem without links") << EPERM;
    QTest::newRow("backups on another filesystem") << EXDEV;
}

void TstJobFileSave::backupWithAndWithoutLinks()
{
    QFETCH(int, linkError);
    const QString path = reports() + QStringLiteral("Chantier.KLD");
    const QByteArray original = encode(richJob(), 48271);
    writeFile(path, original);
    // Kept to tell a linked backup, which shares this inode, from a copy, which has its own.
    const ino_t originalInode = inode(path);
    TRapportPenetro job(m_settings);
    QCOMPARE(job.LoadFile(path), LoadResult::Loaded);
    auto edit = [&job](const QString& number) {
        job.Cartouche.NumDossier = number;
        job.Modifie = true;
    };
    edit(QStringLiteral("v2"));
    // The expected bytes are computed here with the same edits the child makes, because the
    // child's memory is not shared with the parent.
    const QByteArray second = job.SaveToBytes();
    edit(QStringLiteral("v3"));
    const QByteArray third = job.SaveToBytes();

    // Two saves in the child: the first makes BK1, the second BAK, with links either working or
    // refused.
    const QString error = inChild(
        [&] {
            edit(QStringLiteral("v2"));
            job.SaveToFile();
            edit(QStringLiteral("v3"));
            job.SaveToFile();
        },
        linkError);
    if (error == QLatin1String(kCannotRefuseLinks))
        QSKIP(kCannotRefuseLinks);
    QCOMPARE(error, QString());
    // The parent reads the files the child wrote; only the disk is shared.
    QCOMPARE(testsupport::readBytes(path), third);
    QCOMPARE(testsupport::readBytes(backups() + QStringLiteral("Chantier.BK1")), original);
    QCOMPARE(testsupport::readBytes(backups() + QStringLiteral("Chantier.BAK")), second);
    // Linked, the first backup is the opened file itself: nothing was copied.
    QCOMPARE(inode(backups() + QStringLiteral("Chantier.BK1")) == originalInode, linkError == 0);
    // QDir::Hidden includes dot files, so no temporary name is left behind in either folder.
    QCOMPARE(QDir(backups()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("Chantier.BAK"), QStringLiteral("Chantier.BK1")}));
    QCOMPARE(QDir(reports()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Chantier.KLD")});
}

void TstJobFileSave::failedSaveKeepsTheBackups_data()
{
    QTest::addColumn<int>("linkError");
    QTest::addColumn<bool>("backupFails");
    // The limit stops the copy of the backup when links are refused, else the job file's write.
    QTest::newRow("backup copy cut short") << EXDEV << true;
    QTest::newRow("backup linked, file write cut short") << 0 << false;
}

void TstJobFileSave::failedSaveKeepsTheBackups()
{
    QFETCH(int, linkError);
    QFETCH(bool, backupFails);
    const QString path = reports() + QStringLiteral("Chantier.KLD");
    const QString bak = backups() + QStringLiteral("Chantier.BAK");
    const QString bk1 = backups() + QStringLiteral("Chantier.BK1");
    const QByteArray original = encode(richJob(), 48271);
    const QByteArray older = encode(zeroJob(), 48271);
    // Makes the limit of 1000 split the two cases: the older backups fit under it, the original
    // does not.
    QVERIFY(original.size() > 1000 && older.size() < 1000);
    writeFile(path, original);
    QVERIFY(QDir().mkpath(backups()));
    writeFile(bak, older);
    writeFile(bk1, older);
    TRapportPenetro job(m_settings);
    QCOMPARE(job.LoadFile(path), LoadResult::Loaded);
    // Cleared so this save goes to BAK, leaving BK1 untouched as the older version.
    job.PremiereSauvegarde = false;
    job.Cartouche.NumDossier = QStringLiteral("v2");

    // The third argument is a 1000-byte file-size limit in the child.
    const QString error = inChild([&] { job.SaveToFile(); }, linkError, 1000);
    if (error == QLatin1String(kCannotRefuseLinks))
        QSKIP(kCannotRefuseLinks);
    // The message names the file whose write failed, followed by the system's reason in
    // parentheses.
    QCOMPARE(error, QStringLiteral("Erreur d'écriture dans le fichier ") + (backupFails ? bak : path)
                        + QStringLiteral(" (") + systemReason("Fichier trop gros", EFBIG) + u')');
    QCOMPARE(testsupport::readBytes(path), original);
    // A backup is always a whole earlier version: the older one, or the file as it was.
    QCOMPARE(testsupport::readBytes(bak), backupFails ? older : original);
    // BK1 is never touched by a save whose PremiereSauvegarde is false.
    QCOMPARE(testsupport::readBytes(bk1), older);
    QCOMPARE(QDir(backups()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("Chantier.BAK"), QStringLiteral("Chantier.BK1")}));
    QCOMPARE(QDir(reports()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Chantier.KLD")});
}

void TstJobFileSave::failedSaveSaysWhy_data()
{
    QTest::addColumn<bool>("fullDisk");
    // Zero passes no limit to inChild.
    QTest::addColumn<qint64>("limit");   // file-size limit in bytes; 0 for none
    QTest::addColumn<int>("tests");      // of a large job; 0 for two small tests and a photo
    QTest::newRow("file-size limit") << false << qint64(100000) << 0;
    QTest::newRow("full disk") << true << qint64(0) << 0;
    // Written in several pieces, the file fails after some of them have gone to the disk.
    QTest::newRow("file-size limit, large job") << false << qint64(3 * KldWriter::BufferSize / 2) << 60;
}

void TstJobFileSave::failedSaveSaysWhy()
{
    // The same message for each, with the system's reason: the user learns what to free.
    QFETCH(bool, fullDisk);
    QFETCH(qint64, limit);
    QFETCH(int, tests);
    // A folder of its own, since the full-disk row mounts a tmpfs over it in the child.
    const QString folder = m_dir->path() + QStringLiteral("/disque/");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("Chantier.KLD");
    TRapportPenetro job(m_settings);
    if (tests > 0) {
        fromJson(largeJob(tests), job);
        // Over twice the limit, so the failure comes mid-file and not at the last piece.
        QVERIFY(job.SaveToBytes().size() > 2 * limit);
    } else {
        fromJson(jobWithTests(2, QStringLiteral("N")), job);
        // 200000 bytes exceed both the 64 KB disk and the 100000-byte limit.
        job.GetTest(1)->Photo = QByteArray(200000, 'p');   // more than the disk or the limit hold
    }
    job.NomFichier = path;
    job.Modifie = true;

    const QString error = inChild(
        [&] {
            // Thrown as an ordinary error so inChild reports the text, which the parent turns into
            // a skip.
            if (fullDisk && !mountSmallDisk(folder))
                throw std::runtime_error(kCannotMount);
            job.SaveToFile();
        },
        0, rlim_t(limit));
    if (error == QLatin1String(kCannotMount))
        QSKIP(kCannotMount);
    // Only the system's reason differs between rows: ENOSPC for the full disk, EFBIG for the size
    // limit.
    QCOMPARE(error, QStringLiteral("Erreur d'écriture dans le fichier ") + path + QStringLiteral(" (")
                        + (fullDisk ? systemReason("Aucun espace disponible sur le périphérique", ENOSPC)
                                    : systemReason("Fichier trop gros", EFBIG))
                        + u')');
    // Nothing is left of the attempt: the disk of the child is gone, the limit left no file.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TstJobFileSave::streamedSave()
{
    // A job whose items fall across the writer's pieces: a text longer than a piece, scrambled
    // from a position that is not a multiple of the table's length; records about a piece long,
    // under, at and over it, handed on partly from where the job holds them; many tests. Checked
    // against the test-side encoder, for the file, for the bytes in memory, and for a later save
    // through the kept buffer.
    QJsonObject json = largeJob(30);
    QJsonObject cartouche = json.value(QLatin1String("cartouche")).toObject();
    // The repeated text is longer than one buffer, so the writer must split it across pieces.
    const QString longText = QString::fromUtf8("é€œ’ Ÿx").repeated(int(KldWriter::BufferSize / 6) + 500);
    QVERIFY(longText.size() > KldWriter::BufferSize);
    cartouche.insert(QLatin1String("Commune"), longText);
    // Bytes of the given size with every 97th byte replaced by its index, so no piece repeats the
    // one before; returned as base64 text, the form the JSON fixtures use.
    const auto base64 = [](qsizetype size, char fill) {
        QByteArray bytes(size, fill);
        for (qsizetype i = 0; i < size; i += 97)
            bytes[i] = char(i);
        return QString::fromLatin1(bytes.toBase64());
    };
    // Half a buffer of logo data puts the following items at uneven offsets within the buffers.
    cartouche.insert(QLatin1String("LogoSuppl"), base64(KldWriter::BufferSize / 2, 'L'));
    json.insert(QLatin1String("cartouche"), cartouche);
    json = [&] {
        QJsonArray tests = json.value(QLatin1String("tests")).toArray();
        QJsonObject t = tests[3].toObject();
        t.insert(QLatin1String("Photo"), base64(KldWriter::BufferSize, 'P'));
        // Raw sizes of one under, a few bytes, one over and three buffers plus seven, so records
        // end before, inside and after a buffer's end.
        t.insert(QLatin1String("Impulsions"),
                 QJsonArray{base64(KldWriter::BufferSize - 1, 'I'), base64(5, 'i'), base64(KldWriter::BufferSize + 1, 'J'),
                            base64(3 * KldWriter::BufferSize + 7, 'K')});
        tests[3] = t;
        QJsonObject out = json;
        out.insert(QLatin1String("tests"), tests);
        return out;
    }();
    // The test-side encoder gives the bytes the job's writer must produce.
    const QByteArray expected = encode(json, 48271);
    QVERIFY(expected.size() > 4 * KldWriter::BufferSize);
    // The text's first piece ends where the first buffer does.
    const qsizetype at = expected.indexOf(le32(std::int32_t(longText.size()))) + 4;
    // Checks that the text starts inside the first buffer and that the room left there is not a
    // multiple of 256, the property the test's own comment asks for.
    QVERIFY(at > 4 && at < KldWriter::BufferSize && (KldWriter::BufferSize - at) % 256 != 0);

    const QString path = reports() + QStringLiteral("Chantier.KLD");
    // A file to open first, so the saves below make real backups.
    writeFile(path, encode(zeroJob(), 48271));
    TRapportPenetro job(m_settings);
    QCOMPARE(job.LoadFile(path), LoadResult::Loaded);
    fromJson(json, job);
    job.SaveToFile();
    QCOMPARE(testsupport::readBytes(path), expected);
    // The same bytes from memory as from the file.
    QCOMPARE(job.SaveToBytes(), expected);
    job.SaveToFile();
    QCOMPARE(testsupport::readBytes(path), expected);
    // The second save's backup is the first save's file, and BK1 still holds the zero job as
    // opened.
    QCOMPARE(testsupport::readBytes(backups() + QStringLiteral("Chantier.BAK")), expected);
    QCOMPARE(testsupport::readBytes(backups() + QStringLiteral("Chantier.BK1")), encode(zeroJob(), 48271));
}

void TstJobFileSave::saveMemory()
{
    // A save needs a piece of the file beside the job, never the whole file: what it adds is the
    // same few megabytes (most of them the sanitizer's) whatever the job's size.
    TRapportPenetro job(m_settings);
    fromJson(largeJob(300), job);
    job.NomFichier = reports() + QStringLiteral("Chantier.KLD");
    const qsizetype size = job.SaveToBytes().size();
    // More than sixteen buffers, so keeping the whole file in memory would show up far above the
    // quarter-size bound checked below.
    QVERIFY(size > 16 * KldWriter::BufferSize);
    // The second brace argument is passed to runInChild as given; the child's peak memory growth
    // is reported back in peakGrowthKb.
    const testsupport::ChildResult r = testsupport::runInChild(
        [&] {
            job.SaveToFile();
            job.SaveToFile();   // the second one with a backup, through the same buffer
            return QStringLiteral("saved");
        },
        {0, 120000});
    QVERIFY(r.finished);
    QCOMPARE(r.message, QStringLiteral("saved"));
    // Peak growth must stay under a quarter of the file's size, e.g. under 5000 kB for a 20000 kB
    // file.
    QVERIFY2(r.peakGrowthKb * 1024 < size / 4,
             qPrintable(QStringLiteral("%1 kB for a file of %2 kB").arg(r.peakGrowthKb).arg(size / 1024)));
    // The child wrote the file; the parent's job produces the same bytes.
    QCOMPARE(testsupport::readBytes(job.NomFichier), job.SaveToBytes());
}

void TstJobFileSave::killedAtAnyMoment_data()
{
    QTest::addColumn<int>("linkError");
    QTest::newRow("linked backup") << 0;
    // EXDEV makes the backup a copy, with writes of its own that can be interrupted.
    QTest::newRow("copied backup") << EXDEV;
}

void TstJobFileSave::killedAtAnyMoment()
{
    // The save runs in a child stopped at each system call in turn and killed at the n-th, for
    // every n until one run completes: whatever the moment, the job file is the old or the new
    // one whole, and every backup a whole earlier version.
    QFETCH(int, linkError);
    const QString path = reports() + QStringLiteral("Chantier.KLD");
    const QString bak = backups() + QStringLiteral("Chantier.BAK");
    // Three distinct versions: older in BAK, old as the job file, and the fresh three-test job to
    // be saved.
    const QByteArray older = encode(jobWithTests(1, QStringLiteral("O")), 48271);
    const QByteArray old = encode(jobWithTests(2, QStringLiteral("A")), 48271);
    TRapportPenetro job(m_settings);
    fromJson(jobWithTests(3, QStringLiteral("N")), job);
    job.NomFichier = path;
    // With PremiereSauvegarde false the save replaces BAK with the current file and does not touch
    // BK1.
    job.PremiereSauvegarde = false;
    job.Modifie = true;
    const QByteArray fresh = job.SaveToBytes();

    bool completed = false;
    // stop counts tracer stops; each round kills one stop later, until a round ends with the save
    // done.
    int stop = 1;
    for (; !completed; ++stop) {
        // New files each round: a linked backup shares the job file's inode.
        QVERIFY(QDir(reports()).removeRecursively());
        QVERIFY(QDir().mkpath(backups()));
        writeFile(path, old);
        writeFile(bak, older);

        const pid_t pid = ::fork();
        if (pid == 0) {
            // Exit codes 2 and 4 tell the parent to skip; 3 means the save threw, which fails the
            // exit-code check below.
            if (linkError != 0 && !refuseLinks(linkError))
                ::_exit(2);
            // The child stops itself after PTRACE_TRACEME so the parent can set options before the
            // save's first call.
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
                ::_exit(4);
            ::raise(SIGSTOP);
            try {
                job.SaveToFile();
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
            QSKIP(kCannotRefuseLinks);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 4)
            QSKIP("this system does not let a test trace its children");
        QVERIFY(WIFSTOPPED(status));
        ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
        // PTRACE_SYSCALL stops both on entry to a call and on its exit, so calls counts both and
        // the kill falls either before or after a call takes effect.
        int calls = 0;
        int pending = 0;
        for (;;) {
            ::ptrace(PTRACE_SYSCALL, pid, nullptr, pending);
            pending = 0;
            ::waitpid(pid, &status, 0);
            // The child exited on its own: every stop passed without reaching stop.
            if (!WIFSTOPPED(status))
                break;
            if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
                pending = WSTOPSIG(status);
            } else if (++calls == stop) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
        }
        // True only when the save finished before reaching the stop count; that is the last round.
        completed = WIFEXITED(status);
        if (completed)
            QCOMPARE(WEXITSTATUS(status), 0);

        const QByteArray file = testsupport::readBytes(path);
        // At every moment the job file is either the old version or the fresh one, never a
        // mixture.
        if (file != old && file != fresh)
            QFAIL(qPrintable(QStringLiteral("killed at call %1: the job file is damaged").arg(stop)));
        // BAK is either the older version or the old one, never partly written.
        if (testsupport::readBytes(bak) != older && testsupport::readBytes(bak) != old)
            QFAIL(qPrintable(QStringLiteral("killed at call %1: the backup is damaged").arg(stop)));
        // A link left under its temporary name is a whole version too.
        for (const QString& name : QDir(backups()).entryList(QDir::Files | QDir::Hidden)) {
            // Any name in the backup folder, including a temporary one left by the kill, must hold
            // a whole earlier version.
            const QByteArray kept = testsupport::readBytes(backups() + name);
            if (kept != older && kept != old)
                QFAIL(qPrintable(QStringLiteral("killed at call %1: %2 is damaged").arg(stop).arg(name)));
        }
        if (completed) {
            QCOMPARE(file, fresh);
            QCOMPARE(testsupport::readBytes(bak), old);
        }
    }
    // The save took more than ten stops, so the rounds did interrupt it at many points.
    QVERIFY(stop > 10);
}

void TstJobFileSave::recovery_data()
{
    QTest::addColumn<bool>("withBk1");
    QTest::addColumn<bool>("withBak");
    // When set, the first recovery name already holds a file, which must not be overwritten.
    QTest::addColumn<bool>("earlierCopy");
    QTest::newRow("both backups") << true << true << false;
    QTest::newRow("backup only") << false << true << false;
    QTest::newRow("no backup") << false << false << false;
    QTest::newRow("an earlier recovery copy is kept") << true << true << true;
}

void TstJobFileSave::recovery()
{
    QFETCH(bool, withBk1);
    QFETCH(bool, withBak);
    QFETCH(bool, earlierCopy);
    const QString path = reports() + QStringLiteral("Chantier.KLD");
    // Cut to 300 bytes, the file fails to read as a damaged one.
    writeFile(path, encode(richJob(), 48271).left(300));
    QVERIFY(QDir().mkpath(backups()));
    const QByteArray bk1 = encode(jobWithTests(1, QStringLiteral("A")), 48271);
    const QByteArray bak = encode(jobWithTests(3, QStringLiteral("B")), 48271);
    if (withBk1)
        writeFile(backups() + QStringLiteral("Chantier.BK1"), bk1);
    if (withBak)
        writeFile(backups() + QStringLiteral("Chantier.BAK"), bak);
    // BK1 becomes copy 1 and BAK copy 2; a taken name gets " (2)" added before the extension.
    const QString copy1 = reports() + QStringLiteral("Chantier - Restaure 1.KLD");
    const QString copy2 = reports() + QStringLiteral("Chantier - Restaure 2.KLD");
    const QString copy1b = reports() + QStringLiteral("Chantier - Restaure 1 (2).KLD");
    if (earlierCopy)
        writeFile(copy1, QByteArray("work saved earlier"));

    TRapportPenetro job(m_settings);
    job.NewReport();
    const QJsonObject before = content(job);
    // The failed load leaves the job as NewReport made it.
    QCOMPARE(job.LoadFile(path), LoadResult::Damaged);
    QCOMPARE(content(job), before);
    const LoadFailure failure = job.RecoverFailedLoad(path, LoadResult::Damaged);
    // After a failed load the job is renamed NOUVEAU.KLD in the same folder.
    QCOMPARE(job.NomFichier, reports() + QStringLiteral("NOUVEAU.KLD"));

    QStringList made;
    if (withBk1) {
        // With an earlier copy present, BK1's copy goes to the " (2)" name instead.
        const QString c1 = earlierCopy ? copy1b : copy1;
        QCOMPARE(testsupport::readBytes(c1), bk1);
        made << c1;
    }
    if (earlierCopy)
        QCOMPARE(testsupport::readBytes(copy1), QByteArray("work saved earlier"));
    if (withBak) {
        QCOMPARE(testsupport::readBytes(copy2), bak);
        made << copy2;
    }

    QString expected;
    // Without a recovery copy the message says that no backup exists; otherwise it lists each
    // copy, one per line after a blank line.
    if (made.isEmpty()) {
        expected = QStringLiteral("Impossible de lire le fichier ") + path
                   + QStringLiteral("\nLes données sont corrompues et aucune sauvegarde n'existe sur ce poste."
                                    "\nOpération abandonnée...");
    } else {
        expected = QStringLiteral("Impossible de lire le fichier ") + path
                   + QStringLiteral("\nLes données sont corrompues.\n"
                                    "Les fichiers suivants ont été récupérés du dossier de sauvegarde :\n\n");
        for (const QString& c : made)
            expected += QStringLiteral("   - ") + c + u'\n';
        expected += QStringLiteral("\nOuvrez chacun de ces fichiers et conservez celui contenant le plus de données.");
    }
    // The error box that shows it is checked with the open command (tests/app/tst_jobfile_boxes).
    QVERIFY(failure.copyErrors.isEmpty());
    // Line breaks are normalised so the text compares whatever break the platform uses.
    QCOMPARE(plat::normaliseLineBreaks(failure.text), expected);
    QVERIFY(m_dialogs.shown().empty());

    // A recovery copy opens as a job.
    if (!made.isEmpty()) {
        TRapportPenetro recovered(m_settings);
        QCOMPARE(recovered.LoadFile(made.first()), LoadResult::Loaded);
    }
}

void TstJobFileSave::recoveryCopyFails()
{
    const QString path = reports() + QStringLiteral("Chantier.KLD");
    // Five bytes too short to be a job: the load reports it damaged.
    writeFile(path, QByteArray("\x8F\xBC\x00\x00\x01", 5));
    QVERIFY(QDir().mkpath(backups()));
    writeFile(backups() + QStringLiteral("Chantier.BK1"), encode(richJob(), 48271));
    TRapportPenetro job(m_settings);
    job.NewReport();
    QCOMPARE(job.LoadFile(path), LoadResult::Damaged);
    LoadFailure failure;
    {
        // The copy cannot be written whole.
        testsupport::ScopedFileSizeLimit limit(100);
        QVERIFY(limit.ok());
        failure = job.RecoverFailedLoad(path, LoadResult::Damaged);
    }
    // One error per failed copy; the copy of BK1 is the only one attempted, as there is no BAK.
    QCOMPARE(failure.copyErrors.size(), 1);
    QVERIFY2(failure.copyErrors[0].startsWith(QStringLiteral("Erreur d'écriture dans le fichier ") + reports()
                                              + QStringLiteral("Chantier - Restaure 1.KLD")),
             qPrintable(failure.copyErrors[0]));
    // No part of a copy stays.
    QCOMPARE(QDir(reports()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("Chantier.KLD")});
    // With no copy made the message only says the data are damaged: no list, and no line saying
    // that no backup exists.
    QCOMPARE(plat::normaliseLineBreaks(failure.text), QStringLiteral("Impossible de lire le fichier ") + path
                                                          + QStringLiteral("\nLes données sont corrompues."));
    // The job is renamed even when every copy fails.
    QCOMPARE(job.NomFichier, reports() + QStringLiteral("NOUVEAU.KLD"));
}

void TstJobFileSave::merge()
{
    const QString path = reports() + QStringLiteral("Chantier.KLD");
    writeFile(path, encode(jobWithTests(2, QStringLiteral("A")), 48271));
    QJsonObject other = jobWithTests(3, QStringLiteral("B"));
    QJsonObject header = other.value(QLatin1String("header")).toObject();
    // The merged file's header differs from the job's, so the test can see which header the merge
    // keeps.
    header.insert(QLatin1String("MargeH"), 31);
    header.insert(QLatin1String("Cartouche1"), QStringLiteral("Autre société"));
    other.insert(QLatin1String("header"), header);
    QJsonObject cartouche = other.value(QLatin1String("cartouche")).toObject();
    cartouche.insert(QLatin1String("Commune"), QStringLiteral("Ailleurs"));
    other.insert(QLatin1String("cartouche"), cartouche);
    // The lower-case extension is accepted for a merge.
    const QString merged = reports() + QStringLiteral("Autre.kld");
    // Encoded as version 48265, which the job takes as its own version after the merge.
    writeFile(merged, encode(other, 48265));

    TRapportPenetro job(m_settings);
    QCOMPARE(job.LoadFile(path), LoadResult::Loaded);
    // Set to 2 so the reset of the current test to 1 by the merge can be seen.
    job.SetCurrentTest(2);

    QVERIFY(job.MergeFile(merged));
    QCOMPARE(job.NbTests(), 5);
    const QStringList names = {"A1", "A2", "B1", "B2", "B3"};
    for (int i = 1; i <= 5; ++i)
        QCOMPARE(job.GetTest(i)->NumEssai, names[i - 1]);
    // The merge resets the current test to the first one.
    QCOMPARE(job.IndexCourant, 1);
    QCOMPARE(job.TestCourant, job.GetTest(1));
    QVERIFY(job.Modifie);
    // PremiereSauvegarde stays as it was after opening, so the next save still keeps the file as
    // opened in BK1.
    QVERIFY(job.PremiereSauvegarde);
    QCOMPARE(job.NomFichier, path);
    // The job takes the merged file's version and header, but keeps its own cartouche.
    QCOMPARE(job.VersionFichier, 48265);
    QCOMPARE(job.Entete.MargeH, std::uint16_t(31));
    QCOMPARE(job.Entete.Cartouche1, QStringLiteral("Autre société"));
    QCOMPARE(job.Cartouche.Commune, QStringLiteral("Évreux"));   // the job keeps its own
    // The merged tests of a 48265 file took the configured test conditions.
    QCOMPARE(job.GetTest(3)->PoidsEnclume, QStringLiteral("11"));
    QVERIFY(m_dialogs.shown().empty());
}

void TstJobFileSave::mergeRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("version");
    // A job's bytes under a .dat name are refused, as is a name without extension; a .KLD with a
    // version the job does not read is refused too.
    QTest::newRow(".dat holding a job") << QStringLiteral("Autre.dat") << 48271;
    QTest::newRow("no extension") << QStringLiteral("Autre") << 48271;
    QTest::newRow("newer version") << QStringLiteral("Autre.KLD") << 48272;
    QTest::newRow("unknown version") << QStringLiteral("Autre.KLD") << 48255;
}

void TstJobFileSave::mergeRefused()
{
    QFETCH(QString, name);
    QFETCH(int, version);
    const QString path = reports() + name;
    QByteArray bytes = encode(richJob(), 48271);
    // The version is the file's first four bytes, stored little-endian.
    bytes.replace(0, 4, le32(version));
    writeFile(path, bytes);
    TRapportPenetro job(m_settings);
    job.NewReport();
    job.AddTest();
    const QJsonObject before = content(job);

    // A refusal returns false without throwing; the message is fetched separately from
    // MergeRefusedMessage.
    QVERIFY(!job.MergeFile(path));
    QCOMPARE(content(job), before);
    // The job is left as it was and not marked as modified.
    QVERIFY(!job.Modifie);
    // The error box that shows it is checked with the merge command (tests/app/tst_jobfile_boxes).
    QCOMPARE(plat::normaliseLineBreaks(TRapportPenetro::MergeRefusedMessage()),
             QStringLiteral("Fichier non reconnu ou réalisé avec\nune version plus récente du logiciel !"));
    QVERIFY(m_dialogs.shown().empty());
}

void TstJobFileSave::mergeReadErrorsLeaveJobUnchanged()
{
    const QString path = reports() + QStringLiteral("Chantier.KLD");
    writeFile(path, encode(jobWithTests(2, QStringLiteral("A")), 48271));
    TRapportPenetro job(m_settings);
    QCOMPARE(job.LoadFile(path), LoadResult::Loaded);
    job.SetCurrentTest(2);
    const QJsonObject before = content(job);

    // A missing file throws rather than returning false like a refused one.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, job.MergeFile(reports() + QStringLiteral("Absent.KLD")));
    const QByteArray full = encode(jobWithTests(3, QStringLiteral("B")), 48271);
    const QString merged = reports() + QStringLiteral("Coupe.KLD");
    // Every cut of the file, byte by byte up to 200 bytes then every 7, must throw and leave the
    // job unchanged; cuts shorter than the last four bytes are not tried.
    for (qsizetype size = 0; size < full.size() - 4; size += (size < 200 ? 1 : 7)) {
        writeFile(merged, full.left(size));
        bool threw = false;
        try {
            job.MergeFile(merged);
        } catch (const std::runtime_error&) {
            threw = true;
        }
        if (!threw)
            QFAIL(qPrintable(QStringLiteral("a merge file cut at %1 bytes was accepted").arg(size)));
        // The current test and the modified flag are checked as well as the content.
        if (content(job) != before || job.IndexCourant != 2 || job.Modifie)
            QFAIL(qPrintable(QStringLiteral("a merge file cut at %1 bytes changed the job").arg(size)));
    }
    QVERIFY(m_dialogs.shown().empty());
}

void TstJobFileSave::limits_data()
{
    QTest::addColumn<int>("tests");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("accepted");
    // 32767 is the largest count a signed 16-bit field holds; one more test or measure line is
    // refused, and exactly 32767 lines save and read back.
    QTest::newRow("32768 tests") << 32768 << 0 << false;
    QTest::newRow("32768 measure lines") << 1 << 32768 << false;
    QTest::newRow("32767 measure lines") << 1 << 32767 << true;
}

void TstJobFileSave::limits()
{
    QFETCH(int, tests);
    QFETCH(int, lines);
    QFETCH(bool, accepted);
    const QString path = reports() + QStringLiteral("Chantier.KLD");
    const QByteArray original = encode(richJob(), 48271);
    writeFile(path, original);
    TRapportPenetro job(m_settings);
    QCOMPARE(job.LoadFile(path), LoadResult::Loaded);
    // The rich job's two tests are topped up one at a time to the row's count.
    while (job.NbTests() < tests)
        job.AddTest();
    // Test 1's measure lines are replaced by exactly the row's number.
    job.GetTest(1)->Mesures.clear();
    for (int i = 0; i < lines; ++i)
        job.GetTest(1)->Mesures.add(QStringLiteral("1.0=1"));
    job.Modifie = true;

    if (accepted) {
        job.SaveToFile();
        TRapportPenetro reread(m_settings);
        QCOMPARE(reread.LoadFile(path), LoadResult::Loaded);
        // The reread job has as many measure lines as the saved one: none is lost at the limit.
        QCOMPARE(reread.GetTest(1)->Mesures.count(), job.GetTest(1)->Mesures.count());
        return;
    }
    try {
        job.SaveToFile();
        QFAIL("the save was not refused");
    } catch (const std::runtime_error& e) {
        // The refusal comes before anything is written.
        QVERIFY(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Enregistrement impossible")));
    }
    QCOMPARE(testsupport::readBytes(path), original);
    // No backup folder was made: the refusal came before the backup step.
    QVERIFY(!QFileInfo::exists(backups()));
    QVERIFY(job.Modifie);
    // Both flags are unchanged, as for any failed save.
    QVERIFY(job.PremiereSauvegarde);
}

void TstJobFileSave::recoveryWithPlantedEntries_data()
{
    QTest::addColumn<QString>("planted");   // what is put in the folders before the load
    QTest::addColumn<QString>("copy");      // the recovery copy made of the first backup, "" none
    QTest::addColumn<QString>("error");     // the copy's error, "" none
    const QString restaure = QStringLiteral("Chantier - Restaure 1.KLD");
    const QString second = QStringLiteral("Chantier - Restaure 1 (2).KLD");
    // A name taken by a link, even one leading nowhere, is kept; the copy takes the next name.
    QTest::newRow("recovery name: link to nowhere") << "dangling" << second << "";
    QTest::newRow("recovery name: link to a document") << "link" << second << "";
    // A backup that is not a regular file is refused at once: no open that blocks, no copy of
    // an endless device, nothing left.
    QTest::newRow("first backup: fifo") << "fifo" << "" << "Impossible d'ouvrir le fichier %1";
    QTest::newRow("first backup: link to /dev/zero") << "zero" << "" << "Impossible d'ouvrir le fichier %1";
    QTest::newRow("first backup: link to a fifo") << "link to fifo" << "" << "Impossible d'ouvrir le fichier %1";
    QTest::newRow("nothing planted") << "" << restaure << "";
}

void TstJobFileSave::recoveryWithPlantedEntries()
{
    QFETCH(QString, planted);
    QFETCH(QString, copy);
    QFETCH(QString, error);
    const QString path = reports() + QStringLiteral("Chantier.KLD");
    const QString bk1 = backups() + QStringLiteral("Chantier.BK1");
    const QString name1 = reports() + QStringLiteral("Chantier - Restaure 1.KLD");
    const QString outside = m_dir->path() + QStringLiteral("/outside");
    const QString document = outside + QStringLiteral("/document.KLD");
    QVERIFY(QDir().mkpath(outside));
    writeFile(document, QByteArray("the user's document"));
    // Five bytes too short to be a job, so the load reports damage and recovery starts.
    writeFile(path, QByteArray("\x8F\xBC\x00\x00\x01", 5));
    QVERIFY(QDir().mkpath(backups()));
    const QByteArray backup = encode(richJob(), 48271);
    // The fifo for the "link to fifo" row lies outside both folders, so only the link to it shows
    // in Sauvegardes.
    const QByteArray fifo = QFile::encodeName(m_dir->path() + QStringLiteral("/pipe"));
    if (planted == QLatin1String("dangling"))
        QVERIFY(QFile::link(outside + QStringLiteral("/nowhere.KLD"), name1));
    else if (planted == QLatin1String("link"))
        QVERIFY(QFile::link(document, name1));
    if (planted == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(bk1).constData(), 0600) == 0);
    } else if (planted == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), bk1));
    } else if (planted == QLatin1String("link to fifo")) {
        QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
        QVERIFY(QFile::link(QFile::decodeName(fifo), bk1));
    } else {
        // In every row but the three special backups, BK1 holds the rich job, to be copied.
        writeFile(bk1, backup);
    }

    // In a child that is killed if anything blocks.
    const testsupport::ChildResult r = testsupport::runInChild([&] {
        TRapportPenetro job(m_settings);
        job.NewReport();
        if (job.LoadFile(path) != LoadResult::Damaged)
            return QStringLiteral("loaded");
        // Copy errors are joined with '|', so an empty message means every copy succeeded.
        return job.RecoverFailedLoad(path, LoadResult::Damaged).copyErrors.join(u'|');
    });
    QVERIFY2(r.finished, r.timedOut ? "the recovery blocked" : "the child failed");
    // An expected error holds %1, filled here with BK1's path.
    QCOMPARE(r.message, error.isEmpty() ? QString() : error.arg(bk1));
    if (!copy.isEmpty())
        QCOMPARE(testsupport::readBytes(reports() + copy), backup);
    // What was planted is as it was; nothing was written where a link leads.
    QCOMPARE(testsupport::readBytes(document), QByteArray("the user's document"));
    // Nothing appeared in the outside folder: no file was made where the dangling link leads.
    QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("document.KLD")});
    // The reports folder ends with the job file, the planted link if any, and the copy; the job's
    // new name NOUVEAU.KLD was not written.
    QStringList expected{QStringLiteral("Chantier.KLD")};
    if (planted == QLatin1String("dangling") || planted == QLatin1String("link"))
        expected << QStringLiteral("Chantier - Restaure 1.KLD");
    if (!copy.isEmpty() && !expected.contains(copy))
        expected << copy;
    expected.sort();
    // QDir::System lists broken symbolic links too, so the dangling link is counted.
    QCOMPARE(QDir(reports()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name), expected);
}

void TstJobFileSave::backupOverPlantedLink_data()
{
    QTest::addColumn<int>("linkError");
    QTest::newRow("linked") << 0;
    QTest::newRow("copied: backups on another filesystem") << EXDEV;
}

void TstJobFileSave::backupOverPlantedLink()
{
    // A link planted under the backup's name is replaced by the backup; the document it led to
    // stays as it was, whether the backup is a link of the job file or a copy of it.
    QFETCH(int, linkError);
    const QString path = reports() + QStringLiteral("Chantier.KLD");
    const QString bak = backups() + QStringLiteral("Chantier.BAK");
    const QString document = m_dir->path() + QStringLiteral("/document.txt");
    const QByteArray original = encode(richJob(), 48271);
    writeFile(path, original);
    writeFile(document, QByteArray("the user's document"));
    QVERIFY(QDir().mkpath(backups()));
    // The symbolic link stands where the save will write BAK.
    QVERIFY(QFile::link(document, bak));
    TRapportPenetro job(m_settings);
    QCOMPARE(job.LoadFile(path), LoadResult::Loaded);
    // Cleared so this save writes BAK, the name the link was planted under.
    job.PremiereSauvegarde = false;
    job.Cartouche.NumDossier = QStringLiteral("v2");
    const QString error = inChild([&] { job.SaveToFile(); }, linkError);
    if (error == QLatin1String(kCannotRefuseLinks))
        QSKIP(kCannotRefuseLinks);
    QCOMPARE(error, QString());
    QCOMPARE(testsupport::readBytes(document), QByteArray("the user's document"));
    QFileInfo info(bak);
    // The backup is a regular file now, not the planted link.
    QVERIFY(!info.isSymLink());
    QCOMPARE(testsupport::readBytes(bak), original);
    // Only BAK: with PremiereSauvegarde cleared the save makes no BK1, and nothing is left under a
    // temporary name.
    QCOMPARE(QDir(backups()).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{QStringLiteral("Chantier.BAK")});
}

void TstJobFileSave::loadNeverBlocks_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("fifo") << QStringLiteral("fifo");
    QTest::newRow("link to /dev/zero") << QStringLiteral("zero");
}

void TstJobFileSave::loadNeverBlocks()
{
    // A job file that is no regular file reads as a damaged one (and a merge is refused with the
    // message of a file that cannot be opened), at once.
    QFETCH(QString, planted);
    const QString path = reports() + QStringLiteral("Chantier.KLD");
    // A fifo would block an open for reading until a writer appears, and /dev/zero never ends.
    if (planted == QLatin1String("fifo"))
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    // The second argument is passed to runInChild as given; a load that hangs is reported as
    // timedOut.
    const testsupport::ChildResult r = testsupport::runInChild([&] {
        TRapportPenetro job(m_settings);
        job.NewReport();
        const bool damaged = job.LoadFile(path) == LoadResult::Damaged;
        QString merge;
        try {
            job.MergeFile(path);
        } catch (const std::runtime_error& e) {
            merge = QString::fromUtf8(e.what());
        }
        // The reply records both results, e.g. "damaged|Impossible d'ouvrir le fichier …" when
        // both behave.
        return (damaged ? QStringLiteral("damaged|") : QStringLiteral("read|")) + merge;
    }, {0, 10000});
    QVERIFY2(r.finished, r.timedOut ? "the load blocked" : "the child failed");
    QCOMPARE(r.message, QStringLiteral("damaged|Impossible d'ouvrir le fichier ") + path);
}

void TstJobFileSave::mergePastTheTestLimit()
{
    // Refused at the merge, the job as it was, rather than merged and then refused at each save;
    // a merge that fills the job to its last place goes in.
    const QString merged = reports() + QStringLiteral("Autre.KLD");
    writeFile(merged, encode(jobWithTests(3, QStringLiteral("B")), 48271));
    TRapportPenetro job(m_settings);
    // 32765 tests plus the file's 3 would make 32768, one over the limit.
    while (job.NbTests() < 32765)
        job.AddTest();
    // Test 5 is set as current so the check below shows the refused merge leaves it in place.
    job.SetCurrentTest(5);
    // Kept to check that a refused merge takes nothing from the merged file's header either.
    const TEnteteRapport header = job.Entete;
    try {
        job.MergeFile(merged);
        QFAIL("the merge was not refused");
    } catch (const std::length_error& e) {
        // The message gives the file's test count, the total the job would reach, and the limit;
        // its line break is "\r\n".
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("Fusion impossible : avec les 3 essais du fichier ") + merged
                     + QStringLiteral(", le rapport compterait 32768 essais.\r\n"
                                      "Un rapport ne peut pas contenir plus de 32767 essais."));
    }
    QCOMPARE(job.NbTests(), 32765);
    QCOMPARE(job.IndexCourant, 5);
    QCOMPARE(job.Entete.MargeH, header.MargeH);
    // A refused merge does not mark the job as modified.
    QVERIFY(!job.Modifie);

    // One test fewer makes room for the 3 merged ones: 32764 + 3 = 32767, the limit exactly.
    job.DeleteTest(1);
    // Reset so the flag checked below can only have been set by the merge.
    job.Modifie = false;
    QVERIFY(job.MergeFile(merged));
    QCOMPARE(job.NbTests(), 32767);
    // The last merged test ends in the last place the job can hold.
    QCOMPARE(job.GetTest(32767)->NumEssai, QStringLiteral("B3"));
    QVERIFY(job.Modifie);
}

QTEST_GUILESS_MAIN(TstJobFileSave)
#include "tst_jobfile_save.moc"
