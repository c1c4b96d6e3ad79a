// The entry dialogs: pipes, water level, zone, torque, real depth, raw blow lines.
#include "view/EditHelpers.h"
#include "view/ZoneDialog.h"
#include "view/EntryDialogs.h"

#include "model/RapportPenetro.h"
#include "view/penetro/CourbesRef.h"
#include "support/ScriptedDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

class TestEntryDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<TRapportPenetro> m_job;
    // Current test of m_job. It is set again by each init(), so each test starts on a fresh test
    // with its default stored values.
    TTestPenetro* m_test = nullptr;

    // Text of the most recent message recorded by the scripted dialogs, or an empty string when
    // none was shown. An empty expected message therefore means "no message at all".
    QString lastMessage(const plat::ScriptedDialogs& d) const
    {
        return d.shown().empty() ? QString() : d.shown().back().text;
    }

private slots:
    // Loads the built-in reference curves once for the whole run; the zone dialog checks its
    // chosen curve name against them.
    void initTestCase() { CurveTable::LoadBuiltinCourbesRef(); }

    // Each test gets a new report holding one test, made current as test 1. It is published
    // through the global RapportPenetro, which the dialogs read and write.
    void init()
    {
        m_job = std::make_unique<TRapportPenetro>();
        m_job->AddTest();
        m_test = m_job->SetCurrentTest(1);
        RapportPenetro = m_job.get();
    }
    void cleanup()
    {
        // The global is cleared before the report is destroyed, so it never points at a freed
        // report between tests.
        RapportPenetro = nullptr;
        m_job.reset();
    }

    // ---- pipes --------------------------------------------------------------------------
    void pipeExitChecks_data()
    {
        // The kind picks the edit to fill from the same pipe-2 row: depth, diameter or X position.
        // All three go through edtProf1Exit.
        QTest::addColumn<int>("kind");   // 0 depth, 1 diameter, 2 position
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        // The limits are 0 to 50 for depth, up to 2000 for diameter and up to 100000 for position.
        // A comma is shown back as a dot, and an empty edit is accepted. A refused text stays in
        // the edit unchanged, and the message repeats it.
        QTest::newRow("depth comma") << 0 << "1,5" << true << "1.5" << "";
        QTest::newRow("depth 50") << 0 << "50" << true << "50" << "";
        QTest::newRow("depth 51") << 0 << "51" << false << "51" << "La profondeur 51 est invalide";
        QTest::newRow("depth -1") << 0 << "-1" << false << "-1" << "La profondeur -1 est invalide";
        QTest::newRow("depth 1-2") << 0 << "1-2" << false << "1-2" << "La profondeur 1-2 est invalide";
        QTest::newRow("depth empty") << 0 << "" << true << "" << "";
        QTest::newRow("diameter 2000") << 1 << "2000" << true << "2000" << "";
        QTest::newRow("diameter 2001") << 1 << "2001" << false << "2001" << "Le diamètre 2001 est invalide";
        QTest::newRow("position 100000") << 2 << "100000" << true << "100000" << "";
        QTest::newRow("position 100001") << 2 << "100001" << false << "100001"
                                         << "La position en X 100001 est invalide";
    }
    void pipeExitChecks()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        plat::ScriptedDialogs dialogs;
        TfrmCanalisation dlg;
        dlg.LoadFromTest();
        // The order of this array matches the kind column, so edits[kind] is the edit that row
        // describes.
        QLineEdit* const edits[3] = {dlg.edtProf[1], dlg.edtDiametre[1], dlg.edtPosX[1]};
        edits[kind]->setText(text);
        QCOMPARE(dlg.edtProf1Exit(edits[kind]), accepted);
        QCOMPARE(edits[kind]->text(), shown);
        QCOMPARE(lastMessage(dialogs), message);
    }

    void pipeOkWritesTest()
    {
        plat::ScriptedDialogs dialogs;
        TfrmCanalisation dlg;
        dlg.LoadFromTest();
        // A new test shows the default label in pipe 1's label edit.
        QCOMPARE(dlg.edtLibele[0]->text(), QString("Canalisation"));
        dlg.edtLibele[0]->setText("EU 200");
        dlg.edtProf[0]->setText("1,5");
        dlg.edtDiametre[0]->setText("200");
        dlg.edtPosX[0]->setText("12,25");
        dlg.btOkClick();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(m_test->LibeleCanalisation1, QString("EU 200"));
        // OK writes every pipe with three decimals and a dot, so "1,5" is stored as "1.500". Pipe
        // 2, untouched, is rewritten from its shown "0" as "0.000".
        QCOMPARE(m_test->ProfCanalisation1, QString("1.500"));
        QCOMPARE(m_test->DiametreCanalisation1, QString("200"));
        QCOMPARE(m_test->PosXCanalisation1, QString("12.250"));
        QCOMPARE(m_test->ProfCanalisation2, QString("0.000"));
        // A fully valid form is accepted without any message.
        QVERIFY(dialogs.shown().empty());
    }

    // Enter inside an edit reaches OK without leaving the edit: OK checks every edit first.
    void pipeOkRefusesUncheckedValue()
    {
        plat::ScriptedDialogs dialogs;
        TfrmCanalisation dlg;
        dlg.LoadFromTest();
        // Pipe 1 is valid but pipe 3 is not. A refusal anywhere must stop OK before any pipe is
        // stored.
        dlg.edtProf[0]->setText("2");
        dlg.edtProf[2]->setText("99");
        dlg.show();
        dlg.btOkClick();
        QCOMPARE(lastMessage(dialogs), QString("La profondeur 99 est invalide"));
        // "0,000" with a comma is the default of a new test, not the "0.000" OK would write. So
        // this proves the store was skipped.
        QCOMPARE(m_test->ProfCanalisation1, QString("0,000"));   // nothing written
        QCOMPARE(m_test->ProfCanalisation3, QString("0,000"));
        QVERIFY(dlg.isVisible());
        // A second click with a non-numeric text is refused the same way, and the dialog stays
        // open.
        dlg.edtProf[2]->setText("abc");
        dlg.btOkClick();
        QCOMPARE(lastMessage(dialogs), QString("La profondeur abc est invalide"));
        QCOMPARE(m_test->ProfCanalisation1, QString("0,000"));
    }

    // A mouse click on OK with a bad value in the focused edit gives one message, not two.
    void pipeClickOkOnce()
    {
        plat::ScriptedDialogs dialogs;
        TfrmCanalisation dlg;
        dlg.LoadFromTest();
        dlg.show();
        // The window is made active and the edit focused, so the click really takes focus away
        // from the edit. Its exit check and OK's own check then both see "60", yet only one
        // message may appear.
        QApplication::setActiveWindow(&dlg);
        dlg.edtProf[0]->setFocus();
        dlg.edtProf[0]->setText("60");
        QTest::mouseClick(dlg.btOk, Qt::LeftButton);
        QCOMPARE(dialogs.shown().size(), size_t(1));
        QCOMPARE(lastMessage(dialogs), QString("La profondeur 60 est invalide"));
        QVERIFY(dlg.isVisible());
        QCOMPARE(m_test->ProfCanalisation1, QString("0,000"));
    }

    void pipeSpinAndClear()
    {
        TfrmCanalisation dlg;
        dlg.LoadFromTest();
        // Across these calls the spin index reads as pipe × 3 + kind: 1 is pipe 1's diameter, 3 is
        // pipe 2's depth, 8 is pipe 3's position, and 0 is pipe 1's depth.
        dlg.edtDiametre[0]->setText("1999.5");
        dlg.SpinButtonUpClick(1);
        // 1999.5 plus one step would pass 2000, so the text is left as it is.
        QCOMPARE(dlg.edtDiametre[0]->text(), QString("1999.5"));
        dlg.edtDiametre[0]->setText("1998");
        dlg.SpinButtonUpClick(1);
        // A whole diameter stays whole after a step: 1998 becomes 1999.
        QCOMPARE(dlg.edtDiametre[0]->text(), QString("1999"));
        dlg.edtProf[1]->setText("0.05");
        dlg.SpinButtonDownClick(3);
        // Stepping depth down from 0.05 stops at zero, shown with three decimals.
        QCOMPARE(dlg.edtProf[1]->text(), QString("0.000"));
        dlg.edtPosX[2]->setText("7");
        dlg.SpinButtonUpClick(8);
        QCOMPARE(dlg.edtPosX[2]->text(), QString("8"));
        dlg.edtProf[1]->setText("1.2");
        dlg.edtLibele[1]->setText("X");
        dlg.edtDiametre[1]->setText("300");
        // Effacer on pipe 2 resets its label and depth edits to defaults. It leaves the diameter
        // edit showing 300, but stores "0" for the diameter directly in the test, without OK.
        dlg.btEffacerClick(1);
        QCOMPARE(dlg.edtLibele[1]->text(), QString("Canalisation 2"));
        QCOMPARE(dlg.edtProf[1]->text(), QString("0"));
        QCOMPARE(dlg.edtDiametre[1]->text(), QString("300"));
        QCOMPARE(m_test->LibeleCanalisation2, QString("Canalisation 2"));
        QCOMPARE(m_test->DiametreCanalisation2, QString("0"));
        // A spin on a text that is no number raises the conversion error (shown by the guard).
        dlg.edtProf[0]->setText("x");
        // The conversion error leaves the spin handler, so a caller around it must catch
        // plat::ConvertError.
        QVERIFY_THROWS_EXCEPTION(plat::ConvertError, dlg.SpinButtonUpClick(0));
    }

    // A stored value longer than what may be typed shows whole.
    void pipeLongStoredValue()
    {
        // This has ten characters, more than the six that typing allows.
        m_test->PosXCanalisation1 = "100000.000";
        TfrmCanalisation dlg;
        dlg.LoadFromTest();
        QCOMPARE(dlg.edtPosX[0]->text(), QString("100000.000"));
        dlg.show();
        dlg.edtPosX[1]->setFocus();
        dlg.edtPosX[1]->clear();
        QTest::keyClicks(dlg.edtPosX[1], "12345678");
        // Typing is cut at six characters: of "12345678" only "123456" remains.
        QCOMPARE(dlg.edtPosX[1]->text(), QString("123456"));
    }

    void pipePositionCaption()
    {
        TfrmCanalisation dlg;
        // With FonctionG 1 and Norme set, the position caption counts blows. With FonctionG 0 it
        // reads mm per blow. FormShow alone is enough to update the caption.
        m_test->FonctionG = 1;
        m_test->Norme = true;
        dlg.FormShow();
        QCOMPARE(dlg.lblPosition->text(), QString("Position en X\n(Nb coup)"));
        m_test->FonctionG = 0;
        dlg.FormShow();
        QCOMPARE(dlg.lblPosition->text(), QString("Position en X\n(mm/coup)"));
    }

    // ---- water level --------------------------------------------------------------------
    void waterClear()
    {
        m_test->LibeleNiveauEau = "Nappe";
        m_test->ProfNiveauEau = "1.200";
        m_test->PosXNiveauEau = "3.000";
        TfrmNiveauEau dlg;
        dlg.LoadFromTest();
        dlg.show();
        // Effacer resets label and depth, keeps the X position, and closes the dialog as accepted.
        // It stores these values straight into the test.
        dlg.btEffacerClick();
        QCOMPARE(m_test->LibeleNiveauEau, QString("Niveau d'eau"));
        QCOMPARE(m_test->ProfNiveauEau, QString("0.000"));
        QCOMPARE(m_test->PosXNiveauEau, QString("3.000"));
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // OK checks the edits without leaving them: "Effacer" stays usable for the next level.
        QVERIFY(dlg.btEffacer->isEnabled());
    }

    void waterExitEnablesClear()
    {
        plat::ScriptedDialogs dialogs;
        TfrmNiveauEau dlg;
        dlg.LoadFromTest();
        // The new test's position comes back as "0", not reformatted.
        QCOMPARE(dlg.edtPosX->text(), QString("0"));   // the test's "0"
        dlg.edtProf->setText("0");
        QVERIFY(dlg.edtProfExit(dlg.edtProf));
        // Effacer is enabled only while the depth is non-zero: "0" disables it, and "1,2" enables
        // it and is shown as "1.2".
        QVERIFY(!dlg.btEffacer->isEnabled());
        dlg.edtProf->setText("1,2");
        QVERIFY(dlg.edtProfExit(dlg.edtProf));
        QVERIFY(dlg.btEffacer->isEnabled());
        QCOMPARE(dlg.edtProf->text(), QString("1.2"));
        // Out of range: Effacer follows the value before the refusal.
        dlg.edtProf->setText("60");
        QVERIFY(!dlg.edtProfExit(dlg.edtProf));
        QVERIFY(dlg.btEffacer->isEnabled());
        QCOMPARE(lastMessage(dialogs), QString("La profondeur 60 est invalide"));
        // The edit still holds the refused "60", so OK is refused as well and nothing is stored;
        // the depth keeps its comma default.
        dlg.btOkClick();
        QCOMPARE(m_test->ProfNiveauEau, QString("0,000"));
        dlg.edtProf->setText("2,5");
        dlg.edtPosX->setText("4");
        // Once the values are valid, OK stores both with three decimals and a dot.
        dlg.btOkClick();
        QCOMPARE(m_test->ProfNiveauEau, QString("2.500"));
        QCOMPARE(m_test->PosXNiveauEau, QString("4.000"));
    }

    void waterEmptyFieldsShowDefaults()
    {
        // Empty stored fields make the dialog show its defaults. These defaults keep the comma
        // form "0,000" rather than a dot.
        m_test->LibeleNiveauEau.clear();
        m_test->ProfNiveauEau.clear();
        m_test->PosXNiveauEau.clear();
        TfrmNiveauEau dlg;
        dlg.LoadFromTest();
        QCOMPARE(dlg.edtLibele->text(), QString("Niveau d'eau"));
        QCOMPARE(dlg.edtProf->text(), QString("0,000"));
        QCOMPARE(dlg.edtPosX->text(), QString("0,000"));
    }

    // ---- zone ---------------------------------------------------------------------------
    void zoneLists()
    {
        TEditParamsCourbesForm dlg;
        dlg.Couche = "q2";
        dlg.Nature = "DC1";
        // An empty state gives a state list holding one empty item.
        dlg.Etat = "";
        dlg.Materiaux = "";
        dlg.Profondeur = "0.8";
        dlg.show();
        QCOMPARE(dlg.LMDCBCouche->currentText(), QString("q2"));
        QCOMPARE(dlg.LMDCBNature->currentText(), QString("DC1"));
        QCOMPARE(dlg.LMDCBEtat->count(), 1);
        QCOMPARE(dlg.LMDCBEtat->itemText(0), QString());
        // The reference-curve label reads nature then objective: DC1 + q2.
        QCOMPARE(dlg.LabelCourbeRef->text(), QString("DC1q2"));
        // An empty material is shown as "Non spécifié".
        QCOMPARE(dlg.LMDEditMateriaux->text(), QString("Non spécifié"));
        QCOMPARE(dlg.LMDEditProfondeur->text(), QString("0.8"));
        // Classes follow the objective; case of a stored choice does not matter.
        QVERIFY(dlg.LMDCBCouche->findText("q3") >= 0);
        // Each name must compare strictly below the next, ignoring case. So the nature list is
        // sorted and holds no case-insensitive duplicates.
        for (int i = 1; i < dlg.LMDCBNature->count(); ++i)
            QVERIFY(QString::compare(dlg.LMDCBNature->itemText(i - 1), dlg.LMDCBNature->itemText(i),
                                     Qt::CaseInsensitive) < 0);
        const int objectives = dlg.LMDCBCouche->count();
        dlg.hide();
        // An objective not in the list selects the first entry. The same count after a second show
        // means the lists are rebuilt, not appended to.
        dlg.Couche = "Q9";   // unknown: first objective
        dlg.show();
        QCOMPARE(dlg.LMDCBCouche->currentIndex(), 0);
        QCOMPARE(dlg.LMDCBCouche->count(), objectives);
        dlg.BtnOKClick();
    }

    void zoneOkChecks_data()
    {
        QTest::addColumn<QString>("material");
        QTest::addColumn<QString>("depth");
        QTest::addColumn<QString>("nature");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("storedDepth");
        // "0,80" is stored as "0.8": the comma is read as a decimal point, and trailing zeros are
        // dropped.
        QTest::newRow("ok") << "Sable" << "0,80" << "DC1" << "" << "0.8";
        // Keeping the shown default "Non spécifié" counts as a material, unlike an empty edit.
        QTest::newRow("kept default material") << "Non spécifié" << "1" << "DC1" << "" << "1";
        QTest::newRow("empty material") << "" << "1" << "DC1"
                                        << "Le champs \"Matériaux\" ne peut pas être vide !" << "";
        QTest::newRow("semicolon") << "Sable;fin" << "1" << "DC1"
                                   << "Le champs \"Matériaux\" ne peut pas contenir de point-virgule !" << "";
        // A depth of zero, non-numeric text or an empty edit all give the same depth message.
        QTest::newRow("depth 0") << "Sable" << "0" << "DC1" << "La valeur de profondeur est invalide !" << "";
        QTest::newRow("depth text") << "Sable" << "abc" << "DC1" << "La valeur de profondeur est invalide !" << "";
        QTest::newRow("depth empty") << "Sable" << "" << "DC1" << "La valeur de profondeur est invalide !" << "";
    }
    void zoneOkChecks()
    {
        QFETCH(QString, material);
        QFETCH(QString, depth);
        QFETCH(QString, nature);
        QFETCH(QString, message);
        QFETCH(QString, storedDepth);
        plat::ScriptedDialogs dialogs;
        TEditParamsCourbesForm dlg;
        dlg.Couche = "q2";
        dlg.Nature = nature;
        // These starting values are what the refused rows must find unchanged.
        dlg.Profondeur = "9";
        dlg.Materiaux = "old";
        dlg.show();
        dlg.LMDEditMateriaux->setText(material);
        dlg.LMDEditProfondeur->setText(depth);
        dlg.BtnOKClick();
        QCOMPARE(lastMessage(dialogs), message);
        if (message.isEmpty()) {
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(dlg.Profondeur, storedDepth);
            QCOMPARE(dlg.Materiaux, material);
            // With an empty state the joined choice is just objective plus nature.
            QCOMPARE(dlg.Couche + dlg.Nature + dlg.Etat, QString("q2DC1"));
        } else {
            QVERIFY(dlg.isVisible());
            QCOMPARE(dlg.Profondeur, QString("9"));
            QCOMPARE(dlg.Materiaux, QString("old"));
        }
    }

    void zoneUnknownCurveRefused()
    {
        plat::ScriptedDialogs dialogs;
        TEditParamsCourbesForm dlg;
        dlg.Couche = "q2";
        dlg.Nature = "DC1";
        dlg.Profondeur = "1";
        dlg.show();
        // With no nature selected, the curve name reduces to the objective "q2". That name is not
        // among the reference curves, so OK names it and refuses.
        dlg.LMDCBNature->clear();   // an incomplete choice
        dlg.LMDEditMateriaux->setText("Sable");
        dlg.BtnOKClick();
        QCOMPARE(lastMessage(dialogs), QString("La courbe de référence q2 n'existe pas !\n(sélection incomplète)"));
        QVERIFY(dlg.isVisible());
    }

    // Enter pressed inside an edit (the default button, the edit never left) runs every check.
    void enterInEditRunsChecks()
    {
        plat::ScriptedDialogs dialogs;
        // The stored values are saved first, to show that each refused Enter leaves them
        // untouched.
        const QString depth2 = m_test->ProfCanalisation2, waterX = m_test->PosXNiveauEau;
        TfrmCanalisation pipes;
        pipes.LoadFromTest();
        pipes.show();
        pipes.edtProf[1]->setText("99");
        // Return in an edit reaches the default OK button while focus never leaves the edit. So OK
        // itself must run the range check.
        QTest::keyClick(pipes.edtProf[1], Qt::Key_Return);
        QCOMPARE(lastMessage(dialogs), QString("La profondeur 99 est invalide"));
        QVERIFY(pipes.isVisible());
        QCOMPARE(m_test->ProfCanalisation2, depth2);
        pipes.edtProf[1]->setText("2,5");
        QTest::keyClick(pipes.edtProf[1], Qt::Key_Return);
        // After a valid value, the same key closes the dialog and stores the depth.
        QVERIFY(!pipes.isVisible());
        QCOMPARE(m_test->ProfCanalisation2, QString("2.500"));

        TfrmNiveauEau water;
        water.LoadFromTest();
        water.show();
        water.edtPosX->setText("-1");
        // Key_Enter acts like Key_Return here. A negative position is refused with the position
        // message.
        QTest::keyClick(water.edtPosX, Qt::Key_Enter);
        QCOMPARE(lastMessage(dialogs), QString("La position en X -1 est invalide"));
        QVERIFY(water.isVisible());
        QCOMPARE(m_test->PosXNiveauEau, waterX);

        TEditParamsCourbesForm zone;
        zone.Couche = "q2";
        zone.Nature = "DC1";
        zone.Profondeur = "1";
        zone.Materiaux = "old";
        zone.show();
        zone.LMDEditMateriaux->setText("Sable;fin");
        // The material check also runs on Enter, and Materiaux keeps its old value.
        QTest::keyClick(zone.LMDEditMateriaux, Qt::Key_Return);
        QCOMPARE(lastMessage(dialogs), QString("Le champs \"Matériaux\" ne peut pas contenir de point-virgule !"));
        QVERIFY(zone.isVisible());
        QCOMPARE(zone.Materiaux, QString("old"));

        TSaisieCoupleRotationForm torque;
        torque.show();
        torque.LMDEditCouple->setText("0");
        QTest::keyClick(torque.LMDEditCouple, Qt::Key_Return);
        QCOMPARE(lastMessage(dialogs), QString("La valeur de couple est incorrecte !"));
        QVERIFY(torque.isVisible());
        // A refused torque leaves Couple empty.
        QVERIFY(torque.Couple.isEmpty());
    }

    // ---- torque -------------------------------------------------------------------------
    void torqueBands()
    {
        const QStringList all = TorqueBands();
        // There are 48 one-metre bands from 2 à 3m up to 49 à 50m.
        QCOMPARE(all.size(), 48);
        QCOMPARE(all.first(), QString("2 à 3m"));
        QCOMPARE(all.last(), QString("49 à 50m"));
        // Entries are "band=value". Their bands are left out of the list, which drops 2 à 3m and 5
        // à 6m: 48 − 2 = 46.
        plat::StringList used{"2 à 3m=12.5", "5 à 6m=3"};
        TSaisieCoupleRotationForm dlg;
        dlg.CouplesEssai = &used;
        dlg.Tranche.clear();
        dlg.Couple = "";
        dlg.show();
        QCOMPARE(dlg.LMDCBProfondeur->count(), 46);
        QCOMPARE(dlg.LMDCBProfondeur->itemText(0), QString("3 à 4m"));
        QCOMPARE(dlg.LMDCBProfondeur->itemText(1), QString("4 à 5m"));
        QCOMPARE(dlg.LMDCBProfondeur->itemText(2), QString("6 à 7m"));
        dlg.hide();
        // With a band already set for editing, the list offers only that band, and its torque is
        // shown.
        dlg.Tranche = "5 à 6m";
        dlg.Couple = "3";
        dlg.show();
        QCOMPARE(dlg.LMDCBProfondeur->count(), 1);
        QCOMPARE(dlg.LMDEditCouple->text(), QString("3"));
    }

    void torqueOk_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("couple");   // empty: refused
        QTest::newRow("comma") << "12,5" << "12.5";
        QTest::newRow("whole") << "30" << "30";
        // Zero, negative and non-numeric torque are refused with one message. A comma is stored as
        // a dot.
        QTest::newRow("zero") << "0" << "";
        QTest::newRow("negative") << "-2" << "";
        QTest::newRow("text") << "abc" << "";
    }
    void torqueOk()
    {
        QFETCH(QString, text);
        QFETCH(QString, couple);
        plat::ScriptedDialogs dialogs;
        plat::StringList none;
        TSaisieCoupleRotationForm dlg;
        dlg.CouplesEssai = &none;
        dlg.show();
        dlg.LMDEditCouple->setText(text);
        dlg.BtnOKClick();
        if (couple.isEmpty()) {
            QCOMPARE(lastMessage(dialogs), QString("La valeur de couple est incorrecte !"));
            QVERIFY(dlg.isVisible());
        } else {
            QVERIFY(dialogs.shown().empty());
            QCOMPARE(dlg.Couple, couple);
            // With no bands used and no band set, the first band is chosen.
            QCOMPARE(dlg.Tranche, QString("2 à 3m"));
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
    }

    void torqueAllBandsUsed()
    {
        plat::StringList used;
        // Every band is marked as used, so the list ends up empty.
        for (const QString& b : TorqueBands())
            used.add(b + "=1");
        TSaisieCoupleRotationForm dlg;
        dlg.CouplesEssai = &used;
        dlg.show();
        QCOMPARE(dlg.LMDCBProfondeur->count(), 0);
        // With no band left to choose, OK is disabled.
        QVERIFY(!dlg.BtnOK->isEnabled());
    }

    // ---- real depth and raw lines -------------------------------------------------------
    void realDepth()
    {
        TfrmProfondeur dlg;
        dlg.SetDepth(1.5);
        // SetDepth shows two decimals with a dot.
        QCOMPARE(dlg.edtProfondeur->text(), QString("1.50"));
        dlg.edtProfondeur->clear();
        dlg.show();
        dlg.edtProfondeur->setFocus();
        QTest::keyClicks(dlg.edtProfondeur, "-2.35a");
        // Typing "-2.35a" keeps only "2.35", shown with a comma. The minus sign and the letter are
        // rejected, so the depth cannot be negative.
        QCOMPARE(dlg.edtProfondeur->text(), QString("2,35"));
        // GetDepth reads the comma form back as 2.35, and returns 0 for text that is not a number.
        QCOMPARE(dlg.GetDepth(), 2.35);
        dlg.edtProfondeur->setText("abc");
        QCOMPARE(dlg.GetDepth(), 0.0);
    }

    void measureLines_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("ok");
        // Each non-empty line must be "xc=rods": xc is a number, with a dot or a comma, and rods
        // is a whole number. Empty lines are skipped.
        QTest::newRow("good") << QStringList{"25=1", "12.5=1", "", "3,3=2"} << true;
        QTest::newRow("no equal") << QStringList{"25=1", "25"} << false;
        QTest::newRow("rods not whole") << QStringList{"25=1.5"} << false;
        QTest::newRow("xc not number") << QStringList{"a=1"} << false;
        QTest::newRow("empty xc") << QStringList{"=1"} << false;
    }
    void measureLines()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, ok);
        // CheckMeasureLines returns an empty result when the lines are good.
        QCOMPARE(CheckMeasureLines(lines).isEmpty(), ok);
        plat::ScriptedDialogs dialogs;
        TEditDonneesForm dlg;
        dlg.Memo1->setPlainText(lines.join('\n'));
        dlg.show();
        // accept() runs the same check. Bad lines give exactly one message and keep the dialog
        // open; good lines close it silently.
        dlg.accept();
        QCOMPARE(dlg.isVisible(), !ok);
        QCOMPARE(dialogs.shown().size(), size_t(ok ? 0 : 1));
    }
};

QTEST_MAIN(TestEntryDialogs)
#include "tst_entry_dialogs.moc"
