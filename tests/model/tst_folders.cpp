/*
 * Checks the folder helpers and CopyFileStream. LessLastFour drops four trailing characters, the
 * special and data folders are compared with the Qt standard locations and the program folder,
 * with or without a trailing slash. The copy tests write their files into a fresh temporary folder
 * and try sizes around 10,240 bytes, the block boundary the short-write rows use. Failures must
 * surface as std::runtime_error: a missing source, a missing target folder, a copy onto itself,
 * and writes cut short by a lowered file-size limit or by /dev/full.
 */
#include "model/Folders.h"
#include "model/Pictures.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <stdexcept>

#include <sys/resource.h>

class TstFolders : public QObject {
    Q_OBJECT
private slots:
    void lessLastFour()
    {
        // "JOB.KLD" loses ".KLD"; "A.K", shorter than four characters, gives an empty string, as
        // the empty name does.
        QCOMPARE(LessLastFour("JOB.KLD"), QString("JOB"));
        QCOMPARE(LessLastFour("A.K"), QString());
        QCOMPARE(LessLastFour(""), QString());
    }

    void folders()
    {
        const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QVERIFY(!generic.isEmpty());
        // Both sides get a slash and "//" collapses, so a trailing slash on the standard location
        // makes no difference.
        QCOMPARE(GetSpecialFolder(SpecialFolder::ApplicationData) + u'/', QString(generic + u'/').replace(QStringLiteral("//"), QStringLiteral("/")));
        QVERIFY(!GetSpecialFolder(SpecialFolder::ApplicationData).endsWith(u'/'));
        QVERIFY(!GetSpecialFolder(SpecialFolder::Documents).endsWith(u'/'));
        QCOMPARE(GetSpecialFolder(SpecialFolder::Documents),
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        // Unlike GetSpecialFolder, the data folder ends with a slash.
        QCOMPARE(GetDataFolder(), GetSpecialFolder(SpecialFolder::ApplicationData) + QStringLiteral("/Strativore/"));
        QCOMPARE(GetProgramFolder(), QCoreApplication::applicationDirPath() + u'/');
        QCOMPARE(PhotoFallbackPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/PHOTPERD.JPG"));
    }

    void copyFileStream_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("0") << 0;
        QTest::newRow("1") << 1;
        QTest::newRow("10239") << 10239;
        QTest::newRow("10240") << 10240;
        QTest::newRow("10241") << 10241;
        QTest::newRow("20480") << 20480;
        QTest::newRow("25000") << 25000;
        QTest::newRow("1 MB - 1") << 1024 * 1024 - 1;
        QTest::newRow("1 MB") << 1024 * 1024;
        QTest::newRow("2.5 MB") << 5 * 512 * 1024;
    }
    void copyFileStream()
    {
        QFETCH(int, size);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray data(size, Qt::Uninitialized);
        // 131 is odd, so the bytes cycle through all 256 values (0 gives 7, 1 gives 138), and a
        // block copied to the wrong place changes the result.
        for (int i = 0; i < size; ++i)
            data[i] = char((i * 131 + 7) & 0xFF);
        const QString src = dir.filePath(QStringLiteral("a.KLD"));
        const QString dst = dir.filePath(QStringLiteral("a.BAK"));
        testsupport::writeBytes(src, data);
        // A longer existing destination is truncated.
        testsupport::writeBytes(dst, QByteArray(size + 5000, 'z'));
        CopyFileStream(src, dst);
        QCOMPARE(testsupport::readBytes(dst), data);
        // The source is left as it was.
        QCOMPARE(testsupport::readBytes(src), data);
    }
    void copyFileStreamErrors()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("missing.KLD"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, CopyFileStream(src, dir.filePath(QStringLiteral("x"))));
        const QString real = dir.filePath(QStringLiteral("real.KLD"));
        testsupport::writeBytes(real, QByteArray("content"));
        // Into a missing folder.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 CopyFileStream(real, dir.filePath(QStringLiteral("Sauvegardes/real.BK1"))));
        // Onto itself: refused, and the file is kept.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, CopyFileStream(real, real));
        // The self-copy is refused before the file is truncated.
        QCOMPARE(testsupport::readBytes(real), QByteArray("content"));
    }

    // A copy that the file system cuts short (disk full, file-size limit) is an error, whether
    // the cut falls inside a block, on a block boundary or before the first byte.
    void copyFileStreamShortWrite_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::newRow("cut inside the second block") << 25000 << 15000;
        QTest::newRow("cut on a block boundary") << 25000 << 10240;
        QTest::newRow("cut inside the first block") << 25000 << 5000;
        QTest::newRow("small file cut") << 100 << 50;
        QTest::newRow("nothing may be written") << 10 << 0;
    }
    void copyFileStreamShortWrite()
    {
        QFETCH(int, size);
        QFETCH(int, limit);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString src = dir.filePath(QStringLiteral("a.KLD"));
        const QString dst = dir.filePath(QStringLiteral("a.BAK"));
        testsupport::writeBytes(src, QByteArray(size, 'k'));

        // Lowers the soft file-size limit and restores it, with the previous SIGXFSZ handler, when
        // the scope ends, even when a QVERIFY returns early.
        struct SizeLimit {
            struct rlimit previous {};
            void (*previousHandler)(int) = SIG_DFL;
            bool saved = false;
            bool set(rlim_t bytes)
            {
                if (getrlimit(RLIMIT_FSIZE, &previous) != 0)
                    return false;
                saved = true;
                // With SIGXFSZ ignored, going past the limit makes the write fail instead of
                // ending the process.
                previousHandler = std::signal(SIGXFSZ, SIG_IGN);
                struct rlimit limited = previous;
                // Only the soft limit is lowered; the hard limit is kept, so the previous value
                // can be set back.
                limited.rlim_cur = bytes;
                return setrlimit(RLIMIT_FSIZE, &limited) == 0;
            }
            ~SizeLimit()
            {
                // Nothing was saved when getrlimit failed, so there is nothing to restore.
                if (!saved)
                    return;
                setrlimit(RLIMIT_FSIZE, &previous);
                std::signal(SIGXFSZ, previousHandler);
            }
        };
        bool threw = false;
        QString message;
        {
            SizeLimit sizeLimit;
            QVERIFY(sizeLimit.set(rlim_t(limit)));
            try {
                CopyFileStream(src, dst);
            } catch (const std::runtime_error& e) {
                threw = true;
                message = QString::fromUtf8(e.what());
            }
        }
        QVERIFY2(threw, "a short copy was reported as a success");
        QVERIFY(message.contains(QStringLiteral("Erreur d'écriture")));
        QVERIFY(message.contains(dst));
    }
    void copyFileStreamDiskFull()
    {
        // Every write to /dev/full fails for lack of space; the sizes are one byte, one block and
        // more than two blocks.
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full on this system");
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("a.KLD"));
        for (int size : {1, 10240, 25000}) {
            testsupport::writeBytes(src, QByteArray(size, 'k'));
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, CopyFileStream(src, QStringLiteral("/dev/full")));
        }
    }
};

QTEST_MAIN(TstFolders)
#include "tst_folders.moc"
