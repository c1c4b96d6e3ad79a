#pragma once
// The settings holder: every setting of the program, read once from Configuration.ini at start
// and written back by the options dialog's OK. Other code reads the fields of the one process-wide
// instance, ConfigurationDlg(), and never writes them.
//
//   #include "model/Settings.h"
//   QString folder = ConfigurationDlg().RepertoireRapports;   // always ends with "/"
//
// Program start sets CheminConfigIni, then calls ConfigurationDlg().FormCreate() once. Until then
// the instance holds the defaults that apply when no settings file exists.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

// Full path of Configuration.ini (GetDataFolder() + "Configuration.ini"), set once at start.
extern QString CheminConfigIni;
// LogoCofrac.image beside the settings file.
QString CheminLogoCofrac();

// Indexes into Settings::MiseEnPage.
enum MiseEnPageIndex {
    mpCartouche = 0,       // cover page
    mpPageCriteres = 1,    // acceptance criteria
    mpSynthese = 2,        // summary
    mpPenetrogramme = 3,   // penetrograms
    mpTableauMesures = 4,  // measurement tables
    mpSchemaReseau = 5,    // network diagram (no control in the dialog)
};

// The five address lines of a report: three of the title block, two of the page footer.
struct AddressLines {
    QString Cartouche1;
    QString Cartouche2;
    QString Cartouche3;
    QString Pages1;
    QString Pages2;

    // The lines of a holder of fields of the same names (the settings, a job's header), and back.
    template <typename Holder>
    static AddressLines Of(const Holder& h)
    {
        return {h.Cartouche1, h.Cartouche2, h.Cartouche3, h.Pages1, h.Pages2};
    }
    template <typename Holder>
    void CopyTo(Holder& h) const
    {
        h.Cartouche1 = Cartouche1;
        h.Cartouche2 = Cartouche2;
        h.Cartouche3 = Cartouche3;
        h.Pages1 = Pages1;
        h.Pages2 = Pages2;
    }
};

class Settings {
public:
    Settings();   // the defaults of a start without a settings file (no file is read)

    // --- Fields ------------------------------------------------------------------------
    QString RepertoireBase;               // program folder, ends with "/"
    QString RepertoireRapports;           // reports folder, ends with "/"
    std::uint16_t Marge = 10;             // left print margin, mm
    std::uint16_t MargeH = 10;            // top print margin, mm
    std::uint8_t PortParams = 0;          // 0-based index into COM1..COM16
    std::uint8_t PortOSD = 0;
    std::uint8_t PortGPS = 0;
    std::uint8_t PortBMS = 0;
    bool LiaisonParams = false;           // open the link at start
    bool LiaisonOSD = false;
    bool LiaisonGPS = false;
    bool LiaisonBMS = false;
    std::uint8_t ModeleGPS = 1;           // 0 Mirvane, 1 Dostrel
    bool StoreImpulsions = true;
    QString NomEtabli;
    QString NomVerifie;
    QString NomApprouve;
    QString Cartouche1;                   // "<Nom de la Société>"
    QString Cartouche2;                   // "<Adresse de la société>"
    QString Cartouche3;                   // "<Téléphone et fax de la société>"
    QString Pages1;                       // "<Nom de la Société>"
    QString Pages2;                       // "<Adresse de la société>"
    // The calibrating laboratory printed after "Matériel étalonné par : " on every penetrogram
    // page: "<Laboratoire d'étalonnage et numéro d'accréditation>"
    QString EtalonnePar;
    std::uint8_t TaillePolices = 100;     // percent applied to report fonts
    std::int32_t PremierePage = 1;
    std::array<bool, 6> MiseEnPage{{true, true, true, true, true, true}};   // see MiseEnPageIndex
    std::int32_t NombreSignatures = 1;    // 1..3
    bool EtalonOrboValide = false;        // the stored calibration decoded (not stored)
    QString EtalonOrboNumSerie;           // from the built-in line until one is loaded
    QString EtalonOrboDate;
    QString EtalonOrboPoidsMouton;        // kg, as text ("64" built in)
    QString EtalonOrboHauteurChute;       // mm, as text ("750" built in)
    QString PoidsEnclume = QStringLiteral("14.1");
    QString SurfacePointe = QStringLiteral("20");
    QString MasseTige = QStringLiteral("6");
    QString MassePointe = QStringLiteral("0.3");
    bool RapportCofrac = false;
    QString NumeroAccreditation = QStringLiteral("X-XXXX");
    QStringList MentionsCofrac;           // five default lines
    QByteArray LogoCofrac;                // the logo picture file's bytes (JPEG or BMP), no header

    // --- Reading and writing ------------------------------------------------------------
    // Reads Configuration.ini (CheminConfigIni) and LogoCofrac.image into the fields and sets
    // the current folder to RepertoireBase. Missing file or keys give the defaults. Returns the
    // error to show when LogoCofrac.image exists but cannot be read (the logo is then empty),
    // else "".
    QString FormCreate();
    // Writes every field to Configuration.ini in one atomic rewrite (Etalon/Orbo excepted), then
    // LogoCofrac.image atomically, then sets the current folder. Throws std::runtime_error with
    // "Impossible d'écrire dans %s" when a file cannot be written; the fields are kept.
    void SaveSettings() const;

    // One value of Configuration.ini, the file opened and closed around the call.
    QString ReadIniString(const QString& section, const QString& key, const QString& def) const;
    // Throws std::runtime_error ("Impossible d'écrire dans %s") on a write failure.
    void WriteIniString(const QString& section, const QString& key, const QString& value) const;

    // Address lines kept per logo file (section "Adresses\Logos\" + the file-name part).
    // True when at least one line is not empty.
    bool ReadLogoAddress(const QString& logoFile, QString& cartouche1, QString& cartouche2,
                         QString& cartouche3, QString& page1, QString& page2) const;
    // Five empty lines erase the section (an error then is ignored).
    void WriteLogoAddress(const QString& logoFile, const QString& cartouche1,
                          const QString& cartouche2, const QString& cartouche3,
                          const QString& page1, const QString& page2) const;

    // Decodes one *.Etalon line. The four outputs are emptied first and filled only on true.
    static bool DecodeEtalon(const QString& line, QString& numSerie, QString& date,
                             QString& poidsMouton, QString& hauteurChute);
    // Accepts a calibration line: decodes it into the four fields, sets EtalonOrboValide and
    // writes it at once under "Etalon"/"Orbo". False (nothing changed) when it does not decode.
    bool AcceptEtalonLine(const QString& line);

    // The address lines new jobs take, and a logo without lines of its own.
    AddressLines DefaultAddress() const { return AddressLines::Of(*this); }
    void SetDefaultAddress(const AddressLines& a) { a.CopyTo(*this); }
    // The folder of the job files' backups, in the reports folder; ends with "/".
    QString RepertoireSauvegardes() const { return RepertoireRapports + QStringLiteral("Sauvegardes/"); }

    // The reports folder rule: empty or relative values fall back to DefaultRepertoireRapports().
    static QString NormaliseRepertoireRapports(const QString& value);
    // "$HOME/Rapports Strativore V8/" when that folder exists, else the documents folder + "/".
    static QString DefaultRepertoireRapports();
    // The five mention lines used when the settings file has none.
    static QStringList DefaultMentionsCofrac();
    // The built-in accreditation logo (a JPEG resource), as file bytes.
    static QByteArray DefaultLogoCofrac();
    // The built-in calibration line (51 digits) used when none was loaded.
    static QString DefaultEtalonLine();
};

// Decodes one 3-character group: hundreds, tens, units; any other length gives 0. The characters
// are not checked to be digits.
int DecodeEtalonGroup(const QString& group);

// The four default test conditions and their entry check.
enum class ConditionEssai { SurfacePointe, MasseTige, PoidsEnclume, MassePointe };
// "," reads as "."; the surface is accepted when 0 < value <= 1000, a mass when
// 0 <= value <= 1000. pointText gets the text with points in every case; on a refusal (or a text
// that is not a number) message gets the French message and the result is false.
bool CheckConditionEssai(ConditionEssai kind, const QString& text, QString& pointText,
                         QString& message);

// The process-wide settings holder.
Settings& ConfigurationDlg();
