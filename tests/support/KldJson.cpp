/*
 * Converts the job object to and from JSON by table. Three field lists each pair a member pointer
 * with its name, and one generic routine per direction walks a list and converts each field
 * according to its member type. toJson writes the version, header, title block and tests in order.
 * fromJson reads the same objects back, replaces the whole test list and reselects the first test.
 * Keys come from the member identifiers themselves, so a key always matches its C++ member, and a
 * member left out of a list is neither written nor read.
 */
#include "KldJson.h"

#include "model/RapportPenetro.h"

#include <QJsonArray>
#include <variant>

namespace kld {

namespace {

// One pointer-to-member per storable type. std::visit on it picks the conversion at compile time,
// so a member whose type is not one of these ten cannot be put in a field list.
template <class C>
using Member = std::variant<QString C::*, QByteArray C::*, TMaStringList C::*, TListeImpulsions C::*,
                            std::uint8_t C::*, bool C::*, std::uint16_t C::*, std::int32_t C::*,
                            float C::*, double C::*>;

// name is the JSON key; member is the slot in C that is read or written under that key.
template <class C>
struct Field {
    const char* name;
    Member<C> member;
};

// #name turns the member identifier into the key: F(TCartouche, Commune) gives {"Commune",
// &TCartouche::Commune}.
#define F(C, name) Field<C>{#name, &C::name}

// Header members that are converted. The title block and test lists below work the same way.
const std::vector<Field<TEnteteRapport>> headerFields = {
    F(TEnteteRapport, MargeH), F(TEnteteRapport, Marge), F(TEnteteRapport, PremierePage),
    F(TEnteteRapport, Cartouche1), F(TEnteteRapport, Cartouche2), F(TEnteteRapport, Cartouche3),
    F(TEnteteRapport, Pages1), F(TEnteteRapport, Pages2), F(TEnteteRapport, TypeRapport),
    F(TEnteteRapport, AvecPageGarde), F(TEnteteRapport, AvecCriteres),
    F(TEnteteRapport, AvecSynthese), F(TEnteteRapport, AvecPenetrogrammes),
    F(TEnteteRapport, AvecTableauxMesures), F(TEnteteRapport, AvecSchemaReseau),
    F(TEnteteRapport, Confidentiel), F(TEnteteRapport, NbSignatures),
};

const std::vector<Field<TCartouche>> cartoucheFields = {
    F(TCartouche, FichierLogo), F(TCartouche, LogoSuppl), F(TCartouche, NumDossier),
    F(TCartouche, NumDevis), F(TCartouche, Reserve1), F(TCartouche, Reserve2),
    F(TCartouche, Commune), F(TCartouche, Reserve3), F(TCartouche, Adresse), F(TCartouche, Date),
    F(TCartouche, Reserve4), F(TCartouche, Objectifs), F(TCartouche, TypeReseau),
    F(TCartouche, Reserve5), F(TCartouche, IntituleOuvrage), F(TCartouche, MaitreOuvrage),
    F(TCartouche, MaitreOeuvre), F(TCartouche, Entreprise), F(TCartouche, Reserve6),
    F(TCartouche, Reserve7), F(TCartouche, Observations), F(TCartouche, Reserve8),
    F(TCartouche, Reserve9), F(TCartouche, PointsTraces), F(TCartouche, PasFiches),
    F(TCartouche, DateEtabli), F(TCartouche, DateVerifie), F(TCartouche, DateApprouve),
    F(TCartouche, NomEtabli), F(TCartouche, NomVerifie), F(TCartouche, NomApprouve),
    F(TCartouche, SignEtabli), F(TCartouche, SignVerifie), F(TCartouche, SignApprouve),
    F(TCartouche, Cofrac), F(TCartouche, NumCofrac), F(TCartouche, MentionsCofrac),
};

// Each element of the "tests" array is one object with these keys.
const std::vector<Field<TTestPenetro>> testFields = {
    F(TTestPenetro, NumEssai), F(TTestPenetro, PoidsMouton), F(TTestPenetro, HauteursChute),
    F(TTestPenetro, PoidsEnclume), F(TTestPenetro, SurfacePointe), F(TTestPenetro, MasseTige),
    F(TTestPenetro, MassePointe), F(TTestPenetro, ProfPreTrou), F(TTestPenetro, ProfVisee),
    F(TTestPenetro, NbCoupsMini), F(TTestPenetro, NbCoupsMaxi), F(TTestPenetro, NbrTiges),
    F(TTestPenetro, ProfAtteinte), F(TTestPenetro, NbrCoups), F(TTestPenetro, DateEssai),
    F(TTestPenetro, DateAcquisition), F(TTestPenetro, Reserve1), F(TTestPenetro, Adresse),
    F(TTestPenetro, TypeOuvrage), F(TTestPenetro, ProfGraphique), F(TTestPenetro, ProfAuto),
    F(TTestPenetro, Zones), F(TTestPenetro, LimiteRemblai), F(TTestPenetro, Observations),
    F(TTestPenetro, Reserve2), F(TTestPenetro, Couples), F(TTestPenetro, Reserve3),
    F(TTestPenetro, FonctionB), F(TTestPenetro, FonctionAutre), F(TTestPenetro, FonctionG),
    F(TTestPenetro, PasH), F(TTestPenetro, Refus), F(TTestPenetro, Mesures),
    F(TTestPenetro, LibeleCanalisation1), F(TTestPenetro, ProfCanalisation1),
    F(TTestPenetro, DiametreCanalisation1), F(TTestPenetro, PosXCanalisation1),
    F(TTestPenetro, LibeleCanalisation2), F(TTestPenetro, ProfCanalisation2),
    F(TTestPenetro, DiametreCanalisation2), F(TTestPenetro, PosXCanalisation2),
    F(TTestPenetro, LibeleCanalisation3), F(TTestPenetro, ProfCanalisation3),
    F(TTestPenetro, DiametreCanalisation3), F(TTestPenetro, PosXCanalisation3),
    F(TTestPenetro, LibeleNiveauEau), F(TTestPenetro, ProfNiveauEau),
    F(TTestPenetro, PosXNiveauEau), F(TTestPenetro, Reserve4), F(TTestPenetro, ResultatRemblai),
    F(TTestPenetro, ResultatEnrobage), F(TTestPenetro, OriginesClassif),
    F(TTestPenetro, Accreditation), F(TTestPenetro, EchelleLog), F(TTestPenetro, BorneMin),
    F(TTestPenetro, BorneMax), F(TTestPenetro, Norme), F(TTestPenetro, Operateur),
    F(TTestPenetro, RegardAmont), F(TTestPenetro, RegardAval), F(TTestPenetro, Distance),
    F(TTestPenetro, PositionTest), F(TTestPenetro, LocalisRegard), F(TTestPenetro, LocalisAutre),
    F(TTestPenetro, EtalonReference), F(TTestPenetro, EtalonDate), F(TTestPenetro, EtalonMasse),
    F(TTestPenetro, EtalonHauteur), F(TTestPenetro, Latitude), F(TTestPenetro, Longitude),
    F(TTestPenetro, Altitude), F(TTestPenetro, HauteurEllipsoidale), F(TTestPenetro, DRMS),
    F(TTestPenetro, Impulsions), F(TTestPenetro, Photo),
};

#undef F

// Base64 text is plain ASCII, so the Latin-1 conversion loses nothing in either direction. In
// unb64 a value that is not a string reads as an empty string, and so as empty bytes.
QString b64(const QByteArray& b) { return QString::fromLatin1(b.toBase64()); }
QByteArray unb64(const QJsonValue& v) { return QByteArray::fromBase64(v.toString().toLatin1()); }

template <class C>
QJsonObject toObject(const C& obj, const std::vector<Field<C>>& fields)
{
    QJsonObject o;
    for (const Field<C>& f : fields) {
        // visit calls the lambda with the pointer's real type, and the if constexpr chain keeps
        // one branch. Text is stored as is, bytes as base64, string lists as arrays, and impulse
        // lists as arrays of base64 records. Bool stays bool and floats are widened to double.
        // Every remaining integer type goes out as qint64, which is exact for 8, 16 and 32-bit
        // values.
        QJsonValue v = std::visit(
            [&](auto m) -> QJsonValue {
                const auto& x = obj.*m;
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, QString>)
                    return x;
                else if constexpr (std::is_same_v<T, QByteArray>)
                    return b64(x);
                else if constexpr (std::is_same_v<T, TMaStringList>)
                    return QJsonArray::fromStringList(x.items());
                else if constexpr (std::is_same_v<T, TListeImpulsions>) {
                    QJsonArray a;
                    for (const QByteArray& r : x)
                        a.append(b64(r));
                    return a;
                } else if constexpr (std::is_same_v<T, bool>)
                    return x;
                else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
                    return double(x);
                else
                    return qint64(x);
            },
            f.member);
        // QJsonObject keeps its keys sorted, so the output order does not follow the list order.
        o.insert(QLatin1String(f.name), v);
    }
    return o;
}

template <class C>
void fromObject(C& obj, const std::vector<Field<C>>& fields, const QJsonObject& o)
{
    for (const Field<C>& f : fields) {
        // A key absent from o leaves the member untouched, which is how fields missing from the
        // JSON keep their current values. A key present with the wrong JSON type still overwrites
        // the member, with an empty string, false or zero.
        const QJsonValue v = o.value(QLatin1String(f.name));
        if (v.isUndefined())
            continue;
        std::visit(
            [&](auto m) {
                // x refers into obj, so each branch writes straight into the member. Integers are
                // narrowed by plain conversion, so 300 read into an 8-bit field becomes 44.
                auto& x = obj.*m;
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, QString>)
                    x = v.toString();
                else if constexpr (std::is_same_v<T, QByteArray>)
                    x = unb64(v);
                else if constexpr (std::is_same_v<T, TMaStringList>) {
                    // The list is cleared first so loaded lines replace what it held instead of
                    // extending it. A value that is not an array leaves the list empty.
                    x.clear();
                    for (const QJsonValue& line : v.toArray())
                        x.add(line.toString());
                } else if constexpr (std::is_same_v<T, TListeImpulsions>) {
                    x.clear();
                    for (const QJsonValue& r : v.toArray())
                        x.append(unb64(r));
                } else if constexpr (std::is_same_v<T, bool>)
                    x = v.toBool();
                else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
                    x = T(v.toDouble());
                else
                    x = T(v.toInteger());
            },
            f.member);
    }
}

} // namespace

// Tests are numbered from 1 here. GetTest(i) for i = 1..NbTests() writes them in that order, so
// fromJson's appends rebuild the same sequence.
QJsonObject toJson(const TRapportPenetro& job)
{
    QJsonObject o;
    // Only written; fromJson never reads this key.
    o.insert(QLatin1String("version"), job.VersionFichier);
    o.insert(QLatin1String("header"), toObject(job.Entete, headerFields));
    o.insert(QLatin1String("cartouche"), toObject(job.Cartouche, cartoucheFields));
    QJsonArray tests;
    for (int i = 1; i <= job.NbTests(); ++i)
        tests.append(toObject(*job.GetTest(i), testFields));
    o.insert(QLatin1String("tests"), tests);
    return o;
}

void fromJson(const QJsonObject& json, TRapportPenetro& job)
{
    // A missing or non-object "header" gives an empty object, so every header field keeps its
    // value.
    fromObject(job.Entete, headerFields, json.value(QLatin1String("header")).toObject());
    fromObject(job.Cartouche, cartoucheFields, json.value(QLatin1String("cartouche")).toObject());
    // Removes the highest-numbered test until none remain, so the loaded tests are the only ones
    // left.
    while (job.NbTests() > 0)
        job.DeleteTest(job.NbTests());
    // Each AddTest result is filled from one array element. A missing "tests" key loads no tests.
    for (const QJsonValue& t : json.value(QLatin1String("tests")).toArray())
        fromObject(*job.AddTest(), testFields, t.toObject());
    // The current-test selection is reset before it is chosen again. With no tests it stays at
    // index 0 with a null pointer; otherwise test 1 becomes current.
    job.IndexCourant = 0;
    job.TestCourant = nullptr;
    if (job.NbTests() > 0)
        job.SetCurrentTest(1);
}

} // namespace kld
