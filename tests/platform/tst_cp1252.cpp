/*
 * Qt Test cases check the Windows-1252 conversions in both directions. Each decode row pairs bytes
 * with the text they must give and is also encoded back, and every byte value must survive a round
 * trip. Characters outside the code page must encode as '?'. keepCp1252 is checked against the
 * encoder, so that what it drops matches exactly what the encoder would replace.
 */
#include "platform/Cp1252.h"

#include <QTest>

using plat::fromCp1252;
using plat::toCp1252;

class TstCp1252 : public QObject {
    Q_OBJECT
private slots:
    void decode_data()
    {
        // The five bytes with no character in the code page decode to the code point of the same
        // value, and the zero byte is kept. This is what lets every byte round-trip.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("Abc 123") << QStringLiteral("Abc 123");
        QTest::newRow("euro") << QByteArray("\x80") << QString(QChar(0x20AC));
        QTest::newRow("oe") << QByteArray("\x9C") << QString(QChar(0x0153));
        QTest::newRow("OE") << QByteArray("\x8C") << QString(QChar(0x0152));
        QTest::newRow("apostrophe") << QByteArray("l\x92" "eau") << QStringLiteral("l\u2019eau");
        QTest::newRow("ellipsis") << QByteArray("\x85") << QString(QChar(0x2026));
        QTest::newRow("latin1 e acute") << QByteArray("\xE9") << QString(QChar(0xE9));
        QTest::newRow("nbsp") << QByteArray("\xA0") << QString(QChar(0xA0));
        QTest::newRow("y diaeresis upper") << QByteArray("\x9F") << QString(QChar(0x0178));
        QTest::newRow("zero byte") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
        QTest::newRow("undefined 81") << QByteArray("\x81") << QString(QChar(0x81));
        QTest::newRow("undefined 8D") << QByteArray("\x8D") << QString(QChar(0x8D));
        QTest::newRow("undefined 8F") << QByteArray("\x8F") << QString(QChar(0x8F));
        QTest::newRow("undefined 90") << QByteArray("\x90") << QString(QChar(0x90));
        QTest::newRow("undefined 9D") << QByteArray("\x9D") << QString(QChar(0x9D));
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(fromCp1252(bytes), text);
        QCOMPARE(toCp1252(text), bytes);
    }

    // Decoding gives one character per byte, and encoding that text reproduces all 256 bytes.
    void allBytesRoundTrip()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = fromCp1252(all);
        QCOMPARE(text.size(), qsizetype(256));
        QCOMPARE(toCp1252(text), all);
    }

    void unmappable_data()
    {
        // A character outside the code page becomes one '?' per UTF-16 unit, so an emoji stored as
        // a surrogate pair gives two. U+0080 is refused because byte 0x80 decodes to the euro sign
        // instead.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("greek") << QStringLiteral("\u03B1") << QByteArray("?");
        QTest::newRow("cjk") << QStringLiteral("a\u4E2Db") << QByteArray("a?b");
        QTest::newRow("C1 not undefined") << QString(QChar(0x80)) << QByteArray("?");
        QTest::newRow("emoji surrogates") << QStringLiteral("\U0001F600") << QByteArray("??");
        QTest::newRow("mixed") << QStringLiteral("\u20AC\u2264") << QByteArray("\x80?");
    }
    void unmappable()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(toCp1252(text), bytes);
        // What the entry fields refuse is exactly what the save would turn into "?".
        const QString kept = plat::keepCp1252(text);
        QCOMPARE(toCp1252(kept).count('?'), 0);
        // For a plus the CJK character plus b, one '?' appears, so kept must have two characters.
        QCOMPARE(kept.size(), text.size() - bytes.count('?'));
    }
};

QTEST_GUILESS_MAIN(TstCp1252)
#include "tst_cp1252.moc"
