/*
 * Tests ImageBox: loading from a file or from memory with the picture format found from the
 * content, a failed load clearing the name and picture, EXIF orientation left unapplied,
 * four-component JPEG decoding, resizing and saving as JPEG. Small helpers build the inputs in
 * memory: a solid-colour picture, its encoding through QImageWriter, and hand-assembled byte
 * streams for the EXIF, oversized BMP and CMYK cases. Each test decodes ImageBox output again with
 * a second ImageBox rather than comparing bytes.
 */
#include "model/ui/ImageBox.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// The picture is always drawn in RGB32 first and then converted, so the grey rows hold the grey
// form of the same colour.
QImage sample(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 80, 30));
    return img.convertToFormat(format);
}

// Encodes into memory; the format name selects the QImageWriter plugin, so "png" or "jpg" work the
// same way.
QByteArray encode(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    QImageWriter w(&b, format);
    w.write(img);
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A JPEG carrying an EXIF orientation of 6 (rotate 90 degrees).
QByteArray jpegWithExifRotation(const QImage& img)
{
    const QByteArray jpeg = encode(img, "jpg");
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                                    // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12);       // Orientation = 6
    tiff += QByteArray(4, '\0');                                         // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    // The length counts the payload and its own two bytes, written high byte first: tiff is 8 + 2
    // + 12 + 4 = 26 bytes, the payload 32, the length 34.
    const quint16 len = quint16(payload.size() + 2);
    app1 += char(len >> 8);
    app1 += char(len & 0xFF);
    app1 += payload;
    // The APP1 segment goes right after the 2-byte start marker, ahead of every segment the writer
    // produced.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// A BMP header announcing a 30000 x 30000 24-bit picture (about 2.7 GB once decoded).
QByteArray hugeBmpHeader()
{
    QByteArray h(54, '\0');
    h[0] = 'B';
    h[1] = 'M';
    // 54 + 100 is the real length of the returned bytes, so only the announced dimensions are out
    // of proportion to the data.
    qToLittleEndian<quint32>(54 + 100, h.data() + 2);
    qToLittleEndian<quint32>(54, h.data() + 10);
    qToLittleEndian<quint32>(40, h.data() + 14);
    qToLittleEndian<qint32>(30000, h.data() + 18);
    qToLittleEndian<qint32>(30000, h.data() + 22);
    qToLittleEndian<quint16>(1, h.data() + 26);
    qToLittleEndian<quint16>(24, h.data() + 28);
    return h + QByteArray(100, '\x7f');
}

// A baseline JPEG with four components (CMYK, as print shops send logos) of a flat picture:
// every 8x8 block has a DC difference of 0 and no AC coefficient, one bit each.
QByteArray cmykJpeg(int w, int h)
{
    // The length field counts the body plus its two length bytes: the quantisation body of 65
    // bytes gives 67.
    auto segment = [](quint8 marker, const QByteArray& body) {
        QByteArray s("\xFF", 1);
        s += char(marker);
        s += char((body.size() + 2) >> 8);
        s += char((body.size() + 2) & 0xFF);
        return s + body;
    };
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg += segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01'));   // quantisation 1
    QByteArray sof("\x08", 1);
    sof += char(h >> 8);
    sof += char(h & 0xFF);
    sof += char(w >> 8);
    sof += char(w & 0xFF);
    sof += '\x04';
    for (char id = 1; id <= 4; ++id)
        sof += QByteArray(1, id) + QByteArray("\x11\x00", 2);
    jpeg += segment(0xC0, sof);
    // One code of length 1 for symbol 0: DC category 0, and AC end of block.
    const QByteArray table = QByteArray("\x01", 1) + QByteArray(15, '\0') + QByteArray(1, '\0');
    jpeg += segment(0xC4, QByteArray(1, '\x00') + table);
    jpeg += segment(0xC4, QByteArray(1, '\x10') + table);
    QByteArray sos("\x04", 1);
    for (char id = 1; id <= 4; ++id)
        sos += QByteArray(1, id) + QByteArray(1, '\0');
    sos += QByteArray("\x00\x3F\x00", 3);
    jpeg += segment(0xDA, sos);
    // For 24 x 16: 3 x 2 blocks per component times 4 components = 24 blocks, 48 bits, 6 bytes.
    // The block count is always a multiple of 4, so blocks * 2 / 8 drops no bits.
    const int blocks = ((w + 7) / 8) * ((h + 7) / 8) * 4;
    jpeg += QByteArray(blocks * 2 / 8, '\0');   // 2 bits per block, all zero
    return jpeg + QByteArray("\xFF\xD9", 2);
}

} // namespace

class TestImageBox : public QObject {
    Q_OBJECT
private slots:
    void loadsFileByContent_data();
    void loadsFileByContent();
    void failedLoadLeavesEmptyName_data();
    void failedLoadLeavesEmptyName();
    void emptyNameClears();
    void loadFromMemory_data();
    void loadFromMemory();
    void exifRotationIgnored();
    void cmykJpegLoads();
    void resizeGivesExactSize();
    void saveJpegDecodesAgain();
    void transparentPictureSavedOnWhite();
    void saveJpegFile();
};

// Files are named against their content in the last two rows; the imageFormat column decides how
// the sample is drawn before encoding.
void TestImageBox::loadsFileByContent_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("imageFormat");
    QTest::newRow("jpeg") << QByteArray("jpg") << "a.jpg" << int(QImage::Format_RGB32);
    QTest::newRow("bmp") << QByteArray("bmp") << "a.bmp" << int(QImage::Format_RGB32);
    QTest::newRow("grey jpeg") << QByteArray("jpg") << "g.JPG" << int(QImage::Format_Grayscale8);
    // The extension lies: the content decides.
    QTest::newRow("bmp named jpg") << QByteArray("bmp") << "b.jpg" << int(QImage::Format_RGB32);
    QTest::newRow("jpeg named bmp") << QByteArray("jpg") << "j.bmp" << int(QImage::Format_RGB32);
}

void TestImageBox::loadsFileByContent()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, name);
    QFETCH(int, imageFormat);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    writeFile(path, encode(sample(64, 48, QImage::Format(imageFormat)), format.constData()));
    ImageBox box;
    QVERIFY(box.setFileName(path));
    QCOMPARE(box.fileName(), path);
    QCOMPARE(box.imageWidth(), 64);
    QCOMPARE(box.imageHeight(), 48);
}

void TestImageBox::failedLoadLeavesEmptyName_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("garbage") << QByteArray("this is not a picture at all");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated jpeg") << encode(sample(64, 48), "jpg").left(20);
    QTest::newRow("huge bmp") << hugeBmpHeader();
}

// A good picture is loaded first, so the failed load must clear an existing name and picture, not
// merely leave them empty. The same bytes must also fail from memory, and a missing file keeps the
// name empty.
void TestImageBox::failedLoadLeavesEmptyName()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString good = dir.filePath("good.jpg");
    const QString bad = dir.filePath("bad.jpg");
    writeFile(good, encode(sample(10, 10), "jpg"));
    writeFile(bad, bytes);
    ImageBox box;
    QVERIFY(box.setFileName(good));
    QVERIFY(!box.setFileName(bad));
    QCOMPARE(box.fileName(), QString());
    QVERIFY(box.isEmpty());
    QVERIFY(!box.loadFromMemory(bytes));
    QVERIFY(!box.setFileName(dir.filePath("missing.jpg")));
    QCOMPARE(box.fileName(), QString());
}

// An empty name counts as success and clears the box; saving an empty box gives no bytes.
void TestImageBox::emptyNameClears()
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.bmp");
    writeFile(good, encode(sample(10, 10), "bmp"));
    ImageBox box;
    QVERIFY(box.setFileName(good));
    QVERIFY(box.setFileName(QString()));
    QVERIFY(box.isEmpty());
    QCOMPARE(box.fileName(), QString());
    QCOMPARE(box.imageWidth(), 0);
    QVERIFY(box.saveJpeg().isEmpty());
}

void TestImageBox::loadFromMemory_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("jpeg") << QByteArray("jpg");
    QTest::newRow("bmp") << QByteArray("bmp");
}

void TestImageBox::loadFromMemory()
{
    QFETCH(QByteArray, format);
    ImageBox box;
    QVERIFY(box.loadFromMemory(encode(sample(33, 21), format.constData())));
    QCOMPARE(box.imageWidth(), 33);
    QCOMPARE(box.imageHeight(), 21);
    QCOMPARE(box.fileName(), QString());
}

void TestImageBox::exifRotationIgnored()
{
    ImageBox box;
    QVERIFY(box.loadFromMemory(jpegWithExifRotation(sample(80, 20))));
    // An applied orientation 6 would swap the sides to 20 x 80.
    QCOMPARE(box.imageWidth(), 80);
    QCOMPARE(box.imageHeight(), 20);
}

void TestImageBox::cmykJpegLoads()
{
    ImageBox box;
    QVERIFY(box.loadFromMemory(cmykJpeg(24, 16)));
    QCOMPARE(box.imageWidth(), 24);
    QCOMPARE(box.imageHeight(), 16);
    ImageBox again;   // and saves as a JPEG the report can read
    QVERIFY(again.loadFromMemory(box.saveJpeg()));
    QCOMPARE(again.image().size(), QSize(24, 16));
}

void TestImageBox::resizeGivesExactSize()
{
    ImageBox box;
    QVERIFY(box.loadFromMemory(encode(sample(1000, 333), "jpg")));
    // 1000 x 333 becomes exactly 800 x 600, so the aspect ratio is not kept.
    box.resizeImage(800, 600);
    QCOMPARE(box.imageWidth(), 800);
    QCOMPARE(box.imageHeight(), 600);
    box.resizeImage(0, 10);   // ignored
    QCOMPARE(box.imageWidth(), 800);
}

void TestImageBox::saveJpegDecodesAgain()
{
    ImageBox box;
    QVERIFY(box.loadFromMemory(encode(sample(57, 31), "bmp")));
    const QByteArray jpeg = box.saveJpeg();
    // Every JPEG stream starts with these two marker bytes.
    QVERIFY(jpeg.startsWith("\xFF\xD8"));
    ImageBox again;
    QVERIFY(again.loadFromMemory(jpeg));
    QCOMPARE(again.image().size(), QSize(57, 31));
}

void TestImageBox::transparentPictureSavedOnWhite()
{
    // A signature scanned onto a transparent background: JPEG has no transparency, and the
    // background must come out as paper, not as the black of its hidden colour.
    QImage signature(60, 30, QImage::Format_ARGB32);
    signature.fill(Qt::transparent);
    for (int x = 10; x < 50; ++x)
        for (int y = 10; y < 20; ++y)
            signature.setPixel(x, y, qRgb(0, 0, 160));
    ImageBox box;
    QVERIFY(box.loadFromMemory(encode(signature, "png")));
    ImageBox again;
    QVERIFY(again.loadFromMemory(box.saveJpeg()));
    // Pixel (5, 5) lies outside the stroke drawn at x 10 to 49 and y 10 to 19, so it must come out
    // near white.
    QVERIFY(qGray(again.image().pixel(5, 5)) > 240);
    // Pixel (30, 15) lies inside the stroke; blue must still exceed red by 60 after JPEG loss.
    QVERIFY(qBlue(again.image().pixel(30, 15)) > qRed(again.image().pixel(30, 15)) + 60);
}

void TestImageBox::saveJpegFile()
{
    QTemporaryDir dir;
    ImageBox box;
    // With no picture loaded, saving fails.
    QVERIFY(!box.saveJpegFile(dir.filePath("empty.jpg")));
    QVERIFY(box.loadFromMemory(encode(sample(40, 30), "bmp")));
    const QString path = dir.filePath("TempPhoto.jpg");
    QVERIFY(box.saveJpegFile(path));
    ImageBox again;
    QVERIFY(again.setFileName(path));
    QCOMPARE(again.imageWidth(), 40);
    // A folder that does not exist makes the save fail instead of creating it.
    QVERIFY(!box.saveJpegFile(dir.filePath("no/such/folder/x.jpg")));
}

QTEST_MAIN(TestImageBox)
#include "tst_imagebox.moc"
