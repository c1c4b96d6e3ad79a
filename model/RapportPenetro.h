#pragma once
// The job document: one report with its header, title block and ordered list of tests.
// Texts are QString in memory (Windows-1252 in the job file); picture data stays raw bytes.
// Date-times are doubles counting days since 1899-12-30 so a loaded file saves back unchanged.
#include "model/CourbeRef.h"   // CourbesRef and NbCourbesRef are declared with the data model
#include "model/Settings.h"
#include "platform/DateTime.h"
#include "platform/Numbers.h"
#include "platform/StringList.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class KldWriter;
class KldReader;

// ---------------------------------------------------------------------------------------------
// Device command bytes and the acknowledge byte.
constexpr std::uint8_t CmdVersion = 0xC0;
constexpr std::uint8_t CmdBatterie = 0xC6;
constexpr std::uint8_t CmdEcrireConfig = 0xD1;
constexpr std::uint8_t CmdLireConfig = 0xD4;
constexpr std::uint8_t CmdModeAcquisition = 0xD8;
constexpr std::uint8_t CmdRepos = 0xDA;
constexpr std::uint8_t CmdArretMoteur = 0xE1;
constexpr std::uint8_t Acquit = 0x2A;   // "*"

// Band colours of the backfill and of the bedding.
inline const QColor CouleurRemblai{255, 235, 198};
inline const QColor CouleurEnrobage{198, 205, 152};

// ---------------------------------------------------------------------------------------------
// A string list whose lines the job file scrambles when Brouille() is set. The flag is fixed at
// construction; assigning another list copies its lines only.
class TMaStringList : public plat::StringList {
public:
    explicit TMaStringList(bool brouille) : m_brouille(brouille) {}
    TMaStringList(const TMaStringList&) = default;
    TMaStringList& operator=(const TMaStringList& other)
    {
        items() = other.items();
        return *this;
    }
    TMaStringList& operator=(const QStringList& lines)
    {
        items() = lines;
        return *this;
    }
    bool Brouille() const { return m_brouille; }

    void SaveToStream(KldWriter& stream) const;
    void LoadFromStream(KldReader& stream);   // empties the list first

private:
    bool m_brouille;
};

// Raw impulse records, one zlib stream per rod; binary, never converted nor scrambled.
using TListeImpulsions = QList<QByteArray>;

// ---------------------------------------------------------------------------------------------
// The report's title block.
class TCartouche {
public:
    TCartouche();   // creation defaults; Date and the three signature dates are today

    QString FichierLogo = QStringLiteral("LOGODEF.BMP");   // file name only, in the program folder
    QByteArray LogoSuppl;                                 // second logo's picture bytes
    QString NumDossier;
    QString NumDevis;
    QString Reserve1;
    QString Reserve2;
    QString Commune;
    QString Reserve3;
    QString Adresse;
    plat::TDateTime Date = 0;
    QString Reserve4;
    QString Objectifs;
    QString TypeReseau = QStringLiteral("Eaux usées");
    TMaStringList Reserve5{true};
    QString IntituleOuvrage = QStringLiteral("Maître d'ouvrage :");
    QString MaitreOuvrage;
    QString MaitreOeuvre;
    QString Entreprise;
    QString Reserve6;
    std::uint8_t Reserve7 = 0;
    TMaStringList Observations{true};
    QString Reserve8;
    QString Reserve9;
    bool PointsTraces = false;
    bool PasFiches = false;
    plat::TDateTime DateEtabli = 0;
    plat::TDateTime DateVerifie = 0;
    plat::TDateTime DateApprouve = 0;
    QString NomEtabli;
    QString NomVerifie;
    QString NomApprouve;
    QByteArray SignEtabli;
    QByteArray SignVerifie;
    QByteArray SignApprouve;
    bool Cofrac = false;
    QString NumCofrac;
    TMaStringList MentionsCofrac{true};

    void SaveToStream(KldWriter& stream) const;
    void LoadFromStream(KldReader& stream);
};

// ---------------------------------------------------------------------------------------------
// One penetrometer test. Numbers typed by the user are kept as text.
class TTestPenetro {
public:
    // The four test conditions are a snapshot of the settings at creation.
    explicit TTestPenetro(const Settings& settings = ConfigurationDlg());

    QString NumEssai;
    QString PoidsMouton;
    TMaStringList HauteursChute{true};
    QString PoidsEnclume;
    QString SurfacePointe;
    QString MasseTige;
    QString MassePointe;
    QString ProfPreTrou;
    QString ProfVisee;
    QString NbCoupsMini;
    QString NbCoupsMaxi;
    QString NbrTiges;
    QString ProfAtteinte;
    QString NbrCoups;
    plat::TDateTime DateEssai = 0;
    plat::TDateTime DateAcquisition = 0;
    QString Reserve1;
    QString Adresse;
    QString TypeOuvrage;
    QString ProfGraphique;
    bool ProfAuto = true;
    TMaStringList Zones{true};         // "objective;depth;material;soil class;curve key"
    std::int32_t LimiteRemblai = 0;
    QString Observations;
    QString Reserve2;
    TMaStringList Couples{true};       // "band=value"
    std::int32_t Reserve3 = 0;
    std::int32_t FonctionB = 1;
    std::int32_t FonctionAutre = 0;
    std::int32_t FonctionG = 0;
    QString PasH = QStringLiteral("0,10");
    std::int32_t Refus = 0;
    TMaStringList Mesures{true};       // "penetration=rods"
    QString LibeleCanalisation1 = QStringLiteral("Canalisation");
    QString ProfCanalisation1 = QStringLiteral("0,000");
    QString DiametreCanalisation1 = QStringLiteral("0");
    QString PosXCanalisation1 = QStringLiteral("0");
    QString LibeleCanalisation2 = QStringLiteral("Canalisation 2");
    QString ProfCanalisation2 = QStringLiteral("0,000");
    QString DiametreCanalisation2 = QStringLiteral("0");
    QString PosXCanalisation2 = QStringLiteral("0");
    QString LibeleCanalisation3 = QStringLiteral("Canalisation 3");
    QString ProfCanalisation3 = QStringLiteral("0,000");
    QString DiametreCanalisation3 = QStringLiteral("0");
    QString PosXCanalisation3 = QStringLiteral("0");
    QString LibeleNiveauEau = QStringLiteral("Niveau d'eau");
    QString ProfNiveauEau = QStringLiteral("0,000");
    QString PosXNiveauEau = QStringLiteral("0");
    QString Reserve4;
    std::int32_t ResultatRemblai = 0;
    std::int32_t ResultatEnrobage = 0;
    QString OriginesClassif;
    QString Accreditation;
    bool EchelleLog = true;
    double BorneMin = 1.0;
    double BorneMax = 0.0;
    bool Norme = false;
    QString Operateur;
    QString RegardAmont;
    QString RegardAval;
    QString Distance = QStringLiteral("0");
    std::uint8_t PositionTest = 1;
    bool LocalisRegard = true;
    QString LocalisAutre;
    QString EtalonReference = QStringLiteral("Non Déterminé");
    plat::TDateTime EtalonDate = 0;
    float EtalonMasse = 64.0f;
    std::int32_t EtalonHauteur = 750;
    double Latitude = 0.0;
    double Longitude = 0.0;
    double Altitude = 0.0;
    double HauteurEllipsoidale = 0.0;
    double DRMS = 0.0;
    std::int32_t IndexNoeud = 0;       // not stored
    TListeImpulsions Impulsions;
    QByteArray Photo;                  // JPEG file bytes
    std::int32_t PageRapport = 0;      // not stored

    // Inserts "objective;depth;material;soilClass;curveKey" before the first zone strictly
    // deeper. Throws plat::ConvertError (list unchanged) on a depth that is not a number.
    void AddZone(const QString& objective, const QString& depth, const QString& material,
                 const QString& soilClass, const QString& curveKey);
    // Inserts "band=value" before the first band whose key (its first two characters) is
    // strictly greater. Throws plat::ConvertError (list unchanged) on a bad key.
    void AddCouple(const QString& value, const QString& band);

    void SaveToStream(KldWriter& stream) const;
    void LoadFromStream(KldReader& stream);
};

// The zone lines' insertion of AddZone, on any list of zone lines (the new-test form's too).
void InsertZoneLine(plat::StringList& zones, const QString& objective, const QString& depth,
                    const QString& material, const QString& soilClass, const QString& curveKey);
// The number of zone lines a test holds and the chart draws.
constexpr int MaxZones = 10;
// The warning of a zone added to a test that holds MaxZones already.
QString ZoneLimitMessage();

// ---------------------------------------------------------------------------------------------
// The job's tests, addressed from 1 (MoveTest takes 0-based positions). Owns its tests.
class TListTestsPenetro {
public:
    TListTestsPenetro() = default;
    TListTestsPenetro(TListTestsPenetro&&) = default;
    TListTestsPenetro& operator=(TListTestsPenetro&&) = default;

    int Count() const { return int(m_tests.size()); }
    TTestPenetro* AddTest(const Settings& settings);
    void Append(std::unique_ptr<TTestPenetro> test);
    TTestPenetro* GetTest(int position) const;   // throws std::out_of_range
    void DeleteTest(int position);                // throws std::out_of_range
    void MoveTest(int from, int to);              // throws std::out_of_range
    void Clear() { m_tests.clear(); }
    // Moves every test of other to the end of this list.
    void TakeFrom(TListTestsPenetro& other);

    void SaveToStream(KldWriter& stream) const;
    // Appends the tests read after the ones already in the list.
    void LoadFromStream(KldReader& stream, const Settings& settings);

private:
    std::vector<std::unique_ptr<TTestPenetro>> m_tests;
};

// ---------------------------------------------------------------------------------------------
// Page settings of the report.
struct TEnteteRapport {
    std::uint16_t MargeH = 10;
    std::uint16_t Marge = 10;
    std::int32_t PremierePage = 1;
    QString Cartouche1;
    QString Cartouche2;
    QString Cartouche3;
    QString Pages1;
    QString Pages2;
    std::uint8_t TypeRapport = 4;
    bool AvecPageGarde = false;
    bool AvecCriteres = false;
    bool AvecSynthese = false;
    bool AvecPenetrogrammes = false;
    bool AvecTableauxMesures = false;
    bool AvecSchemaReseau = false;
    bool Confidentiel = false;
    std::int32_t NbSignatures = 3;

    void SaveToStream(KldWriter& stream) const;
    // Fields the file lacks keep the values they hold.
    void LoadFromStream(KldReader& stream);
};

// The outcome of reading a job file.
enum class LoadResult {
    Loaded,
    Newer,      // made by a newer version of the program
    Damaged,    // unreadable, truncated or of an unknown version
};

// What a failed load has to tell, in the order it is shown (each an error box): the error of
// each backup that could not be copied, then the failure itself.
struct LoadFailure {
    QStringList copyErrors;
    QString text;
};

// ---------------------------------------------------------------------------------------------
// The open job.
class TRapportPenetro {
public:
    // The settings give new jobs and new tests their values; they must outlive the job.
    explicit TRapportPenetro(const Settings& settings = ConfigurationDlg());
    TRapportPenetro(const TRapportPenetro&) = delete;
    TRapportPenetro& operator=(const TRapportPenetro&) = delete;

    std::int32_t IndexCourant = 0;                 // 1-based; 0 = no current test
    TListTestsPenetro ListeTests;
    QString NomFichier = QStringLiteral("NOUVEAU.KLD");
    std::int32_t VersionFichier = 0;
    TEnteteRapport Entete;
    TCartouche Cartouche;
    TTestPenetro* TestCourant = nullptr;
    bool Modifie = false;
    bool PremiereSauvegarde = false;

    int NbTests() const { return ListeTests.Count(); }
    // A job file holds at most 32,767 tests (MaxItemsFichier: its count is a signed 16-bit
    // number). Whether n more tests fit; the commands that add tests refuse before they do.
    bool RoomForTests(qsizetype n) const;
    // "Un rapport ne peut pas contenir plus de 32767 essais.", the end of those refusals.
    static QString TestsLimitText();

    void NewReport();
    TTestPenetro* GetTest(int position) const;      // throws std::out_of_range
    TTestPenetro* SetCurrentTest(int position);     // throws std::out_of_range
    TTestPenetro* AddTest();
    void DeleteTest(int position);
    void MoveTest(int from, int to);                // 0-based positions
    // Appends one new test per section of a data-box dump (DataBoxImport.cpp), with the box's
    // calibration from the settings; the last one appended becomes current and the job is marked
    // modified. A section that does not parse whole, or holds more blows than a job file keeps
    // for a test, adds nothing: the earlier ones stay and databox::ExtractionError names it. A
    // calibration that does not convert imports nothing (plat::ConvertError), nor do more
    // sections than the job has room for (std::length_error, French message). Returns the
    // number of tests added.
    int ImportText(const QStringList& lines);

    // Job file (JobFile.cpp).
    // The whole file's bytes as SaveToFile writes them (also reduces FichierLogo to its name).
    QByteArray SaveToBytes();
    // Backup copy, then an atomic write of NomFichier. Throws std::runtime_error (French
    // message) on refusal or failure; the file and Modifie are then as they were.
    void SaveToFile();
    // SaveToFile under another name: the job takes path as its name only once the file is
    // written; on failure it throws as SaveToFile and keeps its name.
    void SaveToFileAs(const QString& path);
    // Reads a whole file into the job; the job is untouched unless the result is Loaded.
    // Whatever goes wrong in reading gives Damaged, never an exception.
    [[nodiscard]] LoadResult LoadFile(const QString& path);
    // After LoadFile failed on path: for a damaged file, copies its backups beside it under
    // free "Restaure" names; returns what the user is told.
    LoadFailure RecoverFailedLoad(const QString& path, LoadResult result) const;
    // Appends the tests of another job file (".KLD" only) and takes its header. The job is
    // untouched unless it returns true; false for a refused file (MergeRefusedMessage() tells
    // why); a read error throws std::runtime_error, and so do more tests than the job has room
    // for (std::length_error, French message).
    bool MergeFile(const QString& path);
    static QString MergeRefusedMessage();

    const Settings& settings() const { return *m_settings; }

    // Backup and recovery paths of a job file.
    QString BackupPath(const QString& jobFile, bool first) const;
    static QString RecoveryPath(const QString& jobFile, int number);

private:
    // The whole file through w (also reduces FichierLogo to its name).
    void writeFile(KldWriter& w);
    LoadResult loadFileUnguarded(const QString& path);

    const Settings* m_settings;
};

// The open job, created and owned by the main window.
extern TRapportPenetro* RapportPenetro;
