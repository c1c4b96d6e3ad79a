// The boxes the open and merge commands show for a job file the job does not take.
#include "app/JobFileBoxes.h"
#include "model/RapportPenetro.h"
#include "platform/ui/Dialogs.h"
#include "support/ChildProcess.h"
#include "support/KldEncoder.h"
#include "support/KldFixtures.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>

using namespace kld;

namespace {
// A reports folder of its own, its settings, and the boxes shown.
struct Fixture {
    QTemporaryDir dir;
    QString reports = dir.path() + QStringLiteral("/rapports/");
    Settings settings;
    plat::ScriptedDialogs dialogs;
    Fixture()
    {
        // The folder is made before fixtureSettings receives it, so the job's settings point at a
        // reports folder that exists. The members are built in declaration order, so dir exists
        // before reports is built from its path.
        QDir().mkpath(reports);
        settings = fixtureSettings(reports);
    }
};
} // namespace

class TstJobFileBoxes : public QObject {
    Q_OBJECT
private slots:
    void open_data();
    void open();
    void merge_data();
    void merge();
};

void TstJobFileBoxes::open_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("texts");   // "%1" stands for the file's path
    QTest::newRow("loads") << "sound" << QStringList();
    QTest::newRow("newer") << "newer"
                           << QStringList{"Fichier réalisé avec une version plus récente du logiciel...\n"
                                          "Ouverture impossible avec cette version."};
    QTest::newRow("damaged, no backup")
        << "damaged"
        << QStringList{"Impossible de lire le fichier %1\nLes données sont corrompues et aucune sauvegarde "
                       "n'existe sur ce poste.\nOpération abandonnée..."};
    // The copy's own error first, then the failure.
    QTest::newRow("damaged, backup not copied")
        << "uncopied" << QStringList{"*", "Impossible de lire le fichier %1\nLes données sont corrompues."};
}

void TstJobFileBoxes::open()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, texts);
    Fixture f;
    const QString path = f.reports + QStringLiteral("Chantier.KLD");
    // The "sound" row writes a whole job encoded at 48271. The "newer" row writes only a four-byte
    // 48300 header followed by 400 zero bytes. Both the damaged and the uncopied rows write the
    // same five fixed bytes, so they differ only in whether a backup exists.
    if (kind == QLatin1String("sound"))
        writeFile(path, encode(richJob(), 48271));
    else if (kind == QLatin1String("newer"))
        writeFile(path, le32(48300) + QByteArray(400, '\0'));
    else
        writeFile(path, QByteArray("\x8F\xBC\x00\x00\x01", 5));
    const bool uncopied = kind == QLatin1String("uncopied");
    if (uncopied) {
        // A backup whose recovery copy the file-size limit below cuts short.
        const QString backups = f.reports + QStringLiteral("Sauvegardes/");
        QVERIFY(QDir().mkpath(backups));
        writeFile(backups + QStringLiteral("Chantier.BK1"), encode(richJob(), 48271));
    }

    TRapportPenetro job(f.settings);
    job.NewReport();
    // The limit lives in an optional so it is in force only while OpenJobFile runs. reset() lifts
    // it before the checks, so the test's own reads of the dialogs are never limited.
    std::optional<testsupport::ScopedFileSizeLimit> limit;
    if (uncopied) {
        limit.emplace(100);
        QVERIFY(limit->ok());
    }
    // OpenJobFile returns true only for the row that expects no box. Each failing row expects
    // false.
    QCOMPARE(OpenJobFile(job, path), texts.isEmpty());
    limit.reset();
    QCOMPARE(int(f.dialogs.shown().size()), int(texts.size()));
    for (int i = 0; i < texts.size(); ++i) {
        const plat::ScriptedDialogs::Shown& shown = f.dialogs.shown()[std::size_t(i)];
        // A "*" entry is matched by substring, because that box carries the copy's own error
        // around the restored file's name rather than a fixed text.
        if (texts[i] == QLatin1String("*"))
            QVERIFY(shown.text.contains(QStringLiteral("Chantier - Restaure 1.KLD")));
        else
            QCOMPARE(shown.text, texts[i].arg(path));
        // Whatever the failure, each box is checked to be an error with a single OK button.
        QCOMPARE(shown.type, plat::MsgType::Error);
        QCOMPARE(shown.buttons, plat::MsgButtons(plat::mbOK));
    }
}

void TstJobFileBoxes::merge_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("merged");
    // The lower-case ".kld" of the sound row still merges, so the extension check ignores case.
    QTest::newRow("sound") << "Autre.kld" << 48271 << true;
    QTest::newRow("not .KLD") << "Autre.BAK" << 48271 << false;
    QTest::newRow("newer") << "Autre.KLD" << 48300 << false;
}

void TstJobFileBoxes::merge()
{
    QFETCH(QString, name);
    QFETCH(int, version);
    QFETCH(bool, merged);
    Fixture f;
    const QString path = f.reports + name;
    // Every row starts from the same job encoded at 48271 and only overwrites the first four bytes
    // with the row's version. The "newer" row therefore differs from "sound" only in that header,
    // and "not .KLD" only in its name.
    QByteArray bytes = encode(richJob(), 48271);
    bytes.replace(0, 4, le32(version));
    writeFile(path, bytes);
    TRapportPenetro job(f.settings);
    job.NewReport();
    QCOMPARE(MergeJobFile(job, path), merged);
    // A merge that succeeds must show no box at all, not even an information one.
    if (merged) {
        QVERIFY(f.dialogs.shown().empty());
        return;
    }
    // Both refusals, the wrong extension and the 48300 header, expect the same single box, so the
    // message cannot tell them apart.
    QCOMPARE(int(f.dialogs.shown().size()), 1);
    QCOMPARE(f.dialogs.shown()[0].text,
             QStringLiteral("Fichier non reconnu ou réalisé avec\nune version plus récente du logiciel !"));
    QCOMPARE(f.dialogs.shown()[0].type, plat::MsgType::Error);
    QCOMPARE(f.dialogs.shown()[0].buttons, plat::MsgButtons(plat::mbOK));
}

QTEST_MAIN(TstJobFileBoxes)
#include "tst_jobfile_boxes.moc"
