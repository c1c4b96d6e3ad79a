/*
 * Builds a large job description from the rich fixture. Its first test is copied n times, and each
 * copy gets its own number and address, fixed lists, and fresh pseudo-random binary blocks drawn
 * from one seed. The output therefore depends only on n, and n of zero or less gives an empty test
 * list.
 */
#include "KldLargeJob.h"

#include "KldFixtures.h"

#include <QJsonArray>

namespace kld {

namespace {

// Compressed records and JPEG data look like noise: pseudo-random bytes of the same sizes.
QByteArray noise(qsizetype size, unsigned& seed)
{
    QByteArray out(size, Qt::Uninitialized);
    for (char& c : out) {
        // A 32-bit linear congruential step, where the wrap-around of unsigned arithmetic acts as
        // the modulus; the top byte of each state is kept. seed is passed by reference so
        // successive blocks continue one sequence, and changing the order of the calls changes the
        // bytes.
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return out;
}

QString b64(const QByteArray& b) { return QString::fromLatin1(b.toBase64()); }

} // namespace

QJsonObject largeJob(int tests)
{
    QJsonObject job = richJob();
    const QJsonObject model = job.value(QLatin1String("tests")).toArray().at(0).toObject();
    unsigned seed = 20240611u;
    QJsonArray list;
    for (int i = 0; i < tests; ++i) {
        QJsonObject t = model;
        t.insert(QLatin1String("NumEssai"), QStringLiteral("P%1").arg(i + 1));
        t.insert(QLatin1String("Adresse"), QStringLiteral("Rue de l'Église, regard n° %1").arg(i + 1));
        t.insert(QLatin1String("Observations"),
                 QStringLiteral("Remblai compacté par couches de 30 cm ; essai réalisé à 1,50 m de l'axe."));
        // A load recounts blows and rods from the measures: kept consistent, the job reads back
        // as it was written.
        QJsonArray measures;
        const int blows = 300;
        // Blow 0 gives "5.0=1", blow 75 gives "10.5=2" and blow 299 gives "18.9=4". The last
        // number is 1 + blow/75, so the 300 blows span 1 to 4. This matches NbrTiges = 1 + 299/75
        // = 4 and the four impulse records.
        for (int blow = 0; blow < blows; ++blow)
            measures.append(QStringLiteral("%1.%2=%3").arg(5 + (blow * 7) % 40).arg(blow % 10).arg(1 + blow / 75));
        t.insert(QLatin1String("Mesures"), measures);
        t.insert(QLatin1String("NbrCoups"), QString::number(blows));
        t.insert(QLatin1String("NbrTiges"), QString::number(1 + (blows - 1) / 75));
        QJsonArray pairs;
        for (int k = 0; k < 30; ++k)
            pairs.append(QStringLiteral("%1 à %2m=%3").arg(k).arg(k + 1).arg(10 + k % 17));
        t.insert(QLatin1String("Couples"), pairs);
        t.insert(QLatin1String("Zones"), QJsonArray{QStringLiteral("q4;0.30;Sable;B2;B2q4"),
                                                    QStringLiteral("q3;1.20;Grave;D1;D1q3"),
                                                    QStringLiteral("q4;2.00;Grave;D1;D1q4")});
        QJsonArray records;
        for (int rod = 0; rod < 4; ++rod)
            records.append(b64(noise(4096, seed)));
        t.insert(QLatin1String("Impulsions"), records);
        t.insert(QLatin1String("Photo"), b64(noise(40 * 1024, seed)));
        list.append(t);
    }
    job.insert(QLatin1String("tests"), list);
    return job;
}

} // namespace kld
