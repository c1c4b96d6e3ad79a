/*
 * Builds JSON job descriptions for kld::encode. It offers zero sections that hold every item with
 * an empty or zero value, a test filled from Settings plus fixed values, and a rich job whose
 * fields carry distinct values, many of them non-ASCII. Fields are filled through set(), which
 * only replaces names already present in the zero section, so a misspelt name throws instead of
 * adding a key encode would ignore. fixtureSettings and writeFile supply the settings and the file
 * that tests use.
 */
#include "KldFixtures.h"

#include "KldEncoder.h"

#include <QFile>
#include <QJsonArray>
#include <stdexcept>

namespace kld {

namespace {

QJsonValue zeroOf(Kind kind)
{
    // Each result is a value encode turns into zero bytes or an empty string. Bytes gets an empty
    // base64 text, and U8, U16 and I32 fall to the default of 0.
    switch (kind) {
    case Kind::Text:
    case Kind::Bytes:
        return QString();
    case Kind::TextList:
    case Kind::ByteList:
        return QJsonArray();
    case Kind::Bool:
        return false;
    case Kind::F32:
    case Kind::F64:
        return 0.0;
    default:
        return 0;
    }
}

QJsonObject zeroSection(Section s)
{
    QJsonObject o;
    // Every item is included whatever its since, so the object fits the newest version; encode
    // drops the newer ones for older versions.
    for (const Item& item : items(s))
        o.insert(QLatin1String(item.name), zeroOf(item.kind));
    return o;
}

QString b64(const QByteArray& b) { return QString::fromLatin1(b.toBase64()); }

// Binary literal with its embedded zero bytes.
template <std::size_t N>
QByteArray bin(const char (&s)[N])
{
    // N counts the literal's terminating zero, which is dropped. Embedded zeros stay because the
    // length is given, so bin("a\x00b") is 3 bytes.
    return QByteArray(s, qsizetype(N - 1));
}

QJsonArray texts(std::initializer_list<const char*> lines)
{
    QJsonArray a;
    for (const char* l : lines)
        a.append(QString::fromUtf8(l));
    return a;
}

void set(QJsonObject& o, const char* name, const QJsonValue& v)
{
    // A name that the zero section lacks throws, so a misspelt field fails at once.
    if (!o.contains(QLatin1String(name)))
        throw std::logic_error(std::string("unknown field ") + name);
    o.insert(QLatin1String(name), v);
}

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

} // namespace

QJsonObject zeroTest()
{
    return zeroSection(Section::Test);
}

QJsonObject zeroJob()
{
    QJsonObject o;
    // 48271 is the newest version decode accepts, so every item is written.
    o.insert(QLatin1String("version"), 48271);
    o.insert(QLatin1String("header"), zeroSection(Section::Header));
    o.insert(QLatin1String("cartouche"), zeroSection(Section::Cartouche));
    o.insert(QLatin1String("tests"), QJsonArray());
    return o;
}

QJsonObject defaultTest(const Settings& settings)
{
    // Settings supply the four mass and surface texts, and every other value is fixed here.
    QJsonObject t = zeroTest();
    set(t, "PoidsEnclume", settings.PoidsEnclume);
    set(t, "SurfacePointe", settings.SurfacePointe);
    set(t, "MasseTige", settings.MasseTige);
    set(t, "MassePointe", settings.MassePointe);
    set(t, "ProfAuto", true);
    set(t, "FonctionB", 1);
    set(t, "PasH", u("0,10"));
    set(t, "LibeleCanalisation1", u("Canalisation"));
    set(t, "LibeleCanalisation2", u("Canalisation 2"));
    set(t, "LibeleCanalisation3", u("Canalisation 3"));
    // Depths are written as "0,000" with a comma decimal separator; diameters, positions and
    // Distance are written as "0".
    for (const char* n : {"ProfCanalisation1", "ProfCanalisation2", "ProfCanalisation3", "ProfNiveauEau"})
        set(t, n, u("0,000"));
    for (const char* n : {"DiametreCanalisation1", "PosXCanalisation1", "DiametreCanalisation2",
                          "PosXCanalisation2", "DiametreCanalisation3", "PosXCanalisation3",
                          "PosXNiveauEau", "Distance"})
        set(t, n, u("0"));
    set(t, "LibeleNiveauEau", u("Niveau d'eau"));
    set(t, "EchelleLog", true);
    set(t, "BorneMin", 1.0);
    set(t, "PositionTest", 1);
    set(t, "LocalisRegard", true);
    set(t, "EtalonReference", u("Non Déterminé"));
    set(t, "EtalonMasse", 64.0);
    set(t, "EtalonHauteur", 750);
    return t;
}

QJsonObject richJob()
{
    // Several texts use characters such as Œ, € and ’. Windows-1252 stores these in 0x80–0x9F,
    // where Latin-1 has only control codes, so converting through Latin-1 would lose them.
    QJsonObject h = zeroSection(Section::Header);
    set(h, "MargeH", 12);
    set(h, "Marge", 15);
    set(h, "PremierePage", 3);
    set(h, "Cartouche1", u("Société Œuvre & Fils"));
    set(h, "Cartouche2", u("12, rue de l’Église"));
    set(h, "Cartouche3", u("Tél. 01 02 03 04 05"));
    set(h, "Pages1", u("Coût 5 €"));
    set(h, "Pages2", u("Page « suite »"));
    set(h, "TypeRapport", 4);
    set(h, "AvecPageGarde", true);
    set(h, "AvecCriteres", true);
    set(h, "AvecSynthese", false);
    set(h, "AvecPenetrogrammes", true);
    set(h, "AvecTableauxMesures", true);
    set(h, "AvecSchemaReseau", true);
    set(h, "Confidentiel", true);
    set(h, "NbSignatures", 2);

    // 300 bytes: scrambled with table entries 1..255, 0, 1..44.
    QString longText;
    // 300 letters cycling a..z, with i = 26 giving 'a' again. Being longer than 256, the text
    // makes the scramble index wrap.
    for (int i = 0; i < 300; ++i)
        longText += QChar(u'a' + i % 26);

    // The byte fields contain zero, CR, LF and 0x1A bytes. Any handling that stops at a zero or
    // rewrites line endings would change them after a round trip.
    QJsonObject c = zeroSection(Section::Cartouche);
    set(c, "FichierLogo", u("LOGO.JPG"));
    set(c, "LogoSuppl", b64(bin("\xFF\xD8\x00\x0D\x0A\x1A logo \xFF\xD9")));
    set(c, "NumDossier", u("D-2024/17"));
    set(c, "NumDevis", u("DV 12"));
    set(c, "Reserve1", u("r1"));
    set(c, "Reserve2", u("r2"));
    set(c, "Commune", u("Évreux"));
    set(c, "Reserve3", u("r3"));
    set(c, "Adresse", longText);
    set(c, "Date", 45123.0);
    set(c, "Reserve4", u("r4"));
    set(c, "Objectifs", u("Contrôle q3/q4"));
    set(c, "TypeReseau", u("Eaux pluviales"));
    set(c, "Reserve5", texts({"x", "y"}));
    set(c, "IntituleOuvrage", u("Maître d'ouvrage :"));
    set(c, "MaitreOuvrage", u("Ville"));
    set(c, "MaitreOeuvre", u("Bureau"));
    set(c, "Entreprise", u("Entreprise"));
    set(c, "Reserve6", u("r6"));
    set(c, "Reserve7", 7);
    set(c, "Observations", texts({"Ligne 1", "œuvre", ""}));
    set(c, "Reserve8", u("r8"));
    set(c, "Reserve9", u("r9"));
    set(c, "PointsTraces", true);
    set(c, "PasFiches", true);
    set(c, "DateEtabli", 45124.0);
    set(c, "DateVerifie", 45125.5);
    set(c, "DateApprouve", 45126.0);
    set(c, "NomEtabli", u("Anne"));
    set(c, "NomVerifie", u("Basile"));
    set(c, "NomApprouve", u("Céline"));
    set(c, "SignEtabli", b64(bin("\xFF\xD8sig1\x00\xFF\xD9")));
    set(c, "SignVerifie", b64(bin("BMsig2\x0D\x0A")));
    set(c, "SignApprouve", b64(bin("\xFF\xD8sig3")));
    set(c, "Cofrac", true);
    set(c, "NumCofrac", u("1-2345"));
    set(c, "MentionsCofrac", texts({"Mention ’a’", "b"}));

    // Most items take a value other than their zero, so a field read at the wrong offset changes
    // the decoded result.
    QJsonObject t = zeroTest();
    set(t, "NumEssai", u("P1"));
    set(t, "PoidsMouton", u("64"));
    set(t, "HauteursChute", texts({"750", "750", "748"}));
    set(t, "PoidsEnclume", u("14.1"));
    set(t, "SurfacePointe", u("10"));
    set(t, "MasseTige", u("2.5"));
    set(t, "MassePointe", u("0.2"));
    set(t, "ProfPreTrou", u("200"));
    set(t, "ProfVisee", u("1500"));
    set(t, "NbCoupsMini", u("3"));
    set(t, "NbCoupsMaxi", u("80"));
    set(t, "NbrTiges", u("2"));
    set(t, "ProfAtteinte", u("37.5"));
    set(t, "NbrCoups", u("3"));
    set(t, "DateEssai", 45123.6875);
    set(t, "DateAcquisition", 45123.7);
    set(t, "Reserve1", u("t-r1"));
    set(t, "Adresse", u("Rue du Château"));
    set(t, "TypeOuvrage", u("Réseau EU"));
    set(t, "ProfGraphique", u("1200"));
    set(t, "ProfAuto", false);
    set(t, "Zones", texts({"q3;0.30;Sable;B2;B2hq3", "q4;0.80;Grave;D1;D1q4"}));
    set(t, "LimiteRemblai", 1);
    set(t, "Observations", u("\"a,b\",c"));
    set(t, "Reserve2", u("t-r2"));
    set(t, "Couples", texts({"2 à 3m=15", "3 à 4m=22.5"}));
    set(t, "Reserve3", 5);
    set(t, "FonctionB", 0);
    set(t, "FonctionAutre", 0);
    set(t, "FonctionG", 1);
    set(t, "PasH", u("0,20"));
    set(t, "Refus", 1);
    set(t, "Mesures", texts({"12.5=1", "12.0=1", "13.0=2"}));
    // pipeNames[i] takes pipeValues[i], so both arrays must keep the 12 entries the loop expects.
    const char* pipeNames[] = {"LibeleCanalisation1", "ProfCanalisation1", "DiametreCanalisation1",
                               "PosXCanalisation1", "LibeleCanalisation2", "ProfCanalisation2",
                               "DiametreCanalisation2", "PosXCanalisation2", "LibeleCanalisation3",
                               "ProfCanalisation3", "DiametreCanalisation3", "PosXCanalisation3"};
    const char* pipeValues[] = {"EU", "1,200", "300", "40", "EP", "0,900", "200", "60",
                                "Gaz", "0,600", "110", "80"};
    for (int i = 0; i < 12; ++i)
        set(t, pipeNames[i], u(pipeValues[i]));
    set(t, "LibeleNiveauEau", u("Nappe"));
    set(t, "ProfNiveauEau", u("1,500"));
    set(t, "PosXNiveauEau", u("20"));
    set(t, "Reserve4", u("t-r4"));
    set(t, "ResultatRemblai", 2);
    set(t, "ResultatEnrobage", 5);
    set(t, "OriginesClassif", u("Fiche GTR"));
    set(t, "Accreditation", u("a,b"));
    set(t, "EchelleLog", false);
    set(t, "BorneMin", 0.5);
    set(t, "BorneMax", 100.25);
    set(t, "Norme", true);
    set(t, "Operateur", u("Zoé"));
    set(t, "RegardAmont", u("R1"));
    set(t, "RegardAval", u("R2"));
    set(t, "Distance", u("12,5"));
    set(t, "PositionTest", 2);
    set(t, "LocalisRegard", false);
    set(t, "LocalisAutre", u("Près du ’mur’"));
    set(t, "EtalonReference", u("BX-12"));
    set(t, "EtalonDate", 44000.0);
    set(t, "EtalonMasse", 63.5);
    set(t, "EtalonHauteur", 748);
    set(t, "Latitude", 48.8566);
    set(t, "Longitude", 2.3522);
    set(t, "Altitude", 35.2);
    set(t, "HauteurEllipsoidale", 80.1);
    set(t, "DRMS", 1.5);
    // Impulse records are byte strings stored unscrambled; each is given as base64 of raw bytes,
    // zeros and CR/LF included.
    QJsonArray impulses;
    impulses.append(b64(bin("\x78\xDA\x00\x0D\x0A\x0D\x00\xFF")));
    impulses.append(b64(bin("\x78\xDA\x63\x00\x00\x00\x01\x00\x01")));
    set(t, "Impulsions", impulses);
    set(t, "Photo", b64(bin("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x0D\x0A\xFF\xD9")));

    // A second test close to its creation values, with a backfill verdict of 3.
    QJsonObject t2 = zeroTest();
    set(t2, "NumEssai", u("P2"));
    set(t2, "PoidsEnclume", u("14.1"));
    set(t2, "PasH", u("0,10"));
    set(t2, "NbrTiges", u("1"));
    set(t2, "NbrCoups", u("0"));
    set(t2, "ProfAuto", true);
    set(t2, "ResultatRemblai", 3);
    set(t2, "DateEssai", 45200.25);
    set(t2, "EtalonMasse", 64.0);

    // Two tests check both the test count and where a second test section starts after the first.
    QJsonObject job;
    job.insert(QLatin1String("version"), 48271);
    job.insert(QLatin1String("header"), h);
    job.insert(QLatin1String("cartouche"), c);
    job.insert(QLatin1String("tests"), QJsonArray{t, t2});
    return job;
}

Settings fixtureSettings(const QString& reportsFolder)
{
    Settings s;
    s.RepertoireRapports = reportsFolder;
    // Four distinct values let a test see which setting reached which field of defaultTest.
    s.PoidsEnclume = QStringLiteral("11");
    s.SurfacePointe = QStringLiteral("12");
    s.MasseTige = QStringLiteral("13");
    s.MassePointe = QStringLiteral("14");
    return s;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed open or a short write throws with the path; QFile closes the file when f goes out
    // of scope.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace kld
