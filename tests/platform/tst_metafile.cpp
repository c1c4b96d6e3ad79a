// Logo metafiles are walked record by record before a converter sees them: tables of damaged
// EMF and WMF files, each refused; sound files go through, cut after their end record.
#include "platform/Metafile.h"
#include "platform/MetafileCheck.h"
#include "support/ChildProcess.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>
#include <QtTest>

#include <clocale>
#include <cstring>
#include <initializer_list>
#include <stdexcept>

namespace {

// Each value becomes four little-endian bytes, the byte order of EMF and WMF files, whatever the
// host.
QByteArray u32(std::initializer_list<quint32> values)
{
    QByteArray b;
    for (quint32 v : values) {
        char c[4];
        qToLittleEndian(v, c);
        b.append(c, 4);
    }
    return b;
}

QByteArray u16(std::initializer_list<quint16> values)
{
    QByteArray b;
    for (quint16 v : values) {
        char c[2];
        qToLittleEndian(v, c);
        b.append(c, 2);
    }
    return b;
}

// An unreadable file gives an empty array, which the callers check with QVERIFY where a row
// depends on one.
QByteArray dataFile(const char* name)
{
    QFile f(QStringLiteral(STRATIVORE_TEST_DATA "/metafile/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---- EMF ----
QByteArray emfRecord(quint32 type, QByteArray body)
{
    // Pads with zeros to a multiple of 4: a 13-byte body gains 3 bytes, and a 12-byte body gains
    // (4 - 0) % 4 = 0.
    body.append(QByteArray((4 - body.size() % 4) % 4, '\0'));
    // The size counts the 8 bytes of type and size plus the padded body, so the end record's
    // 12-byte body gives 20.
    return u32({type, quint32(8 + body.size())}) + body;
}

QByteArray emfHeader(quint32 bytes, quint32 records, quint32 offDescription = 0, quint32 nDescription = 0)
{
    // Fourteen four-byte fields, two two-byte fields and seven four-byte fields make 88 bytes. The
    // size lands at byte 48, the count at 52, nDescription at 60 and offDescription at 64. The
    // second field, at byte 4, holds 88.
    return u32({1, 88, 0, 0, 100, 50, 0, 0, 2646, 1323, 0x464D4520, 0x10000, bytes, records}) + u16({3, 0})
           + u32({nDescription, offDescription, 0, 1024, 768, 270, 203});
}

const QByteArray emfEof = emfRecord(14, u32({0, 16, 20}));

// A whole EMF: header, the records, the end record, with sizes and counts that agree.
QByteArray emf(const QByteArrayList& records)
{
    // A rectangle of three values gives a 20-byte record, so the body is 40 bytes, the size is 128
    // and the count is 3: the header and the end record are counted too.
    const QByteArray body = records.join() + emfEof;
    return emfHeader(quint32(88 + body.size()), quint32(records.size() + 2)) + body;
}

// A bitmap record (EMR_STRETCHDIBITS) with the given header and bits right after its fixed part.
QByteArray stretchDibits(const QByteArray& bmi, const QByteArray& bits)
{
    // Eighteen fields make 72 bytes, which after the 8-byte record head put the bitmap header at
    // offset 80 and the bits at 80 plus the header's size, both counted from the record's start.
    const QByteArray fixed = u32({0, 0, 100, 50, 0, 0, 0, 0, 2, 2, 80, quint32(bmi.size()),
                                  quint32(80 + bmi.size()), quint32(bits.size()), 0, 0x00CC0020, 100, 50});
    return emfRecord(81, fixed + bmi + bits);
}

QByteArray bitmapInfo(qint32 width, qint32 height, quint16 bitCount, quint32 compression = 0, quint32 used = 0)
{
    // Three four-byte fields, two two-byte fields and six four-byte fields make the 40-byte header
    // whose first field says 40; used is the fifth field after compression.
    return u32({40, quint32(width), quint32(height)}) + u16({1, bitCount}) + u32({compression, 0, 0, 0, used, 0});
}

QByteArray textOutW(quint32 chars, quint32 offString, const QByteArray& text)
{
    // Seventeen fields take 68 bytes, so with the record head the text starts at offset 76, the
    // offString the sound row passes; chars and offString are the tenth and eleventh fields.
    return emfRecord(84, u32({0, 0, 100, 50, 1, 0x3F800000, 0x3F800000, 10, 30, chars, offString, 0, 0, 0, 100,
                              50, 0})
                             + text);
}

// ---- WMF ----
QByteArray wmfRecord(quint16 function, const QByteArray& params)
{
    // Sizes count 16-bit words: 3 for the four-byte size and two-byte function, plus half the
    // parameter bytes, which are taken to be of even length.
    return u32({quint32(3 + params.size() / 2)}) + u16({function}) + params;
}

// With no parameters this is a 3-word, 6-byte record, the 6 bytes that the no end record row cuts
// off.
const QByteArray wmfEnd = wmfRecord(0, {});

QByteArray wmf(const QByteArrayList& records, quint32 maxRecord = 0, quint16 objects = 2)
{
    const QByteArray body = records.join() + wmfEnd;
    // With no maximum given, the largest word count is read from the first four bytes of each
    // record, the end record included; a nonzero maxRecord is written as given so that rows can
    // claim a false one.
    if (maxRecord == 0)
        for (const QByteArray& r : records + QByteArrayList{wmfEnd})
            maxRecord = qMax(maxRecord, qFromLittleEndian<quint32>(r.constData()));
    // The header is 18 bytes, or 9 words, so the file size is 9 plus half the body. The file size
    // sits at byte 6 and the largest record at byte 12, the offsets that later rows patch.
    return u16({1, 9, 0x0300}) + u32({quint32(9 + body.size() / 2)}) + u16({objects}) + u32({maxRecord})
           + u16({0}) + body;
}

// Two records of two parameters each, five words apiece.
const QByteArray wmfFrame = wmfRecord(0x020B, u16({0, 0})) + wmfRecord(0x020C, u16({100, 100}));

QByteArray stretchDib(const QByteArray& dib)
{
    return wmfRecord(0x0F43, u16({0x0020, 0x00CC, 0, 2, 2, 0, 0, 100, 100, 0, 0}) + dib);
}

// A pattern brush of side x side pixels of one colour, in runs of 255 pixels (8-bit run-length):
// 128 pixels for each byte of the file.
QByteArray runLengthBrush(int side)
{
    // Rounds up to whole runs: side 2048 has 4,194,304 pixels and needs 16,449 runs, while side 64
    // has 4096 pixels and needs 17.
    const qsizetype runs = (qsizetype(side) * side + 254) / 255;
    // Two bytes per run plus two closing bytes: 32,900 bytes for side 2048.
    const QByteArray data = QByteArray("\xff\x00", 2).repeated(runs) + QByteArray("\x00\x01", 2);
    return wmfRecord(0x0142, u16({5, 0}) + bitmapInfo(side, side, 8, 1, 2) + u32({0, 0xFFFFFF}) + data);
}

// Bits of a 2 x 2 bitmap, rows padded to 4 bytes.
const QByteArray rgb2x2 = QByteArray("\x00\x00\xff\x00\x00\xff\x00\x00", 8).repeated(2);
// One padded four-byte row, repeated for the two rows: 8 bytes.
const QByteArray mono2x2 = QByteArray("\x40\x00\x00\x00", 4).repeated(2);

} // namespace

class TstMetafile : public QObject {
    Q_OBJECT
private slots:
    void emfWalk_data();
    void emfWalk();
    void wmfWalk_data();
    void wmfWalk();
    void refusedFilesReachNoConverter_data();
    void refusedFilesReachNoConverter();
    void soundFilesDraw_data();
    void soundFilesDraw();
    void glyphTextAfterTheProgramsText();
    // Runs the same four sound files as soundFilesDraw.
    void sameSvgUnderAFrenchLocale_data() { soundFilesDraw_data(); }
    void sameSvgUnderAFrenchLocale();
    void playerMemoryBoundedTogether_data();
    void playerMemoryBoundedTogether();
};

void TstMetafile::emfWalk_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("accepted");   // length handed on, -1 when refused

    const QByteArray red = dataFile("red.emf");
    QVERIFY(!red.isEmpty());
    QTest::newRow("red rectangle") << red << int(red.size());
    // Twelve trailing bytes are dropped: the accepted length stays that of the file alone.
    QTest::newRow("bytes after the end record are not passed on") << red + QByteArray(12, 'x') << int(red.size());
    QTest::newRow("89 bytes: a header and a stray byte") << dataFile("overread-89.emf") << -1;
    QTest::newRow("no end record") << red.left(red.size() - 20) << -1;
    // An 88-byte header counting one record, with no end record after it.
    QTest::newRow("header alone") << emfHeader(88, 1) << -1;
    // Claims 300 bytes but holds 108, the header and the end record.
    QTest::newRow("size beyond the file") << emfHeader(300, 3) + emfEof << -1;
    // The record claims 400 bytes while only 16 follow its head.
    QTest::newRow("record beyond the file") << emfHeader(116, 3) + u32({43, 400}) + QByteArray(16, '\0') + emfEof << -1;
    // A record size of 26 is not a multiple of 4.
    QTest::newRow("record size not a multiple of 4")
        << emfHeader(118, 3) + u32({43, 26}) + QByteArray(18, '\0') + emfEof << -1;
    // A size of 4 is below the 8 bytes of a record's own head.
    QTest::newRow("record size below 8") << emfHeader(116, 3) + u32({43, 4}) + QByteArray(20, '\0') + emfEof << -1;
    // A second header appears as a record after the first.
    QTest::newRow("two headers") << emf({emfHeader(88, 1)}) << -1;
    // A thousand records are claimed in 108 bytes, which hold only the header and the end record.
    QTest::newRow("record count beyond the file") << emfHeader(108, 1000) + emfEof << -1;
    QTest::newRow("rectangle cut short") << emf({emfRecord(43, u32({0, 0, 100}))}) << -1;
    // The converter adds and subtracts these in 32 bits.
    QTest::newRow("bounds wider than 32 bits") << QByteArray(red).replace(8, 4, u32({0x80000000})) << -1;
    // 0x7FFFFFFF as an edge lies far past 2^30.
    QTest::newRow("ellipse edge beyond 2^30") << emf({emfRecord(42, u32({0, 0, 0x7FFFFFFF, 50}))}) << -1;
    // A count of 1000 points, with room for only two after it.
    QTest::newRow("polyline points beyond the record")
        << emf({emfRecord(4, u32({0, 0, 100, 50, 1000, 0, 0, 100, 50}))}) << -1;
    // 0x40000001 points of four bytes each come to 0x100000004, which wraps to 4 in 32 bits.
    QTest::newRow("polyline16 count wraps") << emf({emfRecord(87, u32({0, 0, 100, 50, 0x40000001, 0}))}) << -1;
    QTest::newRow("bezier without points") << emf({emfRecord(2, u32({0, 0, 100, 50, 0}))}) << -1;
    // This row and the next differ only in the seventh field, 3 against 2; only 2 matches the two
    // points that follow.
    QTest::newRow("polypolygon counts do not add up")
        << emf({emfRecord(8, u32({0, 0, 100, 50, 1, 2, 3, 0, 0, 100, 50}))}) << -1;
    const QByteArray polyPolygon = emf({emfRecord(8, u32({0, 0, 100, 50, 1, 2, 2, 0, 0, 100, 50}))});
    QTest::newRow("polypolygon") << polyPolygon << int(polyPolygon.size());
    QTest::newRow("text beyond the record") << emf({textOutW(1000, 76, u16({'L', 'o'}))}) << -1;
    // An offset near 2^31 lies past any record.
    QTest::newRow("text offset beyond the record") << emf({textOutW(2, 0x7FFFFFF0, u16({'L', 'o'}))}) << -1;
    const QByteArray text = emf({textOutW(2, 76, u16({'L', 'o'}))});
    QTest::newRow("text") << text << int(text.size());
    QTest::newRow("small text beyond the record")
        << emf({emfRecord(108, u32({10, 30, 500, 0x0100, 1, 0x3F800000, 0x3F800000}) + u16({'L', 'o'}))}) << -1;
    QTest::newRow("font cut short") << emf({emfRecord(82, u32({1}) + QByteArray(40, '\0'))}) << -1;
    // The comment claims 200 bytes where its record holds 8 after the head.
    QTest::newRow("comment beyond the record") << emf({emfRecord(70, u32({200, 0x43494447}))}) << -1;
    QTest::newRow("public comment without its second identifier")
        << emf({emfRecord(70, u32({4, 0x43494447}))}) << -1;
    // A 96-byte header record holding a description of four characters.
    const auto described = [](const QByteArray& description) {
        // The size at byte 4 becomes 96: 88 bytes plus four UTF-16 characters, or 8 bytes. With
        // the 20-byte end record the file is 116 bytes.
        return QByteArray(emfHeader(116, 2, 88, 4)).replace(4, 4, u32({96})) + description + emfEof;
    };
    // None of the four characters is a nul.
    QTest::newRow("description without its nul") << described(u16({'a', 'b', 'c', 'd'})) << -1;
    // The header keeps its size of 88, so a description at offset 88 lies outside it.
    QTest::newRow("description beyond the header") << emfHeader(108, 2, 88, 4) + emfEof << -1;
    QTest::newRow("description") << described(u16({'a', 0, 'b', 0})) << 116;
    // Writers that count the text without its nul: the nul still lies in the record.
    QTest::newRow("description counted without its nul")
        << QByteArray(described(u16({'a', 'b', 'c', 0}))).replace(60, 4, u32({3})) << 116;
    // The offsets place a 40-byte header at 80 in a record that is only 80 bytes long.
    QTest::newRow("bitmap header beyond the record")
        << emf({emfRecord(81, u32({0, 0, 100, 50, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 100, 50}))})
        << -1;
    // Two pixels of 3 bytes pad to 8-byte rows, so 200 rows need 1600 bytes while 16 are given.
    QTest::newRow("bitmap rows beyond the bits") << emf({stretchDibits(bitmapInfo(2, 200, 24), rgb2x2)}) << -1;
    // 5000 one-bit pixels make 625 bytes, padded to 628, so the single row is whole; only its
    // width is refused.
    QTest::newRow("bitmap too wide for the converter")
        << emf({stretchDibits(bitmapInfo(5000, 1, 1), QByteArray(628, '\0'))}) << -1;
    // A height of INT_MIN has no positive counterpart in 32 bits.
    QTest::newRow("bitmap height of INT_MIN")
        << emf({stretchDibits(bitmapInfo(2, qint32(0x80000000), 24), rgb2x2)}) << -1;
    // Compression 1 is refused in an EMF bitmap, while the WMF walker accepts it below.
    QTest::newRow("run-length bitmap") << emf({stretchDibits(bitmapInfo(2, 2, 8, 1), rgb2x2)}) << -1;
    // Two hundred palette colours are declared, but no table follows the header.
    QTest::newRow("palette beyond the header")
        << emf({stretchDibits(bitmapInfo(2, 2, 8, 0, 200), rgb2x2)}) << -1;
    // 1 bit per pixel with a one-colour table: pixel 1 names no colour.
    QTest::newRow("pixel beyond the palette")
        << emf({stretchDibits(bitmapInfo(2, 2, 1, 0, 1) + u32({0xFFFFFF}), mono2x2)}) << -1;
    // A two-colour table covers both values a one-bit pixel can take.
    const QByteArray mono = emf({stretchDibits(bitmapInfo(2, 2, 1) + u32({0, 0xFFFFFF}), mono2x2)});
    QTest::newRow("monochrome bitmap") << mono << int(mono.size());
    const QByteArray bitmap = dataFile("bitmap.emf");
    QTest::newRow("24-bit bitmap") << bitmap << int(bitmap.size());
    // The sixth field claims 4000 bytes where only the 16 bytes of rgb2x2 follow.
    QTest::newRow("brush bitmap beyond the record")
        << emf({emfRecord(94, u32({1, 0, 32, 40, 72, 4000}) + bitmapInfo(2, 2, 24) + rgb2x2)}) << -1;
    // A bitblt with nothing but zeros has no bits to check and passes whole.
    QTest::newRow("bitblt without bits paints") << emf({emfRecord(76, QByteArray(92, '\0'))})
                                                << int(emf({emfRecord(76, QByteArray(92, '\0'))}).size());
}

void TstMetafile::emfWalk()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, accepted);
    const QByteArrayView checked = plat::checkedEmf(bytes);
    // An empty view means refused; any other view must end exactly at the end record.
    QCOMPARE(int(checked.isEmpty() ? -1 : checked.size()), accepted);
}

void TstMetafile::wmfWalk_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("accepted");

    const QByteArray red = dataFile("red.wmf");
    QVERIFY(!red.isEmpty());
    QTest::newRow("placeable red rectangle") << red << int(red.size());
    // Three trailing bytes are dropped.
    QTest::newRow("bytes after the end record are not passed on") << red + "xyz" << int(red.size());
    // Built by wmf(), with no placeable header in front.
    const QByteArray plain = wmf({wmfFrame, wmfRecord(0x041B, u16({90, 90, 10, 10}))});
    QTest::newRow("standard header only") << plain << int(plain.size());
    QTest::newRow("19 bytes: the largest record claims 2.2 GB") << dataFile("alloc-19.wmf") << -1;
    // 0x7FFFFFFF words is nearly 4 GB, far past the file.
    QTest::newRow("largest record beyond the file") << wmf({wmfFrame}, 0x7FFFFFFF) << -1;
    // Each frame record is 5 words, more than the 4 claimed as largest.
    QTest::newRow("a record larger than the largest") << wmf({wmfFrame}, 4) << -1;
    QTest::newRow("no end record") << plain.left(plain.size() - 6) << -1;
    // Byte 2 is the low byte of the word 9; 0x0A makes it 10.
    QTest::newRow("header size not 9 words") << QByteArray(plain).replace(2, 1, "\x0A") << -1;
    // 5000 words is 10,000 bytes, more than the file holds.
    QTest::newRow("file size beyond the file") << QByteArray(plain).replace(6, 4, u32({5000})) << -1;
    QTest::newRow("record size beyond the file") << wmf({u32({4000}) + u16({0x041B, 1, 2, 3, 4})}) << -1;
    // Two words cannot even hold a size and a function.
    QTest::newRow("record size below 3 words") << wmf({u32({2}) + u16({0x041B})}) << -1;
    QTest::newRow("polygon points beyond the record") << wmf({wmfRecord(0x0324, u16({500, 0, 0, 10, 10}))}) << -1;
    QTest::newRow("polypolygon points beyond the record")
        << wmf({wmfRecord(0x0538, u16({2, 3, 400, 0, 0, 10, 10, 0, 10}))}) << -1;
    QTest::newRow("text beyond the record") << wmf({wmfRecord(0x0521, u16({200}) + "Lo" + u16({50, 10}))}) << -1;
    QTest::newRow("extended text beyond the record")
        << wmf({wmfRecord(0x0A32, u16({50, 10, 40, 0x0004, 0, 0, 100, 100}) + "Lo")}) << -1;
    QTest::newRow("font cut short") << wmf({wmfRecord(0x02FB, u16({20, 0, 0}))}) << -1;
    // Rows of 8 bytes, 300 of them, need 2400 bytes while 16 are given.
    QTest::newRow("bitmap rows beyond the record") << wmf({stretchDib(bitmapInfo(2, 300, 24) + rgb2x2)}) << -1;
    // Eight bytes stand where a 40-byte header belongs.
    QTest::newRow("bitmap header cut short") << wmf({stretchDib(u32({40, 2}))}) << -1;
    // The player decodes run-length bitmaps; their size is bounded by what the runs can fill.
    const QByteArray runs = wmf({stretchDib(bitmapInfo(2, 2, 8, 1, 2) + u32({0, 0xFFFFFF}) + "\x02\x01\x00\x00\x02\x00\x00\x01")});
    QTest::newRow("run-length bitmap") << runs << int(runs.size());
    // 30000 by 30000 is 900 million pixels, behind four bytes of runs.
    QTest::newRow("run-length bitmap larger than its runs")
        << wmf({stretchDib(bitmapInfo(30000, 30000, 8, 1, 2) + u32({0, 0xFFFFFF}) + "\x02\x01\x00\x00")}) << -1;
    QTest::newRow("pixel beyond the palette")
        << wmf({stretchDib(bitmapInfo(2, 2, 1, 0, 1) + u32({0xFFFFFF}) + mono2x2)}) << -1;
    QTest::newRow("brush bitmap beyond the record")
        << wmf({wmfRecord(0x0142, u16({5, 0}) + bitmapInfo(64, 64, 24))}) << -1;
    const QByteArray bitmap = dataFile("bitmap.wmf");
    QTest::newRow("24-bit bitmap") << bitmap << int(bitmap.size());
    // A 124-byte header holds its colour masks: the bits follow it.
    const QByteArray masked = wmf({stretchDib(u32({124, 2, 2}) + u16({1, 32}) + u32({3, 16, 0, 0, 0, 0})
                                              + QByteArray(124 - 40, '\0') + QByteArray(16, '\x7f'))});
    // 40 bytes of fields and 84 zeros make the 124-byte header, followed by 16 bytes: two by two
    // pixels of four bytes each.
    QTest::newRow("32-bit bitmap with masks in its header") << masked << int(masked.size());
    const QByteArray blt = wmf({wmfRecord(0x0940, u16({0x0020, 0x00CC, 0, 0, 0, 10, 10, 0, 0}))});
    QTest::newRow("bitblt without a bitmap") << blt << int(blt.size());
}

void TstMetafile::wmfWalk()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, accepted);
    const QByteArrayView checked = plat::checkedWmf(bytes);
    QCOMPARE(int(checked.isEmpty() ? -1 : checked.size()), accepted);
}

void TstMetafile::refusedFilesReachNoConverter_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QString emf = QStringLiteral("Métafichier EMF incorrect : logo"), wmf = QStringLiteral("Métafichier WMF incorrect : logo");
    // The two files that made the converters read past the bytes or ask for 2.2 GB.
    QTest::newRow("89-byte emf") << dataFile("overread-89.emf") << emf;
    QTest::newRow("19-byte wmf") << dataFile("alloc-19.wmf") << wmf;
    // Files the converters would take, reading or reserving more than the records hold.
    QTest::newRow("text longer than its record") << dataFile("text.emf").replace(88 + 44, 4, u32({8})) << emf;
    // 0x10000000 words is 536,870,912 bytes, or 512 MB. The field lies 12 bytes into the standard
    // header, as wmf() lays it out, after 22 bytes of placeable header.
    QTest::newRow("largest record of 512 MB") << dataFile("red.wmf").replace(22 + 12, 4, u32({0x10000000})) << wmf;
}

void TstMetafile::refusedFilesReachNoConverter()
{
    // Refused with the message of any damaged metafile, nothing drawn.
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // Only EMF rows are skipped without that converter; the WMF rows always run.
    if (message.contains(QLatin1String("EMF")) && !plat::canDrawMetafile(plat::MetafileFormat::Emf))
        QSKIP("built without the EMF converter");
    QImage canvas(100, 100, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    QString got;
    try {
        plat::drawMetafile(bytes, p, QRectF(0, 0, 100, 100), QStringLiteral("logo"));
    } catch (const std::runtime_error& e) {
        got = QString::fromUtf8(e.what());
    }
    p.end();
    QCOMPARE(got, message);
    // The centre of the canvas staying white shows that nothing was drawn before the refusal.
    QCOMPARE(canvas.pixel(50, 50), qRgb(255, 255, 255));
}

void TstMetafile::soundFilesDraw_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("emf");
    QTest::newRow("emf bitmap") << dataFile("bitmap.emf") << true;
    QTest::newRow("emf text") << dataFile("text.emf") << true;
    QTest::newRow("wmf bitmap") << dataFile("bitmap.wmf") << false;
    QTest::newRow("wmf text") << dataFile("text.wmf") << false;
}

void TstMetafile::soundFilesDraw()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, emf);
    if (emf && !plat::canDrawMetafile(plat::MetafileFormat::Emf))
        QSKIP("built without the EMF converter");
    const QByteArray svg = emf ? plat::emfToSvg(bytes) : plat::wmfToSvg(bytes);
    QVERIFY(svg.contains("<svg"));
    QVERIFY(svg.contains("</svg>"));
}

void TstMetafile::glyphTextAfterTheProgramsText()
{
    // Text given as glyph indices sends the EMF converter through fontconfig and the font's
    // glyph table, past its ends; once the program has drawn text (with a fallback font here)
    // fontconfig even aborts the program. The logo is refused and the program goes on.
    QImage canvas(400, 100, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    // Text is drawn first because the abort described above needs the program to have drawn text
    // already.
    for (const char* family : {"Arial", "Times New Roman", "Courier New"}) {
        p.setFont(QFont(QString::fromLatin1(family), 12));
        p.drawText(10, 50, QStringLiteral("Rapport \u4e2d\u6587 \u0391"));
    }
    const QByteArray glyphs = dataFile("glyphs.emf");
    QVERIFY(!glyphs.isEmpty());
    // The walker refuses the file itself, so the converter is never reached.
    QVERIFY(plat::checkedEmf(glyphs).isEmpty());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, plat::drawMetafile(glyphs, p, QRectF(200, 0, 200, 100)));
    // The painter still draws after the refusal.
    p.drawText(10, 90, QStringLiteral("Page : 1/2"));
    p.end();
    QCOMPARE(canvas.pixel(300, 50), qRgb(255, 255, 255));
}

// The converters print their numbers with the C library, whose locale a French system sets to a
// decimal comma: the SVG must come out the same, and the locale stay the program's.
void TstMetafile::sameSvgUnderAFrenchLocale()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, emf);
    if (emf && !plat::canDrawMetafile(plat::MetafileFormat::Emf))
        QSKIP("built without the EMF converter");
    const auto convert = [&] { return emf ? plat::emfToSvg(bytes) : plat::wmfToSvg(bytes); };
    // setlocale's result is copied because the next call may overwrite the buffer it points to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const QByteArray inC = convert();
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        QSKIP("The locale fr_FR.UTF-8 is not installed");
    const QByteArray inFrench = convert();
    // Read while the French locale is still set.
    const bool comma = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    // Restored before any check, since a failing QVERIFY returns at once and would leave the
    // French locale in place for later tests.
    std::setlocale(LC_ALL, before.c_str());
    QVERIFY(comma);
    QCOMPARE(inFrench, inC);
}

void TstMetafile::playerMemoryBoundedTogether_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("brushes");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<int>("mostMb");   // growth of the peak resident memory allowed
    // Each brush is a few kilobytes of runs that the player decodes at 16 MB; one at a time is
    // within what a file of that size may take, twenty held together are not.
    QTest::newRow("twenty large brushes held at once") << 2048 << 20 << false << 150;
    QTest::newRow("twenty small brushes") << 64 << 20 << true << 60;
}

void TstMetafile::playerMemoryBoundedTogether()
{
    QFETCH(int, side);
    QFETCH(int, brushes);
    QFETCH(bool, drawn);
    QFETCH(int, mostMb);
    QByteArrayList records{wmfFrame};
    for (int i = 0; i < brushes; ++i)
        records << runLengthBrush(side);
    records << wmfRecord(0x041B, u16({90, 90, 10, 10}));
    // Brushes plus 4 objects gives room for every brush to be held at once.
    const QByteArray file = wmf(records, 0, quint16(brushes + 4));
    // The walker lets the file through, so any refusal must come from the player's own bound.
    QVERIFY(!plat::checkedWmf(file).isEmpty());   // a file the walker lets through
    // Measured in a child of its own: the peak of this process says nothing of one call.
    const testsupport::ChildResult r = testsupport::runInChild([&] {
        return plat::wmfToSvg(file).contains("</svg>") ? QStringLiteral("drawn") : QStringLiteral("no svg");
    });
    QVERIFY(r.finished);
    QCOMPARE(r.message, drawn ? QStringLiteral("drawn") : QStringLiteral("exception: Métafichier WMF incorrect"));
    // The peak is reported in kilobytes, so the bound is mostMb times 1024.
    QVERIFY2(r.peakGrowthKb < mostMb * 1024, qPrintable(QString::number(r.peakGrowthKb / 1024) + " MB"));
}

// QTEST_MAIN, not the guiless form, gives the test an application object for the painting and font
// calls.
QTEST_MAIN(TstMetafile)
#include "tst_metafile.moc"
