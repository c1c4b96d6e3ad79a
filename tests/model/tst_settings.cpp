/*
 * Runs Settings against a configuration file kept in a fresh temporary folder for each test, with
 * HOME pointed at one temporary home for the whole run. FormCreate reads the file, falling back to
 * defaults for missing, unreadable or off-range values, and returns an error text instead of
 * showing it. SaveSettings writes CRLF text in the Windows-1252 code page, keeps lines it does not
 * know and throws when the write fails. The tests also cover the logo file beside it, the per-logo
 * address sections and the decoding of calibration lines.
 */
#include "model/Settings.h"
#include "model/IniFile.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "support/ScriptedDialogs.h"
#include "support/SettingsFixtures.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QtTest>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::encodeEtalon;
using testsupport::etalonLine;
using testsupport::readBytes;
using testsupport::writeBytes;
const auto group = testsupport::etalonGroup;

class TestSettings : public QObject {
    Q_OBJECT
private:
    // One temporary home for the whole run; HOME points at it from initTestCase on.
    QTemporaryDir m_home;
    // Made in init and deleted in cleanup, so each test starts with no settings file, logo file or
    // settings folder.
    QTemporaryDir* m_data = nullptr;
    QString iniPath() const { return CheminConfigIni; }
    void writeIni(const QByteArray& text) { writeBytes(CheminConfigIni, text); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void defaultsWithoutFile();
    void freshSaveGoldenText();
    void reportsFolder_data();
    void reportsFolder();
    void widthsAndNumbers();
    void rangesTakeTheDefault_data();
    void rangesTakeTheDefault();
    void hugeMentionCountIsBounded();
    void mentions_data();
    void mentions();
    void mentionsShrink();
    void logoFile();
    void logoReadError_data();
    void logoReadError();
    void settingsFilesReplaceLinks();
    void saveFailureThrows();
    void iniStringRoundTrip();
    void logoAddress();
    void logoAddressInjection();
    void decodeEtalon_data();
    void decodeEtalon();
    void decodeEtalonCaps();
    void builtInEtalon();
    void storedEtalon();
    void acceptEtalonLine();
};

// HOME and XDG_CONFIG_HOME are set before any Settings is built, so QDir::homePath() and the
// default reports folder point into the temporary home and no test touches the real one.
void TestSettings::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + "/.config").toUtf8());
}

// CheminConfigIni is a global that Settings reads; it points into a folder not made yet, which
// FormCreate creates when missing. The old-named reports folder is removed because a reportsFolder
// row makes it, and its presence changes DefaultRepertoireRapports.
void TestSettings::init()
{
    m_data = new QTemporaryDir;
    CheminConfigIni = m_data->filePath("Strativore/Configuration.ini");
    QDir(m_home.path()).rmdir("Rapports Strativore V8");
}

// Deleting the temporary folder removes everything written in it; the path is cleared along with
// it.
void TestSettings::cleanup()
{
    delete m_data;
    m_data = nullptr;
    CheminConfigIni.clear();
}

// With no file, FormCreate makes the settings folder but writes neither the INI file nor the logo
// file, and every value is a default.
void TestSettings::defaultsWithoutFile()
{
    Settings s;
    s.FormCreate();
    QVERIFY(QDir(m_data->filePath("Strativore")).exists());   // folder made
    QCOMPARE(s.RepertoireBase, QCoreApplication::applicationDirPath() + "/");
    QCOMPARE(QDir::currentPath() + "/", s.RepertoireBase);
    QCOMPARE(s.RepertoireRapports, Settings::DefaultRepertoireRapports());
    QVERIFY(s.RepertoireRapports.endsWith('/'));
    QCOMPARE(int(s.PortParams) + s.PortOSD + s.PortGPS + s.PortBMS, 0);
    QVERIFY(!s.LiaisonParams && !s.LiaisonOSD && !s.LiaisonGPS && !s.LiaisonBMS);
    QCOMPARE(int(s.ModeleGPS), 1);
    QVERIFY(s.StoreImpulsions);
    QCOMPARE(int(s.Marge), 10);
    QCOMPARE(int(s.MargeH), 10);
    QCOMPARE(s.PremierePage, 1);
    QCOMPARE(int(s.TaillePolices), 100);
    QCOMPARE(s.Cartouche1, QStringLiteral("<Nom de la Société>"));
    QCOMPARE(s.Cartouche2, QStringLiteral("<Adresse de la société>"));
    QCOMPARE(s.Cartouche3, QStringLiteral("<Téléphone et fax de la société>"));
    QCOMPARE(s.Pages1, QStringLiteral("<Nom de la Société>"));
    QCOMPARE(s.Pages2, QStringLiteral("<Adresse de la société>"));
    QCOMPARE(s.EtalonnePar, QStringLiteral("<Laboratoire d'étalonnage et numéro d'accréditation>"));
    for (bool b : s.MiseEnPage)
        QVERIFY(b);
    QCOMPARE(s.NombreSignatures, 1);
    QCOMPARE(s.PoidsEnclume, QString("14.1"));
    QCOMPARE(s.SurfacePointe, QString("20"));
    QCOMPARE(s.MasseTige, QString("6"));
    QCOMPARE(s.MassePointe, QString("0.3"));
    QVERIFY(!s.RapportCofrac);
    QCOMPARE(s.NumeroAccreditation, QString("X-XXXX"));
    QCOMPARE(s.MentionsCofrac, Settings::DefaultMentionsCofrac());
    QCOMPARE(s.MentionsCofrac.size(), 5);
    QVERIFY(!s.EtalonOrboValide);
    QVERIFY(!s.LogoCofrac.isEmpty());
    QCOMPARE(s.LogoCofrac, Settings::DefaultLogoCofrac());
    QVERIFY(s.LogoCofrac.startsWith("\xFF\xD8"));   // a JPEG
    QVERIFY(!QFile::exists(CheminLogoCofrac()));    // not written at start
    QVERIFY(!QFile::exists(CheminConfigIni));
}

// Pins the exact bytes of a first save: sections in a fixed order, CRLF line ends, accents as
// single Windows-1252 bytes, empty signer names still written. Base and Rapports depend on the
// machine, so they are built with toCp1252.
void TestSettings::freshSaveGoldenText()
{
    Settings s;
    s.FormCreate();
    s.SaveSettings();
    // A hex escape runs on through every hex digit after it, so a letter from A to F or a to f
    // that follows one is written as its own escape; written plainly it would join the byte
    // before.
    const QByteArray expected =
        "[Repertoires]\r\nBase=" + plat::toCp1252(s.RepertoireBase) + "\r\nRapports="
        + plat::toCp1252(s.RepertoireRapports) + "\r\n"
        "[Communication]\r\nPort-Params=0\r\nPort-OSD=0\r\nPort-GPS=0\r\nPort-BMS=0\r\n"
        "Liaison-Params=0\r\nLiaison-OSD=0\r\nLiaison-GPS=0\r\nLiaison-BMS=0\r\nModele-GPS=1\r\n"
        "Store-Impulsions=1\r\n"
        "[Signataires]\r\nNomEtabli=\r\nNomVerifie=\r\nNomApprouve=\r\n"
        "[Impression]\r\nMarge=10\r\nMargeH=10\r\nPremierePage=1\r\nTaillePolices=100\r\n"
        "Cartouche1=<Nom de la Soci\xE9t\xE9>\r\nCartouche2=<Adresse de la soci\xE9t\xE9>\r\n"
        "Cartouche3=<T\xE9l\xE9phone et fax de la soci\xE9t\xE9>\r\nPages1=<Nom de la Soci\xE9t\xE9>\r\n"
        "Pages2=<Adresse de la soci\xE9t\xE9>\r\n"
        "EtalonnePar=<Laboratoire d'\xE9talonnage et num\xE9ro d'accr\xE9\x64itation>\r\n"
        "[Mise en page]\r\nCartouche=1\r\nPageCriteres=1\r\nSynthese=1\r\nPenetrogramme=1\r\n"
        "TableauMesures=1\r\nSchemaReseau=1\r\nNombre signatures=1\r\n"
        "[Conditions essai def]\r\nPoidsEnclume=14.1\r\nSurfacePointe=20\r\nMasseTige=6\r\n"
        "MassePointe=0.3\r\n"
        "[Cofrac]\r\nRapportCofrac=0\r\nNumeroAccreditation=X-XXXX\r\nNbLignesMentions=5\r\n"
        "LigneMentions1=LISTE DES SITES\r\nLigneMentions2=ACCR\xC9\x44IT\xC9S\r\n"
        "LigneMentions3=ET PORT\xC9\x45\r\nLigneMentions4=DISPONIBLES SUR\r\n"
        "LigneMentions5=WWW.COFRAC.FR\r\n";
    QCOMPARE(readBytes(CheminConfigIni), expected);
    QCOMPARE(readBytes(CheminLogoCofrac()), Settings::DefaultLogoCofrac());

    // A second OK keeps the order and the lines the program does not know.
    writeIni(readBytes(CheminConfigIni) + "[Ports]\r\nCOM3=/dev/ttyUSB0\r\n");
    s.SaveSettings();
    QCOMPARE(readBytes(CheminConfigIni), expected + "[Ports]\r\nCOM3=/dev/ttyUSB0\r\n");
}

// "@" stands for the default, which depends on the row: the old-named folder under the home, with
// a slash, when it exists, else Documents under the home. A path without a trailing slash gets
// one; empty, blank, the old bare name and a path with backslashes all give the default.
void TestSettings::reportsFolder_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("homeFolderExists");
    QTest::addColumn<QString>("expected");   // "@" = the default
    QTest::newRow("absent") << QByteArray() << false << "@";
    QTest::newRow("absent, home folder") << QByteArray() << true << "@";
    QTest::newRow("with separator") << QByteArray("Rapports=/data/r/") << false << "/data/r/";
    QTest::newRow("without separator") << QByteArray("Rapports=/data/r") << false << "/data/r/";
    QTest::newRow("empty") << QByteArray("Rapports=") << false << "@";
    QTest::newRow("blank") << QByteArray("Rapports=\"  \"") << false << "@";
    QTest::newRow("exact old name") << QByteArray("Rapports=Rapports Strativore V8") << true << "@";
    QTest::newRow("windows path") << QByteArray("Rapports=C:\\Rapports\\") << false << "@";
}

void TestSettings::reportsFolder()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, homeFolderExists);
    QFETCH(QString, expected);
    if (homeFolderExists)
        QVERIFY(QDir(m_home.path()).mkdir("Rapports Strativore V8"));
    // Both branches lie under the temporary home, since QDir::homePath() reads HOME.
    const QString def = homeFolderExists ? m_home.path() + "/Rapports Strativore V8/"
                                         : QDir::homePath() + "/Documents/";
    QCOMPARE(Settings::DefaultRepertoireRapports(), def);
    // init only sets the file path, so the folder is made before the file is written.
    QDir().mkpath(m_data->filePath("Strativore"));
    writeIni("[Repertoires]\r\n" + file + "\r\n");
    Settings s;
    s.FormCreate();
    QCOMPARE(s.RepertoireRapports, expected == "@" ? def : expected);
}

// Integers accept a 0x prefix: "0x20" gives 32 and "0x3" gives 3. Marge 70000 would wrap to 4464
// in 16 bits but gets the default 10; Port-BMS 260 is past the port range and "abc" is no number,
// both giving 0. Liaison 2 counts as on, "true" as off, not being a number. The lower-case section
// and key still match.
void TestSettings::widthsAndNumbers()
{
    QDir().mkpath(m_data->filePath("Strativore"));
    writeIni("[Impression]\r\nTaillePolices=300\r\nMarge=70000\r\nMargeH=0x20\r\n"
             "[Communication]\r\nPort-GPS=0x3\r\nPort-OSD=abc\r\nPort-BMS=260\r\n"
             "Liaison-GPS=2\r\nLiaison-OSD=true\r\nStore-Impulsions=0\r\n"
             "[mise en page]\r\nsynthese=0\r\nNombre signatures=3\r\n");
    Settings s;
    s.FormCreate();
    // Off their range, values take the default instead of wrapping when narrowed.
    QCOMPARE(int(s.TaillePolices), 100);
    QCOMPARE(int(s.Marge), 10);
    QCOMPARE(int(s.MargeH), 32);
    QCOMPARE(int(s.PortGPS), 3);
    QCOMPARE(int(s.PortOSD), 0);
    QCOMPARE(int(s.PortBMS), 0);
    QVERIFY(s.LiaisonGPS);
    QVERIFY(!s.LiaisonOSD);
    QVERIFY(!s.StoreImpulsions);
    QVERIFY(!s.MiseEnPage[mpSynthese]);
    QVERIFY(s.MiseEnPage[mpSchemaReseau]);
    QCOMPARE(s.NombreSignatures, 3);
}

void TestSettings::rangesTakeTheDefault_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("expected");
    // Each row writes one key and checks that a value off its range gives the default while the
    // edge value is kept: font sizes from 10, ports up to 15, GPS model 0 or 1, signatures 1 to 3,
    // first page from 1, margin 0 kept and 51 refused.
    QTest::newRow("font 300") << QByteArray("[Impression]\r\nTaillePolices=300") << "TaillePolices" << 100;
    QTest::newRow("font 9") << QByteArray("[Impression]\r\nTaillePolices=9") << "TaillePolices" << 100;
    QTest::newRow("font 10") << QByteArray("[Impression]\r\nTaillePolices=10") << "TaillePolices" << 10;
    QTest::newRow("port 256") << QByteArray("[Communication]\r\nPort-Params=256") << "PortParams" << 0;
    QTest::newRow("port 16") << QByteArray("[Communication]\r\nPort-Params=16") << "PortParams" << 0;
    QTest::newRow("port 15") << QByteArray("[Communication]\r\nPort-Params=15") << "PortParams" << 15;
    QTest::newRow("port -1") << QByteArray("[Communication]\r\nPort-OSD=-1") << "PortOSD" << 0;
    QTest::newRow("gps model 2") << QByteArray("[Communication]\r\nModele-GPS=2") << "ModeleGPS" << 1;
    QTest::newRow("gps model 0") << QByteArray("[Communication]\r\nModele-GPS=0") << "ModeleGPS" << 0;
    QTest::newRow("margin 51") << QByteArray("[Impression]\r\nMarge=51") << "Marge" << 10;
    QTest::newRow("margin 65546") << QByteArray("[Impression]\r\nMargeH=65546") << "MargeH" << 10;
    QTest::newRow("margin 0") << QByteArray("[Impression]\r\nMargeH=0") << "MargeH" << 0;
    QTest::newRow("signatures 4") << QByteArray("[Mise en page]\r\nNombre signatures=4") << "NombreSignatures" << 1;
    QTest::newRow("signatures 0") << QByteArray("[Mise en page]\r\nNombre signatures=0") << "NombreSignatures" << 1;
    QTest::newRow("first page 0") << QByteArray("[Impression]\r\nPremierePage=0") << "PremierePage" << 1;
    QTest::newRow("first page 10000") << QByteArray("[Impression]\r\nPremierePage=10000") << "PremierePage" << 10000;
}

void TestSettings::rangesTakeTheDefault()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, field);
    QFETCH(int, expected);
    QDir().mkpath(m_data->filePath("Strativore"));
    writeIni(file + "\r\n");
    Settings s;
    s.FormCreate();
    // Keyed by field name so one data table drives every field; at() throws for a name in the data
    // that is not listed here.
    const std::map<QString, int> got = {
        {"TaillePolices", s.TaillePolices}, {"PortParams", s.PortParams},   {"PortOSD", s.PortOSD},
        {"ModeleGPS", s.ModeleGPS},         {"Marge", s.Marge},             {"MargeH", s.MargeH},
        {"NombreSignatures", s.NombreSignatures}, {"PremierePage", s.PremierePage}};
    QCOMPARE(got.at(field), expected);
}

void TestSettings::hugeMentionCountIsBounded()
{
    // 33 bytes that used to hang the start-up while ten million lines were appended.
    QDir().mkpath(m_data->filePath("Strativore"));
    // The file uses bare LF line ends, which the reader accepts. The load must end within two
    // seconds and give at most three lines, each empty since no line key is present.
    writeIni("[Cofrac]\nNbLignesMentions=10000000\n");
    QElapsedTimer t;
    t.start();
    Settings s;
    s.FormCreate();
    QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    QVERIFY(s.MentionsCofrac.size() <= 3);
    for (const QString& line : s.MentionsCofrac)
        QVERIFY(line.isEmpty());
}

void TestSettings::mentions_data()
{
    QTest::addColumn<QByteArray>("cofrac");
    QTest::addColumn<QStringList>("expected");
    // A missing key, -1 and a non-number all give the built-in mentions, so -1 reads as absent; 0
    // and -5 give an empty list even with LigneMentions1 present; a count of 2 with one line gives
    // an empty second line.
    QTest::newRow("key missing") << QByteArray("NumeroAccreditation=1-2345")
                                 << Settings::DefaultMentionsCofrac();
    QTest::newRow("zero") << QByteArray("NbLignesMentions=0\r\nLigneMentions1=x") << QStringList();
    QTest::newRow("two, second missing") << QByteArray("NbLignesMentions=2\r\nLigneMentions1=x")
                                         << QStringList{"x", ""};
    QTest::newRow("minus five") << QByteArray("NbLignesMentions=-5\r\nLigneMentions1=x") << QStringList();
    QTest::newRow("minus one written") << QByteArray("NbLignesMentions=-1")
                                       << Settings::DefaultMentionsCofrac();
    QTest::newRow("not a number") << QByteArray("NbLignesMentions=deux")
                                  << Settings::DefaultMentionsCofrac();
}

void TestSettings::mentions()
{
    QFETCH(QByteArray, cofrac);
    QFETCH(QStringList, expected);
    QDir().mkpath(m_data->filePath("Strativore"));
    writeIni("[Cofrac]\r\n" + cofrac + "\r\n");
    Settings s;
    s.FormCreate();
    QCOMPARE(s.MentionsCofrac, expected);
}

void TestSettings::mentionsShrink()
{
    Settings s;
    s.FormCreate();
    // A save writes the new count but leaves the higher-numbered lines of an earlier, longer save
    // in the file; loading reads only as many lines as the count says.
    s.MentionsCofrac = QStringList{"1", "2", "3", "4", "5", "6"};
    s.SaveSettings();
    s.MentionsCofrac = QStringList{"a", "b"};
    s.SaveSettings();
    IniFile ini(CheminConfigIni);
    ini.load();
    QCOMPARE(ini.readInteger("Cofrac", "NbLignesMentions", 0), 2);
    QCOMPARE(ini.readString("Cofrac", "LigneMentions6", {}), QString("6"));   // old key stays
    Settings again;
    again.FormCreate();
    QCOMPARE(again.MentionsCofrac, (QStringList{"a", "b"}));
}

void TestSettings::logoFile()
{
    Settings s;
    s.FormCreate();
    // A BMP logo is kept byte for byte.
    const QByteArray bmp = "BM" + QByteArray(60, '\x11');
    s.LogoCofrac = bmp;
    s.SaveSettings();
    QCOMPARE(readBytes(CheminLogoCofrac()), bmp);
    Settings again;
    again.FormCreate();
    QCOMPARE(again.LogoCofrac, bmp);
    // An empty logo gives an empty file, read back as empty (not the built-in one).
    again.LogoCofrac.clear();
    again.SaveSettings();
    QVERIFY(QFile::exists(CheminLogoCofrac()));
    QCOMPARE(readBytes(CheminLogoCofrac()), QByteArray());
    Settings third;
    third.FormCreate();
    QVERIFY(third.LogoCofrac.isEmpty());
}

void TestSettings::logoReadError_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("folder") << "folder";
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("link to /dev/zero") << "zero";
    QTest::newRow("1 GB sparse file") << "sparse";
}

void TestSettings::logoReadError()
{
    // A LogoCofrac.image that cannot be read as a picture file (a folder, a FIFO or a device
    // never read, a file larger than any picture refused unread): the error to show, empty
    // logo. The start shows it in an error box (tests/app/tst_startup).
    QFETCH(QString, planted);
    const QString path = CheminLogoCofrac();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(testsupport::plantUnreadable(path, planted));
    // The scripted dialogs record any dialog shown; the empty record shows that FormCreate returns
    // the error text and leaves showing it to its caller.
    plat::ScriptedDialogs dialogs;
    Settings s;
    ::alarm(20);   // a read that blocks ends the test program instead of holding it
    const QString error = s.FormCreate();
    ::alarm(0);
    // The error names the logo path, and the logo stays empty instead of falling back to the
    // built-in one.
    QCOMPARE(error, QStringLiteral("Impossible de lire le fichier %1").arg(path));
    QVERIFY(s.LogoCofrac.isEmpty());
    QVERIFY(dialogs.shown().empty());
}

void TestSettings::settingsFilesReplaceLinks()
{
    // Configuration.ini and LogoCofrac.image planted as links to the user's documents: the
    // settings are read through them, and saving replaces the links, never writing into them.
    const QString outside = m_data->filePath("outside");
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(QDir().mkpath(QFileInfo(CheminConfigIni).absolutePath()));
    writeBytes(outside + "/notes.ini", "[Impression]\r\nMarge=21\r\n");
    writeBytes(outside + "/photo.jpg", Settings::DefaultLogoCofrac());
    QVERIFY(QFile::link(outside + "/notes.ini", CheminConfigIni));
    QVERIFY(QFile::link(outside + "/photo.jpg", CheminLogoCofrac()));
    Settings s;
    // Loading through the links works: Marge 21 comes from the target file and no error is
    // returned.
    QCOMPARE(s.FormCreate(), QString());
    QCOMPARE(int(s.Marge), 21);
    s.Marge = 30;
    s.LogoCofrac = "BM" + QByteArray(60, '\x11');
    s.SaveSettings();
    // After the save both targets keep their old bytes, and both paths are now regular files
    // holding the new values.
    QCOMPARE(readBytes(outside + "/notes.ini"), QByteArray("[Impression]\r\nMarge=21\r\n"));
    QCOMPARE(readBytes(outside + "/photo.jpg"), Settings::DefaultLogoCofrac());
    QVERIFY(!QFileInfo(CheminConfigIni).isSymLink());
    QVERIFY(!QFileInfo(CheminLogoCofrac()).isSymLink());
    Settings again;
    again.FormCreate();
    QCOMPARE(int(again.Marge), 30);
    QCOMPARE(again.LogoCofrac, s.LogoCofrac);
}

void TestSettings::saveFailureThrows()
{
    Settings s;
    s.FormCreate();
    // A plain file named blocker stands where a folder is needed, so the write must fail;
    // SaveSettings throws std::runtime_error naming the path, and the value in memory is kept.
    writeBytes(m_data->filePath("blocker"), "x");
    CheminConfigIni = m_data->filePath("blocker/Configuration.ini");
    s.Marge = 33;
    try {
        s.SaveSettings();
        QFAIL("no error");
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Impossible d'écrire dans " + CheminConfigIni);
    }
    QCOMPARE(int(s.Marge), 33);
}

void TestSettings::iniStringRoundTrip()
{
    // Works without FormCreate: WriteIniString makes a file holding only that section. Section and
    // key names match in any case, and an empty value is stored as a key with nothing after "=",
    // read back as empty rather than as the default "none".
    Settings s;
    QCOMPARE(s.ReadIniString("MRUListe", "Fichier 01", "none"), QString("none"));
    s.WriteIniString("MRUListe", "Fichier 01", "/data/r/Chantier é.KLD");
    s.WriteIniString("MRUListe", "Fichier 02", "");
    QCOMPARE(s.ReadIniString("mruliste", "fichier 01", {}), QStringLiteral("/data/r/Chantier é.KLD"));
    QCOMPARE(s.ReadIniString("MRUListe", "Fichier 02", "none"), QString());
    QCOMPARE(readBytes(CheminConfigIni),
             QByteArray("[MRUListe]\r\nFichier 01=/data/r/Chantier \xE9.KLD\r\nFichier 02=\r\n"));
}

void TestSettings::logoAddress()
{
    Settings s;
    QString c1 = "x", c2 = "x", c3 = "x", p1 = "x", p2 = "x";
    // With no section ReadLogoAddress returns false and empties all five outputs. Only the file
    // name picks the section, so a logo written with a full path is found by its bare name; the
    // page lines are stored as Page1 and Page2, and empty values are written while another is set.
    QVERIFY(!s.ReadLogoAddress("LOGO.BMP", c1, c2, c3, p1, p2));
    QVERIFY(c1.isEmpty() && c2.isEmpty() && c3.isEmpty() && p1.isEmpty() && p2.isEmpty());

    s.WriteLogoAddress("/opt/strativore/LOGO.BMP", "", "", "", "", "Pied 2");
    QVERIFY(s.ReadLogoAddress("LOGO.BMP", c1, c2, c3, p1, p2));
    QCOMPARE(p2, QString("Pied 2"));
    QVERIFY(c1.isEmpty() && p1.isEmpty());
    IniFile ini(CheminConfigIni);
    ini.load();
    QVERIFY(ini.valueExists("Adresses\\Logos\\LOGO.BMP", "Page1"));
    QVERIFY(!ini.valueExists("Adresses\\Logos\\LOGO.BMP", "Pages1"));

    // "Pages1" is not the key of this section.
    writeIni("[Adresses\\Logos\\OTHER.JPG]\r\nPages1=x\r\n");
    QVERIFY(!s.ReadLogoAddress("OTHER.JPG", c1, c2, c3, p1, p2));

    // Leading blanks are kept. Writing five empty values removes the section and leaves the
    // others; doing so when it is absent changes nothing.
    s.WriteLogoAddress("a/b/L.jpg", "  Soc", "Rue", "Tel", "P1", "P2");
    QVERIFY(s.ReadLogoAddress("L.jpg", c1, c2, c3, p1, p2));
    QCOMPARE(c1, QString("  Soc"));
    s.WriteLogoAddress("L.jpg", "", "", "", "", "");
    QVERIFY(!s.ReadLogoAddress("L.jpg", c1, c2, c3, p1, p2));
    IniFile after(CheminConfigIni);
    after.load();
    QVERIFY(!after.sectionExists("Adresses\\Logos\\L.jpg"));
    QVERIFY(after.sectionExists("Adresses\\Logos\\OTHER.JPG"));
    s.WriteLogoAddress("L.jpg", "", "", "", "", "");   // nothing to erase
}

void TestSettings::logoAddressInjection()
{
    Settings s;
    // A name with a closing bracket and a line break, or a value with CRLF and a section header,
    // stays inside its own section: no [Cofrac] section appears, and each CRLF pair turns into a
    // single blank in the stored value.
    s.WriteLogoAddress("x]\n[Cofrac.jpg", "RapportCofrac=1", "", "", "", "");
    s.WriteLogoAddress("y.jpg", "a\r\n[Cofrac]\r\nRapportCofrac=1", "", "", "", "");
    IniFile ini(CheminConfigIni);
    ini.load();
    QVERIFY(!ini.sectionExists("Cofrac"));
    QCOMPARE(ini.readString("Adresses\\Logos\\y.jpg", "Cartouche1", {}),
             QString("a [Cofrac] RapportCofrac=1"));
    // A name with a line break is stored with a blank and still found under its own name.
    s.WriteLogoAddress("a\nb.jpg", "Soc", "", "", "", "");
    QString c1, c2, c3, p1, p2;
    QVERIFY(s.ReadLogoAddress("a\nb.jpg", c1, c2, c3, p1, p2));
    QCOMPARE(c1, QString("Soc"));
    s.WriteLogoAddress("a\nb.jpg", "", "", "", "", "");
    QVERIFY(!s.ReadLogoAddress("a\nb.jpg", c1, c2, c3, p1, p2));
}

void TestSettings::decodeEtalon_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("fields");
    // A stated length below the true one still decodes, while one above it or a checksum off by
    // one fails; each failure sets all four outputs to empty strings.
    const QStringList good{"SN-0042", "12/03/2024", "63.5", "760"};
    QTest::newRow("valid") << encodeEtalon(good) << true << good;
    QTest::newRow("length below") << encodeEtalon(good, 12) << true << good;
    QTest::newRow("empty field") << encodeEtalon({"", "d", "64", "750"}) << true
                                 << QStringList{"", "d", "64", "750"};
    QTest::newRow("checksum off by one") << encodeEtalon(good, -1, 1) << false << QStringList(4);
    QTest::newRow("length above") << encodeEtalon(good, 999) << false << QStringList(4);
    QTest::newRow("empty line") << QString() << false << QStringList(4);
    QTest::newRow("too short") << QString("0") << false << QStringList(4);
    // A line too short to hold its length and checksum groups is not a calibration.
    QTest::newRow("three zeros") << QString("000") << false << QStringList(4);
    // Fields run past the payload: the missing groups count 0 (character 0).
    QTest::newRow("past the end") << etalonLine(group(2) + group(65) + group(66), 12) << true
                                  << QStringList{"AB", "", "", ""};   // count 2, "A", "B"
    // Non-digits are not checked: ":" counts 10 as a digit, 6*10+10 = 70 "F".
    QTest::newRow("non-digit") << etalonLine(group(1) + "06:", 9) << true
                               << QStringList{"F", "", "", ""};
    // A character outside ASCII counts by its code in the file: "€" is 0x80, 128-48 = 80 "P".
    QTest::newRow("1252 code") << etalonLine(group(1) + QStringLiteral("00€"), 9) << true
                               << QStringList{"P", "", "", ""};
    // Values above 255 wrap: 321 mod 256 = 65 "A".
    QTest::newRow("mod 256") << etalonLine(group(1) + group(321), 12) << true
                             << QStringList{"A", "", "", ""};
}

void TestSettings::decodeEtalon()
{
    QFETCH(QString, line);
    QFETCH(bool, ok);
    QFETCH(QStringList, fields);
    // The outputs start as "old", so the rows show that a failed decode empties them instead of
    // leaving them as they were.
    QString a = "old", b = "old", c = "old", d = "old";
    QCOMPARE(Settings::DecodeEtalon(line, a, b, c, d), ok);
    QCOMPARE((QStringList{a, b, c, d}), fields);
}

void TestSettings::decodeEtalonCaps()
{
    // A 300-character serial: only the first 86 payload groups carry fields.
    const QString serial(300, u'A');
    const QString line = encodeEtalon({serial, "D", "M", "H"});
    QString a, b, c, d;
    QVERIFY(Settings::DecodeEtalon(line, a, b, c, d));
    // The count group says 300, but groups past the 86th count 0.
    QCOMPARE(a.size(), 300);
    // 85 'A' and then 215 null characters make up the stated 300.
    QCOMPARE(a.left(85), QString(85, u'A'));
    QCOMPARE(a.mid(85), QString(215, QChar(0)));
    QVERIFY(b.isEmpty() && c.isEmpty() && d.isEmpty());

    // A group is exactly three characters; two or four give 0.
    QCOMPARE(DecodeEtalonGroup("123"), 123);
    QCOMPARE(DecodeEtalonGroup("12"), 0);
    QCOMPARE(DecodeEtalonGroup("1234"), 0);
}

void TestSettings::builtInEtalon()
{
    // The built-in line of 51 characters decodes to mass "64" and height "750", the same as a
    // test's EtalonMasse and EtalonHauteur at creation. A Settings fresh from its constructor
    // already holds them, yet is not marked valid.
    const QString line = Settings::DefaultEtalonLine();
    QCOMPARE(line.size(), 51);
    QString a, b, c, d;
    QVERIFY(Settings::DecodeEtalon(line, a, b, c, d));
    QCOMPARE(c, QString("64"));
    QCOMPARE(d, QString("750"));
    bool ok = false;
    QCOMPARE(c.toDouble(&ok), 64.0);
    QVERIFY(ok);
    QCOMPARE(d.toInt(&ok), 750);
    QVERIFY(ok);
    Settings s;
    QCOMPARE(s.EtalonOrboPoidsMouton, QString("64"));
    QCOMPARE(s.EtalonOrboHauteurChute, QString("750"));
    QVERIFY(!s.EtalonOrboValide);
}

void TestSettings::storedEtalon()
{
    // FormCreate decodes the line stored under [Etalon] Orbo: a good one sets the serial and date
    // and marks them valid; a bad checksum leaves them invalid, with mass and height back at 64
    // and 750.
    QDir().mkpath(m_data->filePath("Strativore"));
    const QString good = encodeEtalon({"SN1", "01/02/2025", "63.5", "760"});
    writeIni("[Etalon]\r\nOrbo=" + good.toLatin1() + "\r\n");
    Settings s;
    s.FormCreate();
    QVERIFY(s.EtalonOrboValide);
    QCOMPARE(s.EtalonOrboNumSerie, QString("SN1"));
    QCOMPARE(s.EtalonOrboDate, QString("01/02/2025"));

    writeIni("[Etalon]\r\nOrbo=" + encodeEtalon({"SN1", "d", "1", "2"}, -1, 1).toLatin1() + "\r\n");
    Settings bad;
    bad.FormCreate();
    QVERIFY(!bad.EtalonOrboValide);
    QCOMPARE(bad.EtalonOrboPoidsMouton, QString("64"));
    QCOMPARE(bad.EtalonOrboHauteurChute, QString("750"));
}

void TestSettings::acceptEtalonLine()
{
    // A rejected line changes no field and writes no file; an accepted one sets the fields, marks
    // them valid and saves the line under [Etalon] Orbo.
    Settings s;
    const QString bad = encodeEtalon({"SN", "d", "1", "2"}, -1, 1);
    QVERIFY(!s.AcceptEtalonLine(bad));
    QVERIFY(!s.EtalonOrboValide);
    QCOMPARE(s.EtalonOrboPoidsMouton, QString("64"));
    QVERIFY(!QFile::exists(CheminConfigIni));
    const QString good = encodeEtalon({"SN", "02/03/2025", "63.5", "760"});
    QVERIFY(s.AcceptEtalonLine(good));
    QVERIFY(s.EtalonOrboValide);
    QCOMPARE(s.EtalonOrboNumSerie, QString("SN"));
    QCOMPARE(s.EtalonOrboHauteurChute, QString("760"));
    QCOMPARE(s.ReadIniString("Etalon", "Orbo", {}), good);
}

// QCoreApplication gives the applicationDirPath that defaultsWithoutFile expects as
// RepertoireBase.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
