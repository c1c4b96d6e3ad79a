// The curve list form and the curve entry form.
#include "view/AjouterCourbe.h"
#include "view/CourbeEtal.h"
#include "view/penetro/CourbesRefFile.h"

#include "platform/ui/Dialogs.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using CurveTable::CurveRow;

namespace {

// Builds an eleven-text row: nature, état and couche, then eight copies of value. For example,
// curve("A", "b", "q3") ends with eight "1".
CurveRow curve(const QString& nature, const QString& etat, const QString& couche,
               const QString& value = "1")
{
    CurveRow r = {nature, etat, couche};
    for (int k = 0; k < 8; ++k)
        r << value;
    return r;
}

// Stops the whole run if the file cannot be written in full, since every later check would read
// the wrong bytes.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Closes the form as the user would (any closing saves and rebuilds the table).
void closeForm(TfrmCourbeEtal& form, bool accept = true)
{
    // Any closing saves and rebuilds the table, so accept and reject are both used to show that
    // the outcome does not matter.
    form.show();
    if (accept)
        form.accept();
    else
        form.reject();
}

} // namespace

// Each test builds a form over the two paths in m_dir. It then checks the shared curve table
// (NbCourbesRef, CourbesRef), which the form constructor and each closing rebuild from the files.
class TestCourbesForms : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The user's curve file. A form reads it first and writes to it when it closes.
    QString dataFile() const { return m_dir.filePath("data/CUSTOM_COURBESREF.DAT"); }
    // The copy beside the program. It is read only when the data folder has none, and it is never
    // rewritten.
    QString programFile() const { return m_dir.filePath("program/CUSTOM_COURBESREF.DAT"); }

private slots:
    // Runs before every test. removeRecursively also deletes m_dir's own folder, so mkpath
    // recreates it along with both subfolders, and each test starts with no curve file.
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir.filePath("data")));
        QVERIFY(QDir().mkpath(m_dir.filePath("program")));
    }

    void layoutAndCaptions()
    {
        // Records each message the code shows, and supplies answers queued with answer(), so
        // nothing blocks on a real dialog.
        plat::ScriptedDialogs dialogs;
        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        QCOMPARE(form.windowTitle(), QString("Courbes d'étalonnage"));
        QStringList headers;
        for (int c = 0; c < form.GrilleCourbes->columnCount(); ++c)
            headers << form.GrilleCourbes->headerItem()->text(c);
        QCOMPARE(headers, (QStringList{"Nature", "Etat", "Couche", "eL20", "eL60", "eLpr", "sDL",
                                       "eR20", "eR60", "eRpr", "zDR"}));
        // Built-in column widths that the layout must keep.
        QCOMPARE(form.GrilleCourbes->columnWidth(0), 57);
        QCOMPARE(form.GrilleCourbes->columnWidth(3), 40);
        QVERIFY(form.btFermer->isDefault());

        TfrmAjouterCourbe& entry = *form.frmAjouterCourbe;
        // PrepareAdd sets mode 0 with editable key fields. PrepareEdit sets mode 1 and makes
        // nature, état and couche read-only, while the values stay editable.
        entry.PrepareAdd();
        QCOMPARE(entry.windowTitle(), QString("Ajouter une courbe"));
        QCOMPARE(entry.ModeEdition, 0);
        QVERIFY(!entry.edtNature->isReadOnly());
        entry.PrepareEdit(0, curve("A", "b", "q3"));
        QCOMPARE(entry.windowTitle(), QString("Editer une courbe"));
        QCOMPARE(entry.ModeEdition, 1);
        QVERIFY(entry.edtNature->isReadOnly() && entry.edtEtat->isReadOnly() && entry.edtCouche->isReadOnly());
        QVERIFY(!entry.edteL20->isReadOnly());
        // zDR is the eleventh text; curve() gave it "1".
        QCOMPARE(entry.edtzDR->text(), QString("1"));
        QVERIFY(dialogs.shown().empty());
    }

    void startWithoutFile()
    {
        plat::ScriptedDialogs dialogs;
        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        // With no file in either folder, the table holds only its 221 built-in entries.
        QCOMPARE(NbCourbesRef, 221);
        QCOMPARE(form.Curves().count(), 0);
        QVERIFY(form.actAjouter->isEnabled());
        QVERIFY(!form.actEditer->isEnabled());
        QVERIFY(!form.actSupprimer->isEnabled());
        // Building the form alone writes no file.
        QVERIFY(!QFileInfo::exists(dataFile()));

        // The first closing creates the file.
        QTimer::singleShot(0, &form, [&form] { form.btFermer->click(); });
        form.ShowCurveList();
        // An empty curve list still produces a 281-byte file; the delete test expects the same
        // size after its last curve goes.
        QCOMPARE(testsupport::readBytes(dataFile()).size(), 281);
        QVERIFY(dialogs.shown().empty());
    }

    void neighbouringValuesReadApart()
    {
        plat::ScriptedDialogs dialogs;
        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        CurveRow wide = curve("GR2", "th", "q4", "301.25");
        // Text 4 is eL60. This gives one row with mixed widths, and the next row has a seven-digit
        // value.
        wide[4] = "176";
        QVERIFY(form.AddCurve(wide));
        QVERIFY(form.AddCurve(curve("Limon argileux", "m", "q3", "1234567.5")));
        const QFontMetrics fm(form.GrilleCourbes->font());
        // Two pixels of margin on each side plus the width of one digit.
        const int gap = fm.horizontalAdvance(u'0') + 4;   // a character besides the cell margins
        for (int row = 0; row < form.GrilleCourbes->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = form.GrilleCourbes->topLevelItem(row);
            for (int c = 0; c < form.GrilleCourbes->columnCount(); ++c)
                QVERIFY2(form.GrilleCourbes->columnWidth(c) >= fm.horizontalAdvance(item->text(c)) + gap,
                         qPrintable(item->text(c)));
        }
        closeForm(form);
    }

    void copyBesideTheProgramIsReadWhenDataFolderHasNone()
    {
        plat::ScriptedDialogs dialogs;
        const QByteArray original = CurveFile::Encode({curve("P1", "", "q3")});
        writeAll(programFile(), original);
        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        // The program copy adds one entry after the 221 built-ins, and key lookup ignores case
        // ("p1q3" finds P1q3).
        QCOMPARE(NbCourbesRef, 222);
        QCOMPARE(CurveTable::IndexOfCourbeRef("p1q3"), 221);
        QVERIFY(form.actEditer->isEnabled());

        QVERIFY(form.AddCurve(curve("P2", "", "q3")));
        // Closing writes both rows to the data file, while the program copy keeps its original
        // bytes.
        closeForm(form);
        QCOMPARE(CurveFile::Read(dataFile()).size(), 2);
        QCOMPARE(testsupport::readBytes(programFile()), original);
    }

    void damagedFileAtStartAndOnOpening()
    {
        plat::ScriptedDialogs dialogs;
        QByteArray bad = CurveFile::Encode({curve("P1", "", "q3")});
        // Changing one byte makes the reader reject the whole file with "Invalid stream format".
        bad[4] = char(bad.at(4) + 1);
        writeAll(dataFile(), bad);

        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        QCOMPARE(dialogs.shownTexts(), QStringList{"Invalid stream format"});
        QCOMPARE(dialogs.shown().front().type, plat::MsgType::Error);
        // After the error only the built-ins stay, and the form lists no curve.
        QCOMPARE(NbCourbesRef, 221);
        QCOMPARE(form.Curves().count(), 0);

        // Opening shows the error again and does not open the form, so the file is kept.
        dialogs.clear();
        bool opened = false;
        // Records whether the form became visible, and rejects it in case it did.
        QTimer::singleShot(0, &form, [&] {
            opened = form.isVisible();
            form.reject();
        });
        form.ShowCurveList();
        // Runs the pending timer even when ShowCurveList returned without entering a modal loop.
        QCoreApplication::processEvents();
        QVERIFY(!opened);
        QCOMPARE(dialogs.shownTexts(), QStringList{"Invalid stream format"});
        // The form never closed, so nothing was saved and the damaged bytes remain.
        QCOMPARE(testsupport::readBytes(dataFile()), bad);
    }

    void addRefusedForATableKey()
    {
        plat::ScriptedDialogs dialogs;
        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        // DC1q2 is a built-in class with values. The second try shows that the check ignores case
        // in both nature and couche.
        QVERIFY(!form.AddCurve(curve("DC1", "", "q2")));
        QCOMPARE(dialogs.shownTexts(), QStringList{"La classe GTR DC1q2 existe déjà !"});
        QVERIFY(!form.AddCurve(curve("dc1", "", "Q2")));
        QCOMPARE(form.Curves().count(), 0);
    }

    void builtinClassWithoutValuesTakesTheUserCurve()
    {
        plat::ScriptedDialogs dialogs;
        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        // Where the built-in B5mq4 sits before any user curve exists.
        const int builtin = CurveTable::IndexOfCourbeRef("B5mq4");
        // B5mq4 has no values, so a user curve with that key is accepted.
        QVERIFY(form.AddCurve(curve("B5", "m", "q4", "12")));
        // A built-in row with some values still refuses its key.
        QVERIFY(!form.AddCurve(curve("F51", "m", "q3")));
        QCOMPARE(dialogs.shownTexts(), QStringList{"La classe GTR F51mq3 existe déjà !"});
        closeForm(form);
        // The user's copy is placed after the built-ins and wins the lookup. All its values are
        // "12", so eR60 reads 12.0.
        QCOMPARE(CurveTable::IndexOfCourbeRef("b5mq4"), 221);
        QCOMPARE(CourbesRef[221].eR60, 12.0);
        // The valueless built-in entry stays in the table under the same key.
        QCOMPARE(CourbesRef[builtin].Cle, QString("B5mq4"));   // still at its place
        // Now the user's curve holds the key.
        dialogs.clear();
        QVERIFY(!form.AddCurve(curve("B5", "m", "q4")));
        QCOMPARE(dialogs.shownTexts(), QStringList{"La classe GTR B5mq4 existe déjà !"});
        // Kept in the file: the next start finds it.
        TfrmCourbeEtal next(nullptr, dataFile(), programFile());
        QCOMPARE(CurveTable::IndexOfCourbeRef("B5mq4"), 221);
    }

    void sayHowManyBuiltinClassesHaveNoValues()
    {
        plat::ScriptedDialogs dialogs;
        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        // With no user curve, 215 built-in classes have no values.
        QCOMPARE(form.lblSansValeurs->text(),
                 QString("215 classes intégrées n'ont pas de valeurs : une courbe ajoutée ici les remplace."));
        QVERIFY(!form.lblSansValeurs->isHidden());
    }

    // A curve that fills a built-in class without values leaves the count at once, shows in
    // bold, and the count stays right after closing and at the next start.
    void countLeavesOutTheClassesTheUserFilled()
    {
        plat::ScriptedDialogs dialogs;
        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        // X1hq3 matches no built-in class, so it stays in normal font and leaves the count
        // unchanged.
        QVERIFY(form.AddCurve(curve("X1", "h", "q3")));
        // B5mq4 fills one valueless class, which brings the count from 215 to 214.
        QVERIFY(form.AddCurve(curve("B5", "m", "q4")));
        const QString oneFilled = "214 classes intégrées n'ont pas de valeurs : une courbe ajoutée ici les remplace.\n"
                                  "1 courbe de la liste (en gras) remplit une classe intégrée sans valeurs.";
        QCOMPARE(form.lblSansValeurs->text(), oneFilled);
        QVERIFY(!form.GrilleCourbes->topLevelItem(0)->font(0).bold());
        QTreeWidgetItem* filling = form.GrilleCourbes->topLevelItem(1);
        // Columns 0 and 10, the first and last, both show bold.
        QVERIFY(filling->font(0).bold() && filling->font(10).bold());
        QCOMPARE(filling->toolTip(3), QString("Remplit la classe intégrée B5mq4, qui n'a pas de valeurs."));
        closeForm(form);
        // The rebuild on closing keeps the same text, and so does the next start below.
        QCOMPARE(form.lblSansValeurs->text(), oneFilled);
        TfrmCourbeEtal next(nullptr, dataFile(), programFile());
        QCOMPARE(next.lblSansValeurs->text(), oneFilled);
        QVERIFY(next.GrilleCourbes->topLevelItem(1)->font(0).bold());
        // Two filled; then deleting one gives its class back to the count.
        QVERIFY(next.AddCurve(curve("A2", "h", "q3")));
        QCOMPARE(next.lblSansValeurs->text(),
                 QString("213 classes intégrées n'ont pas de valeurs : une courbe ajoutée ici les remplace.\n"
                         "2 courbes de la liste (en gras) remplissent des classes intégrées sans valeurs."));
        next.SelectRow(1);
        dialogs.answer(plat::mrYes);
        // The queued Yes confirms deleting row 1 (B5mq4), so A2hq3 moves up into row 1.
        next.actSupprimerExecute();
        QCOMPARE(next.GrilleCourbes->topLevelItemCount(), 2);
        QVERIFY(next.GrilleCourbes->topLevelItem(1)->font(0).bold());   // A2hq3 took its row
        QCOMPARE(next.lblSansValeurs->text().section('\n', 0, 0),
                 QString("214 classes intégrées n'ont pas de valeurs : une courbe ajoutée ici les remplace."));
    }

    void sameKeyTwiceWhileOpenThenLookupFindsTheFirst()
    {
        plat::ScriptedDialogs dialogs;
        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        QVERIFY(form.AddCurve(curve("X1", "h", "q3", "1")));
        // Duplicates are checked against the table, which changes only when the form closes, so
        // the second X1hq3 is accepted while the form stays open.
        QVERIFY(form.AddCurve(curve("X1", "h", "q3", "2")));
        QCOMPARE(form.GrilleCourbes->topLevelItemCount(), 2);
        QCOMPARE(NbCourbesRef, 221);   // the table changes only when the form closes
        closeForm(form, false);
        // 221 + 2 entries after the rebuild. The lookup finds the first duplicate (eL20 1.0) and
        // ignores case.
        QCOMPARE(NbCourbesRef, 223);
        QCOMPARE(CurveTable::IndexOfCourbeRef("x1HQ3"), 221);
        QCOMPARE(CourbesRef[221].eL20, 1.0);
        QVERIFY(dialogs.shown().empty());
        // Once the table holds it, the key is refused.
        QVERIFY(!form.AddCurve(curve("X1", "h", "q3")));
    }

    void editRewritesTheRowThatWasOpened()
    {
        plat::ScriptedDialogs dialogs;
        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        QVERIFY(form.AddCurve(curve("X1", "h", "q3", "1")));
        QVERIFY(form.AddCurve(curve("X1", "h", "q3", "2")));

        TfrmAjouterCourbe& entry = *form.frmAjouterCourbe;
        entry.PrepareEdit(1, form.Curves().rows().at(1));
        entry.edteL20->setText("7,5");
        // Calling btOkClick without opening the entry form saves "7,5" as "7.5" and writes the
        // same text back into the field.
        entry.btOkClick();
        QVERIFY(dialogs.shown().empty());
        QCOMPARE(entry.edteL20->text(), QString("7.5"));
        QCOMPARE(form.Curves().rows().at(0).at(3), QString("1"));
        // Only row 1 changes, even though both rows share the key X1hq3.
        QCOMPARE(form.Curves().rows().at(1).at(3), QString("7.5"));
        QCOMPARE(form.GrilleCourbes->topLevelItem(1)->text(3), QString("7.5"));
        // The edited row stays selected.
        QCOMPARE(form.SelectedRow(), 1);

        // A row whose key changed under the form is not rewritten.
        QVERIFY(!form.UpdateCurve(0, curve("X2", "h", "q3")));
        QCOMPARE(dialogs.shownTexts(), QStringList{"La classe GTR X2hq3 n'existe pas !"});
    }

    void keyWithSemicolonFromAFileStaysEditable()
    {
        plat::ScriptedDialogs dialogs;
        // The file may hold a ';' in a key that the entry form would refuse.
        writeAll(dataFile(), CurveFile::Encode({curve("X;1", "h", "q3", "1")}));
        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        TfrmAjouterCourbe& entry = *form.frmAjouterCourbe;
        entry.PrepareEdit(0, form.Curves().rows().at(0));
        entry.edtzDR->setText("4");
        entry.btOkClick();
        QVERIFY(dialogs.shown().empty());
        // In edit mode the read-only key fields are not checked again, so only zDR changes to "4".
        QCOMPARE(form.Curves().rows().at(0), curve("X;1", "h", "q3", "1").mid(0, 10) << "4");

        // Such a key is still refused for a new curve.
        entry.PrepareAdd();
        // A new key with ';' is refused when OK is pressed.
        entry.SetTexts(curve("Y;1", "h", "q3"));
        entry.btOkClick();
        QCOMPARE(dialogs.shownTexts(),
                 QStringList{"Le champs \"Nature\" ne peut pas contenir le caractère \";\" !"});
        QCOMPARE(form.Curves().count(), 1);
    }

    // Each row gives eleven texts, the expected message (empty means accepted) and the eL20 text
    // stored at column 3.
    void entryChecks_data()
    {
        QTest::addColumn<CurveRow>("texts");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("storedEL20");
        CurveRow noKey = curve("", "h", "", "1");
        // When both nature and couche are empty, only the nature message appears.
        QTest::newRow("nature and couche empty") << noKey << "Le champs \"Nature\" ne peut pas être vide !" << "";
        QTest::newRow("couche empty") << curve("N", "h", "") << "Le champs \"Couche\" ne peut pas être vide !" << "";
        QTest::newRow("empty state is fine") << curve("N", "", "q3") << "" << "1";
        QTest::newRow("comma") << curve("N", "h", "q3", "1,5") << "" << "1.5";
        // The empty eL20 text is stored as it is.
        QTest::newRow("empty value reads as 0") << curve("N", "h", "q3", "") << "" << "";
        CurveRow neg = curve("N", "h", "q3");
        neg[3] = "-1";
        QTest::newRow("negative eL20") << neg << "La valeur de eL20 est invalide !" << "";
        CurveRow star = curve("N", "h", "q3");
        star[10] = "*";
        QTest::newRow("star zDR") << star << "La valeur de zDR est invalide !" << "";
        CurveRow text = curve("N", "h", "q3");
        text[6] = "1,2,3";
        QTest::newRow("two commas zDL") << text << "La valeur de zDL est invalide !" << "";
        QTest::newRow("semicolon in state") << curve("N", "h;x", "q3")
                                            << "Le champs \"Etat\" ne peut pas contenir le caractère \";\" !" << "";
        QTest::newRow("semicolon in couche") << curve("N", "h", "q3;")
                                             << "Le champs \"Couche\" ne peut pas contenir le caractère \";\" !" << "";
        // U+03A9 has no code in Windows-1252, so it is refused.
        QTest::newRow("character outside 1252") << curve("N\u03a9", "h", "q3")
                                                << "Le champs \"Nature\" contient un caractère non autorisé !" << "";
    }
    void entryChecks()
    {
        QFETCH(CurveRow, texts);
        QFETCH(QString, message);
        QFETCH(QString, storedEL20);
        plat::ScriptedDialogs dialogs;
        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        TfrmAjouterCourbe& entry = *form.frmAjouterCourbe;
        entry.PrepareAdd();
        entry.SetTexts(texts);
        entry.btOkClick();
        // An empty message means the row must be added without any dialog.
        if (message.isEmpty()) {
            QVERIFY(dialogs.shown().empty());
            QCOMPARE(form.Curves().count(), 1);
            QCOMPARE(form.Curves().rows().at(0).at(3), storedEL20);
        } else {
            QCOMPARE(dialogs.shownTexts(), QStringList{message});
            QCOMPARE(form.Curves().count(), 0);
            // The entry form keeps what was typed, so the user can correct the field.
            QCOMPARE(entry.edtNature->text(), texts.at(0));   // the form keeps its texts
        }
    }

    void deleteAsksThenForgetsOnClosing()
    {
        plat::ScriptedDialogs dialogs;
        {
            TfrmCourbeEtal form(nullptr, dataFile(), programFile());
            QVERIFY(form.AddCurve(curve("X1", "h", "q3")));
            closeForm(form);
        }
        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        QCOMPARE(CurveTable::IndexOfCourbeRef("X1hq3"), 221);
        QVERIFY(form.LoadCurves());
        form.SelectRow(0);

        // The No answer is queued before the action. The question uses Yes/No buttons, and No
        // deletes nothing.
        dialogs.answer(plat::mrNo);
        form.actSupprimerExecute();
        QCOMPARE(dialogs.shownTexts(), QStringList{"Voulez-vous effacer la courbe X1hq3 ?"});
        QCOMPARE(dialogs.shown().front().buttons, plat::mbYesNo);
        QCOMPARE(form.Curves().count(), 1);

        dialogs.answer(plat::mrYes);
        form.actSupprimerExecute();
        QCOMPARE(form.Curves().count(), 0);
        // With the list empty, delete is disabled.
        QVERIFY(!form.actSupprimer->isEnabled());
        QCOMPARE(CurveTable::IndexOfCourbeRef("X1hq3"), 221);   // until the form closes
        closeForm(form, false);
        // After closing, the rebuilt table no longer has X1hq3, and the file is back to the 281
        // bytes of an empty list.
        QCOMPARE(CurveTable::IndexOfCourbeRef("X1hq3"), -1);
        QCOMPARE(testsupport::readBytes(dataFile()).size(), 281);
    }

    void capacityOfTheTable()
    {
        plat::ScriptedDialogs dialogs;
        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        // Fills every user slot; the message below puts that number at 280.
        for (int i = 0; i < CourbesRefUserCapacity; ++i)
            QVERIFY(form.AddCurve(curve(QString("U%1").arg(i), "", "q3")));
        QVERIFY(!form.AddCurve(curve("U280", "", "q3")));
        QCOMPARE(dialogs.shownTexts(), QStringList{"Le nombre maximal de courbes (280) est atteint !"});
        QCOMPARE(form.Curves().count(), 280);
        dialogs.clear();
        closeForm(form);
        QVERIFY(dialogs.shown().empty());
        QCOMPARE(NbCourbesRef, CourbesRefCapacity);
        // U279 is the 280th user curve, placed at 221 + 279 = 500.
        QCOMPARE(CurveTable::IndexOfCourbeRef("U279q3"), 500);
    }

    void oversizedFileIsCutAtTheTableEnd()
    {
        plat::ScriptedDialogs dialogs;
        QList<CurveRow> rows;
        // Two rows more than the 280 user slots.
        for (int i = 0; i < 282; ++i)
            rows << curve(QString("U%1").arg(i), "", "q3");
        CurveFile::Write(dataFile(), rows);
        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        QCOMPARE(form.Curves().count(), 282);
        QCOMPARE(NbCourbesRef, CourbesRefCapacity);
        QCOMPARE(dialogs.shown().size(), size_t(1));
        // The form lists all 282 rows, but the table stops at its capacity, and a single message
        // tells how many curves were left out.
        QVERIFY(dialogs.shown().front().text.contains("2 courbe(s)"));
    }

    void failedSaveIsReported()
    {
        plat::ScriptedDialogs dialogs;
        // The file's place is taken by a folder: the save cannot replace it.
        QVERIFY(QDir().mkpath(dataFile() + "/keep"));
        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        dialogs.clear();
        QVERIFY(form.AddCurve(curve("X1", "h", "q3")));
        closeForm(form, false);
        // Closing reports a single error and leaves the folder in place.
        QCOMPARE(dialogs.shown().size(), size_t(1));
        QCOMPARE(dialogs.shown().front().type, plat::MsgType::Error);
        QVERIFY(dialogs.shown().front().text.startsWith("Impossible d'enregistrer les courbes"));
        QVERIFY(QFileInfo(dataFile() + "/keep").isDir());
        // The curves of this run are still in the table.
        QCOMPARE(CurveTable::IndexOfCourbeRef("X1hq3"), 221);
    }

    void addThroughTheEntryFormModally()
    {
        plat::ScriptedDialogs dialogs;
        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        // The zero timer fills and confirms the entry form once actAjouter has opened it modally.
        QTimer::singleShot(0, &form, [&form] {
            TfrmAjouterCourbe& entry = *form.frmAjouterCourbe;
            entry.SetTexts(curve("M1", "s", "q4", "3"));
            entry.btOk->click();
        });
        form.actAjouter->trigger();
        QVERIFY(!form.frmAjouterCourbe->isVisible());
        // OK closes the entry form and adds exactly that row, which enables Editer.
        QCOMPARE(form.Curves().rows(), QList<CurveRow>{curve("M1", "s", "q4", "3")});
        QVERIFY(form.actEditer->isEnabled());
        QVERIFY(dialogs.shown().empty());
    }

    void valueEditsTakeOnlyNumericKeys()
    {
        plat::ScriptedDialogs dialogs;
        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        TfrmAjouterCourbe& entry = *form.frmAjouterCourbe;
        entry.PrepareAdd();
        // Value fields drop letters and '*' but keep digits and the comma.
        QTest::keyClicks(entry.edteL20, "a1,5*");
        QCOMPARE(entry.edteL20->text(), QString("1,5"));
        // Key fields take any key, because their checks run on OK.
        QTest::keyClicks(entry.edtEtat, "a*;");
        QCOMPARE(entry.edtEtat->text(), QString("a*;"));
    }

    void doubleClickEditsTheSelectedRow()
    {
        plat::ScriptedDialogs dialogs;
        TfrmCourbeEtal form(nullptr, dataFile(), programFile());
        QVERIFY(form.AddCurve(curve("X1", "h", "q3", "1")));
        QVERIFY(form.AddCurve(curve("X1", "h", "q3", "2")));
        form.SelectRow(1);
        // Runs inside the entry form that the double-click opens in edit mode on row 1.
        QTimer::singleShot(0, &form, [&form] {
            TfrmAjouterCourbe& entry = *form.frmAjouterCourbe;
            QCOMPARE(entry.windowTitle(), QString("Editer une courbe"));
            QCOMPARE(entry.edteL20->text(), QString("2"));
            entry.edtzDR->setText("9");
            entry.btOk->click();
        });
        emit form.GrilleCourbes->itemDoubleClicked(form.GrilleCourbes->topLevelItem(1), 0);
        QCOMPARE(form.Curves().rows().at(1).at(10), QString("9"));
        QCOMPARE(form.Curves().rows().at(0).at(10), QString("1"));
        // After OK the entry form returns to add mode, and only row 1's zDR changed.
        QCOMPARE(form.frmAjouterCourbe->ModeEdition, 0);
        QVERIFY(dialogs.shown().empty());
    }
};

QTEST_MAIN(TestCourbesForms)
#include "tst_courbes_forms.moc"
