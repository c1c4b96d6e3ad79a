// Shared text, number, folder and picture routines.
#include "model/AppInfo.h"
#include "model/Folders.h"
#include "model/Pictures.h"
#include "model/Scramble.h"
#include "model/TextNumbers.h"
#include "platform/Numbers.h"
#include "platform/Metafile.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLocale>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <clocale>
#include <csignal>
#include <cmath>
#include <cstring>
#include <vector>

#include <sys/resource.h>

namespace {

// ---- Number tables (run once in the C locale and once in French) ----
struct StrToFloatCase {
    // Input text, turned into a QString from UTF-8 by qs, so the no-break space row reaches the
    // converter as one character.
    const char* text;
    // When true, StrToFloatDot must return value; when false, it must throw plat::ConvertError and
    // StrToFloatDotDef must return its default.
    bool ok;
    // Compared with == and not with a tolerance, so each expected value must be exactly the double
    // the converter produces.
    double value;
};
// Both comma and dot are accepted as the decimal mark, trailing spaces are allowed, and underflow
// (1E-400) gives 0 while overflow (1E400) is refused. The expected message '0abc' in
// conversionErrorMessage shows that text without '-' is read with a '0' in front, so '' reads as 0
// and ',5' as 0,5, while ' 5' and '+5' fail.
const std::vector<StrToFloatCase> kStrToFloat = {
    {"", true, 0.0},
    {"12,5", true, 12.5},
    {"12.5", true, 12.5},
    {",5", true, 0.5},
    {"-0,5", true, -0.5},
    {"-,5", true, -0.5},
    {"5 ", true, 5.0},
    {"5   ", true, 5.0},
    {"1E5", true, 100000.0},
    {"1e5", true, 100000.0},
    {"-1E-3", true, -0.001},
    {"2,5E+2", true, 250.0},
    {"5.", true, 5.0},
    {"0,000", true, 0.0},
    {"1250", true, 1250.0},
    {"-7", true, -7.0},
    {"1E-400", true, 0.0},
    {" 5", false, 0},       // "0 5"
    {"+5", false, 0},       // "0+5"
    {"abc", false, 0},
    {"1,2,3", false, 0},
    {"inf", false, 0},
    {"nan", false, 0},
    {"-inf", false, 0},
    {"0x10", false, 0},
    {"1E", false, 0},
    {"1E+", false, 0},
    {"-", false, 0},
    {"--5", false, 0},
    {"5-", false, 0},       // holds "-": no "0" in front, "5-" is not a number
    {"1 000", false, 0},
    {"5\t", false, 0},      // only the space is a blank
    {"1E400", false, 0},
    {"\u00A05", false, 0},
};

// Rows for TryStrToFloatDot, which reads into a float. Unlike StrToFloatDot it accepts ' 5' and
// '+5' and refuses the empty string, so the two tables differ on purpose.
struct TryCase {
    const char* text;
    bool ok;
    float value;
};
const std::vector<TryCase> kTryStrToFloat = {
    {"12,5", true, 12.5f},
    {" 5", true, 5.0f},     // no "0" in front here
    {"+5", true, 5.0f},
    {",5", true, 0.5f},
    {"0.1", true, 0.1f},
    {"-3E2", true, -300.0f},
    {"", false, 0},
    {"abc", false, 0},
    {"1,2,3", false, 0},
    {"inf", false, 0},
    {"1E39", false, 0},     // beyond a 32-bit float
};

// Expected text from FloatToStrDot: the dot is always the decimal mark, whatever the locale.
struct FloatToStrCase {
    double value;
    const char* text;
};
// Up to 15 significant digits are kept, so 1/3 gives fifteen threes and 0.1 + 0.2 gives 0.3. The
// exponent form starts at 1E-6 and at 1E15, so 0.00001 and the 15-digit 123456789012345 stay
// plain.
const std::vector<FloatToStrCase> kFloatToStr = {
    {0.1, "0.1"},
    {1250.0, "1250"},
    {1e-5, "0.00001"},
    {1e-6, "1E-6"},
    {1e15, "1E15"},
    {123456789012345.0, "123456789012345"},
    {1.0 / 3, "0.333333333333333"},
    {0.1 + 0.2, "0.3"},
    {-2.5, "-2.5"},
    {0.0, "0"},
    {12.5, "12.5"},
    {-0.001, "-0.001"},
};

// A pattern with a count of zeros after the dot sets how many decimals FormatFloatDot shows.
struct FormatCase {
    const char* pattern;
    double value;
    const char* text;
};
const std::vector<FormatCase> kFormatFloat = {
    {"0.0", 0.25, "0.3"},
    {"0", 2.5, "3"},
    {"0.00", -0.125, "-0.13"},
    {"0.000", 1.0005, "1.000"},
    {"0.000", 0.0015, "0.002"},
    {"0.0", 0.75, "0.8"},
    {"0.0", 12.0, "12.0"},
    {"0.00", 3.14159, "3.14"},
    {"0.000", 1.25, "1.250"},
    {"0", 0.4, "0"},
    {"0.0", -0.01, "0.0"},
};

QString qs(const char* s) { return QString::fromUtf8(s); }

// Runs every number table; returns false at the first mismatch (QCOMPARE reports it).
void runNumberTables()
{
    for (const auto& c : kStrToFloat) {
        const QString text = qs(c.text);
        if (c.ok) {
            // The sentinel is overwritten only when the call returns; a throw becomes a test
            // failure through QFAIL, which leaves this function.
            double v = -99;
            try {
                v = StrToFloatDot(text);
            } catch (const std::exception& e) {
                QFAIL(qPrintable(QStringLiteral("StrToFloatDot(\"%1\") threw %2").arg(text, e.what())));
            }
            QVERIFY2(v == c.value, qPrintable(QStringLiteral("StrToFloatDot(\"%1\") = %2").arg(text).arg(v)));
        } else {
            // Only plat::ConvertError counts as the expected refusal; any other exception escapes
            // and fails the test.
            bool threw = false;
            try {
                StrToFloatDot(text);
            } catch (const plat::ConvertError&) {
                threw = true;
            }
            QVERIFY2(threw, qPrintable(QStringLiteral("StrToFloatDot(\"%1\") did not throw").arg(text)));
        }
        // StrToFloatDotDef must give the parsed value for every accepted row and the default -7.0
        // for every refused one, so it follows the same acceptance rule as StrToFloatDot.
        QCOMPARE(StrToFloatDotDef(text, -7.0), c.ok ? c.value : -7.0);
    }
    for (const auto& c : kTryStrToFloat) {
        // The sentinel -42 shows whether a failed TryStrToFloatDot left the output as it was
        // given.
        float v = -42.0f;
        const bool ok = TryStrToFloatDot(qs(c.text), v);
        QVERIFY2(ok == c.ok, c.text);
        QVERIFY2(v == (c.ok ? c.value : -42.0f), c.text);   // untouched on failure
    }
    for (const auto& c : kFloatToStr)
        QCOMPARE(FloatToStrDot(c.value), qs(c.text));
    for (const auto& c : kFormatFloat)
        QCOMPARE(FormatFloatDot(qs(c.pattern), c.value), qs(c.text));
    // FormatThousandths divides by 1000 and FormatThousands multiplies by 1000, both with three
    // decimals; comma input is used so the French run checks it too.
    QCOMPARE(FormatThousandths(QStringLiteral("1250")), QStringLiteral("1.250"));
    QCOMPARE(FormatThousands(QStringLiteral("1,25")), QStringLiteral("1250.000"));
    // NameAsFloat reads the part before '=' and ValueAsFloat the part after it, each with the same
    // comma or dot rules.
    QCOMPARE(NameAsFloat(QStringLiteral("12.5=3")), 12.5);
    QCOMPARE(ValueAsFloat(QStringLiteral("12,5=3,5")), 3.5);
}

// ---- Picture fixtures ----
QImage solid(int w, int h, QColor c)
{
    // Format_RGB32 pixels are opaque, so canvasUntouched can compare them exactly with qRgb(255,
    // 255, 255).
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Encodes an image in memory in the given Qt format, giving file content for the drawing tests.
QByteArray encode(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, format);
    // JPEG is lossy; a high quality keeps solid colours inside the tolerant isReddish and isBluish
    // thresholds.
    if (qstrcmp(format, "jpeg") == 0)
        w.setQuality(95);
    w.write(img);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // True only if every byte was written; an empty array counts as fully written, which the
    // empty-file rows need.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}


// Appends v as four little-endian bytes; the metafile builders below are made from these
// appenders.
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
// Four 32-bit values in left, top, right, bottom order; negative ints are stored through the
// unsigned cast.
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
    // Each record starts with its type and its byte length, and each length must match the words
    // appended after it.
    QByteArray recs;
    // EMR_CREATEBRUSHINDIRECT ih 1, solid, red (COLORREF 0x00BBGGRR)
    u32(recs, 39); u32(recs, 24); u32(recs, 1); u32(recs, 0); u32(recs, 0x000000FF); u32(recs, 0);
    // EMR_SELECTOBJECT 1
    u32(recs, 37); u32(recs, 12); u32(recs, 1);
    // EMR_CREATEPEN ih 2: PS_SOLID width 1 red
    u32(recs, 38); u32(recs, 28); u32(recs, 2); u32(recs, 0); u32(recs, 1); u32(recs, 0); u32(recs, 0x000000FF);
    u32(recs, 37); u32(recs, 12); u32(recs, 2);
    // EMR_RECTANGLE
    u32(recs, 43); u32(recs, 24); rectl(recs, 0, 0, 100, 50);
    // EMR_EOF
    u32(recs, 14); u32(recs, 20); u32(recs, 0); u32(recs, 16); u32(recs, 20);
    // 88 is the header's own length (the fields in these rows add up to 88 bytes), so 88 +
    // recs.size() is the whole file's length and stays right if a record is added.
    QByteArray h;
    u32(h, 1); u32(h, 88); rectl(h, 0, 0, 100, 50); rectl(h, 0, 0, 2646, 1323);
    u32(h, 0x464D4520); u32(h, 0x10000); u32(h, quint32(88 + recs.size())); u32(h, 7);
    u16(h, 3); u16(h, 0); u32(h, 0); u32(h, 0); u32(h, 0);
    u32(h, 1024); u32(h, 768); u32(h, 270); u32(h, 203);
    return h + recs;
}

// A placeable WMF header followed by a standard header (content does not matter: refused).
QByteArray someWmf()
{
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
    // Records are counted in 16-bit words and each starts with its length in words: the first is 5
    // words, a 4-byte length plus three 2-byte fields.
    QByteArray recs;
    u32(recs, 5); u16(recs, 0x020B); u16(recs, 0); u16(recs, 0);       // SETWINDOWORG 0, 0
    u32(recs, 5); u16(recs, 0x020C); u16(recs, 100); u16(recs, 100);   // SETWINDOWEXT 100 x 100
    // The same colorRef goes into the brush and the pen, so the rectangle's fill and outline share
    // one colour.
    u32(recs, 7); u16(recs, 0x02FC); u16(recs, 0); u32(recs, colorRef); u16(recs, 0);   // solid brush
    u32(recs, 4); u16(recs, 0x012D); u16(recs, 0);                      // SELECTOBJECT 0
    u32(recs, 8); u16(recs, 0x02FA); u16(recs, 0); u16(recs, 1); u16(recs, 0); u32(recs, colorRef);  // pen
    u32(recs, 4); u16(recs, 0x012D); u16(recs, 1);                      // SELECTOBJECT 1
    u32(recs, 7); u16(recs, 0x041B); u16(recs, 90); u16(recs, 90); u16(recs, 10); u16(recs, 10);   // RECTANGLE
    u32(recs, 3); u16(recs, 0);                                         // EOF
    QByteArray b;
    u32(b, 0x9AC6CDD7u); u16(b, 0); u16(b, 0); u16(b, 0); u16(b, 100); u16(b, 100); u16(b, 1440); u32(b, 0);
    // The header's check word is the XOR of the ten 16-bit words written so far (bytes 0 to 19),
    // appended as its last field.
    quint16 sum = 0;
    for (int i = 0; i < 20; i += 2)
        sum ^= quint16(quint8(b[i]) | (quint8(b[i + 1]) << 8));
    u16(b, sum);
    // The length field counts the 9-word standard header plus the records in words, hence
    // recs.size() / 2.
    u16(b, 1); u16(b, 9); u16(b, 0x0300); u32(b, quint32(9 + recs.size() / 2)); u16(b, 2); u32(b, 8); u16(b, 0);
    return b + recs;
}

// Loose thresholds allow for JPEG loss and for antialiased edges; the metafile colour test uses an
// exact pixel instead.
bool isReddish(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }
bool isBluish(QRgb p) { return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60; }
bool isGreenish(QRgb p) { return qGreen(p) > 150 && qRed(p) < 80 && qBlue(p) < 80; }
bool isWhite(QRgb p) { return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245; }

// Stricter than isWhite: any pixel that is not exactly white, even a near-white one, counts as
// drawn.
bool canvasUntouched(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

} // namespace

class TstCommon : public QObject {
    Q_OBJECT
private slots:
    void numberTables() { runNumberTables(); }

    // Runs the same tables with the C library and Qt both set to French, where the decimal mark is
    // a comma.
    void numberTablesUnderFrench()
    {
        // The locale name is copied into a std::string because the pointer setlocale returns may
        // be overwritten by later setlocale calls.
        const std::string before = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "fr_FR.UTF-8"))
            QSKIP("The locale fr_FR.UTF-8 is not installed");
        // Confirms that the comma really is the decimal mark; otherwise the run would repeat
        // numberTables without testing anything new.
        QVERIFY(std::strcmp(std::localeconv()->decimal_point, ",") == 0);
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        const std::string french = std::setlocale(LC_ALL, nullptr);
        // A failing check inside returns only from runNumberTables, so the locale is still
        // restored below.
        runNumberTables();
        // A failing conversion leaves the locale as it was too.
        try {
            StrToFloatDot(QStringLiteral("abc"));
        } catch (const plat::ConvertError&) {
        }
        // Both checks are taken before restoring and verified after it, so a failing QCOMPARE
        // cannot leave the French locale for the later tests.
        const std::string after = std::setlocale(LC_ALL, nullptr);
        const bool decimalComma = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
        QLocale::setDefault(previous);
        std::setlocale(LC_ALL, before.c_str());
        QCOMPARE(after, french);
        QVERIFY(decimalComma);
    }

    void conversionErrorMessage()
    {
        try {
            StrToFloatDot(QStringLiteral("abc"));
            QFAIL("no exception");
        } catch (const plat::ConvertError& e) {
            // The text quoted in the message carries the '0' that the converter puts in front.
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("'0abc' n'est pas une valeur en virgule flottante correcte"));
        }
        // Each helper reports bad input as plat::ConvertError: ';' is no decimal mark, and 'a=b'
        // and 'b=1' fail on the value and name sides.
        QVERIFY_THROWS_EXCEPTION(plat::ConvertError, FormatThousandths(QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(plat::ConvertError, FormatThousands(QStringLiteral("1;2")));
        QVERIFY_THROWS_EXCEPTION(plat::ConvertError, ValueAsFloat(QStringLiteral("a=b")));
        QVERIFY_THROWS_EXCEPTION(plat::ConvertError, NameAsFloat(QStringLiteral("b=1")));
    }

    void thousands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("thousandths");
        QTest::addColumn<QString>("thousands");
        // 1250 / 1000 = 1.250 and 1250 * 1000 = 1250000.000; 1,25 / 1000 = 0.00125 gives 0.001;
        // the 0,5 row is a tie, 0.0005 going up to 0.001.
        QTest::newRow("1250") << "1250" << "1.250" << "1250000.000";
        QTest::newRow("1,25") << "1,25" << "0.001" << "1250.000";
        QTest::newRow("empty") << "" << "0.000" << "0.000";
        QTest::newRow("tie 0.5 mm") << "0,5" << "0.001" << "500.000";
        QTest::newRow("negative") << "-750" << "-0.750" << "-750000.000";
    }
    void thousands()
    {
        QFETCH(QString, text);
        QFETCH(QString, thousandths);
        QFETCH(QString, thousands);
        QCOMPARE(FormatThousandths(text), thousandths);
        QCOMPARE(FormatThousands(text), thousands);
    }

    void lineReaders_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<double>("name");
        QTest::addColumn<double>("value");
        // Without '=' the name reads as 0 and the whole line is the value; an empty value reads as
        // 0.
        QTest::newRow("12.5=3") << "12.5=3" << 12.5 << 3.0;
        QTest::newRow("comma") << "0,5=12" << 0.5 << 12.0;
        QTest::newRow("no equals") << "7,5" << 0.0 << 7.5;
        QTest::newRow("empty value") << "3=" << 3.0 << 0.0;
        QTest::newRow("two equals") << "1=2=3" << 1.0 << 0.0;   // value "2=3" fails: see below
    }
    void lineReaders()
    {
        QFETCH(QString, line);
        QFETCH(double, name);
        QFETCH(double, value);
        QCOMPARE(NameAsFloat(line), name);
        // With two '=' the value is '2=3', which fails to convert, so the table's 0.0 is never
        // compared.
        if (line.count(u'=') > 1)
            QVERIFY_THROWS_EXCEPTION(plat::ConvertError, ValueAsFloat(line));
        else
            QCOMPARE(ValueAsFloat(line), value);
    }

    void splitZoneLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        // Up to four fields are cut from the front while a ';' remains, and the rest becomes the
        // fifth: 'a;b;c' gives a, b, two empty fields, then c, and a sixth field stays joined to
        // the fifth.
        QTest::newRow("full") << "q3;0.50;Sable;B2;B2hq3" << QStringList{"q3", "0.50", "Sable", "B2", "B2hq3"};
        QTest::newRow("a;b") << "a;b" << QStringList{"a", "", "", "", "b"};
        QTest::newRow("no separator") << "abc" << QStringList{"", "", "", "", "abc"};
        QTest::newRow("empty") << "" << QStringList{"", "", "", "", ""};
        QTest::newRow("six fields") << "1;2;3;4;5;6" << QStringList{"1", "2", "3", "4", "5;6"};
        QTest::newRow("empty fields") << ";;;;" << QStringList{"", "", "", "", ""};
        QTest::newRow("three") << "a;b;c" << QStringList{"a", "b", "", "", "c"};
    }
    void splitZoneLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        // The 'x' presets show that every output is assigned, even when it ends up empty.
        QString f[5] = {"x", "x", "x", "x", "x"};
        SplitZoneLine(line, f[0], f[1], f[2], f[3], f[4]);
        QCOMPARE((QStringList{f[0], f[1], f[2], f[3], f[4]}), fields);
    }

    void folders()
    {
        const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QVERIFY(!generic.isEmpty());
        // A slash is added on both sides and doubled slashes collapsed, so the check passes
        // whether or not the system path ends in '/'.
        QCOMPARE(GetSpecialFolder(SpecialFolder::ApplicationData) + u'/', QString(generic + u'/').replace(QStringLiteral("//"), QStringLiteral("/")));
        QVERIFY(!GetSpecialFolder(SpecialFolder::ApplicationData).endsWith(u'/'));
        QVERIFY(!GetSpecialFolder(SpecialFolder::Documents).endsWith(u'/'));
        QCOMPARE(GetSpecialFolder(SpecialFolder::Documents),
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        // The data and program folders end with '/' while the special folders do not, so callers
        // append names directly.
        QCOMPARE(GetDataFolder(), GetSpecialFolder(SpecialFolder::ApplicationData) + QStringLiteral("/Strativore/"));
        QCOMPARE(GetProgramFolder(), QCoreApplication::applicationDirPath() + u'/');
        QCOMPARE(PhotoFallbackPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/PHOTPERD.JPG"));
    }

    void lessLastFour()
    {
        // The last four characters are dropped; with three or fewer the result is empty.
        QCOMPARE(LessLastFour("JOB.KLD"), QString("JOB"));
        QCOMPARE(LessLastFour("A.K"), QString());
        QCOMPARE(LessLastFour(""), QString());
    }

    void titlesAndVersions()
    {
        QCOMPARE(GetApplicationTitle(), QStringLiteral("Strativore V8"));
        QCOMPARE(GetVersionString(), QStringLiteral("v8.00"));
        QCOMPARE(GetBuildString(), QStringLiteral("40"));
    }

    void versionFormats_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("release");
        QTest::addColumn<int>("build");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("buildText");
        QTest::newRow("8.0.0.40") << 8 << 0 << 0 << 40 << "v8.00" << "40";
        QTest::newRow("8.1.2.5") << 8 << 1 << 2 << 5 << "v8.12" << "05";
        QTest::newRow("10.12.3.123") << 10 << 12 << 3 << 123 << "v10.123" << "123";
        QTest::newRow("build 0") << 1 << 0 << 0 << 0 << "v1.00" << "00";
    }
    void versionFormats()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, release);
        QFETCH(int, build);
        QFETCH(QString, version);
        QFETCH(QString, buildText);
        QCOMPARE(FormatVersionString(major, minor, release), version);
        QCOMPARE(FormatBuildString(build), buildText);
    }

    void scrambleTable()
    {
        // An all-zero table would make scramble leave zero bytes unchanged, so the checks below
        // would prove nothing.
        bool anyNonZero = false;
        for (auto b : TableCodage)
            anyNonZero |= b != 0;
        QVERIFY(anyNonZero);
        // A string of 300 bytes uses table entries 1 to 255, then 0, then 1 to 44.
        const QByteArray zeros(300, '\0');
        const QByteArray s = scramble(zeros);
        QCOMPARE(s.size(), qsizetype(300));
        for (int j = 0; j < 300; ++j) {
            // Byte j uses entry (j + 1) mod 256: j = 254 uses 255, j = 255 wraps to 0 and j = 299
            // uses 44.
            const int position = j + 1;
            QCOMPARE(quint8(s[j]), TableCodage[position % 256]);
        }
        QCOMPARE(quint8(s[254]), TableCodage[255]);
        QCOMPARE(quint8(s[255]), TableCodage[0]);
        QCOMPARE(quint8(s[256]), TableCodage[1]);
        QCOMPARE(quint8(s[299]), TableCodage[44]);
        // Addition modulo 256 and the inverse.
        QByteArray all;
        // i * 7 + 3 wraps to 8 bits; 7 is odd, so each run of 256 bytes holds every value, and 600
        // bytes cross the table's wrap twice.
        for (int i = 0; i < 600; ++i)
            all.append(char(i * 7 + 3));
        const QByteArray sc = scramble(all);
        // Scrambling adds the table entry and keeps the low 8 bits; unscramble must undo it
        // exactly.
        QCOMPARE(quint8(sc[0]), quint8((quint8(all[0]) + TableCodage[1]) & 0xFF));
        QCOMPARE(unscramble(sc), all);
        QByteArray inPlace = all;
        // The in-place versions must give the same bytes as the copying ones.
        scrambleInPlace(inPlace);
        QCOMPARE(inPlace, sc);
        unscrambleInPlace(inPlace);
        QCOMPARE(inPlace, all);
        QCOMPARE(scramble(QByteArray()), QByteArray());
    }

    void copyFileStream_data()
    {
        QTest::addColumn<int>("size");
        // Sizes sit at zero, one byte, each side of one 10240-byte block, exactly two blocks, and
        // a part third block.
        QTest::newRow("0") << 0;
        QTest::newRow("1") << 1;
        QTest::newRow("10239") << 10239;
        QTest::newRow("10240") << 10240;
        QTest::newRow("10241") << 10241;
        QTest::newRow("20480") << 20480;
        QTest::newRow("25000") << 25000;
    }
    void copyFileStream()
    {
        QFETCH(int, size);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray data(size, Qt::Uninitialized);
        // A repeating pattern rather than one byte value, so a block written twice or out of order
        // shows up.
        for (int i = 0; i < size; ++i)
            data[i] = char((i * 131 + 7) & 0xFF);
        const QString src = dir.filePath(QStringLiteral("a.KLD"));
        const QString dst = dir.filePath(QStringLiteral("a.BAK"));
        QVERIFY(writeFile(src, data));
        // A longer existing destination is truncated.
        QVERIFY(writeFile(dst, QByteArray(size + 5000, 'z')));
        CopyFileStream(src, dst);
        QCOMPARE(testsupport::readBytes(dst), data);
        // The source must be unchanged after the copy.
        QCOMPARE(testsupport::readBytes(src), data);
    }
    void copyFileStreamErrors()
    {
        QTemporaryDir dir;
        // A missing source, a destination in a missing folder and a copy onto itself each throw
        // std::runtime_error.
        const QString src = dir.filePath(QStringLiteral("missing.KLD"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, CopyFileStream(src, dir.filePath(QStringLiteral("x"))));
        const QString real = dir.filePath(QStringLiteral("real.KLD"));
        QVERIFY(writeFile(real, QByteArray("content")));
        // Into a missing folder.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 CopyFileStream(real, dir.filePath(QStringLiteral("Sauvegardes/real.BK1"))));
        // Onto itself: refused, and the file is kept.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, CopyFileStream(real, real));
        // Still intact, so the self-copy was refused before the destination was opened for
        // writing, which would have emptied it.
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
        QVERIFY(writeFile(src, QByteArray(size, 'k')));

        // Lowers the process's file-size limit for the duration of one copy, and the destructor
        // restores it even when QVERIFY returns early.
        struct SizeLimit {
            struct rlimit previous {};
            void (*previousHandler)(int) = SIG_DFL;
            bool saved = false;
            bool set(rlim_t bytes)
            {
                if (getrlimit(RLIMIT_FSIZE, &previous) != 0)
                    return false;
                saved = true;
                // SIGXFSZ is ignored before the limit is set, so a write past the limit fails with
                // an error instead of ending the test process.
                previousHandler = std::signal(SIGXFSZ, SIG_IGN);
                struct rlimit limited = previous;
                // Only the soft limit is lowered and the hard limit is kept, so the destructor may
                // raise it back.
                limited.rlim_cur = bytes;
                return setrlimit(RLIMIT_FSIZE, &limited) == 0;
            }
            ~SizeLimit()
            {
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
        // The message must be the French write error and name the destination file.
        QVERIFY(message.contains(QStringLiteral("Erreur d'écriture")));
        QVERIFY(message.contains(dst));
    }
    void copyFileStreamDiskFull()
    {
        // On this device every write fails for lack of space, so each size must end in an error.
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full on this system");
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("a.KLD"));
        for (int size : {1, 10240, 25000}) {
            QVERIFY(writeFile(src, QByteArray(size, 'k')));
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, CopyFileStream(src, QStringLiteral("/dev/full")));
        }
    }

    // ---- Picture fitting ----
    void fitting_data()
    {
        QTest::addColumn<int>("W");
        QTest::addColumn<int>("H");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("centre");
        QTest::addColumn<QRect>("drawn");
        // Scale is min(200/600, 400/300) = 1/3, giving 200 x 100; centred, the top is (400 - 100)
        // / 2 = 150.
        QTest::newRow("600x300 centred") << 600 << 300 << RectLTRB(0, 0, 200, 400) << true << QRect(0, 150, 200, 100);
        QTest::newRow("600x300 not centred") << 600 << 300 << RectLTRB(0, 0, 200, 400) << false << QRect(0, 0, 200, 100);
        // Scale is min(200/100, 200/400) = 0.5, giving 50 x 200; the left is (10 + 210 - 50) / 2 =
        // 85.
        QTest::newRow("tall fills height") << 100 << 400 << RectLTRB(10, 20, 210, 220) << true << QRect(85, 20, 50, 200);
        // Scale is min(100/3, 3/2) = 1.5, so the width is 4.5, and ties go to the even integer.
        QTest::newRow("width x.5 to even down") << 3 << 2 << RectLTRB(0, 0, 100, 3) << false << QRect(0, 0, 4, 3);    // 4.5 -> 4
        QTest::newRow("width x.5 to even up") << 3 << 2 << RectLTRB(0, 0, 100, 5) << false << QRect(0, 0, 8, 5);      // 7.5 -> 8
        QTest::newRow("height x.5 to even up") << 2 << 3 << RectLTRB(0, 0, 5, 100) << false << QRect(0, 0, 5, 8);     // 7.5 -> 8
        // Scale is min(2/4, 10/1) = 0.5, so the height 0.5 rounds to 0 and the rect is empty but
        // placed.
        QTest::newRow("height 0.5 to 0") << 4 << 1 << RectLTRB(0, 0, 2, 10) << false << QRect(0, 0, 2, 0);
        // (-4 + 0 - 1) / 2 = -2.5 becomes -2.
        QTest::newRow("centre truncates toward zero") << 1 << 10 << RectLTRB(-4, 0, 0, 10) << true << QRect(-2, 0, 1, 10);
        QTest::newRow("centre odd") << 1 << 1 << RectLTRB(0, 0, 10, 5) << true << QRect(2, 0, 5, 5);   // (0+10-5)/2 = 2
        // Scale is 193/200 = 0.965, so the height is 96.5, which rounds to 96, and the top is (300
        // - 96) / 2 = 102.
        QTest::newRow("exact fit") << 200 << 100 << RectLTRB(1657, 0, 1850, 300) << true << QRect(1657, 102, 193, 96);   // h=96.5 -> 96
        // A picture with no width or no height gives a null QRect, meaning nothing is drawn.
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
        QCOMPARE(FitPictureRect(W, H, rect, centre), drawn);
    }

    void drawBitmapFile()
    {
        QImage canvas = solid(200, 400, Qt::white);
        {
            QPainter p(&canvas);
            DrawBitmapFile(solid(600, 300, Qt::blue), p, RectLTRB(0, 0, 200, 400), true);
        }
        // The blue band fills y 150 to 250: y 140 lies above it, y 160 and (2, 248) near its edges
        // lie inside, y 260 lies below.
        QVERIFY(isWhite(canvas.pixel(100, 140)));
        QVERIFY(isBluish(canvas.pixel(100, 160)));
        QVERIFY(isBluish(canvas.pixel(2, 248)));
        QVERIFY(isWhite(canvas.pixel(100, 260)));
        // Nothing for a null or empty picture.
        QImage blank = solid(50, 50, Qt::white);
        {
            QPainter p(&blank);
            DrawBitmapFile(QImage(), p, RectLTRB(0, 0, 50, 50), true);
            DrawBitmapFile(QImage(0, 0, QImage::Format_RGB32), p, RectLTRB(0, 0, 50, 50), true);
            // The byte form returns false when the data cannot be decoded or is empty, and draws
            // nothing.
            QVERIFY(!DrawBitmapFile(QByteArray("not a picture"), p, RectLTRB(0, 0, 50, 50), true));
            QVERIFY(!DrawBitmapFile(QByteArray(), p, RectLTRB(0, 0, 50, 50), true));
        }
        QVERIFY(canvasUntouched(blank));
        // JPEG bytes.
        QImage c2 = solid(100, 100, Qt::white);
        {
            QPainter p(&c2);
            // 40 x 20 scaled by min(100/40, 100/20) = 2.5 gives 100 x 50 at y 25, so (50, 50) is
            // red and (50, 10) stays white.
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
        QTest::addColumn<QString>("expect");   // "red", "blue", "nothing", "throws"
        const QByteArray jpg = encode(solid(60, 30, Qt::red), "jpeg");
        const QByteArray bmp = encode(solid(60, 30, Qt::blue), "bmp");
        // The extension is matched without regard to case and on its first characters: '.JPGX' is
        // drawn as JPEG, while '.jpeg', '.png' and a name without an extension draw nothing.
        QTest::newRow("LOGO.Jpg") << "LOGO.Jpg" << jpg << "red";
        QTest::newRow("logo.jpg") << "logo.jpg" << jpg << "red";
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
        // EMF support is checked at run time, so the expected outcome for EMF rows depends on the
        // platform build.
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
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(writeFile(path, content));
        QImage canvas = solid(200, 400, Qt::white);
        bool threw = false;
        QString message;
        {
            QPainter p(&canvas);
            try {
                DrawImageFile(path, p, RectLTRB(0, 0, 200, 400), true);
            } catch (const std::runtime_error& e) {
                threw = true;
                message = QString::fromUtf8(e.what());
            }
        }
        if (expect == QLatin1String("throws")) {
            QVERIFY(threw);
            QVERIFY(!message.isEmpty());
            if (name.endsWith(QLatin1String(".wmf")))
                QVERIFY2(message.contains(QLatin1String("WMF")), qPrintable(message));
            // A refused file must leave the canvas untouched.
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
            // x 5 and y 155 lie just inside the band's left and top edges.
            QVERIFY(colourOk(canvas.pixel(5, 155)));
            QVERIFY(isWhite(canvas.pixel(100, 140)));
            QVERIFY(isWhite(canvas.pixel(100, 260)));
        }
    }

    void drawImageFileMissing()
    {
        QTemporaryDir dir;
        QImage canvas = solid(100, 100, Qt::white);
        QPainter p(&canvas);
        // A missing BMP or EMF throws, unlike a missing JPEG, which falls back quietly.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 DrawImageFile(dir.filePath(QStringLiteral("none.bmp")), p, RectLTRB(0, 0, 100, 100), true));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 DrawImageFile(dir.filePath(QStringLiteral("none.emf")), p, RectLTRB(0, 0, 100, 100), true));
        p.end();
    }

    // A damaged or missing JPEG: the PHOTPERD.JPG of the program's folder, then nothing.
    void drawImageFileJpegFallback()
    {
        // Any real fallback picture is moved aside so the first loop runs without one; it is put
        // back at the end.
        const QString fallback = PhotoFallbackPath();
        const QString saved = fallback + QStringLiteral(".saved-by-test");
        const bool hadOne = QFile::exists(fallback);
        if (hadOne)
            QVERIFY(QFile::rename(fallback, saved));
        QTemporaryDir dir;
        const QString damaged = dir.filePath(QStringLiteral("PHOTO.JPG"));
        // Starts with the bytes a JPEG starts with but cannot be decoded.
        QVERIFY(writeFile(damaged, QByteArray("\xFF\xD8\xFF garbage", 12)));
        const QString missing = dir.filePath(QStringLiteral("absent.jpg"));

        // Without the fallback: nothing drawn, no error.
        for (const QString& file : {damaged, missing}) {
            QImage canvas = solid(200, 400, Qt::white);
            QPainter p(&canvas);
            // Neither the damaged nor the missing JPEG throws.
            DrawImageFile(file, p, RectLTRB(0, 0, 200, 400), true);
            p.end();
            QVERIFY(canvasUntouched(canvas));
        }
        // With the fallback beside the program, whatever the current folder.
        QVERIFY(writeFile(fallback, encode(solid(60, 30, Qt::green), "jpeg")));
        const QString cwd = QDir::currentPath();
        // Switching the current folder shows that the fallback is looked up in the program's
        // folder, not relative to the current one.
        QDir::setCurrent(dir.path());
        for (const QString& file : {damaged, missing}) {
            QImage canvas = solid(200, 400, Qt::white);
            QPainter p(&canvas);
            DrawImageFile(file, p, RectLTRB(0, 0, 200, 400), true);
            p.end();
            // The 60 x 30 green fallback is fitted like any JPEG, so it fills the band at y 150 to
            // 250.
            QVERIFY(isGreenish(canvas.pixel(100, 200)));
            QVERIFY(isWhite(canvas.pixel(100, 140)));
        }
        // The current folder and any earlier fallback file are restored for the later tests.
        QDir::setCurrent(cwd);
        QFile::remove(fallback);
        if (hadOne)
            QVERIFY(QFile::rename(saved, fallback));
    }

    void metafileDetection()
    {
        // Detection goes by the bytes, not by a file name; random bytes and an empty array are
        // Unknown.
        QVERIFY(plat::detectMetafile(redEmf()) == plat::MetafileFormat::Emf);
        QVERIFY(plat::detectMetafile(someWmf()) == plat::MetafileFormat::Wmf);
        QVERIFY(plat::detectMetafile(QByteArray(100, 'x')) == plat::MetafileFormat::Unknown);
        QVERIFY(plat::detectMetafile(QByteArray()) == plat::MetafileFormat::Unknown);
        // WMF is always drawable, through wmfToSvg, which refuses EMF bytes with
        // std::runtime_error.
        QVERIFY(plat::canDrawMetafile(plat::MetafileFormat::Wmf));
        QVERIFY(plat::wmfToSvg(redWmf()).contains("<svg"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, plat::wmfToSvg(redEmf()));
        // A logo's own colours, not the nearest colour names (0080C0 is no named colour).
        const QByteArray blue = plat::wmfToSvg(redWmf(0x00C08000));
        // With the 0x00BBGGRR order noted in redEmf, 0x00C08000 is red 00, green 80, blue C0, so
        // both fill and stroke must read #0080c0.
        QVERIFY2(blue.contains("fill:#0080c0") && blue.contains("stroke:#0080c0"), blue.constData());
        QImage canvas = solid(200, 400, Qt::white);
        {
            QPainter p(&canvas);
            plat::drawMetafile(redWmf(0x00C08000), p, QRectF(0, 0, 200, 400));
        }
        // The exact pixel check shows the colour is neither snapped to a named colour nor blended
        // at the centre.
        QCOMPARE(canvas.pixel(100, 200), qRgb(0, 128, 192));
#if defined(STRATIVORE_HAVE_EMF2SVG)
        QVERIFY(plat::canDrawMetafile(plat::MetafileFormat::Emf));
        const QByteArray svg = plat::emfToSvg(redEmf());
        QVERIFY(svg.contains("<svg"));
        // A truncated EMF is refused, not drawn.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, plat::emfToSvg(redEmf().left(100)));
#endif
    }
};

QTEST_MAIN(TstCommon)
#include "tst_common.moc"
