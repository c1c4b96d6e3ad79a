// The user-curve file: golden bytes, round trip, damaged streams and the atomic write.
#include "view/penetro/CourbesRefFile.h"

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QtEndian>
#include <QtTest>
#include <sys/stat.h>

using CurveTable::CurveRow;

namespace {

QByteArray fixture(const QString& name)
{
    QFile f(testsupport::dataPath("courbes/" + name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// Eleven cells, the layout of one curve row: nature, state, layer, then eight values; its encoding
// is the 364-byte golden file.
CurveRow oneCurve()
{
    return {"X1", "h", "q3", "1", "1", "1", "1", "1", "1", "1", "1"};
}

// Overwrites four bytes at offset with value as a little-endian 32-bit integer; the buffer must
// already reach offset + 4.
void setInt(QByteArray& bytes, qsizetype offset, qint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

// Keeps the recorded total length in step with a mutated stream.
QByteArray withLength(QByteArray bytes)
{
    // Offset 4 holds the stream's total length, which Decode checks against the real size, so a
    // mutation that changes the size needs this to reach the part it means to test.
    setInt(bytes, 4, qint32(bytes.size()));
    return bytes;
}

} // namespace

class TestCourbesFile : public QObject {
    Q_OBJECT
private slots:
    void goldenBytes_data()
    {
        QTest::addColumn<QList<CurveRow>>("rows");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("size");
        // 281 bytes is the stream with no row; each row adds 70 bytes plus its texts, so oneCurve
        // with 13 characters of text gives 281 + 70 + 13 = 364.
        QTest::newRow("empty list") << QList<CurveRow>{} << "empty.dat" << 281;
        QTest::newRow("one curve") << QList<CurveRow>{oneCurve()} << "one_curve.dat" << 364;
    }
    void goldenBytes()
    {
        QFETCH(QList<CurveRow>, rows);
        QFETCH(QString, file);
        QFETCH(int, size);
        const QByteArray golden = fixture(file);
        QCOMPARE(golden.size(), size);
        QCOMPARE(CurveFile::Encode(rows), golden);
        QCOMPARE(CurveFile::Decode(golden), rows);
    }

    void roundTripKeepsTextsAndOrder()
    {
        const QList<CurveRow> rows = {
            {"Sé", "", "q4", "1.5", "", "3", "4", "5", "6", "7", "8"},
            oneCurve(),
            {"Nœud", "m", "q2", "0", "0", "0", "0", "0", "0", "0", "100000"},
        };
        const QByteArray bytes = CurveFile::Encode(rows);
        // 281 + 70 N + T bytes, texts in Windows-1252 (one byte per character here).
        qsizetype t = 0;
        for (const CurveRow& r : rows)
            for (const QString& c : r)
                t += c.size();
        QCOMPARE(bytes.size(), 281 + 70 * rows.size() + t);
        // é is the single byte 0xE9 in the stream, which shows the texts are not written as UTF-8.
        QVERIFY(bytes.contains("S\xe9"));
        QCOMPARE(CurveFile::Decode(bytes), rows);
    }

    void nodesGiveTheListOrder()
    {
        // Two row records that the nodes show in reverse order.
        const QList<CurveRow> rows = CurveFile::Decode(fixture("two_reordered.dat"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).mid(0, 4), (QStringList{"Y\u00e9", "m", "q2", "3.5"}));
        QCOMPARE(rows.at(1).mid(0, 3), (QStringList{"Z9", "", "q4"}));
    }

    void cellWithoutValueReadsEmpty()
    {
        // Cell flag 1 carries no text.
        QByteArray bytes = CurveFile::Encode({{"", "h", "q3", "1", "1", "1", "1", "1", "1", "1", "1"}});
        // 277 is where the first row record starts in a one-row stream; its first 7 bytes are the
        // six-letter row mark and the byte saying the row exists, so the first cell begins here as
        // flag 0 and a zero text length.
        const qsizetype cell = 277 + 7;
        QCOMPARE(bytes.mid(cell, 5), QByteArray("\0\0\0\0\0", 5));
        // Replacing those five bytes with the lone flag 1 shortens the stream by four bytes, hence
        // withLength before decoding.
        bytes.remove(cell, 5);
        bytes.insert(cell, '\x01');
        QCOMPARE(CurveFile::Decode(withLength(bytes)).at(0).at(0), QString());
    }

    void rowsOfCellsWithoutValueAreNotTakenForACountTooLarge()
    {
        // The smallest rows a stream can hold: every cell flagged 1 (18 bytes a row).
        QByteArray bytes = CurveFile::Encode({});
        // The empty stream ends with its four-byte node count of 0; it is cut so the rows can go
        // at 277, with the row count at 273 set to 3.
        bytes.chop(4);
        setInt(bytes, 273, 3);
        for (int i = 0; i < 3; ++i)
            bytes += QByteArray("DXAFMT\0", 7) + QByteArray(11, '\x01');
        // Node count 3, then one 8-byte node per row: the row index and a state of 0.
        bytes += QByteArray("\x03\0\0\0", 4);
        for (qint32 i = 0; i < 3; ++i)
            bytes += QByteArray(1, char(i)) + QByteArray(7, '\0');
        const QList<CurveRow> rows = CurveFile::Decode(withLength(bytes));
        QCOMPARE(rows.size(), 3);
        // A row of flag-1 cells decodes as eleven empty texts.
        QCOMPARE(rows.at(2), CurveRow(11, QString()));
    }

    void damagedStream_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = fixture("one_curve.dat");
        auto at = [&good](qsizetype offset, qint32 value) {
            QByteArray b = good;
            setInt(b, offset, value);
            return b;
        };
        auto replaced = [&good](qsizetype offset, const QByteArray& with) {
            QByteArray b = good;
            b.replace(offset, with.size(), with);
            return b;
        };
        // A row is 7 bytes of mark and flag, then per cell a flag byte and a four-byte text length
        // before the text; rows + 7 is the first flag, rows + 8 its length.
        const qsizetype rows = 277;                 // first row record
        // The stream ends with the node count and one 8-byte node: index at +4, state at +8.
        const qsizetype nodes = 364 - 12;           // node count
        QTest::newRow("length too small") << at(4, 363);
        QTest::newRow("length too large") << at(4, 365);
        QTest::newRow("cut file") << good.left(300);
        QTest::newRow("cut file, length fixed") << withLength(good.left(300));
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("stamp") << replaced(0, QByteArray("\x02\x00\x05\x00", 4));
        QTest::newRow("section name") << replaced(12, "DataControllerX");
        QTest::newRow("section length") << at(8, 14);
        QTest::newRow("ten columns") << at(27, 10);
        QTest::newRow("type name") << replaced(35, "TcxIntegerValueTyp");
        // Offset 8 is the section length, here made huge; a length reaching past the end must be
        // refused rather than read.
        QTest::newRow("huge text length") << at(8, 0x7FFFFFFF);
        QTest::newRow("negative text length") << at(31, -1);
        QTest::newRow("cell text past the end") << at(rows + 8, 0x7FFFFFFF);
        QTest::newRow("negative row count") << at(273, -1);
        QTest::newRow("huge row count") << at(273, 0x7FFFFFFF);
        QTest::newRow("two rows announced") << at(273, 2);
        QTest::newRow("row mark") << replaced(rows, "DXAFMX");
        QTest::newRow("row does not exist") << replaced(rows + 6, "\x01");
        QTest::newRow("bad cell flag") << replaced(rows + 7, "\x02");
        // The node count must equal the row count.
        QTest::newRow("node count differs") << at(nodes, 2);
        QTest::newRow("node index out of range") << at(nodes + 4, 1);
        QTest::newRow("negative node index") << at(nodes + 4, -1);
        // State 4 marks a node with children, which the decoder refuses; other state bits are
        // ignored, as a later test shows.
        QTest::newRow("node with children") << at(nodes + 8, 4);
        QTest::newRow("trailing bytes") << withLength(good + QByteArray(4, '\0'));
        QByteArray twice = CurveFile::Encode({oneCurve(), oneCurve()});
        // twice.size() - 8 is the index of the last node; with both nodes naming row 0, row 1 goes
        // unshown and row 0 is shown twice.
        setInt(twice, twice.size() - 8, 0);   // both nodes name row 0
        QTest::newRow("row shown twice") << twice;
    }
    void damagedStream()
    {
        QFETCH(QByteArray, bytes);
        try {
            CurveFile::Decode(bytes);
            QFAIL("a damaged stream was accepted");
        } catch (const CurveFile::FormatError& e) {
            QCOMPARE(QString(e.what()), QString("Invalid stream format"));
        }
    }

    void nodeStateBitsOtherThanChildrenAreIgnored()
    {
        QByteArray bytes = fixture("one_curve.dat");
        // The last four bytes are the only node's state: bits 1, 2 and 8 pass, while bit 4 is
        // refused.
        setInt(bytes, bytes.size() - 4, 0x1 | 0x2 | 0x8);
        QCOMPARE(CurveFile::Decode(bytes), QList<CurveRow>{oneCurve()});
    }

    void writeReplacesTheFileWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("sub/" + QString(CurveFile::FileName));
        CurveFile::Write(path, {oneCurve(), oneCurve()});   // creates the folder
        // The second, shorter write must leave exactly the one-curve bytes, with no tail of the
        // first file and no other file beside it.
        CurveFile::Write(path, {oneCurve()});
        QCOMPARE(CurveFile::Read(path), QList<CurveRow>{oneCurve()});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), fixture("one_curve.dat"));
        QCOMPARE(QDir(dir.filePath("sub")).entryList(QDir::Files), QStringList{CurveFile::FileName});
    }

    void failedWriteThrowsAndKeepsTheOldFile()
    {
        QTemporaryDir dir;
        // The target is a folder holding the old file: the write cannot replace it.
        const QString path = dir.filePath("target");
        QVERIFY(QDir(dir.path()).mkdir("target"));
        QFile old(path + "/keep");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // A folder cannot be replaced by a file, so Write throws std::runtime_error, and the old
        // folder and its 3-byte file must stay untouched.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, CurveFile::Write(path, {oneCurve()}));
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(QFileInfo(path + "/keep").size(), 3);
    }

    // A file that cannot be a curve file is refused before it is read whole: a FIFO or a
    // device never read, a huge file whose recorded length is not its own after 8 bytes.
    void refusedUnread_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("message");
        const QString cannot = QStringLiteral("Impossible de lire le fichier %1 !");
        QTest::newRow("fifo") << "fifo" << cannot;
        QTest::newRow("link to /dev/zero") << "zero" << cannot;
        QTest::newRow("1 GB sparse file") << "sparse" << QString(CurveFile::InvalidFormat);
        QTest::newRow("1 GB file behind a sound start") << "sound start" << QString(CurveFile::InvalidFormat);
    }
    void refusedUnread()
    {
        QFETCH(QString, planted);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(CurveFile::FileName);
        QVERIFY(testsupport::plantUnreadable(path, planted,
                                             planted == "sound start" ? fixture("one_curve.dat") : QByteArray()));
        // The read runs in a child process, so a read that blocks on a FIFO shows as a timeout
        // instead of hanging the tests, and its memory growth is measured apart.
        const testsupport::ChildResult r = testsupport::runInChild([&] {
            CurveFile::Read(path);
            return QStringLiteral("read");
        });
        QVERIFY2(r.finished, r.timedOut ? "the read blocked" : "the child failed");
        QCOMPARE(r.message, QStringLiteral("exception: ") + message.arg(path));
        // Growth under 64 MB shows the 1 GB files were refused without being read whole.
        QVERIFY2(r.peakGrowthKb < 64 * 1024, qPrintable(QString::number(r.peakGrowthKb)));
    }

    void fileToRead()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath("data.dat");
        const QString program = dir.filePath("program.dat");
        QCOMPARE(CurveFile::FileToRead(data, program), QString());
        QFile p(program);
        QVERIFY(p.open(QIODevice::WriteOnly));
        p.close();
        QCOMPARE(CurveFile::FileToRead(data, program), program);
        QFile d(data);
        QVERIFY(d.open(QIODevice::WriteOnly));
        d.close();
        // When both exist, the data-folder file is taken over the program-folder one.
        QCOMPARE(CurveFile::FileToRead(data, program), data);
    }
};

QTEST_GUILESS_MAIN(TestCourbesFile)
#include "tst_courbes_file.moc"
