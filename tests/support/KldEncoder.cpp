/*
 * Writes and reads the job file layout from JSON, driven by three item tables, one per section.
 * Each item carries a kind and the first file version that holds it. encode writes the int32
 * version, the header and cartouche items, a uint16 test count, each test's items and an int32 0.
 * decode reads back in the same order through a bounds-checked Cursor. Both directions iterate
 * items() and skip items newer than the file's version, so the tables alone fix the layout.
 */
#include "KldEncoder.h"

#include "model/Scramble.h"
#include "platform/Cp1252.h"

#include <QJsonArray>
#include <cstring>
#include <stdexcept>

namespace kld {

namespace {

// The oldest version; decode accepts 48256 to 48271.
constexpr int V0 = 48256;

// The order here is file order. An item is present when the file version is at least its since:
// AvecCriteres is written and read from 48261, and not at all for 48260.
const std::vector<Item> headerItems = {
    {"MargeH", Kind::U16, V0},
    {"Marge", Kind::U16, V0},
    {"PremierePage", Kind::I32, V0},
    {"Cartouche1", Kind::Text, V0},
    {"Cartouche2", Kind::Text, V0},
    {"Cartouche3", Kind::Text, V0},
    {"Pages1", Kind::Text, V0},
    {"Pages2", Kind::Text, V0},
    {"TypeRapport", Kind::U8, V0},
    {"AvecPageGarde", Kind::Bool, V0},
    {"AvecCriteres", Kind::Bool, 48261},
    {"AvecSynthese", Kind::Bool, V0},
    {"AvecPenetrogrammes", Kind::Bool, V0},
    {"AvecTableauxMesures", Kind::Bool, 48270},
    {"AvecSchemaReseau", Kind::Bool, 48261},
    {"Confidentiel", Kind::Bool, V0},
    {"NbSignatures", Kind::I32, V0},
};

const std::vector<Item> cartoucheItems = {
    {"FichierLogo", Kind::Text, V0},
    {"LogoSuppl", Kind::Bytes, V0},
    {"NumDossier", Kind::Text, V0},
    {"NumDevis", Kind::Text, V0},
    {"Reserve1", Kind::Text, V0},
    {"Reserve2", Kind::Text, V0},
    {"Commune", Kind::Text, V0},
    {"Reserve3", Kind::Text, V0},
    {"Adresse", Kind::Text, V0},
    {"Date", Kind::F64, V0},
    {"Reserve4", Kind::Text, V0},
    {"Objectifs", Kind::Text, V0},
    {"TypeReseau", Kind::Text, V0},
    {"Reserve5", Kind::TextList, V0},
    {"IntituleOuvrage", Kind::Text, V0},
    {"MaitreOuvrage", Kind::Text, V0},
    {"MaitreOeuvre", Kind::Text, V0},
    {"Entreprise", Kind::Text, V0},
    {"Reserve6", Kind::Text, V0},
    {"Reserve7", Kind::U8, V0},
    {"Observations", Kind::TextList, V0},
    {"Reserve8", Kind::Text, V0},
    {"Reserve9", Kind::Text, V0},
    {"PointsTraces", Kind::Bool, 48264},
    {"PasFiches", Kind::Bool, 48264},
    {"DateEtabli", Kind::F64, 48268},
    {"DateVerifie", Kind::F64, 48268},
    {"DateApprouve", Kind::F64, 48268},
    {"NomEtabli", Kind::Text, 48268},
    {"NomVerifie", Kind::Text, 48268},
    {"NomApprouve", Kind::Text, 48268},
    {"SignEtabli", Kind::Bytes, 48267},
    {"SignVerifie", Kind::Bytes, 48267},
    {"SignApprouve", Kind::Bytes, 48267},
    {"Cofrac", Kind::Bool, 48269},
    {"NumCofrac", Kind::Text, 48269},
    {"MentionsCofrac", Kind::TextList, 48269},
};

const std::vector<Item> testItems = {
    {"NumEssai", Kind::Text, V0},
    {"PoidsMouton", Kind::Text, V0},
    {"HauteursChute", Kind::TextList, V0},
    {"PoidsEnclume", Kind::Text, 48266},
    {"SurfacePointe", Kind::Text, 48266},
    {"MasseTige", Kind::Text, 48266},
    {"MassePointe", Kind::Text, 48266},
    {"ProfPreTrou", Kind::Text, V0},
    {"ProfVisee", Kind::Text, V0},
    {"NbCoupsMini", Kind::Text, V0},
    {"NbCoupsMaxi", Kind::Text, V0},
    {"NbrTiges", Kind::Text, V0},
    {"ProfAtteinte", Kind::Text, V0},
    {"NbrCoups", Kind::Text, V0},
    {"DateEssai", Kind::F64, V0},
    {"DateAcquisition", Kind::F64, 48270},
    {"Reserve1", Kind::Text, V0},
    {"Adresse", Kind::Text, V0},
    {"TypeOuvrage", Kind::Text, V0},
    {"ProfGraphique", Kind::Text, V0},
    {"ProfAuto", Kind::Bool, 48260},
    {"Zones", Kind::TextList, V0},
    {"LimiteRemblai", Kind::I32, 48263},
    {"Observations", Kind::Text, V0},
    {"Reserve2", Kind::Text, V0},
    {"Couples", Kind::TextList, V0},
    {"Reserve3", Kind::I32, V0},
    {"FonctionB", Kind::I32, V0},
    {"FonctionAutre", Kind::I32, V0},
    {"FonctionG", Kind::I32, V0},
    {"PasH", Kind::Text, V0},
    {"Refus", Kind::I32, V0},
    {"Mesures", Kind::TextList, V0},
    {"LibeleCanalisation1", Kind::Text, V0},
    {"ProfCanalisation1", Kind::Text, V0},
    {"DiametreCanalisation1", Kind::Text, V0},
    {"PosXCanalisation1", Kind::Text, V0},
    {"LibeleCanalisation2", Kind::Text, 48271},
    {"ProfCanalisation2", Kind::Text, 48271},
    {"DiametreCanalisation2", Kind::Text, 48271},
    {"PosXCanalisation2", Kind::Text, 48271},
    {"LibeleCanalisation3", Kind::Text, 48271},
    {"ProfCanalisation3", Kind::Text, 48271},
    {"DiametreCanalisation3", Kind::Text, 48271},
    {"PosXCanalisation3", Kind::Text, 48271},
    {"LibeleNiveauEau", Kind::Text, V0},
    {"ProfNiveauEau", Kind::Text, V0},
    {"PosXNiveauEau", Kind::Text, V0},
    {"Reserve4", Kind::Text, V0},
    {"ResultatRemblai", Kind::I32, V0},
    {"ResultatEnrobage", Kind::I32, 48263},
    {"OriginesClassif", Kind::Text, V0},
    {"Accreditation", Kind::Text, V0},
    {"EchelleLog", Kind::Bool, V0},
    {"BorneMin", Kind::F64, V0},
    {"BorneMax", Kind::F64, V0},
    {"Norme", Kind::Bool, V0},
    {"Operateur", Kind::Text, 48257},
    {"RegardAmont", Kind::Text, 48257},
    {"RegardAval", Kind::Text, 48257},
    {"Distance", Kind::Text, 48257},
    {"PositionTest", Kind::U8, 48257},
    {"LocalisRegard", Kind::Bool, 48267},
    {"LocalisAutre", Kind::Text, 48267},
    {"EtalonReference", Kind::Text, 48258},
    {"EtalonDate", Kind::F64, 48258},
    {"EtalonMasse", Kind::F32, 48258},
    {"EtalonHauteur", Kind::I32, 48258},
    {"Latitude", Kind::F64, 48262},
    {"Longitude", Kind::F64, 48262},
    {"Altitude", Kind::F64, 48262},
    {"HauteurEllipsoidale", Kind::F64, 48262},
    {"DRMS", Kind::F64, 48262},
    {"Impulsions", Kind::ByteList, 48259},
    {"Photo", Kind::Bytes, 48265},
};

void putLength(QByteArray& out, const QByteArray& bytes, bool scrambled)
{
    // The length counts the plain bytes; scrambling keeps the size, so it matches the stored bytes
    // too.
    out += le32(std::int32_t(bytes.size()));
    out += scrambled ? scrambleBytes(bytes) : bytes;
}

void putItem(QByteArray& out, const Item& item, const QJsonValue& v)
{
    // A field missing from the JSON is undefined: toString gives empty, toArray gives an empty
    // list, the numbers give 0 and toBool gives false. It is therefore written as zero or empty.
    switch (item.kind) {
    case Kind::Text:
        putLength(out, plat::toCp1252(v.toString()), true);
        break;
    case Kind::Bytes:
        putLength(out, QByteArray::fromBase64(v.toString().toLatin1()), false);
        break;
    case Kind::TextList:
    case Kind::ByteList: {
        const QJsonArray a = v.toArray();
        // The count is kept to 16 bits; larger lists wrap.
        out += le16(std::uint16_t(a.size()));
        for (const QJsonValue& line : a) {
            if (item.kind == Kind::TextList)
                putLength(out, plat::toCp1252(line.toString()), true);
            else
                putLength(out, QByteArray::fromBase64(line.toString().toLatin1()), false);
        }
        break;
    }
    case Kind::U8:
        // Only the low byte is kept, so 257 is written as 1.
        out += char(std::uint8_t(v.toInt()));
        break;
    case Kind::Bool:
        out += char(v.toBool() ? 1 : 0);
        break;
    case Kind::U16:
        out += le16(std::uint16_t(v.toInt()));
        break;
    case Kind::I32:
        out += le32(std::int32_t(v.toInteger()));
        break;
    case Kind::F32: {
        const float f = float(v.toDouble());
        std::uint32_t bits;
        // The float's bit pattern is stored, not its numeric value.
        std::memcpy(&bits, &f, 4);
        out += le32(std::int32_t(bits));
        break;
    }
    case Kind::F64:
        out += le64(v.toDouble());
        break;
    }
}

void putSection(QByteArray& out, Section s, const QJsonObject& o, int version)
{
    // Items newer than version are skipped, so the bytes match that version's layout.
    for (const Item& item : items(s))
        if (version >= item.since)
            putItem(out, item, o.value(QLatin1String(item.name)));
}

// A bounds-checked cursor for decode().
struct Cursor {
    const QByteArray& data;
    qsizetype pos = 0;
    const char* take(qsizetype n)
    {
        // Testing against data.size() - pos rather than pos + n keeps a huge n from overflowing. A
        // negative n, which comes from a length with its top bit set, throws as well.
        if (n < 0 || n > data.size() - pos)
            throw std::runtime_error("truncated at offset " + std::to_string(pos));
        const char* p = data.constData() + pos;
        pos += n;
        return p;
    }
    // Builds the value little-endian, starting from the last byte. For example, bytes 0x80 0xBC
    // 0x00 0x00 with n = 4 give 0xBC80, which is 48256.
    std::uint32_t u(int n)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(take(n));
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | p[i];
        return v;
    }
    QByteArray str(bool scrambled)
    {
        const auto len = std::int32_t(u(4));
        // A zero or negative length reads as empty and consumes nothing more.
        if (len <= 0)
            return {};
        QByteArray b(take(len), len);
        if (scrambled)
            for (qsizetype j = 0; j < b.size(); ++j)
                b[j] = char(std::uint8_t(b[j]) - TableCodage[std::size_t((j + 1) % 256)]);
        return b;
    }
};

QJsonValue getItem(Cursor& c, const Item& item)
{
    switch (item.kind) {
    case Kind::Text:
        return plat::fromCp1252(c.str(true));
    case Kind::Bytes:
        return QString::fromLatin1(c.str(false).toBase64());
    case Kind::TextList:
    case Kind::ByteList: {
        QJsonArray a;
        // The count is read as signed, so a stored count of 0x8000 or more is negative and gives
        // an empty list.
        const auto n = std::int16_t(c.u(2));
        for (int i = 0; i < n; ++i) {
            if (item.kind == Kind::TextList)
                a.append(plat::fromCp1252(c.str(true)));
            else
                a.append(QString::fromLatin1(c.str(false).toBase64()));
        }
        return a;
    }
    case Kind::U8:
        return int(c.u(1));
    case Kind::Bool:
        // Any nonzero byte reads as true.
        return c.u(1) != 0;
    case Kind::U16:
        return int(c.u(2));
    case Kind::I32:
        // The value is sign-extended, so bytes 0xFF 0xFF 0xFF 0xFF read as -1.
        return qint64(std::int32_t(c.u(4)));
    case Kind::F32: {
        const std::uint32_t bits = c.u(4);
        float f;
        std::memcpy(&f, &bits, 4);
        return double(f);
    }
    case Kind::F64: {
        const char* p = c.take(8);
        std::uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = (bits << 8) | std::uint8_t(p[i]);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    }
    // Only reached for a kind value outside the enumerators.
    return {};
}

QJsonObject getSection(Cursor& c, Section s, int version)
{
    QJsonObject o;
    // Items newer than version are left out of the object, not set to zero.
    for (const Item& item : items(s))
        if (version >= item.since)
            o.insert(QLatin1String(item.name), getItem(c, item));
    return o;
}

} // namespace

const std::vector<Item>& items(Section section)
{
    switch (section) {
    case Section::Header:
        return headerItems;
    case Section::Cartouche:
        return cartoucheItems;
    case Section::Test:
        break;
    }
    // Section::Test and any value outside the enumeration both give the test items.
    return testItems;
}

QByteArray scrambleBytes(const QByteArray& plain)
{
    QByteArray out = plain;
    // The index starts at 1, so the first byte gets table entry 1, and from the 256th byte on the
    // index wraps through 0.
    for (qsizetype i = 1; i <= out.size(); ++i)
        out[i - 1] = char(std::uint8_t(out[i - 1]) + TableCodage[std::size_t(i % 256)]);
    return out;
}

QByteArray le16(std::uint16_t v)
{
    QByteArray b(2, '\0');
    b[0] = char(v & 0xFF);
    // For example, 48256 becomes 0x80 0xBC.
    b[1] = char(v >> 8);
    return b;
}

QByteArray le32(std::int32_t v)
{
    // Shifting the unsigned copy yields the two's-complement bytes, so -1 gives four 0xFF.
    const auto u = std::uint32_t(v);
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((u >> (8 * i)) & 0xFF);
    return b;
}

QByteArray le64(double v)
{
    std::uint64_t u;
    // The IEEE bit pattern of the double, least significant byte first.
    std::memcpy(&u, &v, 8);
    QByteArray b(8, '\0');
    for (int i = 0; i < 8; ++i)
        b[i] = char((u >> (8 * i)) & 0xFF);
    return b;
}

QByteArray encode(const QJsonObject& json, int version)
{
    // The version written is the argument; a "version" field in json is not read.
    QByteArray out = le32(version);
    putSection(out, Section::Header, json.value(QLatin1String("header")).toObject(), version);
    putSection(out, Section::Cartouche, json.value(QLatin1String("cartouche")).toObject(), version);
    const QJsonArray tests = json.value(QLatin1String("tests")).toArray();
    out += le16(std::uint16_t(tests.size()));
    for (const QJsonValue& t : tests)
        putSection(out, Section::Test, t.toObject(), version);
    // The trailer is always an int32 0.
    out += le32(0);
    return out;
}

QJsonObject decode(const QByteArray& file)
{
    Cursor c{file};
    const auto version = std::int32_t(c.u(4));
    // Versions the tables do not cover throw before any item is read.
    if (version < 48256 || version > 48271)
        throw std::runtime_error("unknown version " + std::to_string(version));
    QJsonObject o;
    o.insert(QLatin1String("version"), version);
    o.insert(QLatin1String("header"), getSection(c, Section::Header, version));
    o.insert(QLatin1String("cartouche"), getSection(c, Section::Cartouche, version));
    QJsonArray tests;
    const auto n = std::int16_t(c.u(2));
    // Bytes after the last test, including the trailer, are neither read nor checked.
    for (int i = 0; i < n; ++i)
        tests.append(getSection(c, Section::Test, version));
    o.insert(QLatin1String("tests"), tests);
    return o;
}

} // namespace kld
