// The job file's bytes: golden files from the test-side encoder, round trip, every version's
// gates and defaults, the conversions of old files, rejections and truncation.
#include "model/Scramble.h"
#include "model/JobFile.h"
#include "model/RapportPenetro.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "support/ChildProcess.h"
#include "support/ScriptedDialogs.h"
#include "support/KldEncoder.h"
#include "support/KldFixtures.h"
#include "support/KldJson.h"
#include "support/KldLargeJob.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>

using namespace kld;

// Under the address sanitizer, any allocation above 256 MiB aborts the test: a crafted length
// must be refused before memory is taken for it.
extern "C" const char* __asan_default_options()
{
    // The sanitizer reads this option string when the process starts, and it applies to every test
    // in this executable.
    return "max_allocation_size_mb=256";
}

namespace {

// Builds a date as a day count plus the fraction of a day. For example, at(40000, 16, 7, 3) is
// 40000 + 58023 / 86400.
double at(int day, int h, int m, double s)
{
    return day + (h * 3600 + m * 60 + s) / 86400.0;
}

// The job without the version word, which even a failed read updates.
QJsonObject content(const TRapportPenetro& job)
{
    QJsonObject o = toJson(job);
    o.remove(QLatin1String("version"));
    return o;
}

// Returns a copy of the job JSON in which the test at index has field set to v. All other tests
// and fields are kept.
QJsonObject withTest(const QJsonObject& job, int index, const char* field, const QJsonValue& v)
{
    QJsonObject out = job;
    QJsonArray tests = out.value(QLatin1String("tests")).toArray();
    QJsonObject t = tests[index].toObject();
    t.insert(QLatin1String(field), v);
    tests[index] = t;
    out.insert(QLatin1String("tests"), tests);
    return out;
}

} // namespace

class TstJobFile : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init before every test function, so each function gets a fresh temporary folder
    // and settings built on its path.
    void init();

    void emptyJobGolden();
    void richJobGolden();
    void storedGoldenFile();
    void textBytes();
    void scrambleTablePositions();
    void writersAtOnce();
    void roundTrip();
    void largeJobBytes();
    void versionTable_data();
    void versionTable();
    void dateEssaiConversion_data();
    void dateEssaiConversion();
    void resultatRemblaiConversion_data();
    void resultatRemblaiConversion();
    void measuresRecomputed_data();
    void measuresRecomputed();
    void zoneAndPasHConversions();
    void logoFolderStripped_data();
    void logoFolderStripped();
    void rejections_data();
    void rejections();
    void newerFileMessage();
    void lengths_data();
    void lengths();
    void truncationAtEveryOffset_data();
    void truncationAtEveryOffset();
    void corruptionAtEveryOffset_data();
    void corruptionAtEveryOffset();
    void largeFileCuts();
    void fileShorterThanOpened();
    void loadMemoryNearFileSize_data();
    void loadMemoryNearFileSize();
    void toolDumpAndBuild();

private:
    QString put(const QByteArray& bytes, const QString& name = QStringLiteral("job.KLD"));
    plat::ScriptedDialogs m_dialogs;   // a failed load shows its box here, never a window
    std::unique_ptr<QTemporaryDir> m_dir;
    // Fixture settings whose paths point into the current temporary folder, given with a trailing
    // '/'.
    Settings m_settings;
};

void TstJobFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settings = fixtureSettings(m_dir->path() + u'/');
}

// Writes bytes under name in the current test's temporary folder and returns the full path.
QString TstJobFile::put(const QByteArray& bytes, const QString& name)
{
    const QString path = m_dir->filePath(name);
    writeFile(path, bytes);
    return path;
}

void TstJobFile::emptyJobGolden()
{
    // Every length and number is zero: only the version word is not.
    QByteArray expected("\x8F\xBC\x00\x00", 4);
    // 192 zero bytes follow the four bytes of the version word, giving 196 in all.
    expected += QByteArray(192, '\0');
    QCOMPARE(expected.size(), 196);
    // The test-side encoder and the program's writer must agree byte for byte.
    QCOMPARE(encode(zeroJob(), 48271), expected);

    TRapportPenetro job(m_settings);
    // The same job object is reused below: fromJson replaces its content with the one-test job.
    fromJson(zeroJob(), job);
    QCOMPARE(job.SaveToBytes(), expected);

    // The test count sits at 190: one test moves the trailer by a test's 315 bytes.
    QJsonObject one = zeroJob();
    one.insert(QLatin1String("tests"), QJsonArray{zeroTest()});
    const QByteArray withOne = encode(one, 48271);
    QCOMPARE(withOne.size(), 196 + 315);
    // The count is a two-byte little-endian value, here 1.
    QCOMPARE(withOne.mid(190, 2), QByteArray("\x01\x00", 2));
    fromJson(one, job);
    QCOMPARE(job.SaveToBytes(), withOne);
}

void TstJobFile::richJobGolden()
{
    TRapportPenetro job(m_settings);
    fromJson(richJob(), job);
    const QByteArray written = job.SaveToBytes();
    const QByteArray expected = encode(richJob(), 48271);
    // On a mismatch, the first differing offset is logged to point at the item that differs.
    if (written != expected) {
        qsizetype i = 0;
        while (i < written.size() && i < expected.size() && written[i] == expected[i])
            ++i;
        qWarning("first difference at offset %lld", static_cast<long long>(i));
    }
    QCOMPARE(written, expected);
    // A full job ends with four zero bytes.
    QCOMPARE(expected.right(4), QByteArray(4, '\0'));
}

void TstJobFile::storedGoldenFile()
{
    // A file kept in the tree pins the scramble table and the layout: files written by
    // earlier builds of the program must read the same.
    const QString golden = testsupport::dataPath(QStringLiteral("kld/rich.KLD"));
    const QByteArray stored = testsupport::readBytes(golden);
    QCOMPARE(stored, encode(richJob(), 48271));
    TRapportPenetro job(m_settings);
    QCOMPARE(job.LoadFile(golden), LoadResult::Loaded);
    // Loading and then saving gives back the stored bytes unchanged.
    QCOMPARE(toJson(job), richJob());
    QCOMPARE(job.SaveToBytes(), stored);
}

void TstJobFile::textBytes()
{
    // Windows-1252 bytes written out by hand: e-acute, euro, oe, right quote.
    TRapportPenetro job(m_settings);
    fromJson(zeroJob(), job);
    job.Entete.Cartouche1 = QStringLiteral("é€œ’");
    const QByteArray bytes = job.SaveToBytes();
    // Four characters add four bytes, one Windows-1252 byte each.
    QCOMPARE(bytes.size(), 196 + 4);
    // Offset 12 holds Cartouche1: its length word in plain, then its scrambled bytes.
    QCOMPARE(bytes.mid(12, 8), le32(4) + scrambleBytes(QByteArray("\xE9\x80\x9C\x92", 4)));
    QCOMPARE(job.LoadFile(put(bytes)), LoadResult::Loaded);
    QCOMPARE(job.Entete.Cartouche1, QStringLiteral("é€œ’"));
}

void TstJobFile::scrambleTablePositions()
{
    QByteArray plain(300, '\0');
    // Each position gets i * 7 wrapped to a byte, so neighbouring bytes differ.
    for (int i = 0; i < 300; ++i)
        plain[i] = char(i * 7);
    const QByteArray s = scrambleBytes(plain);
    // The byte at 1-based position p becomes its plain value plus table entry p mod 256, wrapped
    // to 8 bits.
    auto expectAt = [&](int pos1, int table) {   // 1-based position
        return char(std::uint8_t(std::uint8_t(plain[pos1 - 1]) + TableCodage[std::size_t(table)]));
    };
    QCOMPARE(s[0], expectAt(1, 1));
    QCOMPARE(s[254], expectAt(255, 255));
    // Positions 256 and 257 wrap back to table entries 0 and 1, and position 300 uses entry 44.
    QCOMPARE(s[255], expectAt(256, 0));
    QCOMPARE(s[256], expectAt(257, 1));
    QCOMPARE(s[299], expectAt(300, 44));
    // scramble and unscramble agree with the byte-wise helper and undo each other.
    QCOMPARE(scramble(plain), s);
    QCOMPARE(unscramble(s), plain);
    // Every byte value, read back as text in the same pass that unscrambles it.
    QCOMPARE(unscrambledCp1252(s.constData(), s.size()), plat::fromCp1252(plain));

    // The text item stores its length plain, then the scrambled bytes.
    const QByteArray item = KldWriter::collect(
        [](KldWriter& w) { WriteStreamString(QString::fromLatin1(QByteArray(300, 'q')), w, true); });
    QCOMPARE(item, le32(300) + scrambleBytes(QByteArray(300, 'q')));
}

void TstJobFile::writersAtOnce()
{
    // A writer made while another one writes does not share its buffer: each text is longer
    // than a buffer, so either one overwriting the other would show.
    const qsizetype size = KldWriter::BufferSize + 10;
    const QByteArray plain(size, 'a');
    QByteArray inner;
    const QByteArray outer = KldWriter::collect([&](KldWriter& w) {
        w.i32(7);
        // With false the text is written plain, and with true it is scrambled, as the expected
        // bytes show.
        w.text(QString::fromLatin1(plain), false);
        inner = KldWriter::collect([&](KldWriter& v) { v.text(QString::fromLatin1(plain), true); });
        w.u8(9);
    });
    QCOMPARE(inner, le32(std::int32_t(size)) + scrambleBytes(plain));
    QCOMPARE(outer, le32(7) + le32(std::int32_t(size)) + plain + QByteArray(1, 9));
}

void TstJobFile::roundTrip()
{
    const QByteArray bytes = encode(richJob(), 48271);
    const QString path = put(bytes);
    TRapportPenetro job(m_settings);
    QCOMPARE(job.LoadFile(path), LoadResult::Loaded);
    QCOMPARE(toJson(job), richJob());
    QCOMPARE(job.NbTests(), 2);
    // After a load the first test is current: IndexCourant is 1, and TestCourant is the same
    // pointer that GetTest(1) returns.
    QCOMPARE(job.IndexCourant, 1);
    QCOMPARE(job.TestCourant, job.GetTest(1));
    QCOMPARE(job.NomFichier, path);
    // A freshly loaded job has PremiereSauvegarde set and is not marked as modified.
    QVERIFY(job.PremiereSauvegarde);
    QVERIFY(!job.Modifie);
    QCOMPARE(job.VersionFichier, 48271);
    QCOMPARE(job.SaveToBytes(), bytes);
}

void TstJobFile::largeJobBytes()
{
    // Many tests with long lists and binary records, text in every 1252 range: laid out as the
    // independent encoder does, and read back whole.
    QJsonObject json = largeJob(40);
    // Test 7 gets text from several Windows-1252 ranges plus two characters outside it, repeated
    // 40 times.
    json = withTest(json, 7, "Observations", QString::fromUtf8("œuvre € ’ « » Ÿ ĉ \xF0\x9F\x98\x80").repeated(40));
    TRapportPenetro job(m_settings);
    fromJson(json, job);
    QCOMPARE(job.NbTests(), 40);
    const QByteArray bytes = job.SaveToBytes();
    // This is a lower bound only: each of the 40 tests takes more than 55000 bytes.
    QVERIFY(bytes.size() > 40 * 55000);
    // Characters 1252 cannot hold are stored as "?", one for each UTF-16 unit.
    QJsonObject stored = withTest(json, 7, "Observations", QString::fromUtf8("œuvre € ’ « » Ÿ ? ??").repeated(40));
    QCOMPARE(bytes, encode(stored, 48271));
    TRapportPenetro reread(m_settings);
    QCOMPARE(reread.LoadFile(put(bytes)), LoadResult::Loaded);
    QCOMPARE(toJson(reread), stored);
}

void TstJobFile::versionTable_data()
{
    // One row for each version from 48256 to 48271, sixteen in all.
    QTest::addColumn<int>("version");
    for (int v = 48256; v <= 48271; ++v)
        QTest::addRow("%d", v) << v;
}

void TstJobFile::versionTable()
{
    QFETCH(int, version);
    const QJsonObject rich = richJob();

    // The job open before the load: its header values stand in for the fields the file lacks.
    TRapportPenetro job(m_settings);
    job.Entete.AvecCriteres = false;
    job.Entete.AvecTableauxMesures = false;
    job.Entete.AvecSchemaReseau = false;
    job.Entete.MargeH = 99;
    job.Entete.Cartouche1 = QStringLiteral("ancien");
    // The header as it stands before the load, used to fill in the fields an older file lacks.
    const QJsonObject previous = toJson(job).value(QLatin1String("header")).toObject();

    QCOMPARE(job.LoadFile(put(encode(rich, version))), LoadResult::Loaded);
    QCOMPARE(job.VersionFichier, version);

    QJsonObject expected = rich;
    expected.insert(QLatin1String("version"), version);

    QJsonObject header = rich.value(QLatin1String("header")).toObject();
    // Header fields newer than the file keep the values the job had before the load.
    for (const Item& item : items(Section::Header))
        if (item.since > version)
            header.insert(QLatin1String(item.name), previous.value(QLatin1String(item.name)));
    expected.insert(QLatin1String("header"), header);

    QJsonObject cartouche = rich.value(QLatin1String("cartouche")).toObject();
    const QJsonObject zeroCartouche = zeroJob().value(QLatin1String("cartouche")).toObject();
    // For cartouche fields newer than the file, names starting with Date take the file's Date
    // value and the others take the zero job's value.
    for (const Item& item : items(Section::Cartouche)) {
        if (item.since <= version)
            continue;
        const QString name = QLatin1String(item.name);
        cartouche.insert(name, name.startsWith(QLatin1String("Date"))
                                   ? cartouche.value(QLatin1String("Date"))
                                   : zeroCartouche.value(name));
    }
    expected.insert(QLatin1String("cartouche"), cartouche);

    // Test fields newer than the file take the values of the default test built from the settings.
    const QJsonObject defaults = defaultTest(m_settings);
    QJsonArray tests;
    for (const QJsonValue& tv : rich.value(QLatin1String("tests")).toArray()) {
        QJsonObject t = tv.toObject();
        for (const Item& item : items(Section::Test))
            if (item.since > version)
                t.insert(QLatin1String(item.name), defaults.value(QLatin1String(item.name)));
        // Files before 48263 get LimiteRemblai set to the number of zones in the test.
        if (version < 48263)
            t.insert(QLatin1String("LimiteRemblai"), t.value(QLatin1String("Zones")).toArray().size());
        const int verdict = t.value(QLatin1String("ResultatRemblai")).toInt();
        // Files before 48260 move verdicts of 3 and above up by one.
        if (version < 48260 && verdict >= 3)
            t.insert(QLatin1String("ResultatRemblai"), verdict + 1);
        tests.append(t);
    }
    expected.insert(QLatin1String("tests"), tests);

    const QJsonObject actual = toJson(job);
    // Fields are compared one by one first, so a failure names the field. The whole compare that
    // follows also catches keys found only in the loaded job.
    for (const QString& section : {QStringLiteral("header"), QStringLiteral("cartouche")}) {
        const QJsonObject a = actual.value(section).toObject(), e = expected.value(section).toObject();
        for (auto it = e.begin(); it != e.end(); ++it)
            QVERIFY2(a.value(it.key()) == it.value(), qPrintable(section + u'.' + it.key()));
    }
    // The rich job holds two tests.
    for (int i = 0; i < 2; ++i) {
        const QJsonObject a = actual.value(QLatin1String("tests")).toArray().at(i).toObject();
        const QJsonObject e = tests.at(i).toObject();
        for (auto it = e.begin(); it != e.end(); ++it)
            QVERIFY2(a.value(it.key()) == it.value(), qPrintable(QStringLiteral("test %1 ").arg(i) + it.key()));
    }
    QCOMPARE(actual, expected);
}

void TstJobFile::dateEssaiConversion_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<double>("date");
    QTest::addColumn<bool>("midnight");
    // Before 48260, a test date whose time rounded to whole seconds is 16:07:03 is cut back to
    // midnight. 16:07:03.9996 rounds to 16:07:04 and is kept, and from 48260 on the time is always
    // kept.
    QTest::newRow("48259 at 16:07:03") << 48259 << at(40000, 16, 7, 3) << true;
    QTest::newRow("48259 at 16:07:03.4") << 48259 << at(40000, 16, 7, 3.4) << true;
    QTest::newRow("48259 at 16:07:03.9996 rounds to :04") << 48259 << at(40000, 16, 7, 3.9996) << false;
    QTest::newRow("48259 at 16:07:04") << 48259 << at(40000, 16, 7, 4) << false;
    QTest::newRow("48256 at 16:07:03") << 48256 << at(39000, 16, 7, 3) << true;
    QTest::newRow("48260 at 16:07:03") << 48260 << at(40000, 16, 7, 3) << false;
}

void TstJobFile::dateEssaiConversion()
{
    QFETCH(int, version);
    QFETCH(double, date);
    QFETCH(bool, midnight);
    TRapportPenetro job(m_settings);
    QCOMPARE(job.LoadFile(put(encode(withTest(richJob(), 0, "DateEssai", date), version))), LoadResult::Loaded);
    // std::trunc keeps only the day count, which is midnight of that day.
    QCOMPARE(job.GetTest(1)->DateEssai, midnight ? std::trunc(date) : date);
}

void TstJobFile::resultatRemblaiConversion_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("read");
    // Before 48260, verdicts of 3 and above are raised by one, so INT_MAX plus one wraps to
    // INT_MIN.
    QTest::newRow("48259: 3 becomes 4") << 48259 << 3 << 4;
    QTest::newRow("48259: 2 stays") << 48259 << 2 << 2;
    QTest::newRow("48259: 6 becomes 7") << 48259 << 6 << 7;
    QTest::newRow("48260: 3 stays") << 48260 << 3 << 3;
    QTest::newRow("48259: the largest value wraps") << 48259 << std::numeric_limits<int>::max()
                                                    << std::numeric_limits<int>::min();
}

void TstJobFile::resultatRemblaiConversion()
{
    QFETCH(int, version);
    QFETCH(int, stored);
    QFETCH(int, read);
    TRapportPenetro job(m_settings);
    QCOMPARE(job.LoadFile(put(encode(withTest(richJob(), 0, "ResultatRemblai", stored), version))), LoadResult::Loaded);
    QCOMPARE(job.GetTest(1)->ResultatRemblai, read);
}

void TstJobFile::measuresRecomputed_data()
{
    QTest::addColumn<QStringList>("mesures");
    QTest::addColumn<QString>("nbrCoups");
    QTest::addColumn<QString>("nbrTiges");
    // After the load, NbrCoups is the number of measures. NbrTiges is the text after the first '='
    // taken from the measures ('3' for the three rows), cut to 255 characters, or '1' when there
    // are none.
    QTest::newRow("none") << QStringList() << QStringLiteral("0") << QStringLiteral("1");
    QTest::newRow("three") << QStringList{"1.0=1", "2.0=1", "3.5=3"} << QStringLiteral("3")
                           << QStringLiteral("3");
    QTest::newRow("text after the first =") << QStringList{"4=2=x"} << QStringLiteral("1")
                                             << QStringLiteral("2=x");
    QTest::newRow("at most 255 characters") << QStringList{"4=" + QString(300, u'7')}
                                             << QStringLiteral("1") << QString(255, u'7');
}

void TstJobFile::measuresRecomputed()
{
    QFETCH(QStringList, mesures);
    QFETCH(QString, nbrCoups);
    QFETCH(QString, nbrTiges);
    QJsonObject json = withTest(richJob(), 0, "Mesures", QJsonArray::fromStringList(mesures));
    // Both counts are stored as 99, so a load that kept the stored values would fail.
    json = withTest(json, 0, "NbrCoups", QStringLiteral("99"));
    json = withTest(json, 0, "NbrTiges", QStringLiteral("99"));
    TRapportPenetro job(m_settings);
    QCOMPARE(job.LoadFile(put(encode(json, 48271))), LoadResult::Loaded);
    QCOMPARE(job.GetTest(1)->NbrCoups, nbrCoups);
    QCOMPARE(job.GetTest(1)->NbrTiges, nbrTiges);
}

void TstJobFile::zoneAndPasHConversions()
{
    // In a zone's third field, the first ' H ' is removed together with both of its blanks. 'H
    // pur' has no blank before its H and is left alone.
    QJsonObject json = withTest(richJob(), 0, "Zones",
                                QJsonArray{QStringLiteral("q3;0.30;Sable H fin H gros;B2;B2hq3"),
                                           QStringLiteral("q4;0.80;H pur;D1;D1q4")});
    // An empty PasH is read back as 0,10.
    json = withTest(json, 0, "PasH", QString());
    const QString path = put(encode(json, 48271));
    TRapportPenetro job(m_settings);
    QCOMPARE(job.LoadFile(path), LoadResult::Loaded);
    QCOMPARE(job.GetTest(1)->Zones.items(),
             (QStringList{QStringLiteral("q3;0.30;Sablefin H gros;B2;B2hq3"),
                          QStringLiteral("q4;0.80;H pur;D1;D1q4")}));
    QCOMPARE(job.GetTest(1)->PasH, QStringLiteral("0,10"));

    // Saved and read again, the next " H " goes too.
    job.SaveToFile();
    QCOMPARE(job.LoadFile(path), LoadResult::Loaded);
    QCOMPARE(job.GetTest(1)->Zones[0], QStringLiteral("q3;0.30;Sablefingros;B2;B2hq3"));
}

void TstJobFile::logoFolderStripped_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("read");
    // Only the file name is kept, whether the folder part uses '/' or '\', and whether it is
    // relative or absolute.
    QTest::newRow("relative") << QStringLiteral("../../etc/x.BMP") << QStringLiteral("x.BMP");
    QTest::newRow("absolute") << QStringLiteral("/tmp/logo.JPG") << QStringLiteral("logo.JPG");
    QTest::newRow("windows") << QStringLiteral("C:\\Logos\\a.BMP") << QStringLiteral("a.BMP");
    QTest::newRow("bare") << QStringLiteral("LOGODEF.BMP") << QStringLiteral("LOGODEF.BMP");
}

void TstJobFile::logoFolderStripped()
{
    QFETCH(QString, stored);
    QFETCH(QString, read);
    QJsonObject json = richJob();
    QJsonObject c = json.value(QLatin1String("cartouche")).toObject();
    c.insert(QLatin1String("FichierLogo"), stored);
    json.insert(QLatin1String("cartouche"), c);
    TRapportPenetro job(m_settings);
    QCOMPARE(job.LoadFile(put(encode(json, 48271))), LoadResult::Loaded);
    QCOMPARE(job.Cartouche.FichierLogo, read);

    // The writer keeps the file name only, in the job too.
    job.Cartouche.FichierLogo = stored;
    const QByteArray bytes = job.SaveToBytes();
    QCOMPARE(job.Cartouche.FichierLogo, read);
    QCOMPARE(decode(bytes).value(QLatin1String("cartouche")).toObject().value(QLatin1String("FichierLogo")).toString(),
             read);
}

void TstJobFile::rejections_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("newer");
    // The rich job's bytes after its version word, placed behind each version word under test.
    const QByteArray body = encode(richJob(), 48271).mid(4);
    // Versions 48272 to 48383 give Newer. Versions from 48384 up, below 48256, negative ones, and
    // files too short to hold a version word give Damaged.
    QTest::newRow("48272") << le32(48272) + body << true;
    QTest::newRow("48383") << le32(48383) + body << true;
    QTest::newRow("48384") << le32(48384) + body << false;
    QTest::newRow("48255") << le32(48255) + body << false;
    QTest::newRow("0") << le32(0) + body << false;
    QTest::newRow("-1") << le32(-1) + body << false;
    QTest::newRow("three bytes") << QByteArray("\x8F\xBC\x00", 3) << false;
    QTest::newRow("empty file") << QByteArray() << false;
}

void TstJobFile::rejections()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, newer);
    TRapportPenetro job(m_settings);
    // A job is first loaded from a 48265 file, so the failed load has real content to keep.
    QCOMPARE(job.LoadFile(put(encode(richJob(), 48265), QStringLiteral("before.KLD"))), LoadResult::Loaded);
    const QJsonObject before = content(job);
    const QString name = job.NomFichier;

    QCOMPARE(job.LoadFile(put(bytes)), newer ? LoadResult::Newer : LoadResult::Damaged);
    // Neither result changes the job's content or its file name.
    QCOMPARE(content(job), before);
    QCOMPARE(job.NomFichier, name);
}

void TstJobFile::newerFileMessage()
{
    // The box that shows it is checked with the open command (tests/app/tst_jobfile_boxes).
    plat::ScriptedDialogs dialogs;
    TRapportPenetro job(m_settings);
    // A version word of 48300 followed by 400 zero bytes.
    const QString path = put(le32(48300) + QByteArray(400, '\0'));
    QCOMPARE(job.LoadFile(path), LoadResult::Newer);
    // The version word is kept even though the load is refused.
    QCOMPARE(job.VersionFichier, 48300);
    // RecoverFailedLoad supplies the message text and lists no copy errors.
    const LoadFailure failure = job.RecoverFailedLoad(path, LoadResult::Newer);
    QVERIFY(failure.copyErrors.isEmpty());
    QCOMPARE(plat::normaliseLineBreaks(failure.text),
             QStringLiteral("Fichier réalisé avec une version plus récente du logiciel...\n"
                            "Ouverture impossible avec cette version."));

    // A missing file is reported as Damaged.
    QCOMPARE(job.LoadFile(m_dir->filePath(QStringLiteral("missing.KLD"))), LoadResult::Damaged);
    QVERIFY(dialogs.shown().empty());   // the job itself shows nothing
}

void TstJobFile::lengths_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loads");
    // The version word, two 16-bit values and one 32-bit value. The first text's length word then
    // sits at offset 12.
    const QByteArray start = le32(48271) + le16(10) + le16(10) + le32(1);
    const QByteArray zeroes = encode(zeroJob(), 48271);
    // A length of 0x7FFFFFFF with 64 bytes after it, and a length of 5 with 4 bytes after it, both
    // run past the end and are refused.
    QTest::newRow("length 0x7FFFFFFF") << start + le32(0x7FFFFFFF) + QByteArray(64, 'x') << false;
    QTest::newRow("length past the end by one") << start + le32(5) + QByteArray(4, 'x') << false;
    // The list count at offset 100 and the test count at offset 190 claim 32767 entries, more than
    // the remaining bytes can hold.
    QTest::newRow("list count 32767 with no room")
        << zeroes.left(44 + 56) + le16(32767) + QByteArray(100, '\0') << false;
    QTest::newRow("test count 32767 with no room") << zeroes.left(190) + le16(32767) + le32(0) << false;
    // Negative lengths and counts stand for empty items.
    QByteArray negative = zeroes;
    negative.replace(12, 4, le32(-7));
    negative.replace(190, 2, le16(std::uint16_t(-3)));
    QTest::newRow("negative length and count") << negative << true;
}

void TstJobFile::lengths()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loads);
    TRapportPenetro job(m_settings);
    QCOMPARE(job.LoadFile(put(bytes)), loads ? LoadResult::Loaded : LoadResult::Damaged);
    // The negative text length gives an empty Cartouche1, and the negative test count gives no
    // tests.
    if (loads) {
        QCOMPARE(job.NbTests(), 0);
        QCOMPARE(job.Entete.Cartouche1, QString());
    }
}

void TstJobFile::truncationAtEveryOffset_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("48271") << 48271;
    QTest::newRow("48267") << 48267;
    QTest::newRow("48256") << 48256;
}

void TstJobFile::truncationAtEveryOffset()
{
    QFETCH(int, version);
    const QByteArray full = encode(richJob(), version);
    TRapportPenetro job(m_settings);
    // A job with one test and a file name, so a partial load that changed anything would show.
    job.AddTest()->NumEssai = QStringLiteral("déjà là");
    job.NomFichier = QStringLiteral("avant.KLD");
    const QJsonObject before = content(job);
    const QString path = m_dir->filePath(QStringLiteral("cut.KLD"));
    // Readers stop after the last test, so only the trailer may be cut.
    for (qsizetype size = 0; size < full.size() - 4; ++size) {
        writeFile(path, full.left(size));
        if (job.LoadFile(path) != LoadResult::Damaged)
            QFAIL(qPrintable(QStringLiteral("a file cut at %1 bytes was accepted").arg(size)));
        if (content(job) != before || job.NomFichier != QLatin1String("avant.KLD"))
            QFAIL(qPrintable(QStringLiteral("a file cut at %1 bytes changed the job").arg(size)));
    }
    // Cuts within the trailer, and the whole file, still load both tests.
    for (qsizetype size = full.size() - 4; size <= full.size(); ++size) {
        writeFile(path, full.left(size));
        QCOMPARE(job.LoadFile(path), LoadResult::Loaded);
        QCOMPARE(job.NbTests(), 2);
    }
}

void TstJobFile::corruptionAtEveryOffset_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("48271") << 48271;
    QTest::newRow("48259, with the old-file conversions") << 48259;
}

void TstJobFile::corruptionAtEveryOffset()
{
    // Any byte set to 0xFF or 0x80 (huge or negative lengths and counts, odd doubles): no
    // crash, and a file that still reads gives a whole job.
    QFETCH(int, version);
    const QByteArray full = encode(richJob(), version);
    const QString path = m_dir->filePath(QStringLiteral("bad.KLD"));
    TRapportPenetro job(m_settings);
    int loaded = 0;
    for (qsizetype i = 4; i < full.size(); ++i) {
        // Each position after the version word is tried with both byte values.
        for (char b : {char(0xFF), char(0x80)}) {
            QByteArray bytes = full;
            bytes[i] = b;
            writeFile(path, bytes);
            const LoadResult result = job.LoadFile(path);
            if (result == LoadResult::Loaded) {
                ++loaded;
                // A job that loaded must also save without failing; the written bytes are not
                // checked.
                QCOMPARE(job.NbTests() >= 0, true);
                job.SaveToBytes();
            } else {
                QCOMPARE(result, LoadResult::Damaged);
            }
        }
    }
    // At least one changed file still loads, so the Loaded path is exercised too.
    QVERIFY(loaded > 0);
}

void TstJobFile::largeFileCuts()
{
    // A file read a window at a time, long records straight from the file into their own
    // buffers, one text longer than the window: whole, it loads as written; cut anywhere
    // (across windows, inside each record), it is refused and the job stays as it was.
    const QString longText = QString(KldReader::WindowSize + 1001, QChar(0xE9));
    // The Observations of test index 2 become 1001 characters longer than the reader's window,
    // each é stored as one byte.
    const QJsonObject json = withTest(largeJob(5), 2, "Observations", longText);
    const QByteArray full = encode(json, 48271);
    QVERIFY(full.size() > 2 * KldReader::WindowSize);

    TRapportPenetro whole(m_settings);
    QCOMPARE(whole.LoadFile(put(full)), LoadResult::Loaded);
    QCOMPARE(toJson(whole), json);

    std::vector<qsizetype> cuts;
    // Cuts every 4999 bytes, from the end of the version word up to the trailer.
    for (qsizetype cut = 4; cut < full.size() - 4; cut += 4999)
        cuts.push_back(cut);
    // Around each record, cuts fall at its length word, one byte before it, at its start, one byte
    // after, its middle and its last byte.
    auto around = [&](qsizetype from, qsizetype length) {
        for (qsizetype at : {from - 4, from - 1, from, from + 1, from + length / 2, from + length - 1})
            cuts.push_back(at);
    };
    const QByteArray stored = plat::toCp1252(longText);
    // The long text is found by its scrambled bytes. Photos and pulse records are found by their
    // raw bytes, at their first occurrence.
    around(full.indexOf(scrambleBytes(stored)), stored.size());
    for (int i = 1; i <= whole.NbTests(); ++i) {
        const TTestPenetro* t = whole.GetTest(i);
        around(full.indexOf(t->Photo), t->Photo.size());
        for (const QByteArray& record : t->Impulsions)
            around(full.indexOf(record), record.size());
    }

    TRapportPenetro job(m_settings);
    job.AddTest()->NumEssai = QStringLiteral("déjà là");
    const QJsonObject before = content(job);
    const QString path = m_dir->filePath(QStringLiteral("cut.KLD"));
    for (qsizetype size : cuts) {
        // Every cut falls between the version word and the trailer, where a cut must be refused.
        QVERIFY(size >= 4 && size < full.size() - 4);
        writeFile(path, full.left(size));
        if (job.LoadFile(path) != LoadResult::Damaged)
            QFAIL(qPrintable(QStringLiteral("a file cut at %1 bytes was accepted").arg(size)));
        if (content(job) != before)
            QFAIL(qPrintable(QStringLiteral("a file cut at %1 bytes changed the job").arg(size)));
    }
}

void TstJobFile::fileShorterThanOpened()
{
    // A file cut by another program while it is read: the reads come up short of the size the
    // file had when it was opened, and the reading stops with a read error.
    const QByteArray full = encode(largeJob(6), 48271);
    // Sizes inside the first window, just past it, at half the file and 10 bytes from its end.
    for (qsizetype size : {qsizetype(100), qsizetype(KldReader::WindowSize + 10), full.size() / 2, full.size() - 10}) {
        QBuffer file;
        file.setData(full.left(size));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The reader is given the full size, as if the file were opened before it was cut.
        KldReader r(file, full.size(), m_settings);
        TEnteteRapport header;
        TCartouche cartouche;
        TListTestsPenetro tests;
        // One of these reads must throw KldReadError, because the data runs out before the given
        // size.
        QVERIFY_THROWS_EXCEPTION(KldReadError, {
            QVERIFY(r.readVersion());
            header.LoadFromStream(r);
            cartouche.LoadFromStream(r);
            tests.LoadFromStream(r, m_settings);
        });
    }
}

void TstJobFile::toolDumpAndBuild()
{
    const QString tool = testsupport::toolPath(QStringLiteral("kldtool"));
    if (!QFileInfo::exists(tool))
        QSKIP("kldtool is not built");
    const QJsonObject rich = richJob();
    const QString json = put(QJsonDocument(rich).toJson(), QStringLiteral("rich.json"));
    const QString out = m_dir->filePath(QStringLiteral("built.KLD"));

    QProcess build;
    build.start(tool, {QStringLiteral("build"), json, out});
    // Each run is allowed 60 seconds. The build command must write the same bytes as the test-side
    // encoder.
    QVERIFY(build.waitForFinished(60000));
    QCOMPARE(build.exitCode(), 0);
    QCOMPARE(testsupport::readBytes(out), encode(rich, 48271));

    QProcess dump;
    dump.start(tool, {QStringLiteral("dump"), out});
    QVERIFY(dump.waitForFinished(60000));
    QCOMPARE(dump.exitCode(), 0);
    // The dump command prints the job as JSON equal to the input.
    QCOMPARE(QJsonDocument::fromJson(dump.readAllStandardOutput()).object(), rich);

    // A file cut to 100 bytes makes dump exit with code 1.
    writeFile(out, encode(rich, 48271).left(100));
    dump.start(tool, {QStringLiteral("dump"), out});
    QVERIFY(dump.waitForFinished(60000));
    QCOMPARE(dump.exitCode(), 1);
}

void TstJobFile::loadMemoryNearFileSize_data()
{
    QTest::addColumn<QString>("field");   // of the title block
    QTest::addColumn<qint64>("claimed");  // length the item gives
    QTest::addColumn<qint64>("held");     // bytes the file holds for it
    QTest::addColumn<bool>("loads");
    QTest::addColumn<double>("most");     // peak growth allowed, in times the file's size
    const qint64 mb = 1024 * 1024;
    // A text takes two bytes a character once loaded; its bytes are never held beside it.
    QTest::newRow("48 MB text") << QStringLiteral("Commune") << 48 * mb << 48 * mb << true << 2.5;
    QTest::newRow("48 MB picture") << QStringLiteral("LogoSuppl") << 48 * mb << 48 * mb << true << 1.4;
    // A length beyond the file is refused before anything is taken for it.
    QTest::newRow("text claiming 1 GB") << QStringLiteral("Commune") << 1024 * mb << 16 * mb << false << 0.5;
    QTest::newRow("picture claiming 1 GB") << QStringLiteral("LogoSuppl") << 1024 * mb << 16 * mb << false << 0.5;
}

void TstJobFile::loadMemoryNearFileSize()
{
    QFETCH(QString, field);
    QFETCH(qint64, claimed);
    QFETCH(qint64, held);
    QFETCH(bool, loads);
    QFETCH(double, most);
    // The item's length word is where a job with the item empty and one with it set first differ.
    const QJsonObject empty = zeroJob();
    QJsonObject set = empty;
    QJsonObject cartouche = set.value(QLatin1String("cartouche")).toObject();
    cartouche.insert(field, QStringLiteral("QUJD"));   // a text, or "ABC" in base64
    set.insert(QLatin1String("cartouche"), cartouche);
    const QByteArray before = encode(empty, 48271), after = encode(set, 48271);
    qsizetype at = 0;
    // The first differing byte starts the field's length word, which is zero in the empty job.
    while (before.at(at) == after.at(at))
        ++at;
    QCOMPARE(before.mid(at, 4), le32(0));
    // The item's bytes are a hole in the file: no disk taken, zeros read.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Gros.KLD"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The length word carries the claimed size, and seeking held bytes ahead skips over the
        // field's bytes.
        QCOMPARE(f.write(before.left(at) + le32(std::int32_t(claimed))), qint64(at + 4));
        QVERIFY(f.seek(at + 4 + held));
        // The rest of the empty job follows the gap, so the file still ends as a whole job.
        QCOMPARE(f.write(before.mid(at + 4)), qint64(before.size() - at - 4));
    }
    const qint64 size = QFileInfo(path).size();
    // Measured in a child of its own: the peak of this process says nothing of one load.
    const testsupport::ChildResult r = testsupport::runInChild(
        [&] {
            TRapportPenetro job(m_settings);
            return job.LoadFile(path) == LoadResult::Loaded ? QStringLiteral("loaded") : QStringLiteral("refused");
        },
        {0, 60000});
    QVERIFY(r.finished);
    QCOMPARE(r.message, loads ? QStringLiteral("loaded") : QStringLiteral("refused"));
    // Peak growth is measured in KiB and must stay below most times the file's size in bytes.
    QVERIFY2(r.peakGrowthKb * 1024.0 < most * double(size),
             qPrintable(QStringLiteral("%1 MB for a file of %2 MB").arg(r.peakGrowthKb / 1024).arg(size / 1024 / 1024)));
}

QTEST_GUILESS_MAIN(TstJobFile)
#include "tst_jobfile.moc"
