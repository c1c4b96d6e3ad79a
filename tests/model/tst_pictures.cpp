// Pictures fitted and drawn into a rectangle: bitmaps, JPEG with its fallback, metafiles.
#include "model/Pictures.h"
#include "platform/Metafile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <stdexcept>

namespace {

// Builds an opaque RGB32 image filled with one colour. The tests use it both as the canvas and as
// the source picture, so every pixel check compares against a single known colour.
QImage solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Encodes the image into an in-memory byte array through QImageWriter, using the given format
// name. JPEG gets quality 95 so that the decoded colours stay close to the solid source and pass
// the colour thresholds below.
QByteArray encode(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, format);
    if (qstrcmp(format, "jpeg") == 0)
        w.setQuality(95);
    w.write(img);
    return bytes;
}

// Returns true only when the file opened and every byte was written. Callers wrap it in QVERIFY,
// so a failed write stops the test before anything is drawn.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}


// Metafile records are assembled by hand, so each integer is appended as little-endian bytes
// whatever the host byte order.
void u32(QByteArray& b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}
void u16(QByteArray& b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
// Appends left, top, right, bottom as four 32-bit values. Negative ints keep their
// two's-complement bits through the quint32 cast.
void rectl(QByteArray& b, int l, int t, int r, int bo)
{
    u32(b, quint32(l));
    u32(b, quint32(t));
    u32(b, quint32(r));
    u32(b, quint32(bo));
}

// A 100 x 50 EMF: a solid red rectangle with a red pen over the whole frame.
QByteArray redEmf()
{
    // The records are built first so the header can store the total length, which is the 88 header
    // bytes plus the record bytes.
    QByteArray recs;
    // EMR_CREATEBRUSHINDIRECT ih 1, solid, red (COLORREF 0x00BBGGRR)
    u32(recs, 39); u32(recs, 24); u32(recs, 1); u32(recs, 0); u32(recs, 0x000000FF); u32(recs, 0);
    // EMR_SELECTOBJECT 1
    u32(recs, 37); u32(recs, 12); u32(recs, 1);
    // EMR_CREATEPEN ih 2: PS_SOLID width 1 red
    u32(recs, 38); u32(recs, 28); u32(recs, 2); u32(recs, 0); u32(recs, 1); u32(recs, 0); u32(recs, 0x000000FF);
    // Selects object 2, the pen, after the brush, so the rectangle record is both filled and
    // outlined in red.
    u32(recs, 37); u32(recs, 12); u32(recs, 2);
    // EMR_RECTANGLE
    u32(recs, 43); u32(recs, 24); rectl(recs, 0, 0, 100, 50);
    // EMR_EOF
    u32(recs, 14); u32(recs, 20); u32(recs, 0); u32(recs, 16); u32(recs, 20);
    // The header's second field equals its own 88-byte size. Its first rectangle matches the 100 x
    // 50 frame that the rectangle record covers.
    QByteArray h;
    u32(h, 1); u32(h, 88); rectl(h, 0, 0, 100, 50); rectl(h, 0, 0, 2646, 1323);
    // The third value is the whole file length, taken from recs, so editing a record above updates
    // it automatically. The 7 counts the header plus the six records built above.
    u32(h, 0x464D4520); u32(h, 0x10000); u32(h, quint32(88 + recs.size())); u32(h, 7);
    u16(h, 3); u16(h, 0); u32(h, 0); u32(h, 0); u32(h, 0);
    u32(h, 1024); u32(h, 768); u32(h, 270); u32(h, 203);
    return h + recs;
}

// A placeable WMF header followed by a standard header (content does not matter: refused).
QByteArray someWmf()
{
    // Used only for format detection. The placeable header and the standard header that follows
    // are what detectMetafile inspects.
    QByteArray b;
    u32(b, 0x9AC6CDD7u); u16(b, 0); u16(b, 0); u16(b, 0); u16(b, 100); u16(b, 50); u16(b, 1440);
    u32(b, 0); u16(b, 0);
    u16(b, 1); u16(b, 9); u16(b, 0x0300); u32(b, 12); u16(b, 0); u32(b, 3); u16(b, 0);
    u32(b, 3); u16(b, 0);   // META_EOF
    return b;
}

// A placeable WMF of 100 x 100 units: a red rectangle with a red pen from 10 to 90 (the extent
// of the drawing, which covers the target).
QByteArray redWmf(quint32 colorRef = 0x000000FF)
{
    // WMF record sizes, the leading u32, count 16-bit words. SETWINDOWORG takes 5 words: a 2-word
    // size, a 1-word function and two 1-word arguments, which is 10 bytes.
    QByteArray recs;
    u32(recs, 5); u16(recs, 0x020B); u16(recs, 0); u16(recs, 0);       // SETWINDOWORG 0, 0
    u32(recs, 5); u16(recs, 0x020C); u16(recs, 100); u16(recs, 100);   // SETWINDOWEXT 100 x 100
    // colorRef is laid out as 0x00BBGGRR, so the default 0x000000FF is red and 0x00C08000 comes
    // out as #0080c0 in the SVG test.
    u32(recs, 7); u16(recs, 0x02FC); u16(recs, 0); u32(recs, colorRef); u16(recs, 0);   // solid brush
    u32(recs, 4); u16(recs, 0x012D); u16(recs, 0);                      // SELECTOBJECT 0
    u32(recs, 8); u16(recs, 0x02FA); u16(recs, 0); u16(recs, 1); u16(recs, 0); u32(recs, colorRef);  // pen
    u32(recs, 4); u16(recs, 0x012D); u16(recs, 1);                      // SELECTOBJECT 1
    // The rectangle's parameters run in reverse order, so 90, 90, 10, 10 draws the square from 10
    // to 90 described above.
    u32(recs, 7); u16(recs, 0x041B); u16(recs, 90); u16(recs, 90); u16(recs, 10); u16(recs, 10);   // RECTANGLE
    u32(recs, 3); u16(recs, 0);                                         // EOF
    QByteArray b;
    // The placeable header is ten 16-bit words with a bounding box of 0 to 100 in both directions.
    // The checksum computed next covers exactly these words.
    u32(b, 0x9AC6CDD7u); u16(b, 0); u16(b, 0); u16(b, 0); u16(b, 100); u16(b, 100); u16(b, 1440); u32(b, 0);
    // The checksum is the XOR of the ten little-endian 16-bit words written so far, the first 20
    // bytes. It is recomputed on every call, so changing a header field keeps it consistent.
    quint16 sum = 0;
    for (int i = 0; i < 20; i += 2)
        sum ^= quint16(quint8(b[i]) | (quint8(b[i + 1]) << 8));
    u16(b, sum);
    // Standard header fields: the total size in words is the 9-word header plus recs.size() / 2.
    // There are 2 objects, the brush and the pen, and 8 is the largest record in words, which is
    // the pen record.
    u16(b, 1); u16(b, 9); u16(b, 0x0300); u32(b, quint32(9 + recs.size() / 2)); u16(b, 2); u32(b, 8); u16(b, 0);
    return b + recs;
}

// The thresholds leave room for JPEG error and anti-aliasing while still telling the test colours
// apart.
bool isReddish(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }
bool isBluish(QRgb p) { return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60; }
bool isGreenish(QRgb p) { return qGreen(p) > 150 && qRed(p) < 80 && qBlue(p) < 80; }
bool isWhite(QRgb p) { return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245; }

// Compares exactly against pure white, which is stricter than isWhite, so even a faint blended
// edge pixel counts as drawn.
bool canvasUntouched(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

} // namespace

class TstPictures : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the picture size W x H, the target rectangle, the centring flag and the
    // expected drawn rectangle. The limiting side sets the scale. For example, 600 x 300 into a
    // width of 200 gives a height of 100, and centring places it at (400 - 100) / 2 = 150.
    void fitting_data()
    {
        QTest::addColumn<int>("W");
        QTest::addColumn<int>("H");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("centre");
        QTest::addColumn<QRect>("drawn");
        QTest::newRow("600x300 centred") << 600 << 300 << RectLTRB(0, 0, 200, 400) << true << QRect(0, 150, 200, 100);
        QTest::newRow("600x300 not centred") << 600 << 300 << RectLTRB(0, 0, 200, 400) << false << QRect(0, 0, 200, 100);
        // 100 x 400 into a 200 x 200 square is limited by height, which gives a width of 50.
        // Centring then places it at x = 10 + (200 - 50) / 2 = 85.
        QTest::newRow("tall fills height") << 100 << 400 << RectLTRB(10, 20, 210, 220) << true << QRect(85, 20, 50, 200);
        // These rows expect exact halves to round to even. A 3 x 2 picture scaled to height 3 has
        // width 4.5, which becomes 4. Scaled to height 5 it has width 7.5, which becomes 8.
        QTest::newRow("width x.5 to even down") << 3 << 2 << RectLTRB(0, 0, 100, 3) << false << QRect(0, 0, 4, 3);    // 4.5 -> 4
        QTest::newRow("width x.5 to even up") << 3 << 2 << RectLTRB(0, 0, 100, 5) << false << QRect(0, 0, 8, 5);      // 7.5 -> 8
        QTest::newRow("height x.5 to even up") << 2 << 3 << RectLTRB(0, 0, 5, 100) << false << QRect(0, 0, 5, 8);     // 7.5 -> 8
        // 4 x 1 into a width of 2 gives a height of 0.5, which rounds to 0. The result is still a
        // zero-height rectangle at the origin, unlike the null QRect expected for zero-sized
        // pictures.
        QTest::newRow("height 0.5 to 0") << 4 << 1 << RectLTRB(0, 0, 2, 10) << false << QRect(0, 0, 2, 0);
        // The offset is (-4 + 0 - 1) / 2 = -2.5. It becomes -2, which is truncation toward zero
        // rather than flooring to -3.
        QTest::newRow("centre truncates toward zero") << 1 << 10 << RectLTRB(-4, 0, 0, 10) << true << QRect(-2, 0, 1, 10);
        QTest::newRow("centre odd") << 1 << 1 << RectLTRB(0, 0, 10, 5) << true << QRect(2, 0, 5, 5);   // (0+10-5)/2 = 2
        // 200 x 100 into a width of 193 gives a height of 96.5, which becomes 96. Centring gives
        // (300 - 96) / 2 = 102.
        QTest::newRow("exact fit") << 200 << 100 << RectLTRB(1657, 0, 1850, 300) << true << QRect(1657, 102, 193, 96);   // h=96.5 -> 96
        QTest::newRow("0x0 draws nothing") << 0 << 0 << RectLTRB(0, 0, 200, 400) << true << QRect();
        QTest::newRow("0 width") << 0 << 10 << RectLTRB(0, 0, 200, 400) << true << QRect();
        QTest::newRow("0 height") << 10 << 0 << RectLTRB(0, 0, 200, 400) << true << QRect();
    }
    void fitting()
    {
        QFETCH(int, W);
        QFETCH(int, H);
        QFETCH(QRect, rect);
        QFETCH(bool, centre);
        QFETCH(QRect, drawn);
        // The whole QRect is compared, so both position and size must match the row.
        QCOMPARE(FitPictureRect(W, H, rect, centre), drawn);
    }

    void drawBitmapFile()
    {
        // A 600 x 300 blue picture fitted into 200 x 400 covers rows 150 to 249. The probes at 140
        // and 260 sit just outside that band, and those at 160 and 248 sit just inside it.
        QImage canvas = solid(200, 400, Qt::white);
        {
            QPainter p(&canvas);
            DrawBitmapFile(solid(600, 300, Qt::blue), p, RectLTRB(0, 0, 200, 400), true);
        }
        QVERIFY(isWhite(canvas.pixel(100, 140)));
        QVERIFY(isBluish(canvas.pixel(100, 160)));
        QVERIFY(isBluish(canvas.pixel(2, 248)));
        QVERIFY(isWhite(canvas.pixel(100, 260)));
        // Nothing for a null or empty picture.
        QImage blank = solid(50, 50, Qt::white);
        {
            QPainter p(&blank);
            // A null image, a zero-sized image, undecodable bytes and empty bytes must all leave
            // the canvas exactly white. The byte overloads also report failure by returning false.
            DrawBitmapFile(QImage(), p, RectLTRB(0, 0, 50, 50), true);
            DrawBitmapFile(QImage(0, 0, QImage::Format_RGB32), p, RectLTRB(0, 0, 50, 50), true);
            QVERIFY(!DrawBitmapFile(QByteArray("not a picture"), p, RectLTRB(0, 0, 50, 50), true));
            QVERIFY(!DrawBitmapFile(QByteArray(), p, RectLTRB(0, 0, 50, 50), true));
        }
        QVERIFY(canvasUntouched(blank));
        // JPEG bytes.
        QImage c2 = solid(100, 100, Qt::white);
        {
            QPainter p(&c2);
            // 40 x 20 fitted centred into 100 x 100 becomes 100 x 50 at y 25, so (50, 50) falls
            // inside it and (50, 10) falls above it.
            QVERIFY(DrawBitmapFile(encode(solid(40, 20, Qt::red), "jpeg"), p, RectLTRB(0, 0, 100, 100), true));
        }
        QVERIFY(isReddish(c2.pixel(50, 50)));
        QVERIFY(isWhite(c2.pixel(50, 10)));
    }

    // ---- DrawImageFile on a QImage device ----
    void drawImageFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // Rows can also expect "red-stretched", for metafiles that fill the whole rectangle.
        QTest::addColumn<QString>("expect");   // "red", "blue", "nothing", "throws"
        const QByteArray jpg = encode(solid(60, 30, Qt::red), "jpeg");
        const QByteArray bmp = encode(solid(60, 30, Qt::blue), "bmp");
        QTest::newRow("LOGO.Jpg") << "LOGO.Jpg" << jpg << "red";
        QTest::newRow("logo.jpg") << "logo.jpg" << jpg << "red";
        // The extension appears to be matched on its first four characters regardless of case.
        // ".JPGX" is drawn, while ".jpeg" is not, because its first four characters are ".jpe".
        QTest::newRow("LOGO.JPGX first four") << "LOGO.JPGX" << jpg << "red";
        QTest::newRow("logo.jpeg not drawn") << "logo.jpeg" << jpg << "nothing";
        QTest::newRow("logo.png not drawn") << "logo.png" << jpg << "nothing";
        QTest::newRow("no extension") << "logo" << jpg << "nothing";
        QTest::newRow("LOGO.BMP") << "LOGO.BMP" << bmp << "blue";
        QTest::newRow("logo.bmp") << "logo.bmp" << bmp << "blue";
        QTest::newRow("damaged bmp throws") << "bad.bmp" << QByteArray("BMnot really") << "throws";
        QTest::newRow("empty bmp throws") << "empty.BMP" << QByteArray() << "throws";
        QTest::newRow("wmf stretched") << "logo.wmf" << redWmf() << "red-stretched";
        QTest::newRow("damaged wmf throws") << "bad.WMF" << redWmf().left(40) << "throws";
        QTest::newRow("damaged emf throws") << "bad.EMF" << QByteArray(100, 'x') << "throws";
        // EMF support depends on the platform backend, so the expected outcome for EMF rows is
        // chosen when the data is built.
        if (plat::canDrawMetafile(plat::MetafileFormat::Emf)) {
            QTest::newRow("emf stretched") << "LOGO.EMF" << redEmf() << "red-stretched";
            QTest::newRow("emf lower case") << "logo.emf" << redEmf() << "red-stretched";
        } else {
            QTest::newRow("emf unsupported throws") << "LOGO.EMF" << redEmf() << "throws";
        }
    }
    void drawImageFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, expect);
        // Each row writes into a fresh temporary folder, so file names that differ only in case
        // never meet.
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(writeFile(path, content));
        QImage canvas = solid(200, 400, Qt::white);
        bool threw = false;
        QString message;
        {
            QPainter p(&canvas);
            // Only std::runtime_error is caught. Any other exception escapes and fails the test.
            try {
                DrawImageFile(path, p, RectLTRB(0, 0, 200, 400), true);
            } catch (const std::runtime_error& e) {
                threw = true;
                message = QString::fromUtf8(e.what());
            }
        }
        // A refused file must give a non-empty message and draw nothing. The WMF text check runs
        // only for names ending in lower-case ".wmf", because endsWith is case-sensitive here.
        if (expect == QLatin1String("throws")) {
            QVERIFY(threw);
            QVERIFY(!message.isEmpty());
            if (name.endsWith(QLatin1String(".wmf")))
                QVERIFY2(message.contains(QLatin1String("WMF")), qPrintable(message));
            QVERIFY(canvasUntouched(canvas));
            return;
        }
        QVERIFY2(!threw, qPrintable(message));
        if (expect == QLatin1String("nothing")) {
            QVERIFY(canvasUntouched(canvas));
        } else if (expect == QLatin1String("red-stretched")) {
            // A metafile covers the whole rectangle, proportions not kept.
            QVERIFY(isReddish(canvas.pixel(20, 20)));
            QVERIFY(isReddish(canvas.pixel(180, 380)));
            QVERIFY(isReddish(canvas.pixel(100, 200)));
        } else {
            // 60 x 30 fitted into 200 x 400, centred: 200 x 100 at y 150.
            auto colourOk = expect == QLatin1String("red") ? isReddish : isBluish;
            QVERIFY(colourOk(canvas.pixel(100, 200)));
            QVERIFY(colourOk(canvas.pixel(5, 155)));
            QVERIFY(isWhite(canvas.pixel(100, 140)));
            QVERIFY(isWhite(canvas.pixel(100, 260)));
        }
    }

    // A missing file throws for both bitmap and metafile extensions, unlike the missing JPEG case
    // in the next test.
    void drawImageFileMissing()
    {
        QTemporaryDir dir;
        QImage canvas = solid(100, 100, Qt::white);
        QPainter p(&canvas);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 DrawImageFile(dir.filePath(QStringLiteral("none.bmp")), p, RectLTRB(0, 0, 100, 100), true));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 DrawImageFile(dir.filePath(QStringLiteral("none.emf")), p, RectLTRB(0, 0, 100, 100), true));
        p.end();
    }

    // A damaged or missing JPEG: the PHOTPERD.JPG of the program's folder, then nothing.
    void drawImageFileJpegFallback()
    {
        // Any existing fallback file is moved aside so the first loop runs without it. It is
        // renamed back at the end.
        const QString fallback = PhotoFallbackPath();
        const QString saved = fallback + QStringLiteral(".saved-by-test");
        const bool hadOne = QFile::exists(fallback);
        if (hadOne)
            QVERIFY(QFile::rename(fallback, saved));
        QTemporaryDir dir;
        const QString damaged = dir.filePath(QStringLiteral("PHOTO.JPG"));
        // Twelve bytes named .JPG that do not decode as an image, so the file counts as a damaged
        // JPEG.
        QVERIFY(writeFile(damaged, QByteArray("\xFF\xD8\xFF garbage", 12)));
        const QString missing = dir.filePath(QStringLiteral("absent.jpg"));

        // Without the fallback: nothing drawn, no error.
        for (const QString& file : {damaged, missing}) {
            QImage canvas = solid(200, 400, Qt::white);
            QPainter p(&canvas);
            DrawImageFile(file, p, RectLTRB(0, 0, 200, 400), true);
            // The painter is ended before the pixels are read, so every draw has reached the
            // image.
            p.end();
            QVERIFY(canvasUntouched(canvas));
        }
        // With the fallback beside the program, whatever the current folder.
        QVERIFY(writeFile(fallback, encode(solid(60, 30, Qt::green), "jpeg")));
        const QString cwd = QDir::currentPath();
        // Moving the current folder into the temporary folder shows that the fallback is found
        // beside the program, not through a relative path.
        QDir::setCurrent(dir.path());
        for (const QString& file : {damaged, missing}) {
            QImage canvas = solid(200, 400, Qt::white);
            QPainter p(&canvas);
            DrawImageFile(file, p, RectLTRB(0, 0, 200, 400), true);
            p.end();
            // The green 60 x 30 fallback is fitted the same way as before, so the centre is green
            // and row 140 stays white.
            QVERIFY(isGreenish(canvas.pixel(100, 200)));
            QVERIFY(isWhite(canvas.pixel(100, 140)));
        }
        QDir::setCurrent(cwd);
        QFile::remove(fallback);
        if (hadOne)
            QVERIFY(QFile::rename(saved, fallback));
    }

    void metafileDetection()
    {
        // Detection is judged from the bytes alone, since no file name is passed.
        QVERIFY(plat::detectMetafile(redEmf()) == plat::MetafileFormat::Emf);
        QVERIFY(plat::detectMetafile(someWmf()) == plat::MetafileFormat::Wmf);
        QVERIFY(plat::detectMetafile(QByteArray(100, 'x')) == plat::MetafileFormat::Unknown);
        QVERIFY(plat::detectMetafile(QByteArray()) == plat::MetafileFormat::Unknown);
        QVERIFY(plat::canDrawMetafile(plat::MetafileFormat::Wmf));
        QVERIFY(plat::wmfToSvg(redWmf()).contains("<svg"));
        // wmfToSvg refuses EMF bytes with std::runtime_error rather than returning empty output.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, plat::wmfToSvg(redEmf()));
        // A logo's own colours, not the nearest colour names (0080C0 is no named colour).
        const QByteArray blue = plat::wmfToSvg(redWmf(0x00C08000));
        QVERIFY2(blue.contains("fill:#0080c0") && blue.contains("stroke:#0080c0"), blue.constData());
        QImage canvas = solid(200, 400, Qt::white);
        {
            QPainter p(&canvas);
            plat::drawMetafile(redWmf(0x00C08000), p, QRectF(0, 0, 200, 400));
        }
        // Compared exactly: the solid fill covers the centre, and the colour must come through as
        // #0080C0 with no rounding to a nearby named colour.
        QCOMPARE(canvas.pixel(100, 200), qRgb(0, 128, 192));
#if defined(STRATIVORE_HAVE_EMF2SVG)
        // These EMF-to-SVG checks are compiled only when STRATIVORE_HAVE_EMF2SVG is defined.
        QVERIFY(plat::canDrawMetafile(plat::MetafileFormat::Emf));
        const QByteArray svg = plat::emfToSvg(redEmf());
        QVERIFY(svg.contains("<svg"));
        // A truncated EMF is refused, not drawn.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, plat::emfToSvg(redEmf().left(100)));
#endif
    }
};

// QTEST_MAIN runs every private slot, and each _data slot feeds its namesake one row at a time.
// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstPictures)
#include "tst_pictures.moc"
