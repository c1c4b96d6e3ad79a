// The test view: loading a test into the controls, the exports, the edit handlers.
#include "view/AfficheEssai.h"
#include "view/CsvExport.h"
#include "view/ZoneDialog.h"
#include "view/EntryDialogs.h"

#include "model/TextNumbers.h"
#include "model/ui/ImageBox.h"
#include "model/RapportPenetro.h"
#include "platform/chart/ChartWidget.h"
#include "view/penetro/CourbesRef.h"
#include "support/FakeMainWindowLink.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"
#include "platform/Guard.h"
#include "platform/Locale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QPainter>
#include <QSet>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A function B test with blows, zones, torques, a pipe and a water level.
void fillRichTest(TTestPenetro& t)
{
    // Lengths are kept as millimetre text, so the pre-hole of 500 and the target of 3000 are shown
    // by the form as 0.500 and 3.000 metres.
    t.NumEssai = "12";
    t.PoidsMouton = "64";
    t.MasseTige = "6";
    t.ProfPreTrou = "500";
    t.ProfVisee = "3000";
    t.NbrTiges = "3";
    QStringList blows, drops;
    double total = 0;
    // Sixty blows: 20 of 40 mm, 20 of 25 mm and 20 of 12.5 mm, a total of 800 + 500 + 250 = 1550
    // mm, which the load test expects as 1.550 m reached and 1.5500 in the last grid row.
    for (int i = 0; i < 60; ++i) {
        const double xc = i < 20 ? 40 : (i < 40 ? 25 : 12.5);
        // The rod count comes from the depth driven before this blow, one more per full 1000 mm;
        // the blow at 1000 mm is the first on 2 rods.
        const int rods = 1 + int(total / 1000);
        blows << FloatToStrDot(xc) + "=" + QString::number(rods);
        drops << "750";
        total += xc;
    }
    t.Mesures = blows;
    t.HauteursChute = drops;
    t.NbrCoups = "60";
    t.ProfAtteinte = FormatFloatDot("0", total);
    // Two zones with a limit of 1 give the gauge values that loadFillsEveryControl expects:
    // maximum 3, height 63, value 1.
    t.Zones = QStringList{"q2;0.6;Sable fin;DC1;DC1q2", "q3;1.5;Grave;A1;A1thq3"};
    t.LimiteRemblai = 1;
    t.Couples = QStringList{"2 à 3m=12.5", "3 à 4m=20"};
    t.ProfCanalisation1 = "1.200";
    t.DiametreCanalisation1 = "300";
    t.LibeleCanalisation1 = "EU 300";
    t.ProfNiveauEau = "0.900";
    t.PosXNiveauEau = "20";
    // Stored as a quoted, comma-separated list; the memo shows it as two lines without the quotes.
    t.Observations = "\"Terrain sec\",Beau";
    t.Accreditation = "Cofrac";
    t.Operateur = "DUPONT";
    t.Adresse = "Rue des Lilas";
    t.TypeOuvrage = "Eaux pluviales";
    t.ResultatRemblai = 1;
    t.ResultatEnrobage = 2;
    // Half a day past midnight, which the time picker shows as 12:00.
    t.DateEssai = plat::qDateToOle(QDate(2024, 5, 14)) + 0.5;
    // With ProfAuto on, the graph depth is computed on load: reached 1550 plus pre-hole 500 gives
    // 2050.
    t.ProfAuto = true;
}

// Encodes a solid-colour JPEG of the given size in memory. Several tests compare stored photo
// bytes with a fresh call of the same size, so they rely on the encoder giving equal bytes for
// equal input.
QByteArray jpegOf(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG");
    return bytes;
}

} // namespace

// Drives the real test form over a two-test job whose first test is filled by fillRichTest.
// ScriptedDialogs records message boxes and answers file requests, and the fake main-window link
// records node text and image, so no real window or box waits for a user. Each slot gets a fresh
// job, form and link from init.
class TestTestView : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::optional<testsupport::FakeMainWindowLink> m_link;   // a new one for each test
    // The form reaches the job through the global RapportPenetro, which init sets before building
    // the form and cleanup clears before destroying the job.
    std::unique_ptr<TRapportPenetro> m_job;
    std::unique_ptr<TAfficheEssaiForm> m_form;
    // Points into m_job; it is only valid between init and cleanup.
    TTestPenetro* m_test = nullptr;

    TAfficheEssaiForm& form() { return *m_form; }

    // Reloads the current test into every control; slots call it again after changing m_test
    // fields directly, so the controls show the new values.
    void show() { form().ShowCurrentTest(); }

    // Types text into an edit as the user would and leaves it with Tab.
    void typeAndLeave(QLineEdit* edit, const QString& text)
    {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        // Delete on the selection empties the edit, because keyClicks with an empty text would
        // leave the old text in place.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
        // A FocusOut event sent by hand runs the edit's leave handling without another widget
        // having to take the focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }

    // Gives an empty text when the grid has no item at that position, so a short grid fails the
    // comparison instead of dereferencing null.
    QString cell(QTableWidget* g, int r, int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Points the per-user data folder into the temporary directory. The scratch photo file
        // lives under it, and the photo tests remove, recreate and plant links there.
        qputenv("XDG_DATA_HOME", m_dir.filePath("share").toLocal8Bit());
        // The reference curves are loaded once for all slots.
        CurveTable::LoadBuiltinCourbesRef();
        plat::SetUserLocale(QLocale::c());
    }

    void init()
    {
        // A fresh link for each slot, so node text, node image and debug mode never carry over.
        m_link.emplace();
        m_job = std::make_unique<TRapportPenetro>();
        m_job->NomFichier = m_dir.filePath("CHANTIER.KLD");
        // Two tests: test 1 becomes current and is filled, and test 2 stays empty.
        // targetDepthEmptied and photoShownThroughTempFile switch to test 2 to see fields cleared.
        m_job->AddTest();
        m_job->AddTest();
        m_test = m_job->SetCurrentTest(1);
        fillRichTest(*m_test);
        // Set before the form is built, so the form is never built without a job.
        RapportPenetro = m_job.get();
        m_form = std::make_unique<TAfficheEssaiForm>();
        m_form->resize(1300, 800);
    }

    void cleanup()
    {
        // Torn down in reverse order: the form before the global it reads, and the global before
        // the job it points to.
        m_form.reset();
        RapportPenetro = nullptr;
        m_job.reset();
        m_link.reset();
    }

    // ---- load -------------------------------------------------------------------------
    void loadFillsEveryControl()
    {
        // Every expectation below follows from fillRichTest; the job must still be unmodified at
        // the end, although the load writes back the graph depth.
        show();
        TAfficheEssaiForm& f = form();
        QCOMPARE(f.edtNumEssai->text(), QString("12"));
        QCOMPARE(f.DatePick->date(), QDate(2024, 5, 14));
        QCOMPARE(f.TimePick->time(), QTime(12, 0));
        QCOMPARE(f.CBTypeOuvrage->currentText(), QString("Eaux pluviales"));
        QCOMPARE(f.EditAdresse->text(), QString("Rue des Lilas"));
        QCOMPARE(f.edtProfPreTrou->text(), QString("0.500"));
        QCOMPARE(f.edtProfVisee->text(), QString("3.000"));
        // The reached depth of 1550 mm is shown as 1.550 m.
        QCOMPARE(f.edtProfAtteinte->text(), QString("1.550"));
        QCOMPARE(f.edtProfGraphique->text(), QString("2.050"));   // reached + pre-hole
        QVERIFY(!f.edtProfGraphique->isEnabled());
        // The computed graph depth is stored back as millimetres with three decimals, yet Modifie
        // stays false.
        QCOMPARE(m_test->ProfGraphique, QString("2050.000"));
        QCOMPARE(f.edtNbrCoups->text(), QString("60"));
        // The quoted list "Terrain sec",Beau becomes two memo lines.
        QCOMPARE(f.Observations->toPlainText(), QString("Terrain sec\nBeau"));
        QCOMPARE(f.Accreditation->toPlainText(), QString("Cofrac"));
        QCOMPARE(f.cmbResultatRemblai->currentIndex(), 1);
        QCOMPARE(f.cmbResultatEnrobage->currentIndex(), 2);
        QCOMPARE(f.EditOperateur->text(), QString("DUPONT"));
        // The location defaults to the manhole radio, so its edit is enabled and the edit for
        // another location is not.
        QVERIFY(f.LMDRadioLocalisRegard->isChecked());
        QVERIFY(f.EditRegardAmont->isEnabled());
        QVERIFY(!f.LMDEditLocalisAutre->isEnabled());
        QCOMPARE(f.LMDCBPositionTest->currentIndex(), 1);
        QCOMPARE(f.edtSurfacePointe->text(), m_test->SurfacePointe);
        QVERIFY(f.LMDRBFonctionB->isChecked());
        // Under function B, the lower bound is labelled as a penetration; under function G,
        // loadCorrections shows the other two labels.
        QCOMPARE(f.lblBorneMin->text(), QString("Enfoncement min. :"));
        QCOMPARE(f.edtBorneMin->text(), QString("1"));
        QCOMPARE(f.edtBorneMax->text(), QString("0"));
        // Tab 1 shows under function B and tab 2 under function G, as loadCorrections shows from
        // the other side.
        QVERIFY(f.LMDPageControl->isTabVisible(1));
        QVERIFY(!f.LMDPageControl->isTabVisible(2));
        QVERIFY(!f.cmbResultatRemblai->isHidden());
        QVERIFY(f.BtnExportMPA->isHidden());
        QVERIFY(f.BtnShowData->isHidden());
        // grids and gauge
        QCOMPARE(f.Donnees->rowCount(), 60);
        // The first row is 40 mm = 0.0400 m; the last is the 1550 mm total = 1.5500 m.
        QCOMPARE(cell(f.Donnees, 0, 1), QString("0.0400"));
        QCOMPARE(cell(f.Donnees, 59, 1), QString("1.5500"));
        QCOMPARE(f.GrilleCouple->rowCount(), 2);
        QCOMPARE(cell(f.GrilleCouple, 0, 0), QString("2 à 3m"));
        QCOMPARE(f.GrilleCourbes1->rowCount(), 2);
        QCOMPARE(cell(f.GrilleCourbes1, 1, 4), QString("A1thq3"));
        QCOMPARE(f.LMDPgsRemblai->maximum(), 3);
        QCOMPARE(f.LMDPgsRemblai->height(), 63);
        QCOMPARE(f.LMDPgsRemblai->value(), 1);
        // chart through the chart layer
        QCOMPARE(f.Graphique->model().title, QString("  PENETROGRAMME 12  "));
        // Series1 has one point per blow: 60.
        QCOMPARE(f.Chart().Series1().count(), 60);
        QCOMPARE(f.Chart().Series8().count(), 1);
        QCOMPARE(f.Graphique->model().circles.size(), 1);
        QVERIFY(!m_job->Modifie);
        QVERIFY(!f.AffichageEnCours);
    }

    void emptyState()
    {
        // Shows the rich test first, so the empty state below has to clear controls that were
        // filled.
        show();
        m_job->TestCourant = nullptr;
        form().ShowCurrentTest();
        TAfficheEssaiForm& f = form();
        QVERIFY(f.edtNumEssai->text().isEmpty());
        QVERIFY(f.edtProfPreTrou->text().isEmpty());
        QVERIFY(f.LMDRBFonctionB->isChecked());
        // With no test, the automatic graph depth box is checked and the date falls back to today.
        QVERIFY(f.chkProfAuto->isChecked());
        QCOMPARE(f.GrilleCourbes1->rowCount(), 1);
        QCOMPARE(f.LMDPgsRemblai->height(), 0);
        QCOMPARE(f.LMDPgsRemblai->maximum(), 0);
        QCOMPARE(f.Donnees->rowCount(), 0);
        QCOMPARE(f.GrilleCouple->rowCount(), 0);
        QVERIFY(f.Observations->toPlainText().isEmpty());
        QCOMPARE(f.cmbResultatRemblai->currentIndex(), 0);
        QVERIFY(!f.chkRefus->isChecked());
        QVERIFY(f.PhotoPoint->isEmpty());
        QCOMPARE(f.DatePick->date(), QDate::currentDate());
        // A click on the gauge without zones changes nothing.
        f.LMDPgsRemblaiMouseDown(5);
        QVERIFY(!m_job->Modifie);
    }

    void intervalByExactText_data()
    {
        QTest::addColumn<QString>("pasH");
        QTest::addColumn<int>("index");
        // The interval combo is matched on the stored text as it stands: "0.10" with a dot finds
        // no item (-1), "0,10" finds index 2, and an empty step also selects index 2.
        QTest::newRow("point") << "0.10" << -1;
        QTest::newRow("comma") << "0,10" << 2;
        QTest::newRow("empty") << "" << 2;
        QTest::newRow("0.05") << "0.05" << 1;
    }
    void intervalByExactText()
    {
        QFETCH(QString, pasH);
        QFETCH(int, index);
        m_test->PasH = pasH;
        show();
        QCOMPARE(form().cmbh->currentIndex(), index);
    }

    void loadCorrections()
    {
        // Date 0 becomes now, kept without marking the job modified.
        m_test->DateEssai = 0;
        // Sampled before show; the date written on load must be no earlier, within a tolerance of
        // 1e-6 days.
        const double before = plat::Now();
        show();
        QVERIFY(m_test->DateEssai >= before - 1e-6);
        QCOMPARE(form().DatePick->date(), QDate::currentDate());
        QVERIFY(!m_job->Modifie);
        // Function G in MPa with a log scale: a lower bound of 0 is shown and stored as 0.01.
        m_test->FonctionG = 1;
        m_test->FonctionB = 0;
        m_test->Norme = false;
        m_test->EchelleLog = true;
        m_test->BorneMin = 0;
        show();
        // A log scale cannot start at 0, so the load stores and shows 0.01 instead.
        QCOMPARE(m_test->BorneMin, 0.01);
        QCOMPARE(form().edtBorneMin->text(), QString("0.01"));
        QCOMPARE(form().lblBorneMin->text(), QString("\"Mpa\" min. :"));
        QVERIFY(!form().BtnExportMPA->isHidden());
        QVERIFY(!form().LMDPageControl->isTabVisible(1));
        QVERIFY(form().LMDPageControl->isTabVisible(2));
        QVERIFY(form().cmbResultatRemblai->isHidden());
        QVERIFY(form().rbNonNorme->isChecked());
        QVERIFY(form().rbEchLog->isChecked());
        // On a linear scale, a lower bound of 0 is kept.
        m_test->EchelleLog = false;
        m_test->BorneMin = 0;
        show();
        QCOMPARE(m_test->BorneMin, 0.0);
        // Blow counts: linear, scale buttons off.
        m_test->Norme = true;
        show();
        QCOMPARE(form().lblBorneMin->text(), QString("Nb coups min. :"));
        QVERIFY(form().rbEchLin->isChecked());
        QVERIFY(!form().rbEchLog->isEnabled());
        QVERIFY(form().BtnExportMPA->isHidden());
        // None of the corrections above mark the job modified.
        QVERIFY(!m_job->Modifie);
    }

    void automaticGraphDepth()
    {
        // Reached 3200 plus pre-hole 500 gives 3.700 m, and the pipe at 2.0 m with a 400 mm
        // diameter stays above that. The water level at 4.1 m is deeper than both, so it sets the
        // graph depth.
        m_test->ProfAtteinte = "3200";
        m_test->ProfPreTrou = "500";
        m_test->ProfCanalisation1 = "2.0";
        m_test->DiametreCanalisation1 = "400";
        m_test->ProfNiveauEau = "4.1";
        show();
        QCOMPARE(form().edtProfGraphique->text(), QString("4.100"));
        QCOMPARE(m_test->ProfGraphique, QString("4100.000"));
    }

    // A test without target depth shows none, not the previous test's.
    void targetDepthEmptied()
    {
        show();
        QCOMPARE(form().edtProfVisee->text(), QString("3.000"));
        // Test 2 has no target depth, so the edit must be emptied rather than keep 3.000.
        m_job->SetCurrentTest(2);
        show();
        QVERIFY(form().edtProfVisee->text().isEmpty());
    }

    void photoShownThroughTempFile()
    {
        m_test->Photo = jpegOf(40, 30);
        // The data folder is removed first, so show has to create it before writing the scratch
        // photo.
        QDir(m_dir.filePath("share")).removeRecursively();
        show();
        const QString path = TAfficheEssaiForm::TempPhotoPath();
        QCOMPARE(testsupport::readBytes(path), m_test->Photo);   // data folder created first
        QCOMPARE(form().PhotoPoint->fileName(), path);
        QCOMPARE(form().PhotoPoint->imageWidth(), 40);
        // Test 2 has no photo: the picture box clears, but the scratch file stays.
        m_job->SetCurrentTest(2);
        show();
        QVERIFY(form().PhotoPoint->isEmpty());
        QVERIFY(QFile::exists(path));   // left in place
    }

    // A double-click on "Date :" tells where the test's date comes from.
    void dateInformation()
    {
        show();
        form().show();
        // Created before the double-clicks, so both boxes are recorded instead of shown.
        plat::ScriptedDialogs dialogs;
        // An acquisition date of 0 gives the "unknown" text. A set date gives the second text,
        // which contains that date as day/month/year.
        m_test->DateAcquisition = 0;
        QTest::mouseDClick(form().Label3, Qt::LeftButton);
        m_test->DateAcquisition = plat::qDateToOle(QDate(2023, 7, 5)) + 0.75;
        QTest::mouseDClick(form().Label3, Qt::LeftButton);
        QCOMPARE(dialogs.shownTexts(),
                 (QStringList{"Date réelle non connue : essai réalisé avec Strativore V8 en version antérieure à 8.00.29",
                              "Date réelle de l'essai : 05/07/2023\n\n"   // the box shows CR LF as one break
                              "Cette date correspond à la date d'acquisition sur Quilo\n"
                              "ou à celle de récupération de l'essai depuis un boitier Orbo."}));
        // Both boxes are informational, not warnings.
        for (const auto& box : dialogs.shown())
            QCOMPARE(box.type, plat::MsgType::Information);
    }

    // ---- exports ----------------------------------------------------------------------
    void proposedNames_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("num");
        QTest::addColumn<QString>("name");
        // The proposed name is the job's base name without folder or extension, then the part,
        // then the test number.
        QTest::newRow("new job") << "NOUVEAU.KLD" << csvexport::MeasuresPart << "3"
                                 << "NOUVEAU- Mesures pénétro - test 3.csv";
        QTest::newRow("folder") << "/home/u/Rapports/CHANTIER.KLD" << csvexport::MeasuresPart << "12"
                                << "CHANTIER- Mesures pénétro - test 12.csv";
        QTest::newRow("mpa") << "NOUVEAU.KLD" << csvexport::ResistancePart << "3" << "NOUVEAU- Export MPa - test 3.csv";
        // A slash or a control character in the test number becomes '_' in the file name.
        QTest::newRow("slash in number") << "A.KLD" << csvexport::MeasuresPart << "3/4"
                                         << "A- Mesures pénétro - test 3_4.csv";
        QTest::newRow("control character") << "A.KLD" << csvexport::MeasuresPart << QString("3\n4")
                                           << "A- Mesures pénétro - test 3_4.csv";
    }
    void proposedNames()
    {
        QFETCH(QString, job);
        QFETCH(QString, part);
        QFETCH(QString, num);
        QFETCH(QString, name);
        QCOMPARE(csvexport::ProposedName(job, part, num), name);
    }

    void csvGoldenBytes()
    {
        // Rows come in the grid's five columns, and the CSV keeps the first four, dropping the
        // drop height. Every decimal is written with a comma, also in the row whose depth already
        // had one.
        const QByteArray measures = csvexport::MeasuresCsv({{"1", "0.0250", "25.0", "24.615", "0.750"},
                                                            {"2", "0,0500", "25.0", "27.857", "0.750"}});
        QCOMPARE(measures, QByteArray("Tige;Profondeur(m);Xc(mm);Ec(mm)\r\n"
                                      "1;0,0250;25,0;24,615\r\n"
                                      "2;0,0500;25,0;27,857\r\n"));
        // The point flagged true is left out. Resistance is rounded to three decimals (12.3456 to
        // 12,346) and depth to two; the header's é is a single byte, and lines end in CR LF.
        const QByteArray mpa = csvexport::ResistanceCsv({{12.3456, 0.4, {}, false}, {0, 0, {}, true}, {3, 0.45, {}, false}});
        QCOMPARE(mpa, QByteArray("Profondeur (m);R\xE9sistance (MPa)\r\n0,40;12,346\r\n0,45;3,000\r\n"));
    }

    void exportButtonsWriteFiles()
    {
        show();
        plat::ScriptedDialogs dialogs;
        const QString out = m_dir.filePath("mesures.csv");
        // Queues the path that the next save dialog returns.
        dialogs.answerFile(out);
        form().BtnExportDonneesExcelClick();
        // One file request, carrying the proposed name, title, extension and overwrite prompt
        // checked below.
        QCOMPARE(dialogs.fileRequests().size(), size_t(1));
        const auto& req = dialogs.fileRequests()[0];
        QCOMPARE(req.fileName, QString("CHANTIER- Mesures pénétro - test 12.csv"));
        QCOMPARE(req.title, QString("Export des mesures du pénétrogramme"));
        QCOMPARE(req.defaultExt, QString("csv"));
        QVERIFY(req.overwritePrompt);
        const QByteArray bytes = testsupport::readBytes(out);
        // The first blow, 40 mm on rod 1, is written with decimal commas although the C locale is
        // in force.
        QVERIFY(bytes.startsWith("Tige;Profondeur(m);Xc(mm);Ec(mm)\r\n1;0,0400;40,0;40,000\r\n"));
        // 61 line ends: the header plus 60 blow rows.
        QCOMPARE(bytes.count("\r\n"), 61);
        // A file that cannot be written is reported with its path, never as done.
        const QString bad = m_dir.filePath("missing/folder/x.csv");
        dialogs.answerFile(bad);
        form().BtnExportDonneesExcelClick();
        // The first box names the path; the checks do not look at any later box.
        QCOMPARE(dialogs.shownTexts().value(0), QString("Impossible de créer le fichier %1").arg(bad));
        QVERIFY(!QFile::exists(bad));
    }

    void exportResistances()
    {
        // Resistance export is for function G outside the norm, the only case where
        // loadCorrections sees its button shown.
        m_test->FonctionG = 1;
        m_test->FonctionB = 0;
        m_test->Norme = false;
        show();
        plat::ScriptedDialogs dialogs;
        const QString out = m_dir.filePath("mpa.csv");
        dialogs.answerFile(out);
        form().BtnExportMPAClick();
        QCOMPARE(dialogs.fileRequests()[0].fileName, QString("CHANTIER- Export MPa - test 12.csv"));
        const QByteArray bytes = testsupport::readBytes(out);
        const auto& points = form().Chart().Series4().points;
        // One CSV line per point of the chart's Series4, plus the header.
        QCOMPARE(bytes.count("\r\n"), int(points.size()) + 1);
        // The first depth written is 0.50, the pre-hole depth.
        QVERIFY(bytes.startsWith("Profondeur (m);R\xE9sistance (MPa)\r\n0,50;"));
    }

    // ---- edit handlers: edit -> field, modified, redraw --------------------------------
    void editHandlers_data()
    {
        using Act = std::function<void(TAfficheEssaiForm&)>;
        using Get = std::function<QString(const TTestPenetro&)>;
        // act performs the user action, field reads back the stored text, and value, modified,
        // redrawn and message give the expected stored text, Modifie flag, redraw and first box
        // text (empty when no box is shown).
        QTest::addColumn<Act>("act");
        QTest::addColumn<Get>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("redrawn");
        QTest::addColumn<QString>("message");
        // Builds an action from a pointer to the edit member, so each row names its target edit;
        // it captures this to reach typeAndLeave.
        auto type = [this](QLineEdit* TAfficheEssaiForm::*edit, const QString& text) {
            return Act([this, edit, text](TAfficheEssaiForm& f) { typeAndLeave(f.*edit, text); });
        };
        const Get preTrou = [](const TTestPenetro& t) { return t.ProfPreTrou; };
        // 5 m is refused: a box appears and the stored 500 stays, so the job is not modified, yet
        // a redraw still happens.
        QTest::newRow("pre-hole 5 refused") << type(&TAfficheEssaiForm::edtProfPreTrou, "5") << preTrou << "500" << false
                                            << true << "La profondeur du pré-trou est invalide";
        // Just under 5 m is accepted and stored as 4999 mm.
        QTest::newRow("pre-hole 4.999") << type(&TAfficheEssaiForm::edtProfPreTrou, "4.999") << preTrou << "4999" << true
                                        << true << "";
        QTest::newRow("pre-hole 0,5 shown 0.500") << type(&TAfficheEssaiForm::edtProfPreTrou, "0,6") << preTrou << "600"
                                                  << true << true << "";
        // A negative pre-hole is stored as it is, -200.
        QTest::newRow("pre-hole negative kept") << type(&TAfficheEssaiForm::edtProfPreTrou, "-0.2") << preTrou << "-200"
                                                << true << true << "";
        const Get borneMin = [](const TTestPenetro& t) { return FloatToStrDot(t.BorneMin); };
        // A lower bound of 0 is stored as 0.01.
        QTest::newRow("lower bound 0") << type(&TAfficheEssaiForm::edtBorneMin, "0") << borneMin << "0.01" << true << true
                                       << "";
        QTest::newRow("lower bound 2") << type(&TAfficheEssaiForm::edtBorneMin, "2") << borneMin << "2" << true << true << "";
        const Get borneMax = [](const TTestPenetro& t) { return FloatToStrDot(t.BorneMax); };
        // 100 equals the axis maximum and is stored as 0, the value the fixture already holds, so
        // the job stays unmodified.
        QTest::newRow("upper bound = axis") << type(&TAfficheEssaiForm::edtBorneMax, "100") << borneMax << "0" << false
                                            << true << "";
        QTest::newRow("upper bound 50") << type(&TAfficheEssaiForm::edtBorneMax, "50") << borneMax << "50" << true << true
                                        << "";
        const Get surface = [](const TTestPenetro& t) { return t.SurfacePointe; };
        // A surface of 0 is refused: the field keeps 20, nothing is redrawn and the box names the
        // value.
        QTest::newRow("surface 0") << type(&TAfficheEssaiForm::edtSurfacePointe, "0") << surface << "20" << false << false
                                   << "0 est une surface de pointe incorrecte";
        QTest::newRow("surface 1000") << type(&TAfficheEssaiForm::edtSurfacePointe, "1000") << surface << "1000" << true
                                      << true << "";
        // A decimal surface is refused too, and the box shows it with a dot.
        QTest::newRow("surface 1000,5") << type(&TAfficheEssaiForm::edtSurfacePointe, "1000,5") << surface << "20" << false
                                        << false << "1000.5 est une surface de pointe incorrecte";
        const Get rodMass = [](const TTestPenetro& t) { return t.MasseTige; };
        QTest::newRow("rod mass 0") << type(&TAfficheEssaiForm::edtMasseTiges, "0") << rodMass << "0" << true << true << "";
        // The graph depth edit is disabled while the depth is automatic, so the box is unchecked
        // first; 3,5 m is stored as 3500.000.
        QTest::newRow("graph depth") << Act([this](TAfficheEssaiForm& f) {
            f.chkProfAuto->click();
            typeAndLeave(f.edtProfGraphique, "3,5");
        }) << Get([](const TTestPenetro& t) { return t.ProfGraphique; })
                                     << "3500.000" << true << true << "";
        // No leave: the test number is stored upper-cased while typing, with no redraw.
        QTest::newRow("test number") << Act([](TAfficheEssaiForm& f) {
            f.edtNumEssai->setFocus();
            f.edtNumEssai->selectAll();
            QTest::keyClicks(f.edtNumEssai, "14b");
        }) << Get([](const TTestPenetro& t) { return t.NumEssai; })
                                     << "14B" << true << false << "";
        QTest::newRow("refusal") << Act([](TAfficheEssaiForm& f) { f.chkRefus->click(); })
                                 << Get([](const TTestPenetro& t) { return QString::number(t.Refus); }) << "1" << true
                                 << true << "";
        // The target depth is also stored while typing: 2,5 gives 2500.000, with no redraw.
        QTest::newRow("target depth") << Act([](TAfficheEssaiForm& f) {
            f.edtProfVisee->setFocus();
            f.edtProfVisee->selectAll();
            QTest::keyClicks(f.edtProfVisee, "2,5");
        }) << Get([](const TTestPenetro& t) { return t.ProfVisee; })
                                      << "2500.000" << true << false << "";
        // While "2x" is typed, the "2" is stored as 2000.000; the box about the whole text appears
        // only on leaving.
        QTest::newRow("target depth not a number")
            << Act([this](TAfficheEssaiForm& f) { typeAndLeave(f.edtProfVisee, "2x"); })
            << Get([](const TTestPenetro& t) { return t.ProfVisee; }) << "2000.000" << true << false
            << "'2x' n'est pas une valeur en virgule flottante correcte";
        // The other-location radio stores 0 in LocalisRegard.
        QTest::newRow("location other") << Act([](TAfficheEssaiForm& f) { f.LMDRadioLocalisAutre->click(); })
                                        << Get([](const TTestPenetro& t) { return QString::number(t.LocalisRegard); })
                                        << "0" << true << false << "";
        // The memo's text is stored in quotes.
        QTest::newRow("observations") << Act([](TAfficheEssaiForm& f) {
            f.Observations->setFocus();
            f.Observations->selectAll();
            QTest::keyClicks(f.Observations, "Sol humide");
        }) << Get([](const TTestPenetro& t) { return t.Observations; })
                                      << "\"Sol humide\"" << true << false << "";
        // The memo's lines as the job file keeps them: none when empty, no empty line after the
        // last line break.
        QTest::newRow("observations emptied") << Act([](TAfficheEssaiForm& f) {
            f.Observations->setFocus();
            f.Observations->selectAll();
            QTest::keyClick(f.Observations, Qt::Key_Delete);
        }) << Get([](const TTestPenetro& t) { return t.Observations; })
                                              << "" << true << false << "";
        // Return after the text adds no empty stored line, so the field stays one quoted line.
        QTest::newRow("accreditation line break") << Act([](TAfficheEssaiForm& f) {
            f.Accreditation->setFocus();
            f.Accreditation->selectAll();
            QTest::keyClicks(f.Accreditation, "Cofrac 1-2345");
            QTest::keyClick(f.Accreditation, Qt::Key_Return);
        }) << Get([](const TTestPenetro& t) { return t.Accreditation; })
                                                  << "\"Cofrac 1-2345\"" << true << false << "";
        // Switching to function G resets both results to 0, giving "100".
        QTest::newRow("function G resets results")
            << Act([](TAfficheEssaiForm& f) { f.LMDRBFonctionG->click(); })
            << Get([](const TTestPenetro& t) { return QString("%1%2%3").arg(t.FonctionG).arg(t.ResultatRemblai).arg(t.ResultatEnrobage); })
            << "100" << true << true << "";
        // The default conditions restore the configured PoidsEnclume, which equals the fixture's;
        // so editHandlers skips the modified check for this row.
        QTest::newRow("default conditions") << Act([](TAfficheEssaiForm& f) { f.LMDBtnValDefCondEssai->click(); })
                                            << Get([](const TTestPenetro& t) { return t.PoidsEnclume; })
                                            << ConfigurationDlg().PoidsEnclume << false << true << "";
    }
    void editHandlers()
    {
        using Act = std::function<void(TAfficheEssaiForm&)>;
        using Get = std::function<QString(const TTestPenetro&)>;
        QFETCH(Act, act);
        QFETCH(Get, field);
        QFETCH(QString, value);
        QFETCH(bool, modified);
        QFETCH(bool, redrawn);
        QFETCH(QString, message);
        show();
        form().show();
        plat::ScriptedDialogs dialogs;
        // DrawCount is sampled before the action, so any redraw it triggers shows as an increase.
        const int draws = form().DrawCount;
        act(form());
        QCOMPARE(field(*m_test), value);
        if (QByteArray(QTest::currentDataTag()) != "default conditions")   // equal to the fixture's
            QCOMPARE(m_job->Modifie, modified);
        QCOMPARE(form().DrawCount > draws, redrawn);
        QCOMPARE(dialogs.shownTexts().value(0), message);
        // No action may show more than one box.
        QVERIFY(dialogs.shownTexts().size() <= 1);
    }

    // A click on a radio button that is already checked changes nothing (no results reset, no
    // reload, job not modified); one that checks it acts.
    void checkedRadioClickedAgain()
    {
        m_test->FonctionG = 1;
        m_test->FonctionB = 0;
        m_test->Norme = true;
        m_test->ResultatRemblai = 2;
        m_test->ResultatEnrobage = 5;
        show();
        form().show();
        const int draws = form().DrawCount;
        for (QRadioButton* b : {form().LMDRBFonctionG, form().rbNorme, form().LMDRadioLocalisRegard}) {
            QVERIFY(b->isChecked());
            // The click lands at x = 6, near the indicator, at mid height, so it hits the button
            // itself.
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        }
        QCOMPARE(m_test->ResultatRemblai, 2);
        QCOMPARE(m_test->ResultatEnrobage, 5);
        QCOMPARE(form().DrawCount, draws);
        QVERIFY(!m_job->Modifie);
        // A click on the unchecked button acts: the functions swap, the job is modified and the
        // chart redraws.
        QTest::mouseClick(form().LMDRBFonctionB, Qt::LeftButton, {}, QPoint(6, form().LMDRBFonctionB->height() / 2));
        QCOMPARE(m_test->FonctionB, 1);
        QCOMPARE(m_test->FonctionG, 0);
        QVERIFY(m_job->Modifie);
        QVERIFY(form().DrawCount > draws);
        // The arrow keys move the check as a click does.
        QApplication::setActiveWindow(&form());
        form().LMDRBFonctionB->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form().LMDRBFonctionB));
        // The right arrow moves the check from function B to function G, and the stored function
        // follows as for a click.
        QTest::keyClick(form().LMDRBFonctionB, Qt::Key_Right);
        QVERIFY(form().LMDRBFonctionG->isChecked());
        QCOMPARE(m_test->FonctionG, 1);
    }

    void editsDetails()
    {
        show();
        form().show();
        plat::ScriptedDialogs dialogs;
        // A comma entry is stored as 500 mm and redisplayed as 0.500.
        typeAndLeave(form().edtProfPreTrou, "0,5");
        QCOMPARE(form().edtProfPreTrou->text(), QString("0.500"));
        QCOMPARE(m_test->ProfPreTrou, QString("500"));
        // With the automatic graph depth on, a new pre-hole moves it: reached 1.550 + 0.800.
        typeAndLeave(form().edtProfPreTrou, "0,8");
        QCOMPARE(form().edtProfGraphique->text(), QString("2.350"));
        QCOMPARE(m_test->ProfGraphique, QString("2350.000"));
        // Typing a test number renames the node at once.
        form().edtNumEssai->setFocus();
        form().edtNumEssai->selectAll();
        QTest::keyClicks(form().edtNumEssai, "7");
        // The tree node is renamed as soon as the key is typed, without leaving the edit.
        QCOMPARE(m_link->nodeText, QString("N° 7"));
        // A non-number target depth: no box while typing, one when leaving.
        form().edtProfVisee->setFocus();
        form().edtProfVisee->selectAll();
        // No box while typing; the value "1" read from the partial text is stored as 1000.000.
        QTest::keyClicks(form().edtProfVisee, "1a2");
        QVERIFY(dialogs.shown().empty());
        QCOMPARE(m_test->ProfVisee, QString("1000.000"));
        // Results: the backfill's "non acceptable type 2" warns and is kept; node image 197.
        form().cmbResultatRemblai->setCurrentIndex(4);
        // The flag passed to cmbResultatChange chooses which combo's change is handled.
        form().cmbResultatChange(false);
        QCOMPARE(dialogs.shownTexts().last(), QString("Ce choix, bien qu'accepté, n'est pas prévu par le Fascicule 70"));
        QCOMPARE(m_test->ResultatRemblai, 4);
        QCOMPARE(m_link->nodeImage, 197);
        form().cmbResultatRemblai->setCurrentIndex(0);
        form().cmbResultatEnrobage->setCurrentIndex(2);
        form().cmbResultatChange(true);
        // The node image follows the results: 198 with coating index 2, 196 with both at 0.
        QCOMPARE(m_link->nodeImage, 198);
        form().cmbResultatEnrobage->setCurrentIndex(0);
        form().cmbResultatChange(true);
        QCOMPARE(m_link->nodeImage, 196);
        // ResultNodeImage is also checked directly for index 5.
        QCOMPARE(ResultNodeImage(0, 5), 197);
        // Refusal caption colour follows the box.
        form().chkRefus->click();
        // A checked refusal box turns its caption red.
        QCOMPARE(form().chkRefus->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        // Gauge: the zone boundary nearest to the click.
        QCOMPARE(form().LMDPgsRemblai->height(), 63);
        form().LMDPgsRemblaiMouseDown(30);   // ((63 div 3) div 2 + 30) * 3 div 63 = 1
        QCOMPARE(m_test->LimiteRemblai, 1);
        // (63 div 3) div 2 = 10, so (10 + 60) * 3 div 63 = 3, and a click at 0 gives (10 + 0) * 3
        // div 63 = 0.
        form().LMDPgsRemblaiMouseDown(60);
        QCOMPARE(m_test->LimiteRemblai, 3);
        form().LMDPgsRemblaiMouseDown(0);
        QCOMPARE(m_test->LimiteRemblai, 0);
    }

    void resultColours()
    {
        // Whether a result is shown green, grey or red depends on both the flag and the index: 3
        // is green without the flag and grey with it, 4 is the reverse (grey without, red with), 6
        // is red, and 0 is black.
        QCOMPARE(ResultItemColor(false, 3), QColor(0, 0x80, 0));
        QCOMPARE(ResultItemColor(true, 3), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(ResultItemColor(false, 4), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(ResultItemColor(true, 4), QColor(0xFF, 0, 0));
        QCOMPARE(ResultItemColor(false, 6), QColor(0xFF, 0, 0));
        QCOMPARE(ResultItemColor(true, 0), QColor(0, 0, 0));
    }

    // A selected item is drawn white whatever its colour; others in their colour, bold but the first.
    void resultItemDrawing()
    {
        // Highlight and Base are forced to black, so only the text pixels stand out; the lambda
        // collects each distinct colour painted for one item.
        ResultCombo combo(true);
        combo.resize(260, 24);
        auto colours = [&](int row, bool selected) {
            QImage img(260, 20, QImage::Format_RGB32);
            img.fill(Qt::black);
            QPainter p(&img);
            QStyleOptionViewItem opt;
            opt.rect = img.rect();
            opt.font = combo.font();
            opt.palette = combo.palette();
            opt.palette.setColor(QPalette::Highlight, Qt::black);
            opt.palette.setColor(QPalette::Base, Qt::black);
            if (selected)
                opt.state |= QStyle::State_Selected;
            combo.itemDelegate()->paint(&p, opt, combo.model()->index(row, 0));
            p.end();
            QSet<QRgb> set;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    set.insert(img.pixel(x, y));
            return set;
        };
        // Item 4 is drawn in red when not selected and in white when selected; item 1 is green.
        QVERIFY(colours(4, false).contains(qRgb(255, 0, 0)));
        QVERIFY(!colours(4, true).contains(qRgb(255, 0, 0)));
        QVERIFY(colours(4, true).contains(qRgb(255, 255, 255)));
        QVERIFY(colours(1, false).contains(qRgb(0, 0x80, 0)));
    }

    // A save from a toolbar leaves the focus in the edit: the pending value is taken first.
    void beforeSaveTakesFocusedEdit()
    {
        show();
        form().show();
        QApplication::setActiveWindow(&form());
        form().edtProfPreTrou->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form().edtProfPreTrou));
        form().edtProfPreTrou->selectAll();
        QTest::keyClicks(form().edtProfPreTrou, "1,2");
        // Typing alone does not store the pre-hole; the pending text is taken only when the focus
        // leaves or BeforeSave runs.
        QCOMPARE(m_test->ProfPreTrou, QString("500"));
        form().BeforeSave();
        QCOMPARE(m_test->ProfPreTrou, QString("1200"));
        // BeforeSave stored 1,2 as 1200 and marked the job modified.
        QVERIFY(m_job->Modifie);
        m_job->Modifie = false;
        form().BeforeLeaveTest();   // nothing changed since: not modified again
        QVERIFY(!m_job->Modifie);
    }

    // ---- zones and torques through their dialogs --------------------------------------
    void zonesThroughDialog()
    {
        show();
        plat::ScriptedDialogs dialogs;
        TZoneDialog* d = form().ZoneDialog;
        d->Couche = "q4";
        d->Nature = "F2";
        d->Etat = "th";
        d->Profondeur = "";
        d->Materiaux = "";
        // The zone dialog runs modally. The zero-delay timer fills and accepts it once its event
        // loop starts, so BtnAddCourbeClick returns.
        QTimer::singleShot(0, d, [d] {
            d->LMDEditProfondeur->setText("1,0");
            d->LMDEditMateriaux->setText("Grave");
            d->BtnOKClick();
        });
        form().BtnAddCourbeClick();
        // The depth typed as "1,0" is stored as "1", and the new zone lands between the zones at
        // 0.6 and 1.5. Its key is Nature + Etat + Couche.
        QCOMPARE(m_test->Zones.items(), (QStringList{"q2;0.6;Sable fin;DC1;DC1q2", "q4;1;Grave;F2;F2thq4",
                                                     "q3;1.5;Grave;A1;A1thq3"}));
        QCOMPARE(form().GrilleCourbes1->rowCount(), 3);
        QVERIFY(m_job->Modifie);
        // Edit: an unknown key opens the dialog with every field empty.
        m_test->Zones[1] = "q4;1;Grave;Z9;Z9q4";
        form().FillZonesGrid();
        form().GrilleCourbes1->selectRow(1);
        QString seen;
        QTimer::singleShot(0, d, [d, &seen] {
            seen = d->Couche + d->Nature + d->Etat + d->Materiaux + d->Profondeur;
            d->reject();
        });
        // Rejecting the dialog leaves the three zones as they were.
        form().GrilleCourbes1DblClick();
        QVERIFY(seen.isEmpty());
        QCOMPARE(m_test->Zones.count(), 3);
        m_test->Zones[1] = "q4;1;Grave;F2;F2thq4";
        // Delete below the limit lowers it.
        m_test->LimiteRemblai = 3;
        form().GrilleCourbes1->selectRow(0);
        form().BtnDelCourbeClick();
        QCOMPARE(m_test->Zones.count(), 2);
        QCOMPARE(m_test->LimiteRemblai, 2);
        // Ten zones: "+" only warns.
        QStringList ten;
        // Ten zones are the grid's limit, so "+" only shows a box.
        for (int i = 1; i <= 10; ++i)
            ten << QString("q2;%1;S;DC1;DC1q2").arg(i);
        m_test->Zones = ten;
        form().BtnAddCourbeClick();
        QCOMPARE(dialogs.shownTexts().last(), QString("Le tableau est limité à 10 couches."));
        QCOMPARE(m_test->Zones.count(), 10);
    }

    void minusDeletesTheFirstZoneWithoutAClick()
    {
        show();
        // Right after the load, the zone grid already has a current row, so "-" works without a
        // click.
        QCOMPARE(form().GrilleCourbes1->currentRow(), 0);
        form().BtnDelCourbe->click();
        QCOMPARE(m_test->Zones.items(), QStringList{"q3;1.5;Grave;A1;A1thq3"});
        QVERIFY(m_job->Modifie);
        // The refilled grid still has a current row.
        QCOMPARE(form().GrilleCourbes1->currentRow(), 0);
        form().BtnDelCourbe->click();
        QCOMPARE(m_test->Zones.count(), 0);
    }

    void upperCaseEditsShowStoredTextInCapitals()
    {
        m_test->NumEssai = "12b";
        m_test->Operateur = "Dupont";
        show();
        // Stored lower case, shown in capitals, without rewriting the field or marking the job.
        QCOMPARE(form().edtNumEssai->text(), QString("12B"));
        QCOMPARE(form().EditOperateur->text(), QString("DUPONT"));
        // Shown, not rewritten: the job is not changed by looking at it.
        QCOMPARE(m_test->NumEssai, QString("12b"));
        QVERIFY(!m_job->Modifie);
        // Once typed and left, the capitals are stored.
        typeAndLeave(form().EditOperateur, "martin");
        QCOMPARE(form().EditOperateur->text(), QString("MARTIN"));
        QCOMPARE(m_test->Operateur, QString("MARTIN"));
    }

    void torquesThroughDialog()
    {
        show();
        plat::ScriptedDialogs dialogs;
        TSaisieCoupleRotationForm* d = form().SaisieCoupleRotationForm;
        QTimer::singleShot(0, d, [d] {
            d->LMDCBProfondeur->setCurrentIndex(1);   // 5 à 6m
            // The torque typed as "8,5" is stored as 8.5 and ends up last.
            d->LMDEditCouple->setText("8,5");
            d->BtnOKClick();
        });
        form().btAddCoupleClick();
        QCOMPARE(m_test->Couples.items(), (QStringList{"2 à 3m=12.5", "3 à 4m=20", "5 à 6m=8.5"}));
        QCOMPARE(form().GrilleCouple->rowCount(), 3);
        // Edit offers the row's band only.
        form().GrilleCouple->selectRow(0);
        QTimer::singleShot(0, d, [d] {
            // Editing offers only the selected row's band and starts from its stored torque.
            QCOMPARE(d->LMDCBProfondeur->count(), 1);
            QCOMPARE(d->LMDEditCouple->text(), QString("12.5"));
            d->LMDEditCouple->setText("13");
            d->BtnOKClick();
        });
        form().GrilleCoupleDblClick();
        QCOMPARE(m_test->Couples[0], QString("2 à 3m=13"));
        form().GrilleCouple->selectRow(1);
        form().btDelCoupleClick();
        QCOMPARE(m_test->Couples.items(), (QStringList{"2 à 3m=13", "5 à 6m=8.5"}));
        // Every band used: "+" says so without opening the dialog.
        QStringList all;
        // A torque on every band that TorqueBands lists.
        for (const QString& b : TorqueBands())
            all << b + "=1";
        m_test->Couples = all;
        form().btAddCoupleClick();
        QCOMPARE(dialogs.shownTexts().last(), QString("Toutes les tranches de profondeur ont déjà un couple."));
        // The dialog is never opened.
        QVERIFY(!d->isVisible());
    }

    void pipesRaiseGraphDepth()
    {
        // Automatic depth off, graph depth 2000 mm.
        m_test->ProfAuto = false;
        m_test->ProfGraphique = "2000";
        show();
        m_job->Modifie = false;
        TfrmCanalisation* d = form().frmCanalisation;
        QTimer::singleShot(0, d, [d] {
            // A second pipe at 3.5 m with a 500 mm diameter reaches 3.5 + 0.5 = 4.0 m, which
            // raises the graph depth from 2.000 to 4.000.
            d->edtProf[1]->setText("3.5");
            d->edtDiametre[1]->setText("500");
            d->btOkClick();
        });
        form().actCanalisationExecute();
        QCOMPARE(m_test->ProfCanalisation2, QString("3.500"));
        QCOMPARE(form().edtProfGraphique->text(), QString("4.000"));
        QCOMPARE(m_test->ProfGraphique, QString("4000.000"));
        QVERIFY(m_job->Modifie);
        // Cancel still marks the job modified.
        m_job->Modifie = false;
        TfrmNiveauEau* water = form().frmNiveauEau;
        // Rejecting the water level dialog still marks the job modified.
        QTimer::singleShot(0, water, [water] { water->reject(); });
        form().actNiveauEauExecute();
        QVERIFY(m_job->Modifie);
    }

    // ---- photo ------------------------------------------------------------------------
    void photoLoad_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QSize>("stored");
        // Large photos are scaled down keeping their ratio (1600x1200 to 800x600, 1000x2000 to
        // 400x800); 600x400 is kept as it is.
        QTest::newRow("landscape") << 1600 << 1200 << QSize(800, 600);
        QTest::newRow("portrait") << 1000 << 2000 << QSize(400, 800);
        QTest::newRow("small") << 600 << 400 << QSize(600, 400);
    }
    void photoLoad()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QSize, stored);
        show();
        const QString file = m_dir.filePath("PHOTO.JPG");
        testsupport::writeBytes(file, jpegOf(w, h));
        plat::ScriptedDialogs dialogs;
        dialogs.answerFile(file);
        form().BtnChargePhotoPointClick();
        // No box on success, and the stored bytes decode to the expected size.
        QVERIFY(dialogs.shown().empty());
        QImage img;
        QVERIFY(img.loadFromData(m_test->Photo, "JPG"));
        QCOMPARE(img.size(), stored);
        QVERIFY(m_job->Modifie);
        QCOMPARE(form().PhotoPoint->imageWidth(), stored.width());
    }

    void damagedPhotoKeepsOld()
    {
        m_test->Photo = jpegOf(40, 30);
        show();
        const QString file = m_dir.filePath("bad.jpg");
        // A 24-byte file that cannot be decoded as a picture.
        testsupport::writeBytes(file, QByteArray("\xFF\xD8\xFF not really a picture", 24));
        plat::ScriptedDialogs dialogs;
        dialogs.answerFile(file);
        form().BtnChargePhotoPointClick();
        // The old photo, the picture box and the unmodified state all survive the failed load.
        QCOMPARE(dialogs.shownTexts(), QStringList{"Impossible de charger la photo correctement."});
        QCOMPARE(m_test->Photo, jpegOf(40, 30));
        QCOMPARE(form().PhotoPoint->imageWidth(), 40);
        QVERIFY(!m_job->Modifie);
        // Removing the photo empties the field and the box, and marks the job modified.
        form().BtnSansPhotoPointClick();
        QVERIFY(m_test->Photo.isEmpty());
        QVERIFY(form().PhotoPoint->isEmpty());
        QVERIFY(m_job->Modifie);
    }

    // The scratch photo file planted as a link: the photo shown or loaded replaces the link and
    // never lands where it leads.
    void photoNeverWrittenThroughLinks_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("loaded");   // from a chosen file, else shown from the test
        // Six rows: each link kind, first reached by showing a stored photo, then by loading a
        // chosen file.
        for (bool loaded : {false, true})
            for (const char* planted : {"link to a document", "link to a folder", "link to nowhere"})
                QTest::addRow("%s, %s", loaded ? "loaded" : "shown", planted) << QString::fromLatin1(planted) << loaded;
    }
    void photoNeverWrittenThroughLinks()
    {
        QFETCH(QString, planted);
        QFETCH(bool, loaded);
        const QString outside = m_dir.filePath("outside");
        QDir(outside).removeRecursively();
        QVERIFY(QDir().mkpath(outside + "/Documents"));
        testsupport::writeBytes(outside + "/document.txt", "the user's document");
        const QString path = TAfficheEssaiForm::TempPhotoPath();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // The scratch file is removed, so the link can take its path.
        QFile::remove(path);
        const QString target = planted == "link to a document" ? outside + "/document.txt"
                               : planted == "link to a folder" ? outside + "/Documents"
                                                               : outside + "/nowhere.jpg";
        // The link to "nowhere.jpg" has no target, which checks that following it would have
        // created a file outside.
        QVERIFY(QFile::link(target, path));
        if (loaded) {
            show();
            const QString file = m_dir.filePath("PHOTO.JPG");
            testsupport::writeBytes(file, jpegOf(60, 40));
            plat::ScriptedDialogs dialogs;
            dialogs.answerFile(file);
            form().BtnChargePhotoPointClick();
            QVERIFY(dialogs.shownTexts().isEmpty());
        } else {
            m_test->Photo = jpegOf(40, 30);
            show();
        }
        // Afterwards the scratch path is a regular file holding the current photo's bytes.
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(testsupport::readBytes(path), m_test->Photo);
        QCOMPARE(form().PhotoPoint->imageWidth(), loaded ? 60 : 40);
        QCOMPARE(testsupport::readBytes(outside + "/document.txt"), QByteArray("the user's document"));
        // Outside holds only its two original entries: the document is unchanged, no nowhere.jpg
        // appears and the folder stays empty.
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 QStringList({"document.txt", "Documents"}));
        QVERIFY(QDir(outside + "/Documents").isEmpty());
    }

    // A chosen photo that is no regular file, or larger than any picture the decoder takes, is
    // refused without being read: no open that blocks, no gigabyte read.
    void photoRefusedUnread_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("1 GB sparse file") << "sparse";
    }
    void photoRefusedUnread()
    {
        QFETCH(QString, planted);
        m_test->Photo = jpegOf(40, 30);
        show();
        const QString file = m_dir.filePath("chosen.jpg");
        QFile::remove(file);
        // plantUnreadable puts the named kind of entry at the chosen path.
        QVERIFY(testsupport::plantUnreadable(file, planted, jpegOf(40, 30)));
        plat::ScriptedDialogs dialogs;
        dialogs.answerFile(file);
        ::alarm(20);   // a read that blocks ends the test program instead of holding it
        form().BtnChargePhotoPointClick();
        ::alarm(0);
        QFile::remove(file);
        // Refused with the same box as a damaged photo; the old photo stays and the job is not
        // modified.
        QCOMPARE(dialogs.shownTexts(), QStringList{"Impossible de charger la photo correctement."});
        QCOMPARE(m_test->Photo, jpegOf(40, 30));
        QVERIFY(!m_job->Modifie);
    }

    // ---- raw blow lines (debug) -------------------------------------------------------
    void rawMeasuresEditor()
    {
        // Debug mode is read when the form is built, so the form is rebuilt after setting it.
        m_link->modeDebug = true;
        m_form.reset();
        m_form = std::make_unique<TAfficheEssaiForm>();
        show();
        QVERIFY(!form().BtnShowData->isHidden());
        TEditDonneesForm* raw = form().EditDonneesForm;
        QTimer::singleShot(0, raw, [raw] {
            // The trailing line break adds no empty line, and the comma in 15,5 is kept in the raw
            // line.
            raw->Memo1->setPlainText("20=1\n30=1\n15,5=2\n");
            raw->accept();
        });
        form().BtnShowDataClick();
        QCOMPARE(m_test->Mesures.items(), (QStringList{"20=1", "30=1", "15,5=2"}));
        // Each raw line gets a drop height of 750. The counts are recomputed: 3 blows, at most 2
        // rods, and reached depth 20 + 30 + 15.5 = 65.5, stored as 66.
        QCOMPARE(m_test->HauteursChute.items(), (QStringList{"750", "750", "750"}));
        QCOMPARE(m_test->NbrCoups, QString("3"));
        QCOMPARE(m_test->NbrTiges, QString("2"));
        QCOMPARE(m_test->ProfAtteinte, QString("66"));
        QCOMPARE(form().Donnees->rowCount(), 3);
        QVERIFY(m_job->Modifie);
    }

    // ---- how it looks (written for review, not compared) ------------------------------
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("STRATIVORE_SCREENSHOTS");
        // The pictures are written only when the environment variable names a folder.
        if (folder.isEmpty())
            QSKIP("set STRATIVORE_SCREENSHOTS to a folder to write the pictures");
        m_test->Photo = jpegOf(640, 480);
        m_test->Refus = 1;
        show();
        form().show();
        // Hidden tabs are skipped, since they would not show in the grab.
        for (int tab = 0; tab < form().LMDPageControl->count(); ++tab) {
            if (!form().LMDPageControl->isTabVisible(tab))
                continue;
            form().LMDPageControl->setCurrentIndex(tab);
            QApplication::processEvents();
            form().grab().save(QString("%1/testview_B_tab%2.png").arg(folder).arg(tab));
        }
        m_test->FonctionG = 1;
        m_test->FonctionB = 0;
        m_test->Norme = true;
        show();
        form().LMDPageControl->setCurrentIndex(2);
        QApplication::processEvents();
        form().grab().save(folder + "/testview_G.png");
        // The entry dialogs as they open.
        m_test->FonctionG = 0;
        TAfficheEssaiForm& f = form();
        f.ZoneDialog->Couche = "q3";
        f.ZoneDialog->Nature = "A1";
        f.ZoneDialog->Etat = "th";
        QList<QDialog*> dialogs{f.frmCanalisation, f.frmNiveauEau, f.ZoneDialog, f.SaisieCoupleRotationForm,
                                f.frmProfondeur, f.EditDonneesForm};
        // The dialogs are shown directly rather than through their handlers, so the data they
        // display is loaded by hand first.
        f.frmCanalisation->LoadFromTest();
        f.frmNiveauEau->LoadFromTest();
        f.SaisieCoupleRotationForm->CouplesEssai = &m_test->Couples;
        for (QDialog* d : dialogs) {
            d->show();
            QApplication::processEvents();
            d->grab().save(QString("%1/dialog_%2.png").arg(folder, d->metaObject()->className()));
            d->hide();
        }
        // Every test of the checked-in rich job, every tab.
        TRapportPenetro rich;
        // The checked-in job is loaded and the global is switched to it while the form shows each
        // of its tests.
        QCOMPARE(rich.LoadFile(testsupport::dataPath("kld/rich.KLD")), LoadResult::Loaded);
        RapportPenetro = &rich;
        for (int k = 1; k <= rich.NbTests(); ++k) {
            rich.SetCurrentTest(k);
            plat::guarded([this] { show(); });
            for (int tab = 0; tab < form().LMDPageControl->count(); ++tab) {
                if (!form().LMDPageControl->isTabVisible(tab))
                    continue;
                form().LMDPageControl->setCurrentIndex(tab);
                QApplication::processEvents();
                form().grab().save(QString("%1/rich_test%2_tab%3.png").arg(folder).arg(k).arg(tab));
            }
        }
        // rich goes out of scope at the end of the slot, so the global is pointed back at m_job
        // before that happens.
        RapportPenetro = m_job.get();
    }
};

QTEST_MAIN(TestTestView)
#include "tst_test_view.moc"
