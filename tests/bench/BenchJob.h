/*
 * Builds a synthetic report job in memory for the benchmarks. fill sets the header and title
 * block, then adds the asked number of tests, each with its own noisy JPEG photo from photo, three
 * zlib-compressed impulse records from rawRecord and a generated blow-by-blow measure list.
 * jpegBytes is the one encoder behind both the photos and the accreditation logo. Every value
 * depends only on the test's index, so repeated runs build the same job.
 */
#pragma once
// A realistic job for the benchmarks: function G tests of about 300 blows, each with its own
// 800 x 600 photo (a noisy gradient, as a camera's JPEG) and raw impulse records, the default
// logo file and an accreditation logo with its mentions.
#include "model/RapportPenetro.h"
#include "platform/Numbers.h"
#include "support/ImpulseStreamBuilder.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <zlib.h>

namespace benchjob {

// Encodes into an in-memory buffer; a failed save leaves the returned array empty, with no error
// raised.
inline QByteArray jpegBytes(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return bytes;
}

// 800 x 600, saved as the program saves a chosen photo (quality 85).
inline QByteArray photo(unsigned seed)
{
    QImage image(800, 600, QImage::Format_RGB32);
    {
        QPainter p(&image);
        QLinearGradient g(0, 0, 800, 600);
        // Hues are spread by seed: seed 1 gives 37 and 53 degrees, seed 2 gives 74 and 106, so
        // neighbouring tests get differently coloured photos.
        g.setColorAt(0, QColor::fromHsv(int(seed * 37 % 360), 90, 120));
        g.setColorAt(1, QColor::fromHsv(int(seed * 53 % 360), 60, 220));
        p.fillRect(image.rect(), g);
    }
    // A linear congruential sequence started from the seed makes each photo's noise repeatable yet
    // different per test; the noise keeps the JPEG from being a plain gradient.
    unsigned state = seed * 2654435761u + 1;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            // The top byte modulo 13 gives 0 to 12, shifted down by 6; the same offset moves all
            // three channels, each clamped to 0 to 255.
            const int n = int((state >> 24) % 13) - 6;   // -6 .. 6
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return jpegBytes(image, 85);
}

inline QByteArray accreditationLogo()
{
    QImage image(300, 420, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(QColor(20, 60, 160), 10));
    p.drawEllipse(QRect(30, 30, 240, 240));
    p.setFont(QFont(QStringLiteral("Liberation Sans"), 40, QFont::Bold));
    p.drawText(QRect(0, 300, 300, 100), Qt::AlignCenter, QStringLiteral("ACCR"));
    p.end();
    return jpegBytes(image, 90);
}

// One raw record: the impulses of a few blows, as the acquisition stores them (bare zlib,
// level 9).
inline QByteArray rawRecord(int impulses, int base)
{
    testsupport::ImpulseStreamBuilder b(base);
    b.jitterTo(impulses);
    const QByteArray& raw = b.bytes();
    // compressBound is the worst case for this input, so the uninitialised buffer is big enough;
    // compress2 writes the real length back into size, and the resize trims to it.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
              uLong(raw.size()), 9);
    out.resize(qsizetype(size));
    return out;
}

// tests function G tests; ten tests share each address, so 100 tests give 205 pages.
inline void fill(TRapportPenetro& job, int tests)
{
    TEnteteRapport& h = job.Entete;
    h.TypeRapport = 4;
    h.AvecPageGarde = h.AvecCriteres = h.AvecSynthese = h.AvecPenetrogrammes = h.AvecTableauxMesures = true;
    h.Cartouche1 = QStringLiteral("Bureau d'études des réseaux - 12 rue des Artisans - 69000 Lyon");
    h.Cartouche2 = QStringLiteral("Tél. 04 00 00 00 00 - contact@example.org");
    h.Cartouche3 = QStringLiteral("SAS au capital de 100 000 € - RCS Lyon 000 000 000");
    h.Pages1 = h.Cartouche1;
    h.Pages2 = h.Cartouche2;
    TCartouche& c = job.Cartouche;
    c.NumDossier = QStringLiteral("D-2024/205");
    c.Commune = QStringLiteral("Villeurbanne");
    c.Adresse = QStringLiteral("Avenue des Frères Lumière");
    c.MaitreOuvrage = QStringLiteral("Métropole de Lyon");
    c.Entreprise = QStringLiteral("Travaux Publics du Rhône");
    c.Objectifs = QStringLiteral("q4 en remblai, q3 en enrobage");
    c.FichierLogo = QStringLiteral("LOGODEF.BMP");
    c.Cofrac = true;
    c.NumCofrac = QStringLiteral("3-1234");
    c.MentionsCofrac = QStringList{QStringLiteral("Portée disponible"), QStringLiteral("sur www.cofrac.fr")};
    c.LogoSuppl = accreditationLogo();
    // Tests go in groups of ten: indices 0 to 9 get Rue 1, regard R10, indices 10 to 19 get Rue 2,
    // regard R11, and the date goes up by one per group with the same fractional part.
    for (int i = 0; i < tests; ++i) {
        TTestPenetro& t = *job.AddTest();
        t.NumEssai = QStringLiteral("G%1").arg(i + 1);
        t.Adresse = QStringLiteral("Rue %1, regard R%2").arg(i / 10 + 1).arg(i / 10 + 10);
        t.TypeOuvrage = QStringLiteral("Eaux usées");
        t.Operateur = QStringLiteral("MARTIN");
        t.DateEssai = 45400 + i / 10 + 0.375;
        t.PoidsMouton = QStringLiteral("64");
        t.MasseTige = QStringLiteral("6");
        t.ProfPreTrou = QStringLiteral("100");
        t.ProfVisee = QStringLiteral("2500");
        t.ProfGraphique = QStringLiteral("2600");
        t.FonctionB = 0;
        t.FonctionG = 1;
        // Even indices are set, odd ones cleared, so both cases appear in the report.
        t.Norme = i % 2 == 0;
        t.PasH = QStringLiteral("0,10");
        t.Couples = QStringList{QStringLiteral("0 à 1m=12"), QStringLiteral("1 à 2m=18"), QStringLiteral("2 à 3m=21")};
        t.Observations = QStringLiteral("\"Terrain sec, remblai homogène\",\"Aucune venue d'eau\"");
        // Test i gets seed i + 1, so every photo differs.
        t.Photo = photo(unsigned(i + 1));
        double depth = 100;
        int blows = 0;
        QStringList mesures, drops;
        // Blows go on until both 300 blows and a depth of 2500 are reached; each penetration is 4
        // to 12, and each measure is the penetration, an equals sign and the rod count. Test 0:
        // the first blow gives 4 and depth 104 (rod count 1), the second gives 4 + 7 = 11 and
        // depth 115.
        while (blows < 300 || depth < 2500) {
            const double p = 4 + (blows * 7 + i) % 9;
            depth += p;
            ++blows;
            mesures << plat::FloatToStr(p) + QLatin1Char('=') + plat::IntToStr(1 + int(depth / 1000));
            drops << QStringLiteral("750");
        }
        t.Mesures = mesures;
        t.HauteursChute = drops;
        t.NbrCoups = plat::IntToStr(blows);
        // Depth started at 100, the pre-hole depth, so only the driven part is counted.
        t.ProfAtteinte = plat::IntToStr(int(depth - 100));
        t.NbrTiges = plat::IntToStr(1 + int(depth / 1000));
        // Three records per test, built from bases 10, 11 and 12.
        for (int r = 0; r < 3; ++r)
            t.Impulsions.append(rawRecord(6000, 10 + r));
    }
}

} // namespace benchjob
