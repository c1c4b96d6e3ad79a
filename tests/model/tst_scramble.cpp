/*
 * Checks that scramble adds to each byte, modulo 256, the TableCodage entry at its position
 * counted from 1 and wrapping past 255, that unscramble and the in-place pair undo it and match
 * it, and that empty input stays empty.
 */
#include "model/Scramble.h"

#include <QTest>

class TstScramble : public QObject {
    Q_OBJECT
private slots:
    void scrambleTable()
    {
        // An all-zero table would make scramble an identity and every check below pass, so at
        // least one non-zero entry is required.
        bool anyNonZero = false;
        for (auto b : TableCodage)
            anyNonZero |= b != 0;
        QVERIFY(anyNonZero);
        // A string of 300 bytes uses table entries 1 to 255, then 0, then 1 to 44.
        const QByteArray zeros(300, '\0');
        const QByteArray s = scramble(zeros);
        QCOMPARE(s.size(), qsizetype(300));
        for (int j = 0; j < 300; ++j) {
            const int position = j + 1;
            QCOMPARE(quint8(s[j]), TableCodage[position % 256]);
        }
        QCOMPARE(quint8(s[254]), TableCodage[255]);
        QCOMPARE(quint8(s[255]), TableCodage[0]);
        QCOMPARE(quint8(s[256]), TableCodage[1]);
        QCOMPARE(quint8(s[299]), TableCodage[44]);
        // Addition modulo 256 and the inverse.
        QByteArray all;
        for (int i = 0; i < 600; ++i)
            all.append(char(i * 7 + 3));
        const QByteArray sc = scramble(all);
        QCOMPARE(quint8(sc[0]), quint8((quint8(all[0]) + TableCodage[1]) & 0xFF));
        QCOMPARE(unscramble(sc), all);
        QByteArray inPlace = all;
        scrambleInPlace(inPlace);
        QCOMPARE(inPlace, sc);
        unscrambleInPlace(inPlace);
        QCOMPARE(inPlace, all);
        QCOMPARE(scramble(QByteArray()), QByteArray());
    }
};

QTEST_MAIN(TstScramble)
#include "tst_scramble.moc"
