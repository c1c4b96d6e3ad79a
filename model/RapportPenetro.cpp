/*
 * Builds and edits the job document. It sets the title block's and a new report's defaults from
 * the Settings the job points to, and inserts zone and band lines in sorted order.
 * TListTestsPenetro owns the tests and checks every position. TRapportPenetro goes through that
 * list for each lookup, addition, deletion and move, then keeps IndexCourant and TestCourant in
 * step. IndexCourant is 1-based with 0 meaning none, while moves use 0-based positions, so
 * MoveTest converts before shifting the current index.
 */
#include "model/RapportPenetro.h"

#include "model/JobFile.h"
#include "model/TextNumbers.h"
#include "model/Settings.h"

#include <stdexcept>

TRapportPenetro* RapportPenetro = nullptr;

namespace {

// The sort key of a torque band: its first two characters ("2 à 3m" gives "2 ").
double bandKey(const QString& band)
{
    // Only two characters count, so "10 à 12m" keys as 10 and sorts after "2 à 3m". A text that
    // does not convert throws here, before AddCouple touches the list.
    return StrToFloatDot(band.left(2));
}

} // namespace

// ---------------------------------------------------------------------------------------------
TCartouche::TCartouche()
{
    // Today is read once and copied, so the report date and the three signature dates always
    // match.
    Date = plat::Date();
    DateEtabli = Date;
    DateVerifie = Date;
    DateApprouve = Date;
}

// ---------------------------------------------------------------------------------------------
TTestPenetro::TTestPenetro(const Settings& settings)
    : PoidsEnclume(settings.PoidsEnclume),
      SurfacePointe(settings.SurfacePointe),
      MasseTige(settings.MasseTige),
      MassePointe(settings.MassePointe)
{
}

QString ZoneLimitMessage()
{
    return QStringLiteral("Le tableau est limité à %1 couches.").arg(MaxZones);
}

void InsertZoneLine(plat::StringList& zones, const QString& objective, const QString& depth,
                    const QString& material, const QString& soilClass, const QString& curveKey)
{
    // The depth is converted before the list is touched, so a bad depth throws with the zones
    // unchanged.
    const double newDepth = StrToFloatDot(depth);
    // Defaults to the end. With "strictly deeper", a new zone at 1.0 goes after existing ones at
    // 1.0, so equal depths keep their order of arrival.
    int position = zones.count();
    for (int i = 0; i < zones.count(); ++i) {
        if (ZoneDepth(zones[i]) > newDepth) {
            position = i;
            break;
        }
    }
    zones.insert(position, objective + u';' + depth + u';' + material + u';' + soilClass + u';'
                               + curveKey);
}

void TTestPenetro::AddZone(const QString& objective, const QString& depth, const QString& material,
                           const QString& soilClass, const QString& curveKey)
{
    InsertZoneLine(Zones, objective, depth, material, soilClass, curveKey);
}

void TTestPenetro::AddCouple(const QString& value, const QString& band)
{
    // Same rule as the zones, keyed on the band part of each line: equal keys stay in arrival
    // order, and a bad key throws before any insertion.
    const double key = bandKey(band);
    int position = Couples.count();
    for (int i = 0; i < Couples.count(); ++i) {
        if (bandKey(Couples.name(i)) > key) {
            position = i;
            break;
        }
    }
    Couples.insert(position, band + u'=' + value);
}

// ---------------------------------------------------------------------------------------------
TTestPenetro* TListTestsPenetro::AddTest(const Settings& settings)
{
    // The list keeps ownership; the pointer stays valid until that test is deleted or the list is
    // cleared.
    m_tests.push_back(std::make_unique<TTestPenetro>(settings));
    return m_tests.back().get();
}

void TListTestsPenetro::Append(std::unique_ptr<TTestPenetro> test)
{
    m_tests.push_back(std::move(test));
}

void TListTestsPenetro::TakeFrom(TListTestsPenetro& other)
{
    for (auto& test : other.m_tests)
        m_tests.push_back(std::move(test));
    // Empties other of the moved-from null pointers, so it is left with no tests.
    other.m_tests.clear();
}

TTestPenetro* TListTestsPenetro::GetTest(int position) const
{
    // Positions run from 1 to Count(), so 0 throws here.
    if (position < 1 || position > Count())
        throw std::out_of_range("Index de liste hors limites (" + std::to_string(position) + ")");
    return m_tests[std::size_t(position - 1)].get();
}

void TListTestsPenetro::DeleteTest(int position)
{
    if (position < 1 || position > Count())
        throw std::out_of_range("Index de liste hors limites (" + std::to_string(position) + ")");
    m_tests.erase(m_tests.begin() + (position - 1));
}

void TListTestsPenetro::MoveTest(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count())
        throw std::out_of_range("Index de liste hors limites ("
                                + std::to_string(from < 0 || from >= Count() ? from : to) + ")");
    if (from == to)
        return;
    auto moved = std::move(m_tests[std::size_t(from)]);
    m_tests.erase(m_tests.begin() + from);
    // Inserting into the shortened vector makes to the final position: in [A,B,C], moving 0 to 2
    // gives [B,C,A].
    m_tests.insert(m_tests.begin() + to, std::move(moved));
}

// ---------------------------------------------------------------------------------------------
TRapportPenetro::TRapportPenetro(const Settings& settings) : m_settings(&settings) {}

void TRapportPenetro::NewReport()
{
    const Settings& s = *m_settings;
    // Destroys every test, so TestCourant is cleared below rather than left dangling.
    ListeTests.Clear();
    NomFichier = s.RepertoireRapports + QStringLiteral("NOUVEAU.KLD");
    Cartouche = TCartouche();
    IndexCourant = 0;
    TestCourant = nullptr;

    Entete.MargeH = s.MargeH;
    Entete.Marge = s.Marge;
    Entete.PremierePage = s.PremierePage;
    Entete.SetAddress(s.DefaultAddress());
    Entete.AvecPageGarde = s.MiseEnPage[mpCartouche];
    Entete.AvecCriteres = s.MiseEnPage[mpPageCriteres];
    Entete.AvecSynthese = s.MiseEnPage[mpSynthese];
    Entete.AvecPenetrogrammes = s.MiseEnPage[mpPenetrogramme];
    Entete.AvecTableauxMesures = s.MiseEnPage[mpTableauMesures];
    Entete.AvecSchemaReseau = s.MiseEnPage[mpSchemaReseau];
    Entete.Confidentiel = false;
    Entete.NbSignatures = s.NombreSignatures;

    Cartouche.NomEtabli = s.NomEtabli;
    Cartouche.NomVerifie = s.NomVerifie;
    Cartouche.NomApprouve = s.NomApprouve;
    Cartouche.Cofrac = s.RapportCofrac;
    Cartouche.NumCofrac = s.NumeroAccreditation;
    Cartouche.MentionsCofrac = s.MentionsCofrac;
    // Without Cofrac the second logo stays empty, as in the fresh title block.
    if (Cartouche.Cofrac)
        Cartouche.LogoSuppl = s.LogoCofrac;

    Modifie = false;
    PremiereSauvegarde = false;
}

TTestPenetro* TRapportPenetro::GetTest(int position) const
{
    return ListeTests.GetTest(position);
}

TTestPenetro* TRapportPenetro::SetCurrentTest(int position)
{
    // The lookup runs before the assignments, so an out-of-range position throws and leaves the
    // current test as it was.
    TTestPenetro* test = ListeTests.GetTest(position);
    IndexCourant = position;
    TestCourant = test;
    return test;
}

bool TRapportPenetro::RoomForTests(qsizetype n) const
{
    // Subtracting avoids overflow on a huge n. With 32,760 tests, 7 more fit and 8 do not.
    return n <= MaxItemsFichier - NbTests();
}

QString TRapportPenetro::TestsLimitText()
{
    return QStringLiteral("Un rapport ne peut pas contenir plus de %1 essais.").arg(MaxItemsFichier);
}

TTestPenetro* TRapportPenetro::AddTest()
{
    TTestPenetro* test = ListeTests.AddTest(*m_settings);
    // The new test is last, so its 1-based index equals the new count.
    IndexCourant = ListeTests.Count();
    TestCourant = test;
    return test;
}

void TRapportPenetro::DeleteTest(int position)
{
    // Unlike the list, the job ignores an out-of-range position instead of throwing.
    if (position < 1 || position > ListeTests.Count())
        return;
    ListeTests.DeleteTest(position);
    // The current test is cleared even when another test was deleted.
    IndexCourant = 0;
    TestCourant = nullptr;
    Modifie = true;
}

void TRapportPenetro::MoveTest(int from, int to)
{
    // A bad position throws here, before IndexCourant changes.
    ListeTests.MoveTest(from, to);
    // Example: IndexCourant 2 (c = 1) with a move from 0 to 3 lies in from < c <= to, so it drops
    // to 1. A move from 3 to 0 raises it to 3.
    const int c = IndexCourant - 1;
    if (c < 0)
        return;
    if (c == from)
        IndexCourant = to + 1;
    else if (from < c && c <= to)
        --IndexCourant;
    else if (to <= c && c < from)
        ++IndexCourant;
}
