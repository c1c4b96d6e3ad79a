/*
 * Drives TConfigurationDlg against a Settings object and checks what each way of closing it leaves
 * behind: the Settings fields, the ini file at CheminConfigIni and the logo file at
 * CheminLogoCofrac(). Each test builds a Settings, shows the dialog, sets widgets or clicks
 * buttons directly, then presses OK or Cancel or calls reject(). plat::ScriptedDialogs records
 * each message box shown and answers file requests in the order queued with answerFile, so no test
 * waits on a user. HOME points at one temporary directory for the whole run, and init/cleanup give
 * each test function and data row its own empty data directory.
 */
#include "model/ui/ConfigurationDlg.h"
#include "model/ui/ImageBox.h"
#include "model/IniFile.h"
#include "platform/Dialogs.h"
#include "support/ScriptedDialogs.h"
#include "support/SettingsFixtures.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::encodeEtalon;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

// Encodes a w by h picture as BMP bytes, used as a logo that differs from the default one.
QByteArray bmpBytes(int w, int h)
{
    return testsupport::pictureBytes(w, h, "bmp");
}

} // namespace

class TestConfigDlg : public QObject {
    Q_OBJECT
private:
    // HOME is pointed here for the whole run; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_home;
    // Created in init and deleted in cleanup, so each test function and each data row starts with
    // no Configuration.ini and no logo file.
    QTemporaryDir* m_data = nullptr;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showFillsControls();
    void showDropsTypedValues();
    void cofracTickEnables();
    void defaultLogoThenCancel();
    void chargeLogoKeepsBytes();
    void chargeLogoRefusedUnread_data();
    void chargeLogoRefusedUnread();
    void okWritesFiles();
    void mentionLines_data();
    void mentionLines();
    void conditionChecks_data();
    void conditionChecks();
    void invalidConditionBlocksOk();
    void enterInEditChecked();
    void focusOutChecked();
    void calibrationLoad();
    void calibrationInvalid();
    void portBeyondListKept();
    void emptyReportsFolder();
    void writeFailureKeepsDialogOpen();
};

void TestConfigDlg::initTestCase()
{
    // Done once before any test, so every dialog built later sees the same temporary home.
    qputenv("HOME", m_home.path().toUtf8());
}

void TestConfigDlg::init()
{
    m_data = new QTemporaryDir;
    // The ini sits in a subfolder that does not exist yet, so QFile::exists(CheminConfigIni) stays
    // false until something writes the configuration.
    CheminConfigIni = m_data->filePath("Strativore/Configuration.ini");
}

void TestConfigDlg::cleanup()
{
    delete m_data;
    m_data = nullptr;
    // The path pointed into the directory just deleted; clearing it keeps a later test from
    // reusing it.
    CheminConfigIni.clear();
}

// Checks that show() copies Settings into the controls. PortOSD 3 shows as "COM4" because the 16
// entries run from COM1 at index 0; NombreSignatures 3 checks button id 2, one below the count;
// the mention lines are joined with line breaks, the empty one included.
void TestConfigDlg::showFillsControls()
{
    Settings s;
    // No Configuration.ini exists yet in the fresh data directory; the fields set after this call
    // override whatever it produced.
    s.FormCreate();
    s.PortOSD = 3;
    s.LiaisonGPS = true;
    s.ModeleGPS = 0;
    s.TaillePolices = 80;
    s.NombreSignatures = 3;
    s.MiseEnPage[mpSynthese] = false;
    s.MentionsCofrac = QStringList{"a", "", "c"};
    TConfigurationDlg dlg(s);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Options et valeurs par défaut"));
    QCOMPARE(dlg.NoteBook->count(), 5);
    QCOMPARE(dlg.NoteBook->currentIndex(), 0);
    QCOMPARE(dlg.CBPortOSD->count(), 16);
    QCOMPARE(dlg.CBPortOSD->itemText(15), QString("COM16"));
    QCOMPARE(dlg.CBPortOSD->currentText(), QString("COM4"));
    QVERIFY(dlg.LMDCBGPS->isChecked());
    QCOMPARE(dlg.CBModeleGPS->currentText(), QString("Mirvane"));
    QCOMPARE(dlg.SpinPolice->value(), 80);
    QCOMPARE(dlg.LMDRGNbreSignaturesGroup->checkedId(), 2);
    QVERIFY(!dlg.CLOptionsRapItems[mpSynthese]->isChecked());
    QVERIFY(dlg.CLOptionsRapItems[mpPenetrogramme]->isChecked());
    QCOMPARE(dlg.MemoMentionsCofrac->toPlainText(), QString("a\n\nc"));
    QCOMPARE(dlg.LabOrboPdsMouton->text(), QString("64"));
    QCOMPARE(dlg.LabOrboHChute->text(), QString("750"));
    QCOMPARE(dlg.LMDBrowseEdit->text(), s.RepertoireRapports);
    QCOMPARE(dlg.edtSurfacePointe->maxLength(), 8);
    QCOMPARE(dlg.EditNumCofrac->maxLength(), 50);
    QCOMPARE(dlg.LogoCofracDef->isEmpty(), false);
    dlg.reject();
}

// Values typed on a later tab and then cancelled must not reach Settings or disk, and showing the
// dialog again refills every control from Settings and returns to the first tab.
void TestConfigDlg::showDropsTypedValues()
{
    Settings s;
    TConfigurationDlg dlg(s);
    plat::ScriptedDialogs dialogs;
    dlg.show();
    dlg.NoteBook->setCurrentIndex(3);
    dlg.EditCartouche1->setText("typed");
    dlg.EditEtalonnePar->setText("typed");
    dlg.SpinMargeG->setValue(44);
    QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!QFile::exists(CheminConfigIni));
    // SpinMargeG edits Marge: 44 was typed, but Cancel leaves the default 10.
    QCOMPARE(int(s.Marge), 10);
    dlg.show();
    QCOMPARE(dlg.NoteBook->currentIndex(), 0);
    QCOMPARE(dlg.EditCartouche1->text(), s.Cartouche1);
    QCOMPARE(dlg.EditEtalonnePar->text(), s.EtalonnePar);
    QCOMPARE(dlg.SpinMargeG->value(), 10);
    dlg.reject();
}

// Ticking the COFRAC box enables its four controls and unticking disables them again; the dialog
// starts with the box unticked as a default Settings leaves it.
void TestConfigDlg::cofracTickEnables()
{
    Settings s;
    TConfigurationDlg dlg(s);
    dlg.show();
    QWidget* controls[] = {dlg.BtnChargeLogoCofrac, dlg.BtnLogoDefCofrac, dlg.EditNumCofrac,
                           dlg.MemoMentionsCofrac};
    for (QWidget* w : controls)
        QVERIFY(!w->isEnabled());
    dlg.LMDCBCofrac->click();
    for (QWidget* w : controls)
        QVERIFY(w->isEnabled());
    dlg.LMDCBCofrac->click();
    for (QWidget* w : controls)
        QVERIFY(!w->isEnabled());
    dlg.reject();
}

// The default-logo button changes only the dialog's working copy; Cancel must keep the BMP bytes
// in Settings and write no logo file.
void TestConfigDlg::defaultLogoThenCancel()
{
    Settings s;
    const QByteArray bmp = bmpBytes(30, 20);
    s.LogoCofrac = bmp;
    s.RapportCofrac = true;
    TConfigurationDlg dlg(s);
    dlg.show();
    QCOMPARE(dlg.LogoCofracDef->imageWidth(), 30);   // a BMP logo shows too
    dlg.BtnLogoDefCofrac->click();
    QCOMPARE(dlg.workingLogo(), Settings::DefaultLogoCofrac());
    // The shown picture changed too, since the default logo is not 30 pixels wide.
    QVERIFY(dlg.LogoCofracDef->imageWidth() != 30);
    dlg.CancelBtn->click();
    QCOMPARE(s.LogoCofrac, bmp);
    QVERIFY(!QFile::exists(CheminLogoCofrac()));
}

// The first file request is answered as cancelled, which must leave the working logo equal to the
// stored one; the second loads a file with an upper-case extension. The working logo and the saved
// file must hold the file's exact bytes, not a re-encoding.
void TestConfigDlg::chargeLogoKeepsBytes()
{
    Settings s;
    s.RapportCofrac = true;
    const QString path = m_data->filePath("logo.BMP");
    const QByteArray bmp = bmpBytes(12, 7);
    writeBytes(path, bmp);
    plat::ScriptedDialogs dialogs;
    dialogs.answerFile(plat::FileDialogResult());   // cancelled: nothing changes
    dialogs.answerFile(path);
    TConfigurationDlg dlg(s);
    dlg.show();
    dlg.BtnChargeLogoCofrac->click();
    QCOMPARE(dlg.workingLogo(), s.LogoCofrac);
    dlg.BtnChargeLogoCofrac->click();
    QCOMPARE(dlg.workingLogo(), bmp);
    QCOMPARE(dlg.LogoCofracDef->imageWidth(), 12);
    // The filter lists each extension in both cases, so upper-case names such as logo.BMP stay
    // visible on case-sensitive systems.
    QVERIFY(dialogs.fileRequests().at(0).filter.contains("*.bmp *.BMP"));
    QVERIFY(dialogs.fileRequests().at(0).filter.contains("*.jpeg *.JPEG"));
    dlg.OKBtn->click();
    QCOMPARE(s.LogoCofrac, bmp);
    QCOMPARE(readBytes(CheminLogoCofrac()), bmp);
}

// Each row plants, through testsupport::plantUnreadable, a different path that must be refused
// without being read.
void TestConfigDlg::chargeLogoRefusedUnread_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("link to /dev/zero") << "zero";
    QTest::newRow("1 GB sparse file") << "sparse";
}

void TestConfigDlg::chargeLogoRefusedUnread()
{
    // A chosen logo that is no regular file, or larger than any picture, is refused with the
    // message of a file that cannot be opened, without being read; the logo stays.
    QFETCH(QString, planted);
    Settings s;
    s.RapportCofrac = true;
    const QString path = m_data->filePath("logo.jpg");
    QVERIFY(testsupport::plantUnreadable(path, planted, bmpBytes(12, 7)));
    plat::ScriptedDialogs dialogs;
    dialogs.answerFile(path);
    TConfigurationDlg dlg(s);
    dlg.show();
    // Captured after show(), so the comparison covers the working copy the dialog filled from
    // Settings.
    const QByteArray before = dlg.workingLogo();
    ::alarm(20);   // a read that blocks ends the test program instead of holding it
    dlg.BtnChargeLogoCofrac->click();
    ::alarm(0);
    QCOMPARE(dialogs.shownTexts(), QStringList{QStringLiteral("Impossible d'ouvrir le fichier ") + path + u'.'});
    QCOMPARE(dlg.workingLogo(), before);
}

// Changes controls on several tabs, then OK: one warning about the restart is shown, Settings
// holds the new values, and a second Settings loaded from disk reads the same values back. The
// leading spaces of Pages2 must survive the round trip, and button id 1 gives NombreSignatures 2
// by the same id-plus-one rule seen in showFillsControls.
void TestConfigDlg::okWritesFiles()
{
    Settings s;
    s.FormCreate();
    plat::ScriptedDialogs dialogs;
    TConfigurationDlg dlg(s);
    dlg.show();
    dlg.CBPortGPS->setCurrentIndex(15);
    dlg.LMDCBBMS->setChecked(true);
    dlg.SpinMargeH->setValue(25);
    dlg.EditPages2->setText("  12, rue X");
    QCOMPARE(dlg.EditEtalonnePar->text(), QStringLiteral("<Laboratoire d'étalonnage et numéro d'accréditation>"));
    dlg.EditEtalonnePar->setText("Labo Métrologie Sud, accréditation n° 2-1234");
    dlg.CLOptionsRapItems[mpCartouche]->setChecked(false);
    dlg.LMDRGNbreSignaturesGroup->button(1)->click();
    dlg.MemoMentionsCofrac->setPlainText("L1\nL2");
    dlg.OKBtn->click();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(int(dialogs.shown().size()), 1);
    QCOMPARE(dialogs.shown().front().text,
             QStringLiteral("Les changements ne prendront effet qu'au prochain démarrage du logiciel."));
    QCOMPARE(dialogs.shown().front().type, plat::MsgType::Warning);
    QCOMPARE(int(s.PortGPS), 15);
    QVERIFY(s.LiaisonBMS);
    QCOMPARE(s.NombreSignatures, 2);
    QVERIFY(!s.MiseEnPage[mpCartouche]);
    // Left untouched in the dialog, so it keeps the value FormCreate gave it.
    QVERIFY(s.MiseEnPage[mpSchemaReseau]);
    QCOMPARE(s.MentionsCofrac, (QStringList{"L1", "L2"}));
    // No logo was loaded, so OK writes the default logo to the logo file.
    QCOMPARE(readBytes(CheminLogoCofrac()), Settings::DefaultLogoCofrac());
    Settings again;
    again.FormCreate();
    QCOMPARE(int(again.PortGPS), 15);
    QCOMPARE(int(again.MargeH), 25);
    QCOMPARE(again.Pages2, QString("  12, rue X"));
    QCOMPARE(again.EtalonnePar, QStringLiteral("Labo Métrologie Sud, accréditation n° 2-1234"));
    QCOMPARE(again.MentionsCofrac, (QStringList{"L1", "L2"}));
    QCOMPARE(again.NombreSignatures, 2);
}

// "one empty line kept" and "emptied" both end with an empty memo yet expect {""} and an empty
// list, so the result depends on whether the memo was edited. Of the final line breaks typed, one
// is dropped: "L1\n\n" gives {"L1", ""}.
void TestConfigDlg::mentionLines_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("typed");   // null: left as shown
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty last line kept") << QStringList{"x", ""} << QString() << QStringList{"x", ""};
    QTest::newRow("empty inner line kept") << QStringList{"a", "", "c"} << QString()
                                           << QStringList{"a", "", "c"};
    QTest::newRow("one empty line kept") << QStringList{""} << QString() << QStringList{""};
    QTest::newRow("final line break") << QStringList() << "L1\nL2\n" << QStringList{"L1", "L2"};
    QTest::newRow("two final breaks") << QStringList() << "L1\n\n" << QStringList{"L1", ""};
    QTest::newRow("emptied") << QStringList{"a"} << "" << QStringList();
}

void TestConfigDlg::mentionLines()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    Settings s;
    s.MentionsCofrac = stored;
    plat::ScriptedDialogs dialogs;
    TConfigurationDlg dlg(s);
    dlg.show();
    if (!typed.isNull())
        dlg.MemoMentionsCofrac->setPlainText(typed);
    dlg.OKBtn->click();
    QCOMPARE(s.MentionsCofrac, expected);
    IniFile ini(CheminConfigIni);
    ini.load();
    // The default -7 can never equal a list size, so a missing NbLignesMentions key fails the
    // comparison instead of passing by chance.
    QCOMPARE(ini.readInteger("Cofrac", "NbLignesMentions", -7), int(expected.size()));
}

// "shown" is the edit's text after its check: a comma becomes a point even when the value is
// refused, as in 1000,5 to 1000.5. The rows bracket the limits: surface 0 and 1000.5 refused,
// 0.001 and 1000 accepted; rod 0 accepted, -1 refused; anvil 2.5 accepted, 5000 refused.
void TestConfigDlg::conditionChecks_data()
{
    QTest::addColumn<int>("edit");   // 0 surface, 1 rod, 2 anvil, 3 point
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("shown");
    QTest::newRow("surface 0") << 0 << "0" << false << "0";
    QTest::newRow("surface 0.001") << 0 << "0.001" << true << "0.001";
    QTest::newRow("surface 1000") << 0 << "1000" << true << "1000";
    QTest::newRow("surface 1000,5") << 0 << "1000,5" << false << "1000.5";
    QTest::newRow("surface abc") << 0 << "abc" << false << "abc";
    QTest::newRow("rod 0") << 1 << "0" << true << "0";
    QTest::newRow("rod -1") << 1 << "-1" << false << "-1";
    QTest::newRow("anvil 2,5") << 2 << "2,5" << true << "2.5";
    QTest::newRow("anvil 5000") << 2 << "5000" << false << "5000";
    QTest::newRow("point abc") << 3 << "abc" << false << "abc";
}

void TestConfigDlg::conditionChecks()
{
    QFETCH(int, edit);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, shown);
    Settings s;
    plat::ScriptedDialogs dialogs;
    TConfigurationDlg dlg(s);
    dlg.show();
    // The edits, Settings fields and message formats are listed in the same order as the edit
    // column, so one index picks all three.
    QLineEdit* edits[] = {dlg.edtSurfacePointe, dlg.edtMasseTiges, dlg.edtEnclume, dlg.edtMassePointe};
    QString* fields[] = {&s.SurfacePointe, &s.MasseTige, &s.PoidsEnclume, &s.MassePointe};
    const char* messages[] = {"%1 est une surface de pointe incorrecte", "%1 est une masse de tige incorrecte",
                              "%1 est une masse d'enclume incorrecte", "%1 est une masse de pointe incorrecte"};
    const QString before = *fields[edit];
    edits[edit]->setText(text);
    // The exit handlers are called directly, so their bool result and side effects are checked
    // without moving focus.
    bool result = false;
    switch (edit) {
    case 0: result = dlg.edtSurfacePointeExit(); break;
    case 1: result = dlg.edtMasseTigesExit(); break;
    case 2: result = dlg.edtEnclumeExit(); break;
    default: result = dlg.edtMassePointeExit(); break;
    }
    QCOMPARE(result, accepted);
    QCOMPARE(edits[edit]->text(), shown);
    // A refused value leaves the field as it was; an accepted one is stored at once as the
    // normalised text.
    QCOMPARE(*fields[edit], accepted ? shown : before);
    if (accepted) {
        QVERIFY(dialogs.shown().empty());
    } else {
        QCOMPARE(int(dialogs.shown().size()), 1);
        // The message quotes the normalised text, not the typed one.
        QCOMPARE(dialogs.shown().front().text, QString::fromUtf8(messages[edit]).arg(shown));
    }
    // Accepted at once: Cancel keeps it.
    dlg.reject();
    QCOMPARE(*fields[edit], accepted ? shown : before);
}

// OK with a refused surface must keep the dialog open, show one message, leave SurfacePointe at
// its default "20" and write nothing, then switch to tab 4 and focus the faulty edit. A valid
// "15,5" afterwards is stored and written as "15.5".
void TestConfigDlg::invalidConditionBlocksOk()
{
    Settings s;
    plat::ScriptedDialogs dialogs;
    TConfigurationDlg dlg(s);
    dlg.show();
    dlg.edtSurfacePointe->setText("0");
    dlg.OKBtn->click();
    QVERIFY(dlg.isVisible());
    QCOMPARE(int(dialogs.shown().size()), 1);
    QCOMPARE(dialogs.shown().front().text, QString("0 est une surface de pointe incorrecte"));
    QCOMPARE(s.SurfacePointe, QString("20"));
    QVERIFY(!QFile::exists(CheminConfigIni));
    QCOMPARE(dlg.NoteBook->currentIndex(), 4);
    // QTRY_COMPARE polls, since the focus may move only once pending events have run.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg.edtSurfacePointe));
    dlg.edtSurfacePointe->setText("15,5");
    dlg.OKBtn->click();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(s.SurfacePointe, QString("15.5"));
    IniFile ini(CheminConfigIni);
    ini.load();
    QCOMPARE(ini.readString("Conditions essai def", "SurfacePointe", {}), QString("15.5"));
}

// Return in a condition edit must run the check, not close the dialog the way a default button
// would.
void TestConfigDlg::enterInEditChecked()
{
    Settings s;
    plat::ScriptedDialogs dialogs;
    TConfigurationDlg dlg(s);
    dlg.open();
    // The key click goes to the focused window, so the dialog must be active before typing.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.NoteBook->setCurrentIndex(4);
    dlg.edtMasseTiges->setFocus();
    dlg.edtMasseTiges->setText("abc");
    QTest::keyClick(dlg.edtMasseTiges, Qt::Key_Return);
    // Lets anything queued by the Return key run before the checks below.
    QCoreApplication::processEvents();
    QVERIFY(dlg.isVisible());
    QCOMPARE(int(dialogs.shown().size()), 1);
    QCOMPARE(dialogs.shown().front().text, QString("abc est une masse de tige incorrecte"));
    QCOMPARE(s.MasseTige, QString("6"));
    QVERIFY(!QFile::exists(CheminConfigIni));
    dlg.reject();
}

// Tab out of an edit runs its check: "12,5" is stored as "12.5" without a message, while "-3"
// shows one message, takes the focus back and keeps the old value.
void TestConfigDlg::focusOutChecked()
{
    Settings s;
    plat::ScriptedDialogs dialogs;
    TConfigurationDlg dlg(s);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.NoteBook->setCurrentIndex(4);
    dlg.edtEnclume->setFocus();
    dlg.edtEnclume->setText("12,5");
    QTest::keyClick(dlg.edtEnclume, Qt::Key_Tab);   // leaves the edit
    QTRY_COMPARE(s.PoidsEnclume, QString("12.5"));
    QCOMPARE(dlg.edtEnclume->text(), QString("12.5"));
    QVERIFY(dialogs.shown().empty());
    dlg.edtEnclume->setFocus();
    dlg.edtEnclume->setText("-3");
    QTest::keyClick(dlg.edtEnclume, Qt::Key_Tab);
    QTRY_COMPARE(int(dialogs.shown().size()), 1);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg.edtEnclume));
    QCOMPARE(s.PoidsEnclume, QString("12.5"));
    // Gives the event loop time to run a second check if the refocus triggered one; the count must
    // still be 1.
    QTest::qWait(20);
    QCOMPARE(int(dialogs.shown().size()), 1);   // the refocus does not check again

    // A click on Cancel leaves the edit: an acceptable value is kept, silently.
    dlg.edtEnclume->setText("13");
    // Moving the focus to Cancel runs the exit check first, so "13" reaches Settings even though
    // the dialog then closes without writing the ini.
    QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(s.PoidsEnclume, QString("13"));
    QCOMPARE(int(dialogs.shown().size()), 1);
    QVERIFY(!QFile::exists(CheminConfigIni));
}

// Only the first line of the calibration file counts. The ini holds the line and Settings keeps
// the loaded values even after Cancel, so loading a calibration writes it at once rather than
// waiting for OK.
void TestConfigDlg::calibrationLoad()
{
    Settings s;
    const QString path = m_data->filePath("data.Etalon");
    const QString line = encodeEtalon({"SN-7", "02/03/2025", "63.5", "760"});
    writeBytes(path, line.toLatin1() + "\r\nsecond line\r\n");
    plat::ScriptedDialogs dialogs;
    dialogs.answerFile(path);
    TConfigurationDlg dlg(s);
    dlg.show();
    dlg.LMDBtnchargeEtalonOrbo->click();
    const plat::FileDialogRequest& request = dialogs.fileRequests().at(0);
    QCOMPARE(request.title, QStringLiteral("Chargement de nouvelles données d'étalonnage Orbo"));
    QVERIFY(request.filter.contains("*.Etalon *.etalon *.ETALON"));
    QVERIFY(dialogs.shown().empty());
    QVERIFY(s.EtalonOrboValide);
    QCOMPARE(dlg.LabOrboNumSerie->text(), QString("SN-7"));
    QCOMPARE(dlg.LabOrboHChute->text(), QString("760"));
    dlg.CancelBtn->click();
    IniFile ini(CheminConfigIni);
    ini.load();
    QCOMPARE(ini.readString("Etalon", "Orbo", {}), line);
    QCOMPARE(s.EtalonOrboPoidsMouton, QString("63.5"));
}

// A file with bad content gives the invalid-file message and leaves Settings, the labels (mass
// still the default 64) and the disk untouched; a missing file gives one error box.
void TestConfigDlg::calibrationInvalid()
{
    Settings s;
    const QString path = m_data->filePath("bad.etalon");
    writeBytes(path, encodeEtalon({"SN-7", "d", "63.5", "760"}, -1, 1).toLatin1() + "\r\n");
    plat::ScriptedDialogs dialogs;
    dialogs.answerFile(path);
    dialogs.answerFile(m_data->filePath("missing.Etalon"));
    TConfigurationDlg dlg(s);
    dlg.show();
    dlg.LMDBtnchargeEtalonOrbo->click();
    QCOMPARE(int(dialogs.shown().size()), 1);
    QCOMPARE(dialogs.shown().front().text,
             QStringLiteral("Le fichier d'étalonnage est invalide ou inaccessible..."));
    QVERIFY(!s.EtalonOrboValide);
    QCOMPARE(dlg.LabOrboPdsMouton->text(), QString("64"));
    QVERIFY(!QFile::exists(CheminConfigIni));
    dlg.LMDBtnchargeEtalonOrbo->click();   // unreadable: the error box of the guard
    QCOMPARE(int(dialogs.shown().size()), 2);
    QCOMPARE(dialogs.shown().back().type, plat::MsgType::Error);
    QVERIFY(!s.EtalonOrboValide);
    dlg.reject();
}

// Port 44 has no entry among the 16, so nothing is selected (index -1); OK must keep 44 in
// Settings and the ini instead of storing the empty selection.
void TestConfigDlg::portBeyondListKept()
{
    Settings s;
    s.PortBMS = 44;
    plat::ScriptedDialogs dialogs;
    TConfigurationDlg dlg(s);
    dlg.show();
    QCOMPARE(dlg.CBPortBMS->currentIndex(), -1);
    dlg.OKBtn->click();
    QCOMPARE(int(s.PortBMS), 44);
    IniFile ini(CheminConfigIni);
    ini.load();
    QCOMPARE(ini.readInteger("Communication", "Port-BMS", 0), 44);
}

// The browse answer comes back with a trailing slash appended. Emptying the edit must restore the
// default folder, not "/", which an empty path plus that slash would give.
void TestConfigDlg::emptyReportsFolder()
{
    Settings s;
    plat::ScriptedDialogs dialogs;
    dialogs.answerFile(m_data->filePath("reports"));
    TConfigurationDlg dlg(s);
    dlg.show();
    QTest::mouseClick(dlg.BtnBrowseRapports, Qt::LeftButton);
    QCOMPARE(dlg.LMDBrowseEdit->text(), m_data->filePath("reports") + "/");
    dlg.LMDBrowseEdit->setText("");
    dlg.OKBtn->click();
    QCOMPARE(s.RepertoireRapports, Settings::DefaultRepertoireRapports());
    QVERIFY(s.RepertoireRapports != "/");
}

void TestConfigDlg::writeFailureKeepsDialogOpen()
{
    Settings s;
    writeBytes(m_data->filePath("blocker"), "x");
    CheminConfigIni = m_data->filePath("blocker/Configuration.ini");
    plat::ScriptedDialogs dialogs;
    TConfigurationDlg dlg(s);
    dlg.show();
    dlg.SpinMargeG->setValue(20);
    dlg.edtSurfacePointe->setText(QStringLiteral("15"));
    dlg.OKBtn->click();
    QVERIFY(dlg.isVisible());
    QCOMPARE(int(dialogs.shown().size()), 1);
    QCOMPARE(dialogs.shown().front().text, "Impossible d'écrire dans " + CheminConfigIni + ".");
    // The settings in force are those from before the dialog, the test conditions included.
    QCOMPARE(int(s.Marge), 10);
    // Compared with a fresh Settings, so the check holds whatever the default surface is.
    QCOMPARE(s.SurfacePointe, Settings().SurfacePointe);
    dlg.reject();
}

// Creates the QApplication the widgets need, then runs every private slot in order.
QTEST_MAIN(TestConfigDlg)
#include "tst_configdlg.moc"
