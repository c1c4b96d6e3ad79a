/*
 * Tests IniFile in two ways: write INI text to a file in a temporary folder, load it and check
 * what the readers return; or write values, save and compare the saved bytes. Data-driven cases
 * cover reading strings, integers and booleans. The other cases cover value length, Windows-1252
 * text, where writes land in an existing layout, quoting, refused names, erasing and deleting,
 * missing files and failed saves. Each case owns a QTemporaryDir, which is removed when the case
 * returns. An existing file must be loaded before it is read.
 */
#include "model/IniFile.h"
#include "support/SettingsFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

// The file c.ini of dir holding text, loaded.
IniFile loadedIni(const QTemporaryDir& dir, const QByteArray& text)
{
    // The folder is new for each case, so the fixed name c.ini never meets an earlier file.
    const QString path = dir.filePath("c.ini");
    writeBytes(path, text);
    IniFile ini(path);
    // The result of load is not checked here, because the file has just been written.
    ini.load();
    return ini;
}

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void readString_data();
    void readString();
    void readInteger_data();
    void readInteger();
    void readBool_data();
    void readBool();
    void valueCutTo2047();
    void cp1252RoundTrip();
    void writeKeepsLayout();
    void writeNewSectionAtEnd();
    void writeQuotesBlanks_data();
    void writeQuotesBlanks();
    void writeRefusesInjection();
    void eraseSection();
    void deleteKey();
    void missingFile();
    void saveFailureKeepsOldFile();
};

// Each row gives the file's bytes, the section and key asked for and the expected string. The
// default passed is "DEF", so an expected "DEF" marks a key that was not found.
void TestIniFile::readString_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    const QByteArray base = "[Impression]\r\nCartouche1=abc\r\n";
    QTest::newRow("plain") << base << "Impression" << "Cartouche1" << "abc";
    // Section and key names match without regard to case.
    QTest::newRow("section case") << base << "IMPRESSION" << "cartouche1" << "abc";
    QTest::newRow("missing key") << base << "Impression" << "Nope" << "DEF";
    QTest::newRow("missing section") << base << "Other" << "Cartouche1" << "DEF";
    QTest::newRow("present empty") << QByteArray("[S]\r\nk=\r\n") << "S" << "k" << "";
    // Blanks around the section name, the key and the value are dropped, while blanks inside the
    // value are kept.
    QTest::newRow("blanks trimmed") << QByteArray("[ S ]\r\n  k  =  v w  \r\n") << "S" << "k" << "v w";
    // One surrounding pair of matching double or single quotes is removed, and the blanks inside
    // it are kept. The next rows show that only one pair goes, and that mismatched or lone quotes
    // stay as read.
    QTest::newRow("double quotes") << QByteArray("[S]\r\nk=\"  x  \"\r\n") << "S" << "k" << "  x  ";
    QTest::newRow("single quotes") << QByteArray("[S]\r\nk='y'\r\n") << "S" << "k" << "y";
    QTest::newRow("one pair only") << QByteArray("[S]\r\nk=\"\"z\"\"\r\n") << "S" << "k" << "\"z\"";
    QTest::newRow("unmatched quotes") << QByteArray("[S]\r\nk=\"z'\r\n") << "S" << "k" << "\"z'";
    QTest::newRow("lone quote") << QByteArray("[S]\r\nk=\"\r\n") << "S" << "k" << "\"";
    // When two sections or two keys differ only in case, the first one in the file is used.
    QTest::newRow("first section wins") << QByteArray("[S]\r\nk=1\r\n[s]\r\nk=2\r\n") << "S" << "k" << "1";
    QTest::newRow("first key wins") << QByteArray("[S]\r\nK=1\r\nk=2\r\n") << "S" << "k" << "1";
    // The line is split at its first '=', so any later '=' belongs to the value.
    QTest::newRow("split at first =") << QByteArray("[S]\r\nk=a=b\r\n") << "S" << "k" << "a=b";
    // Bare LF line ends, and a last line with no line end, read the same as CRLF lines.
    QTest::newRow("LF file") << QByteArray("[S]\nk=v\n[T]\nk=w\n") << "T" << "k" << "w";
    QTest::newRow("no final line end") << QByteArray("[S]\r\nk=v") << "S" << "k" << "v";
    // Backslashes and commas are plain characters in values and in section names; nothing is
    // escaped.
    QTest::newRow("backslashes kept") << QByteArray("[Repertoires]\r\nRapports=C:\\Rapports\\\r\n")
                                      << "Repertoires" << "Rapports" << "C:\\Rapports\\";
    QTest::newRow("comma kept") << QByteArray("[S]\r\nk=12, rue X\r\n") << "S" << "k" << "12, rue X";
    QTest::newRow("space in names") << QByteArray("[Mise en page]\r\nNombre signatures=2\r\n")
                                    << "mise en page" << "nombre signatures" << "2";
    QTest::newRow("backslash section") << QByteArray("[Adresses\\Logos\\LOGO.BMP]\r\nPage1=p\r\n")
                                       << "adresses\\logos\\logo.bmp" << "Page1" << "p";
    // A key above the first section header belongs to no section and is not found.
    QTest::newRow("key outside section") << QByteArray("k=v\r\n[S]\r\nx=1\r\n") << "S" << "k" << "DEF";
}

void TestIniFile::readString()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("c.ini");
    writeBytes(path, file);
    IniFile ini(path);
    QVERIFY(ini.load());
    QCOMPARE(ini.readString(section, key, "DEF"), expected);
}

// Each value goes into key k of section S. The default is -7, so an expected -7 means the text was
// refused as an integer.
void TestIniFile::readInteger_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << "42" << 42;
    QTest::newRow("negative") << "-1" << -1;
    // Hex is accepted with a 0x, 0X or $ prefix. 0xFFFFFFFF fills all 32 bits and reads back as
    // -1.
    QTest::newRow("hex 0x") << "0x3" << 3;
    QTest::newRow("hex 0X") << "0X1F" << 31;
    QTest::newRow("hex $") << "$ff" << 255;
    QTest::newRow("hex all bits") << "0xFFFFFFFF" << -1;
    // The whole text must be an integer. Letters, trailing text, an empty value, a bare prefix, a
    // decimal beyond the int range and a decimal point all give the default.
    QTest::newRow("letters") << "abc" << -7;
    QTest::newRow("trailing text") << "12abc" << -7;
    QTest::newRow("empty") << "" << -7;
    QTest::newRow("bare 0x") << "0x" << -7;
    QTest::newRow("overflow") << "99999999999" << -7;
    // Surrounding quotes are stripped before the number is parsed.
    QTest::newRow("quoted") << "\"300\"" << 300;
    QTest::newRow("float") << "1.5" << -7;
}

void TestIniFile::readInteger()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const IniFile ini = loadedIni(dir, "[S]\r\nk=" + value.toLatin1() + "\r\n");
    QCOMPARE(ini.readInteger("S", "k", -7), expected);
}

// A value that reads as an integer gives true unless it is 0. Any other text gives the default,
// which the paired rows show by flipping def.
void TestIniFile::readBool_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("def");
    QTest::addColumn<bool>("expected");
    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("0") << "0" << true << false;
    QTest::newRow("2 is true") << "2" << false << true;
    QTest::newRow("true gives default") << "true" << false << false;
    QTest::newRow("true gives default (on)") << "true" << true << true;
    QTest::newRow("empty gives default") << "" << true << true;
}

void TestIniFile::readBool()
{
    QFETCH(QString, value);
    QFETCH(bool, def);
    QFETCH(bool, expected);
    QTemporaryDir dir;
    const IniFile ini = loadedIni(dir, "[S]\r\nk=" + value.toLatin1() + "\r\n");
    QCOMPARE(ini.readBool("S", "k", def), expected);
}

// A value is read as at most 2047 characters. The 3000-character value is cut, while the
// 2047-character value on the next line comes back whole.
void TestIniFile::valueCutTo2047()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.ini");
    writeBytes(path, "[S]\r\nk=" + QByteArray(3000, 'a') + "\r\nj=" + QByteArray(2047, 'b') + "\r\n");
    IniFile ini(path);
    ini.load();
    QCOMPARE(ini.readString("S", "k", {}).size(), 2047);
    QCOMPARE(ini.readString("S", "j", {}), QString(2047, u'b'));
}

void TestIniFile::cp1252RoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.ini");
    // No file exists yet: writing and then saving creates it without any load.
    IniFile ini(path);
    QVERIFY(ini.writeString("Impression", "Cartouche3", QStringLiteral("é€œ")));
    QVERIFY(ini.save());
    // The saved text is Windows-1252, one byte per character, with CRLF line ends.
    QCOMPARE(readBytes(path), QByteArray("[Impression]\r\nCartouche3=\xE9\x80\x9C\r\n"));
    IniFile again(path);
    again.load();
    QCOMPARE(again.readString("impression", "CARTOUCHE3", {}), QStringLiteral("é€œ"));
}

void TestIniFile::writeKeepsLayout()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.ini");
    // The source file uses LF line ends. It has a comment before the first section, a comment
    // between two keys and a blank line that closes section A.
    writeBytes(path, "; comment\n[A]\nx=1\n; inside\ny=2\n\n[Ports]\nCOM3=/dev/ttyUSB0\n");
    IniFile ini(path);
    ini.load();
    QVERIFY(ini.writeString("a", "Y", "3"));   // replaced in place, key as given
    QVERIFY(ini.writeString("A", "z", "4"));   // end of its section, before the blank line
    QVERIFY(ini.save());
    // Every line is rewritten with CRLF. The comments, the blank line and the other section stay
    // where they were.
    QCOMPARE(readBytes(path), QByteArray("; comment\r\n[A]\r\nx=1\r\n; inside\r\nY=3\r\nz=4\r\n\r\n"
                                         "[Ports]\r\nCOM3=/dev/ttyUSB0\r\n"));
}

void TestIniFile::writeNewSectionAtEnd()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.ini");
    writeBytes(path, "[A]\r\nx=1\r\n");
    IniFile ini(path);
    ini.load();
    // Sections not in the file are appended at its end, in the order they are first written. A
    // later write to the same section adds its key under that section.
    ini.writeString("Mise en page", "Nombre signatures", "2");
    // writeBool stores 1 for true, and writeInteger stores decimal text.
    ini.writeBool("Cofrac", "RapportCofrac", true);
    ini.writeInteger("Cofrac", "NbLignesMentions", -1);
    ini.writeString("Adresses\\Logos\\LOGO.BMP", "Page1", "12, rue X");
    QVERIFY(ini.save());
    QCOMPARE(readBytes(path), QByteArray("[A]\r\nx=1\r\n[Mise en page]\r\nNombre signatures=2\r\n"
                                         "[Cofrac]\r\nRapportCofrac=1\r\nNbLignesMentions=-1\r\n"
                                         "[Adresses\\Logos\\LOGO.BMP]\r\nPage1=12, rue X\r\n"));
}

// Each row pairs a value with the line that save must write for it. The saved value is then read
// back unchanged.
void TestIniFile::writeQuotesBlanks_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("plain") << "abc" << QByteArray("k=abc");
    // A value with blanks at either end, or one already wrapped in matching quotes, is given one
    // pair of double quotes. The reader's trimming and single-pair stripping then return the value
    // as written. A quote found only inside the value is left bare.
    QTest::newRow("leading blanks") << "   rue" << QByteArray("k=\"   rue\"");
    QTest::newRow("trailing blank") << "rue " << QByteArray("k=\"rue \"");
    QTest::newRow("quoted") << "\"q\"" << QByteArray("k=\"\"q\"\"");
    QTest::newRow("single quoted") << "'q'" << QByteArray("k=\"'q'\"");
    QTest::newRow("inner quote") << "a\"b" << QByteArray("k=a\"b");
    QTest::newRow("empty") << "" << QByteArray("k=");
}

void TestIniFile::writeQuotesBlanks()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, line);
    QTemporaryDir dir;
    const QString path = dir.filePath("c.ini");
    IniFile ini(path);
    ini.writeString("S", "k", value);
    QVERIFY(ini.save());
    QCOMPARE(readBytes(path), "[S]\r\n" + line + "\r\n");
    IniFile again(path);
    again.load();
    // Reading back through a fresh IniFile gives the exact value, not "DEF".
    QCOMPARE(again.readString("S", "k", "DEF"), value);
}

void TestIniFile::writeRefusesInjection()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.ini");
    IniFile ini(path);
    // Line breaks in a value or a section name are written as spaces, with CRLF becoming a single
    // space, so the text cannot start a line of its own. These writes succeed.
    QVERIFY(ini.writeString("S", "k", "a\r\n[Cofrac]\r\nRapportCofrac=1"));
    QVERIFY(ini.writeString("Adresses\\Logos\\a\nb.jpg", "Page1", "x\ny"));
    // A section name containing ']' or a key containing '=' cannot be written on one line as
    // given. The write returns false and stores nothing.
    QVERIFY(!ini.writeString("Adresses\\Logos\\a]\r\n[Cofrac.jpg", "Page1", "x"));
    QVERIFY(!ini.writeString("S", "a=b", "x"));
    QVERIFY(ini.save());
    QCOMPARE(readBytes(path), QByteArray("[S]\r\nk=a [Cofrac] RapportCofrac=1\r\n"
                                         "[Adresses\\Logos\\a b.jpg]\r\nPage1=x y\r\n"));
    IniFile again(path);
    again.load();
    // Read back, the text that looked like a header is only part of k's value.
    QVERIFY(!again.sectionExists("Cofrac"));
}

void TestIniFile::eraseSection()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.ini");
    // The section to erase has a comment line between its key and the next header.
    writeBytes(path, "[A]\r\nx=1\r\n[Adresses\\Logos\\L.JPG]\r\nPage1=p\r\n; c\r\n[B]\r\ny=2\r\n");
    IniFile ini(path);
    ini.load();
    // The section is matched without regard to case. It is removed with its keys and the comment
    // under it, up to the next header. Erasing a section that does not exist changes nothing.
    ini.eraseSection("adresses\\logos\\l.jpg");
    ini.eraseSection("Missing");
    QVERIFY(ini.save());
    QCOMPARE(readBytes(path), QByteArray("[A]\r\nx=1\r\n[B]\r\ny=2\r\n"));
}

void TestIniFile::deleteKey()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.ini");
    // Section A holds x and X, which differ only in case, with a comment between them.
    writeBytes(path, "[A]\r\nx=1\r\n; c\r\nX=2\r\n[B]\r\nx=3\r\n");
    IniFile ini(path);
    ini.load();
    ini.deleteKey("a", "X");      // the first match only, without regard to case
    // A missing key, or a key in a missing section, leaves the file as it was.
    ini.deleteKey("A", "none");
    ini.deleteKey("C", "x");
    QVERIFY(ini.save());
    // The comment and X=2 remain, because the first match for X was x=1.
    QCOMPARE(readBytes(path), QByteArray("[A]\r\n; c\r\nX=2\r\n[B]\r\nx=3\r\n"));
}

void TestIniFile::missingFile()
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("none.ini"));
    // load returns false for a missing file, and the readers then give their defaults.
    QVERIFY(!ini.load());
    QCOMPARE(ini.readString("S", "k", "d"), QString("d"));
    QCOMPARE(ini.readInteger("S", "k", 5), 5);
    // Saving creates the missing folder.
    IniFile nested(dir.filePath("a/b/c.ini"));
    nested.writeString("S", "k", "v");
    QVERIFY(nested.save());
    QCOMPARE(readBytes(dir.filePath("a/b/c.ini")), QByteArray("[S]\r\nk=v\r\n"));
}

void TestIniFile::saveFailureKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.ini");
    writeBytes(path, "[S]\r\nk=old\r\n");
    // A folder that cannot be created: a plain file stands in its way.
    IniFile blocked(path + "/inner.ini");
    blocked.writeString("S", "k", "v");
    // save reports the failure, and the file standing in the way keeps its bytes.
    QVERIFY(!blocked.save());
    QCOMPARE(readBytes(path), QByteArray("[S]\r\nk=old\r\n"));

    // The folder is made read and execute only for its owner, so no file in it can be created or
    // replaced.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    IniFile ini(path);
    ini.load();
    ini.writeString("S", "k", "new");
    const bool saved = ini.save();
    // Write permission is restored before any check can return, so QTemporaryDir can still remove
    // the folder.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Where these permissions are not enforced the save succeeds, and the case is skipped rather
    // than failed.
    if (saved)
        QSKIP("the folder stays writable (running as root)");
    // A refused save leaves the old file's bytes in place.
    QCOMPARE(readBytes(path), QByteArray("[S]\r\nk=old\r\n"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
