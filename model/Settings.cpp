/*
 * Loads and saves every program setting in Configuration.ini through IniFile, and keeps the
 * accreditation logo in a separate LogoCofrac.image file beside it. FormCreate reads the file into
 * the one instance ConfigurationDlg() returns, clamping numbers with readInRange and falling back
 * to the constructor's defaults. SaveSettings writes all fields back, then the logo. Calibration
 * lines are digit groups that DecodeEtalon checks for length and checksum before splitting them
 * into four text fields. ReadIniString, WriteIniString and the logo-address methods each load and
 * save the file on their own.
 */
#include "model/Settings.h"

#include "model/Folders.h"
#include "model/TextNumbers.h"
#include "model/IniFile.h"
#include "model/Pictures.h"
#include "platform/Cp1252.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

// Empty until program start sets it. Every IniFile in this file opens this path, and
// CheminLogoCofrac returns an empty path while it is empty.
QString CheminConfigIni;

namespace {

const QString kRepertoires = QStringLiteral("Repertoires");
const QString kCommunication = QStringLiteral("Communication");
const QString kSignataires = QStringLiteral("Signataires");
const QString kImpression = QStringLiteral("Impression");
const QString kMiseEnPage = QStringLiteral("Mise en page");
const QString kConditions = QStringLiteral("Conditions essai def");
const QString kCofrac = QStringLiteral("Cofrac");
const QString kEtalon = QStringLiteral("Etalon");
const QString kOrbo = QStringLiteral("Orbo");
// Ends with a backslash so that logoSection can append a bare file name to it.
const QString kLogoSection = QStringLiteral("Adresses\\Logos\\");

// The order matches MiseEnPageIndex. FormCreate and SaveSettings index this array and MiseEnPage
// with the same i, so reordering it swaps which flag each key holds.
const char* const kMiseEnPageKeys[6] = {"Cartouche", "PageCriteres", "Synthese",
                                        "Penetrogramme", "TableauMesures", "SchemaReseau"};

// A value outside what the options dialog can set takes the default instead of wrapping when
// it is narrowed (a font percentage of 300 read as 44, a port index of 256 as COM1).
int readInRange(const IniFile& ini, const QString& section, const QString& key, int def, int lo, int hi)
{
    const int v = ini.readInteger(section, key, def);
    return v >= lo && v <= hi ? v : def;
}

[[noreturn]] void throwWriteError(const QString& path)
{
    // The French message becomes the exception text through toStdString, which gives UTF-8.
    throw std::runtime_error(QStringLiteral("Impossible d'écrire dans %1").arg(path).toStdString());
}

// Keeps only the file-name part after the last "/" or "\". For example, "/home/u/logos/logo.bmp"
// and "C:\logos\logo.bmp" both give "Adresses\Logos\logo.bmp". A name without a separator has cut
// -1 and is used whole.
QString logoSection(const QString& logoFile)
{
    // Windows paths may reach here from old job files: drop either kind of folder.
    QString name = logoFile;
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (cut >= 0)
        name = name.mid(cut + 1);
    return kLogoSection + name;
}

} // namespace

QString CheminLogoCofrac()
{
    // With no settings path there is no logo path. SaveSettings then throws with an empty path.
    if (CheminConfigIni.isEmpty())
        return QString();
    return QFileInfo(CheminConfigIni).absolutePath() + QStringLiteral("/LogoCofrac.image");
}

Settings::Settings()
    : RepertoireBase(GetProgramFolder()),
      RepertoireRapports(DefaultRepertoireRapports()),
      Cartouche1(QStringLiteral("<Nom de la Société>")),
      Cartouche2(QStringLiteral("<Adresse de la société>")),
      Cartouche3(QStringLiteral("<Téléphone et fax de la société>")),
      Pages1(QStringLiteral("<Nom de la Société>")),
      Pages2(QStringLiteral("<Adresse de la société>")),
      EtalonnePar(QStringLiteral("<Laboratoire d'étalonnage et numéro d'accréditation>")),
      MentionsCofrac(DefaultMentionsCofrac()),
      LogoCofrac(DefaultLogoCofrac())
{
    // Fills the four calibration fields from the built-in line. EtalonOrboValide keeps its false
    // initializer, so these values show without counting as a loaded calibration.
    DecodeEtalon(DefaultEtalonLine(), EtalonOrboNumSerie, EtalonOrboDate, EtalonOrboPoidsMouton,
                 EtalonOrboHauteurChute);
}

QString Settings::DefaultRepertoireRapports()
{
    const QString home = QDir::homePath() + QStringLiteral("/Rapports Strativore V8");
    // Only an existing folder is used. A missing one is not created here.
    if (QFileInfo(home).isDir())
        return home + u'/';
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation can return an empty string, so the home folder is used instead.
    if (docs.isEmpty())
        docs = QDir::homePath();
    return docs.endsWith(u'/') ? docs : docs + u'/';
}

QString Settings::NormaliseRepertoireRapports(const QString& value)
{
    // An empty value would become the root folder, and a relative (or Windows) one would move
    // with the current folder: both use the default.
    if (value.trimmed().isEmpty() || !QDir::isAbsolutePath(value))
        return DefaultRepertoireRapports();
    // Adds the closing slash that the fields promise, e.g. "/data/rapports" gives
    // "/data/rapports/".
    return value.endsWith(u'/') ? value : value + u'/';
}

QStringList Settings::DefaultMentionsCofrac()
{
    return {QStringLiteral("LISTE DES SITES"), QStringLiteral("ACCRÉDITÉS"),
            QStringLiteral("ET PORTÉE"), QStringLiteral("DISPONIBLES SUR"),
            QStringLiteral("WWW.COFRAC.FR")};
}

QByteArray Settings::DefaultLogoCofrac()
{
    QFile f(QStringLiteral(":/logo/LogoCofrac.jpg"));
    // An unopenable resource gives an empty array, so the default logo is then empty.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QString Settings::DefaultEtalonLine()
{
    // Serial "DEFAUT", no date, ram mass "64", drop height "750".
    return QStringLiteral("051006068069070065085084000002054052003055053048241");
}

int DecodeEtalonGroup(const QString& group)
{
    // Examples: "064" gives 0*100 + 6*10 + 4 = 64. "0A0" gives 0 + ('A'-'0')*10 + 0 = 170. "64"
    // has the wrong length and gives 0.
    if (group.size() != 3)
        return 0;
    // The file's own character codes, as the checksum counts them.
    const QByteArray codes = plat::toCp1252(group);
    const auto digit = [&](int i) { return int(static_cast<unsigned char>(codes.at(i))) - '0'; };
    return digit(0) * 100 + digit(1) * 10 + digit(2);
}

// A line is a length group, then payload groups, then a checksum group. Within the payload each
// field is a count group followed by that many character-code groups.
bool Settings::DecodeEtalon(const QString& line, QString& numSerie, QString& date,
                            QString& poidsMouton, QString& hauteurChute)
{
    numSerie.clear();
    date.clear();
    poidsMouton.clear();
    hauteurChute.clear();
    // Shorter than the length and checksum groups: nothing to decode.
    if (line.size() < 6)
        return false;
    // The first group is an upper bound on the line's length. A 51-character line needs a first
    // group of at most 51.
    if (DecodeEtalonGroup(line.left(3)) > line.size())
        return false;
    // The payload is everything between the first three and the last three characters.
    const QString payload = line.mid(3, line.size() - 6);
    // The checksum adds the digits' character codes, not their values. Payload "001002" sums
    // 48+48+49+48+48+50 = 291, and 291 % 256 = 35, so the last group must be "035".
    int sum = 0;
    for (char c : plat::toCp1252(payload))
        sum += static_cast<unsigned char>(c);
    if (DecodeEtalonGroup(line.right(3)) != sum % 256)
        return false;

    // Only the first 86 groups carry fields; a group past them counts 0.
    const QString fields = payload.left(258);
    int g = 0;
    // g advances after each read. A read past the end of fields yields a short or empty group,
    // which counts 0, so an exhausted payload leaves the remaining fields empty instead of
    // failing.
    auto next = [&]() { return DecodeEtalonGroup(fields.mid(3 * g++, 3)); };
    QString* out[4] = {&numSerie, &date, &poidsMouton, &hauteurChute};
    // Fields are taken in the order serial, date, mass, height. For example, groups
    // "002","065","066" give a field of two bytes, 65 and 66, which Windows-1252 decodes as "AB".
    for (QString* field : out) {
        const int n = next();
        QByteArray bytes;
        for (int i = 0; i < n; ++i)
            bytes += char(next() % 256);
        *field = plat::fromCp1252(bytes);
    }
    return true;
}

QString Settings::FormCreate()
{
    // Creates the settings folder first so that later saves to CheminConfigIni have a folder to
    // write into.
    QDir().mkpath(QFileInfo(CheminConfigIni).absolutePath());
    IniFile ini(CheminConfigIni);
    ini.load();

    // Cleared so the append loop below starts empty, and a stored count of 0 leaves no lines.
    MentionsCofrac.clear();
    // Taken from the program folder, not from the "Base" key that SaveSettings writes.
    RepertoireBase = GetProgramFolder();
    RepertoireRapports = NormaliseRepertoireRapports(
        ini.readString(kRepertoires, QStringLiteral("Rapports"), DefaultRepertoireRapports()));

    Marge = std::uint16_t(readInRange(ini, kImpression, QStringLiteral("Marge"), 10, 0, 50));
    MargeH = std::uint16_t(readInRange(ini, kImpression, QStringLiteral("MargeH"), 10, 0, 50));
    // Port indexes of the list COM1..COM16.
    PortParams = std::uint8_t(readInRange(ini, kCommunication, QStringLiteral("Port-Params"), 0, 0, 15));
    PortOSD = std::uint8_t(readInRange(ini, kCommunication, QStringLiteral("Port-OSD"), 0, 0, 15));
    PortGPS = std::uint8_t(readInRange(ini, kCommunication, QStringLiteral("Port-GPS"), 0, 0, 15));
    PortBMS = std::uint8_t(readInRange(ini, kCommunication, QStringLiteral("Port-BMS"), 0, 0, 15));
    LiaisonParams = ini.readBool(kCommunication, QStringLiteral("Liaison-Params"), false);
    LiaisonOSD = ini.readBool(kCommunication, QStringLiteral("Liaison-OSD"), false);
    LiaisonGPS = ini.readBool(kCommunication, QStringLiteral("Liaison-GPS"), false);
    LiaisonBMS = ini.readBool(kCommunication, QStringLiteral("Liaison-BMS"), false);
    ModeleGPS = std::uint8_t(readInRange(ini, kCommunication, QStringLiteral("Modele-GPS"), 1, 0, 1));
    StoreImpulsions = ini.readBool(kCommunication, QStringLiteral("Store-Impulsions"), true);
    NomEtabli = ini.readString(kSignataires, QStringLiteral("NomEtabli"), QString());
    NomVerifie = ini.readString(kSignataires, QStringLiteral("NomVerifie"), QString());
    NomApprouve = ini.readString(kSignataires, QStringLiteral("NomApprouve"), QString());
    // A freshly built instance supplies the member-initializer defaults for keys the file lacks.
    // Its constructor also reads the built-in logo resource.
    const Settings defaults;
    Cartouche1 = ini.readString(kImpression, QStringLiteral("Cartouche1"), defaults.Cartouche1);
    Cartouche2 = ini.readString(kImpression, QStringLiteral("Cartouche2"), defaults.Cartouche2);
    Cartouche3 = ini.readString(kImpression, QStringLiteral("Cartouche3"), defaults.Cartouche3);
    Pages1 = ini.readString(kImpression, QStringLiteral("Pages1"), defaults.Pages1);
    Pages2 = ini.readString(kImpression, QStringLiteral("Pages2"), defaults.Pages2);
    EtalonnePar = ini.readString(kImpression, QStringLiteral("EtalonnePar"), defaults.EtalonnePar);
    TaillePolices = std::uint8_t(readInRange(ini, kImpression, QStringLiteral("TaillePolices"), 100, 10, 100));
    PremierePage = readInRange(ini, kImpression, QStringLiteral("PremierePage"), 1, 1, 10000);
    for (int i = 0; i < 6; ++i)
        MiseEnPage[i] = ini.readBool(kMiseEnPage, QLatin1String(kMiseEnPageKeys[i]), true);
    NombreSignatures = readInRange(ini, kMiseEnPage, QStringLiteral("Nombre signatures"), 1, 1, 3);
    PoidsEnclume = ini.readString(kConditions, QStringLiteral("PoidsEnclume"), defaults.PoidsEnclume);
    SurfacePointe = ini.readString(kConditions, QStringLiteral("SurfacePointe"), defaults.SurfacePointe);
    MasseTige = ini.readString(kConditions, QStringLiteral("MasseTige"), defaults.MasseTige);
    MassePointe = ini.readString(kConditions, QStringLiteral("MassePointe"), defaults.MassePointe);
    RapportCofrac = ini.readBool(kCofrac, QStringLiteral("RapportCofrac"), false);
    NumeroAccreditation = ini.readString(kCofrac, QStringLiteral("NumeroAccreditation"),
                                         defaults.NumeroAccreditation);

    // A missing key reads as "", which is shorter than 6 characters and does not decode.
    EtalonOrboValide = DecodeEtalon(ini.readString(kEtalon, kOrbo, QString()), EtalonOrboNumSerie,
                                    EtalonOrboDate, EtalonOrboPoidsMouton, EtalonOrboHauteurChute);
    // A failed decode has emptied the four fields, so the built-in line refills them while
    // EtalonOrboValide stays false.
    if (!EtalonOrboValide)
        DecodeEtalon(DefaultEtalonLine(), EtalonOrboNumSerie, EtalonOrboDate,
                     EtalonOrboPoidsMouton, EtalonOrboHauteurChute);

    // The count is the file's word: it never asks for more lines than the file has.
    const int n = int(std::min<qsizetype>(ini.readInteger(kCofrac, QStringLiteral("NbLignesMentions"), -1),
                                          ini.lines().size()));
    if (n > 0) {
        for (int i = 1; i <= n; ++i)
            MentionsCofrac.append(
                ini.readString(kCofrac, QStringLiteral("LigneMentions%1").arg(i), QString()));
    } else if (n == -1) {
        MentionsCofrac = DefaultMentionsCofrac();
    }

    QString error;
    const QString logoPath = CheminLogoCofrac();
    if (!logoPath.isEmpty() && QFileInfo::exists(logoPath)) {
        QByteArray bytes;
        // The read is bounded by PictureFileLimit. Any status other than Ok empties the logo and
        // returns the message.
        if (plat::readRegularFile(logoPath, bytes, PictureFileLimit) == plat::ReadStatus::Ok) {
            LogoCofrac = bytes;
        } else {
            LogoCofrac.clear();
            error = QStringLiteral("Impossible de lire le fichier %1").arg(logoPath);
        }
    } else {
        LogoCofrac = DefaultLogoCofrac();   // not written until OK
    }

    // Relative paths used elsewhere then resolve against the program folder.
    QDir::setCurrent(RepertoireBase);
    return error;
}

void Settings::SaveSettings() const
{
    IniFile ini(CheminConfigIni);
    // The existing file is loaded first so that keys this method does not set, such as Etalon/Orbo
    // and the logo address sections, survive the rewrite.
    ini.load();
    auto str = [&](const QString& s, const QString& k, const QString& v) { ini.writeString(s, k, v); };
    auto num = [&](const QString& s, const QString& k, int v) { ini.writeInteger(s, k, v); };
    auto flag = [&](const QString& s, const QString& k, bool v) { ini.writeBool(s, k, v); };

    str(kRepertoires, QStringLiteral("Base"), RepertoireBase);
    str(kRepertoires, QStringLiteral("Rapports"), RepertoireRapports);
    num(kCommunication, QStringLiteral("Port-Params"), PortParams);
    num(kCommunication, QStringLiteral("Port-OSD"), PortOSD);
    num(kCommunication, QStringLiteral("Port-GPS"), PortGPS);
    num(kCommunication, QStringLiteral("Port-BMS"), PortBMS);
    flag(kCommunication, QStringLiteral("Liaison-Params"), LiaisonParams);
    flag(kCommunication, QStringLiteral("Liaison-OSD"), LiaisonOSD);
    flag(kCommunication, QStringLiteral("Liaison-GPS"), LiaisonGPS);
    flag(kCommunication, QStringLiteral("Liaison-BMS"), LiaisonBMS);
    num(kCommunication, QStringLiteral("Modele-GPS"), ModeleGPS);
    flag(kCommunication, QStringLiteral("Store-Impulsions"), StoreImpulsions);
    str(kSignataires, QStringLiteral("NomEtabli"), NomEtabli);
    str(kSignataires, QStringLiteral("NomVerifie"), NomVerifie);
    str(kSignataires, QStringLiteral("NomApprouve"), NomApprouve);
    num(kImpression, QStringLiteral("Marge"), Marge);
    num(kImpression, QStringLiteral("MargeH"), MargeH);
    num(kImpression, QStringLiteral("PremierePage"), PremierePage);
    num(kImpression, QStringLiteral("TaillePolices"), TaillePolices);
    str(kImpression, QStringLiteral("Cartouche1"), Cartouche1);
    str(kImpression, QStringLiteral("Cartouche2"), Cartouche2);
    str(kImpression, QStringLiteral("Cartouche3"), Cartouche3);
    str(kImpression, QStringLiteral("Pages1"), Pages1);
    str(kImpression, QStringLiteral("Pages2"), Pages2);
    str(kImpression, QStringLiteral("EtalonnePar"), EtalonnePar);
    for (int i = 0; i < 6; ++i)
        flag(kMiseEnPage, QLatin1String(kMiseEnPageKeys[i]), MiseEnPage[i]);
    num(kMiseEnPage, QStringLiteral("Nombre signatures"), NombreSignatures);
    str(kConditions, QStringLiteral("PoidsEnclume"), PoidsEnclume);
    str(kConditions, QStringLiteral("SurfacePointe"), SurfacePointe);
    str(kConditions, QStringLiteral("MasseTige"), MasseTige);
    str(kConditions, QStringLiteral("MassePointe"), MassePointe);
    flag(kCofrac, QStringLiteral("RapportCofrac"), RapportCofrac);
    str(kCofrac, QStringLiteral("NumeroAccreditation"), NumeroAccreditation);
    num(kCofrac, QStringLiteral("NbLignesMentions"), int(MentionsCofrac.size()));
    for (int i = 0; i < MentionsCofrac.size(); ++i)
        str(kCofrac, QStringLiteral("LigneMentions%1").arg(i + 1), MentionsCofrac.at(i));
    // The settings file is saved before the logo. If the logo write then fails, the new settings
    // are already on disk.
    if (!ini.save())
        throwWriteError(CheminConfigIni);

    const QString logoPath = CheminLogoCofrac();
    // An empty logo path, meaning CheminConfigIni is unset, throws with an empty name.
    if (logoPath.isEmpty() || !plat::saveWholeFile(logoPath, LogoCofrac))
        throwWriteError(logoPath);

    QDir::setCurrent(RepertoireBase);
}

QString Settings::ReadIniString(const QString& section, const QString& key, const QString& def) const
{
    IniFile ini(CheminConfigIni);
    ini.load();
    return ini.readString(section, key, def);
}

void Settings::WriteIniString(const QString& section, const QString& key, const QString& value) const
{
    IniFile ini(CheminConfigIni);
    ini.load();
    // When writeString refuses the value, the file is left untouched on disk.
    if (!ini.writeString(section, key, value))
        return;   // a name that cannot be stored is not written
    if (!ini.save())
        throwWriteError(CheminConfigIni);
}

bool Settings::ReadLogoAddress(const QString& logoFile, QString& cartouche1, QString& cartouche2,
                               QString& cartouche3, QString& page1, QString& page2) const
{
    IniFile ini(CheminConfigIni);
    ini.load();
    // The keys here are "Page1" and "Page2", unlike the global "Pages1" and "Pages2".
    const QString section = logoSection(logoFile);
    cartouche1 = ini.readString(section, QStringLiteral("Cartouche1"), QString());
    cartouche2 = ini.readString(section, QStringLiteral("Cartouche2"), QString());
    cartouche3 = ini.readString(section, QStringLiteral("Cartouche3"), QString());
    page1 = ini.readString(section, QStringLiteral("Page1"), QString());
    page2 = ini.readString(section, QStringLiteral("Page2"), QString());
    return !(cartouche1.isEmpty() && cartouche2.isEmpty() && cartouche3.isEmpty()
             && page1.isEmpty() && page2.isEmpty());
}

void Settings::WriteLogoAddress(const QString& logoFile, const QString& cartouche1,
                                const QString& cartouche2, const QString& cartouche3,
                                const QString& page1, const QString& page2) const
{
    IniFile ini(CheminConfigIni);
    ini.load();
    const QString section = logoSection(logoFile);
    // Five empty lines mean that the logo has no address of its own, so its section is removed
    // rather than written empty.
    if (cartouche1.isEmpty() && cartouche2.isEmpty() && cartouche3.isEmpty() && page1.isEmpty()
        && page2.isEmpty()) {
        if (ini.sectionExists(section)) {
            ini.eraseSection(section);
            ini.save();   // an error while erasing is ignored
        }
        return;
    }
    // The && chain skips the remaining writes after the first refusal. Nothing is then saved, so
    // the file on disk keeps its previous state.
    bool ok = ini.writeString(section, QStringLiteral("Cartouche1"), cartouche1);
    ok = ok && ini.writeString(section, QStringLiteral("Cartouche2"), cartouche2);
    ok = ok && ini.writeString(section, QStringLiteral("Cartouche3"), cartouche3);
    ok = ok && ini.writeString(section, QStringLiteral("Page1"), page1);
    ok = ok && ini.writeString(section, QStringLiteral("Page2"), page2);
    if (!ok)
        return;   // a logo name that cannot name a section keeps no address lines
    if (!ini.save())
        throwWriteError(CheminConfigIni);
}

bool Settings::AcceptEtalonLine(const QString& line)
{
    // Decoding into temporaries keeps the current fields when the line fails, because DecodeEtalon
    // empties its outputs first.
    QString s, d, m, h;
    if (!DecodeEtalon(line, s, d, m, h))
        return false;
    EtalonOrboNumSerie = s;
    EtalonOrboDate = d;
    EtalonOrboPoidsMouton = m;
    EtalonOrboHauteurChute = h;
    EtalonOrboValide = true;
    // The fields are already updated when this write runs, so if it throws, memory holds the new
    // calibration while the file keeps the old one.
    WriteIniString(kEtalon, kOrbo, line);
    return true;
}

bool CheckConditionEssai(ConditionEssai kind, const QString& text, QString& pointText,
                         QString& message)
{
    pointText = text;
    // Example: "0,3" becomes "0.3". The caller gets this text back whether or not the value is
    // accepted.
    pointText.replace(u',', u'.');
    bool ok = false;
    try {
        const double v = StrToFloatDot(pointText);
        // A surface must be strictly positive, while a mass may be 0. So "0" is refused for
        // SurfacePointe but accepted for MassePointe.
        ok = kind == ConditionEssai::SurfacePointe ? (v > 0 && v <= 1000) : (v >= 0 && v <= 1000);
    } catch (const std::exception&) {
        // A text StrToFloatDot cannot read ends up as a refusal with the message below.
        ok = false;
    }
    if (ok) {
        message.clear();
        return true;
    }
    QString format;
    switch (kind) {
    case ConditionEssai::SurfacePointe: format = QStringLiteral("%1 est une surface de pointe incorrecte"); break;
    case ConditionEssai::MasseTige: format = QStringLiteral("%1 est une masse de tige incorrecte"); break;
    case ConditionEssai::PoidsEnclume: format = QStringLiteral("%1 est une masse d'enclume incorrecte"); break;
    case ConditionEssai::MassePointe: format = QStringLiteral("%1 est une masse de pointe incorrecte"); break;
    }
    // The message quotes the converted text, with points rather than commas.
    message = format.arg(pointText);
    return false;
}

Settings& ConfigurationDlg()
{
    // Built on first call, with the constructor's defaults. C++ initializes a function-local
    // static exactly once, even when threads race to it.
    static Settings settings;
    return settings;
}
