// The cover-page view: filling from the job, edits written back, logos, signatures, address lines.
#include "model/Pictures.h"
#include "model/ui/ImageBox.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/DateTime.h"
#include "report/AdresseLogoForm.h"
#include "report/PageDeGardeForm.h"
#include "support/FakeMainWindowLink.h"
#include "support/ScriptedDialogs.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>

namespace {

// Decodes stored bytes with the program's DecodePicture, so the tests read signatures and logos
// back as the program would.
QImage decodeBytes(const QByteArray& bytes)
{
    QImage image;
    DecodePicture(bytes, image);
    return image;
}

// Types each character as a key press, beyond what QTest::keyClicks can send.
void typeText(QWidget* widget, const QString& text)
{
    // Each character goes as a key press with key code 0 and the character as its text, so the
    // widget gets characters that have no Qt key; no release is sent.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
    }
}

// Writes a one-colour picture of the given size and format; the sizes are what the tests later
// check, such as 60 wide for Societe.jpg and 30 for Autre.jpg.
void writePicture(const QString& path, int w, int h, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QVERIFY(image.save(path, format));
}

} // namespace

// m_settings, m_job and m_form are built again by init before each test, and the form is destroyed
// by cleanup; the folder layout is made once for all tests.
class TestPageDeGarde : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_base;   // the program's folder, ending with "/"
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<TRapportPenetro> m_job;
    std::unique_ptr<TPageDeGardeForm> m_form;
    testsupport::FakeMainWindowLink m_main;   // the address dialog centres on its window

    TCartouche& cart() { return m_job->Cartouche; }

private slots:
    // Base is the program folder, holding a default logo, two good logos and a damaged Casse.jpg.
    // BASE differs from it only in case, Ailleurs lies outside it, and Lien is a symbolic link to
    // it; together they give the rows of the folder checks.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_base = m_dir.filePath(QStringLiteral("Base")) + u'/';
        QVERIFY(QDir().mkpath(m_base));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("BASE"))));   // same name, other case
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("Ailleurs"))));
        writePicture(m_base + QStringLiteral("LOGODEF.BMP"), 40, 20, "BMP");
        writePicture(m_base + QStringLiteral("Societe.jpg"), 60, 30, "JPG");
        writePicture(m_base + QStringLiteral("Autre.jpg"), 30, 30, "JPG");
        // A copy of Societe.jpg under BASE, so the letter-case row is refused for its folder, not
        // for a missing file.
        writePicture(m_dir.filePath(QStringLiteral("BASE/Societe.jpg")), 60, 30, "JPG");
        writePicture(m_dir.filePath(QStringLiteral("Ailleurs/Plan.jpg")), 300, 200, "JPG");
        // 1600 × 1200 is over the signature limit, so loading it shows the scaling down to 800 ×
        // 600.
        writePicture(m_dir.filePath(QStringLiteral("Ailleurs/Grande.bmp")), 1600, 1200, "BMP");
        QFile bad(m_base + QStringLiteral("Casse.jpg"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // Bytes that are no picture, used to take each load's failure path.
        bad.write("not a picture");
        bad.close();
        QVERIFY(QFile::copy(m_base + QStringLiteral("Casse.jpg"), m_dir.filePath(QStringLiteral("Ailleurs/Casse.jpg"))));
        QVERIFY(QFile::link(m_base, m_dir.filePath(QStringLiteral("Lien"))));
    }

    void init()
    {
        // Each test gets its own configuration path, with any file left there by an earlier test
        // removed first.
        CheminConfigIni = m_dir.filePath(QStringLiteral("Configuration.ini"));
        QFile::remove(CheminConfigIni);
        m_settings = std::make_unique<Settings>();
        m_settings->RepertoireBase = m_base;
        // Default header and footer lines; the job gets them back when its logo has no stored
        // address.
        m_settings->Cartouche1 = QStringLiteral("Def 1");
        m_settings->Cartouche2 = QStringLiteral("Def 2");
        m_settings->Cartouche3 = QStringLiteral("Def 3");
        m_settings->Pages1 = QStringLiteral("Pied 1");
        m_settings->Pages2 = QStringLiteral("Pied 2");
        m_job = std::make_unique<TRapportPenetro>(*m_settings);
        cart().FichierLogo = QStringLiteral("Societe.jpg");
        cart().Commune = QStringLiteral("Saint-Étienne");
        cart().IntituleOuvrage = QStringLiteral("Client :");
        cart().Objectifs = QStringLiteral("Objectif libre");
        cart().Observations = QStringList{QStringLiteral("Ligne 1"), QStringLiteral("Ligne 2")};
        cart().PasFiches = true;
        cart().Date = plat::qDateToOle(QDate(2026, 3, 14));
        // A job line that differs from every default, so a refused logo can be seen to leave the
        // header alone.
        m_job->Entete.Cartouche1 = QStringLiteral("Job 1");
        m_form = std::make_unique<TPageDeGardeForm>(nullptr, m_job.get(), m_settings.get());
        // Each test starts from a form filled from this job, with the job unmarked.
        m_form->ShowCurrentData();
    }

    void cleanup() { m_form.reset(); }

    void fillShowsTheJobWithoutMarking()
    {
        QVERIFY(!m_job->Modifie);
        QVERIFY(!m_form->Chargement());
        QCOMPARE(m_form->EditCommune->text(), QStringLiteral("Saint-Étienne"));
        QCOMPARE(m_form->CBIntitulOuvrage->currentText(), QStringLiteral("Client :"));
        QCOMPARE(m_form->ComboObjectifs->currentText(), QStringLiteral("Objectif libre"));
        QCOMPARE(m_form->ComboTypeReseau->currentText(), QStringLiteral("Eaux usées"));
        QCOMPARE(m_form->ComboTypeReseau->currentIndex(), 0);
        QCOMPARE(m_form->ComboObjectifs->currentIndex(), -1);   // a free text: no item
        cart().Objectifs = QStringLiteral("Autocontrôle");
        cart().TypeReseau = QStringLiteral("eaux pluviales");   // another case is another text
        m_form->ShowCurrentData();
        // Autocontrôle is item 4 of the objectives, so the fill selects it.
        QCOMPARE(m_form->ComboObjectifs->currentIndex(), 4);
        QCOMPARE(m_form->ComboTypeReseau->currentIndex(), -1);
        QCOMPARE(m_form->ComboTypeReseau->currentText(), QStringLiteral("eaux pluviales"));
        // The field keeps its text; the fill does not replace it with an item.
        QCOMPARE(cart().TypeReseau, QStringLiteral("eaux pluviales"));
        QCOMPARE(m_form->MemoObs->toPlainText(), QStringLiteral("Ligne 1\nLigne 2"));
        QCOMPARE(m_form->DatePick->date(), QDate(2026, 3, 14));
        QVERIFY(m_form->LMDCBPasFiches->isChecked());
        QVERIFY(!m_form->LMDCBPointsTraces->isChecked());
        QVERIFY(!m_form->EditNumCofrac->isEnabled());
        // The logo Societe.jpg is decoded from the base folder, 60 pixels wide as written by
        // initTestCase, and its address button is enabled.
        QVERIFY(m_form->logoLoaded());
        QCOMPARE(m_form->FichierLogo(), QStringLiteral("Societe.jpg"));
        QVERIFY(m_form->BtnAdresseLogo->isEnabled());
        QCOMPARE(m_form->Logo->imageWidth(), 60);

        // A caption that is not one of the four: none selected, the field kept.
        cart().IntituleOuvrage = QStringLiteral("Propriétaire :");
        m_form->ShowCurrentData();
        QCOMPARE(m_form->CBIntitulOuvrage->currentIndex(), -1);
        QCOMPARE(cart().IntituleOuvrage, QStringLiteral("Propriétaire :"));
        QVERIFY(!m_job->Modifie);
    }

    void everyControlShowsAndWritesItsOwnField()
    {
        // Each control against its own field, both ways: a fill shows it, typing writes it and
        // nothing else.
        TCartouche& c = cart();
        // Each line edit is paired by object name with its field; every field gets its name plus "
        // du dossier", so a control bound to the wrong field shows another control's value.
        const std::pair<const char*, QString*> texts[] = {
            {"EditCommune", &c.Commune},         {"EditAdresse", &c.Adresse},
            {"EditNum", &c.NumDossier},          {"EditDevis", &c.NumDevis},
            {"EditOuvrage", &c.MaitreOuvrage},   {"EditOeuvre", &c.MaitreOeuvre},
            {"EditEntreprise", &c.Entreprise},   {"EditNumCofrac", &c.NumCofrac},
            {"EditEtabli", &c.NomEtabli},        {"EditVerifie", &c.NomVerifie},
            {"EditApprouve", &c.NomApprouve},
        };
        // The dates get 1 to 4 May 2025 in order, so each control has a different one.
        const std::pair<const char*, plat::TDateTime*> dates[] = {
            {"DatePick", &c.Date}, {"LMDCalEditEtabli", &c.DateEtabli},
            {"LMDCalEditVerifie", &c.DateVerifie}, {"LMDCalEditApprouve", &c.DateApprouve}};
        for (const auto& [name, field] : texts)
            *field = QLatin1String(name) + QStringLiteral(" du dossier");
        int day = 1;
        for (const auto& [name, field] : dates)
            *field = plat::qDateToOle(QDate(2025, 5, day++));
        c.Cofrac = true;   // the accreditation number can be typed only then
        c.MentionsCofrac = QStringList{QStringLiteral("Mention")};
        m_form->ShowCurrentData();
        QVERIFY(!m_job->Modifie);
        for (const auto& [name, field] : texts) {
            // Controls are found by object name; a missing name fails the test with that name.
            const auto* e = m_form->findChild<QLineEdit*>(QLatin1String(name));
            QVERIFY2(e, name);
            QCOMPARE(e->text(), *field);
        }
        day = 1;
        for (const auto& [name, field] : dates) {
            const auto* d = m_form->findChild<QDateEdit*>(QLatin1String(name));
            QVERIFY2(d, name);
            QCOMPARE(d->date(), QDate(2025, 5, day++));
        }
        QCOMPARE(m_form->MemoMentionsCofrac->toPlainText(), QStringLiteral("Mention"));

        // Returns the first field not as expected after typing into controls 0 to typedUpTo: those
        // must read "<name> saisi", later ones still "<name> du dossier". Example: after typing
        // into EditNum (i = 2), EditDevis must still read "EditDevis du dossier". Empty when all
        // match.
        const auto expected = [&](int typedUpTo) {
            for (int i = 0; i < int(std::size(texts)); ++i) {
                const QString want = QLatin1String(texts[i].first)
                    + (i <= typedUpTo ? QStringLiteral(" saisi") : QStringLiteral(" du dossier"));
                if (*texts[i].second != want)
                    return QStringLiteral("%1: %2").arg(QLatin1String(texts[i].first), *texts[i].second);
            }
            return QString();
        };
        for (int i = 0; i < int(std::size(texts)); ++i) {
            auto* e = m_form->findChild<QLineEdit*>(QLatin1String(texts[i].first));
            // Modifie is cleared before each control, so each one is shown to mark the job by
            // itself.
            m_job->Modifie = false;
            e->clear();
            // The edit is cleared first, so the field ends holding only the typed text.
            QTest::keyClicks(e, QLatin1String(texts[i].first) + QStringLiteral(" saisi"));
            QVERIFY(m_job->Modifie);
            const QString wrong = expected(i);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
        for (int i = 0; i < int(std::size(dates)); ++i) {
            // Setting date i to 10 + i January 2026 must change only that field: earlier dates
            // keep their new values, later ones their May 2025 day k + 1.
            m_form->findChild<QDateEdit*>(QLatin1String(dates[i].first))->setDate(QDate(2026, 1, 10 + i));
            for (int k = 0; k < int(std::size(dates)); ++k)
                QCOMPARE(*dates[k].second, plat::qDateToOle(k <= i ? QDate(2026, 1, 10 + k) : QDate(2025, 5, k + 1)));
        }
        m_form->MemoMentionsCofrac->setPlainText(QStringLiteral("L1\nL2"));
        QCOMPARE(c.MentionsCofrac.items(), (QStringList{"L1", "L2"}));
        // Editing the mentions leaves the observations untouched.
        QCOMPARE(c.Observations.items(), (QStringList{"Ligne 1", "Ligne 2"}));
    }

    void memoEditKeepsTheOtherLinesAsTheyWere()
    {
        // A last empty line and non-breaking spaces (French "Prix : 10") come back unchanged
        // when another line is edited.
        const QStringList job{QStringLiteral("Ligne 1"), QStringLiteral("Prix\u00A0: 10"), QString()};
        // items() is assigned through, so the job holds exactly these three lines, the last one
        // empty.
        cart().Observations.items() = job;
        cart().Cofrac = true;
        cart().MentionsCofrac.items() = job;
        m_form->ShowCurrentData();
        for (QPlainTextEdit* memo : {m_form->MemoObs, m_form->MemoMentionsCofrac}) {
            // The cursor goes to the start, so the x lands at the front of the first line.
            QTextCursor cursor = memo->textCursor();
            cursor.movePosition(QTextCursor::Start);
            memo->setTextCursor(cursor);
            QTest::keyClicks(memo, QStringLiteral("x"));
        }
        const QStringList want{QStringLiteral("xLigne 1"), QStringLiteral("Prix\u00A0: 10"), QString()};
        QCOMPARE(cart().Observations.items(), want);
        QCOMPARE(cart().MentionsCofrac.items(), want);
        // A cleared memo leaves no observation lines at all.
        m_form->MemoObs->clear();
        QVERIFY(cart().Observations.isEmpty());
    }

    void mentionLinesCentredNotWrapped()
    {
        // The form is sized before the fill; the check reads the document's default text option,
        // not how the long line looks.
        m_form->resize(900, 700);
        const QString line(200, u'M');
        cart().MentionsCofrac = QStringList{line, QStringLiteral("b")};
        m_form->ShowCurrentData();
        const QTextOption option = m_form->MemoMentionsCofrac->document()->defaultTextOption();
        QCOMPARE(option.wrapMode(), QTextOption::NoWrap);
        QVERIFY(option.alignment() & Qt::AlignHCenter);
    }

    void showingFillsButRestoringTheWindowDoesNot()
    {
        // The form is a child of a real window, so showing the window shows the form and fills it.
        QWidget window;
        auto* form = new TPageDeGardeForm(&window, m_job.get(), m_settings.get());
        window.show();
        QCOMPARE(form->EditCommune->text(), QStringLiteral("Saint-Étienne"));
        cart().Commune = QStringLiteral("Autre commune");
        // Restored from the task bar: the user finds the page as it was left.
        window.setWindowState(Qt::WindowMinimized);
        window.setWindowState(Qt::WindowNoState);
        // The form stays visible through minimise and restore yet shows the old commune, so
        // restoring did not fill it again.
        QVERIFY(form->isVisible());
        QCOMPARE(form->EditCommune->text(), QStringLiteral("Saint-Étienne"));
        // Shown again by the main window: filled from the job.
        form->hide();
        form->show();
        QCOMPARE(form->EditCommune->text(), QStringLiteral("Autre commune"));
        QVERIFY(!m_job->Modifie);
    }

    void fillAskedForWhileFillingRunsAfterIt()
    {
        // The fill lets window messages run before it decodes the signatures; a fill asked for
        // meanwhile comes after it, so the controls end with the job as it is then and nothing
        // is written back.
        cart().SignVerifie = testsupport::pictureBytes(40, 20, "jpg");
        int inner = 0;
        // A zero timer queued on the form can run only when the outer fill lets messages run.
        QTimer::singleShot(0, m_form.get(), [&] {
            QVERIFY(m_form->Chargement());
            cart().Commune = QStringLiteral("Nouvelle commune");
            m_form->ShowCurrentData();
            ++inner;
        });
        m_form->ShowCurrentData();
        // The inner fill ran exactly once, inside the outer one, and loading is off once both have
        // ended.
        QCOMPARE(inner, 1);
        QVERIFY(!m_form->Chargement());
        QCOMPARE(m_form->EditCommune->text(), QStringLiteral("Nouvelle commune"));
        // The signature set above was decoded: 40 pixels wide.
        QCOMPARE(m_form->PhotoSignVerifie->imageWidth(), 40);
        QVERIFY(!m_job->Modifie);
    }

    void fillWithoutSignatureLetsNoMessageRun()
    {
        // Nothing to decode, so nothing to draw ahead of: at start-up a fill that let messages
        // run would paint the window before its first show has settled its layout.
        bool ran = false;
        // The job from init has no signature, so the queued timer must not fire during the fill;
        // QTRY_VERIFY then runs the event loop until it does.
        QTimer::singleShot(0, m_form.get(), [&] { ran = true; });
        m_form->ShowCurrentData();
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
    }

    void editsWriteAndMark()
    {
        // Each edit writes its field at once; before each one checked for marking, Modifie is
        // reset so each edit marks by itself.
        m_form->EditCommune->clear();
        QTest::keyClicks(m_form->EditCommune, QStringLiteral("Lyon"));
        QCOMPARE(cart().Commune, QStringLiteral("Lyon"));
        QVERIFY(m_job->Modifie);

        m_job->Modifie = false;
        // Item 1 of the caption combo and item 4 of the network combo are the texts compared
        // below.
        m_form->CBIntitulOuvrage->setCurrentIndex(1);
        QCOMPARE(cart().IntituleOuvrage, QStringLiteral("Donneur d'ordre :"));
        QVERIFY(m_job->Modifie);

        m_job->Modifie = false;
        m_form->ComboTypeReseau->setCurrentIndex(4);
        QCOMPARE(cart().TypeReseau, QStringLiteral("Eau potable"));
        QVERIFY(m_job->Modifie);

        // The memo's lines and the date go straight to the job.
        m_form->MemoObs->setPlainText(QStringLiteral("A\nB\nC"));
        QCOMPARE(cart().Observations.items(), (QStringList{"A", "B", "C"}));

        m_form->LMDCalEditVerifie->setDate(QDate(2026, 4, 1));
        QCOMPARE(cart().DateVerifie, plat::qDateToOle(QDate(2026, 4, 1)));

        // setText with 60 characters keeps 50: the line edit's length limit cuts the rest.
        m_form->EditNum->setText(QString(60, u'9'));
        QCOMPARE(cart().NumDossier.size(), 50);
    }

    void longerTextThanTheLimitShownWhole()
    {
        // 50 characters is a limit on typing: a longer number from an older job or the
        // settings is shown whole, and editing one character keeps the others.
        const QString number = QStringLiteral("DOSSIER-") + QString(52, u'7');
        cart().NumDossier = number;
        m_form->ShowCurrentData();
        QCOMPARE(m_form->EditNum->text(), number);
        m_form->EditNum->setCursorPosition(0);
        // Delete takes the first character (59 left), d brings the length back to 60, and X would
        // make 61: the limit is the shown text's length, 60.
        QTest::keyClick(m_form->EditNum, Qt::Key_Delete);
        QTest::keyClicks(m_form->EditNum, QStringLiteral("dX"));   // one more than there was: refused
        QCOMPARE(cart().NumDossier, QStringLiteral("d") + number.mid(1));
        // The next job's short number gets the limit of 50 back.
        cart().NumDossier = QStringLiteral("D-1");
        m_form->ShowCurrentData();
        m_form->EditNum->setText(QString(60, u'9'));
        QCOMPARE(cart().NumDossier.size(), 50);
    }

    void checkBoxesWriteWithoutMarking()
    {
        // Both boxes write their fields, yet neither marks the job.
        m_form->LMDCBPointsTraces->click();
        QVERIFY(cart().PointsTraces);
        m_form->LMDCBPasFiches->click();
        QVERIFY(!cart().PasFiches);
        QVERIFY(!m_job->Modifie);
    }

    void textsOutsideWindows1252AreRefused()
    {
        m_form->EditCommune->clear();
        // Ł and ź are not in Windows-1252 and are dropped; ó, the space and € are, and stay: "ód
        // €".
        typeText(m_form->EditCommune, QStringLiteral("Łódź €"));
        QCOMPARE(cart().Commune, QStringLiteral("ód €"));
        m_form->ComboObjectifs->clearEditText();
        // The editable combo's line edit refuses the tick mark in the same way.
        typeText(m_form->ComboObjectifs->lineEdit(), QStringLiteral("Essai ✓"));
        QCOMPARE(cart().Objectifs, QStringLiteral("Essai "));
        // The address dialog's lines follow the same rule.
        QLineEdit* address = m_form->adresseLogoForm()->EditCartouche1;
        address->clear();
        typeText(address, QStringLiteral("Société Ł"));
        QCOMPARE(address->text(), QStringLiteral("Société "));
        m_form->MemoObs->clear();
        // Inserted text is filtered too: the tick mark goes, the spaces around it stay, and the
        // cursor ends after the 9 characters of "Œuvre  ok".
        m_form->MemoObs->insertPlainText(QStringLiteral("Œuvre ✓ ok"));
        QCOMPARE(m_form->MemoObs->toPlainText(), QStringLiteral("Œuvre  ok"));
        QCOMPARE(cart().Observations.items(), QStringList{QStringLiteral("Œuvre  ok")});
        QCOMPARE(m_form->MemoObs->textCursor().position(), 9);
    }

    void observationLinesAppended()
    {
        // The job had two observation lines; the button appends three, the last with the wording
        // checked below.
        m_form->BtnObservLitPose->click();
        QCOMPARE(cart().Observations.count(), 5);
        QVERIFY(cart().Observations.items().at(4).contains(QStringLiteral("effectivement testées et non")));
        QVERIFY(m_job->Modifie);
    }

    void signatureSize_data()
    {
        // SignatureSize fits a size into 800 × 800, keeping its ratio. "both": 1000 × 2000 scales
        // by 0.4 to 400 × 800. "thin" and "never zero": 801 × 1 and 4000 × 1 keep a height of 1,
        // not 0. "limit": 800 × 800 is unchanged. Halves round to even.
        QTest::addColumn<QSize>("in");
        QTest::addColumn<QSize>("out");
        QTest::newRow("wide") << QSize(1600, 1200) << QSize(800, 600);
        QTest::newRow("tall") << QSize(1200, 1600) << QSize(600, 800);
        QTest::newRow("both") << QSize(1000, 2000) << QSize(400, 800);
        QTest::newRow("thin") << QSize(801, 1) << QSize(800, 1);
        QTest::newRow("limit") << QSize(800, 800) << QSize(800, 800);
        QTest::newRow("half to even down") << QSize(1600, 1001) << QSize(800, 500);    // 500.5
        QTest::newRow("half to even up") << QSize(1600, 1003) << QSize(800, 502);      // 501.5
        QTest::newRow("never zero") << QSize(4000, 1) << QSize(800, 1);
    }
    void signatureSize()
    {
        QFETCH(QSize, in);
        QFETCH(QSize, out);
        QCOMPARE(TPageDeGardeForm::SignatureSize(in), out);
    }

    void signatureLoadedScaledAndCancelled()
    {
        // The scripted dialogs answer file requests with the files queued by answerFile; with none
        // queued, the request is cancelled.
        plat::ScriptedDialogs dialogs;
        dialogs.answerFile(m_dir.filePath(QStringLiteral("Ailleurs/Grande.bmp")));
        m_form->BtnChargeSignVerifie->click();
        // The signature file request names no folder.
        QVERIFY(dialogs.fileRequests().at(0).folder.isEmpty());
        const QImage stored = decodeBytes(cart().SignVerifie);
        // Grande.bmp's 1600 × 1200 is stored scaled to 800 × 600.
        QCOMPARE(stored.size(), QSize(800, 600));
        QVERIFY(cart().SignVerifie.startsWith("\xFF\xD8"));   // JPEG
        QVERIFY(m_job->Modifie);

        m_job->Modifie = false;
        // With no answer queued, the request is cancelled: the stored signature stays and the job
        // is not marked.
        m_form->BtnChargeSignVerifie->click();   // cancelled
        QVERIFY(!m_job->Modifie);
        QVERIFY(!cart().SignVerifie.isEmpty());

        // A damaged file empties the signature and its box, shows the error and marks the job.
        dialogs.answerFile(m_dir.filePath(QStringLiteral("Ailleurs/Casse.jpg")));
        m_form->BtnChargeSignVerifie->click();
        QVERIFY(cart().SignVerifie.isEmpty());
        QVERIFY(m_form->PhotoSignVerifie->isEmpty());
        QCOMPARE(dialogs.shown().back().text, QStringLiteral("Impossible de charger l'image correctement."));
        QVERIFY(m_job->Modifie);

        // Signatures come back from the job bytes on the next fill.
        cart().SignApprouve = cart().SignEtabli = QByteArray();
        dialogs.answerFile(m_dir.filePath(QStringLiteral("Ailleurs/Plan.jpg")));
        // The handler is called directly; on the next fill Approuve shows the stored 300-pixel
        // picture from the job's bytes, and Etabli shows nothing.
        m_form->BtnChargeSignApprouveClick();
        m_form->ShowCurrentData();
        QCOMPARE(m_form->PhotoSignApprouve->imageWidth(), 300);
        QVERIFY(m_form->PhotoSignEtabli->isEmpty());
        // The no-signature button empties the stored bytes.
        m_form->BtnSansSignApprouve->click();
        QVERIFY(cart().SignApprouve.isEmpty());
    }

    void secondLogo()
    {
        plat::ScriptedDialogs dialogs;
        m_form->BtnChargeSitu->click();   // cancelled: marked all the same
        QVERIFY(m_job->Modifie);
        // The request opens in the base folder with this title; cancelling it still marks the job.
        QCOMPARE(dialogs.fileRequests().at(0).folder, m_base);
        QCOMPARE(dialogs.fileRequests().at(0).title, QStringLiteral("Choisissez une image"));

        dialogs.answerFile(m_dir.filePath(QStringLiteral("Ailleurs/Plan.jpg")));
        m_form->BtnChargeSitu->click();   // any folder will do
        // The second logo may come from any folder and is stored at its own 300 × 200 size.
        QCOMPARE(decodeBytes(cart().LogoSuppl).size(), QSize(300, 200));   // not scaled
        QVERIFY(!m_form->Situation->isEmpty());
        m_job->Modifie = false;
        m_form->BtnSansSitu->click();
        QVERIFY(cart().LogoSuppl.isEmpty());
        QVERIFY(m_form->Situation->isEmpty());
        QVERIFY(m_job->Modifie);

        dialogs.answerFile(m_dir.filePath(QStringLiteral("Ailleurs/Casse.jpg")));
        m_form->BtnChargeSitu->click();
        QVERIFY(cart().LogoSuppl.isEmpty());
        QVERIFY(m_form->Situation->isEmpty());
        // A damaged file leaves the second logo empty and shows one message, the only one in this
        // test: cancelling and loading showed none.
        QCOMPARE(dialogs.shown().size(), size_t(1));
    }

    void mainLogoFolderCheck_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("accepted");
        // The logo must lie in the base folder once its path is resolved: a symbolic link and a ..
        // path reaching it are accepted; a folder differing only in letter case, and any other
        // folder, are refused.
        QTest::newRow("program folder") << "Base/Autre.jpg" << true;
        QTest::newRow("link to it") << "Lien/Autre.jpg" << true;
        QTest::newRow("dotted path") << "Ailleurs/../Base/Autre.jpg" << true;
        QTest::newRow("other case") << "BASE/Societe.jpg" << false;
        QTest::newRow("other folder") << "Ailleurs/Plan.jpg" << false;
    }
    void mainLogoFolderCheck()
    {
        QFETCH(QString, file);
        QFETCH(bool, accepted);
        plat::ScriptedDialogs dialogs;
        m_form->Logo->clear();   // shows that a refusal touches nothing of the form either
        dialogs.answerFile(m_dir.filePath(file));
        m_form->BtnChargeLogo->click();
        // The logo request opens in the base folder on every row.
        QCOMPARE(dialogs.fileRequests().at(0).folder, m_base);
        if (accepted) {
            QVERIFY(dialogs.shown().empty());
            // Only the file name is stored, not the path.
            QCOMPARE(cart().FichierLogo, QStringLiteral("Autre.jpg"));
            QCOMPARE(m_form->FichierLogo(), QStringLiteral("Autre.jpg"));
            QCOMPARE(m_form->Logo->imageWidth(), 30);
            QVERIFY(m_job->Modifie);
        } else {
            QCOMPARE(dialogs.shown().size(), size_t(1));
            QCOMPARE(dialogs.shown().at(0).text,
                     QStringLiteral("Le logo doit se trouver dans le répertoire de base\n"
                                    "tel que défini dans la configuration."));
            QCOMPARE(dialogs.shown().at(0).type, plat::MsgType::Error);
            // A refusal leaves the logo name, the header lines and the mark as they were.
            QCOMPARE(cart().FichierLogo, QStringLiteral("Societe.jpg"));
            QCOMPARE(m_job->Entete.Cartouche1, QStringLiteral("Job 1"));
            QVERIFY(!m_job->Modifie);
        }
    }

    void mainLogoCancelledMarks()
    {
        plat::ScriptedDialogs dialogs;
        // Cancelling the main logo marks the job but keeps its logo name.
        m_form->BtnChargeLogo->click();
        QVERIFY(m_job->Modifie);
        QCOMPARE(cart().FichierLogo, QStringLiteral("Societe.jpg"));
    }

    void mainLogoThatFailsKeepsThePreviousOne()
    {
        plat::ScriptedDialogs dialogs;
        dialogs.answerFile(m_base + QStringLiteral("Casse.jpg"));
        m_form->BtnChargeLogo->click();
        // A damaged file in the base folder is reported with its full path, and the previous logo
        // stays shown with its address button on; the header lines and the mark are unchanged.
        QCOMPARE(dialogs.shown().at(0).text, QStringLiteral("Impossible d'ouvrir le fichier ") + m_base + "Casse.jpg");
        QCOMPARE(m_form->FichierLogo(), QStringLiteral("Societe.jpg"));
        QCOMPARE(m_form->Logo->imageWidth(), 60);
        QVERIFY(m_form->BtnAdresseLogo->isEnabled());
        QCOMPARE(cart().FichierLogo, QStringLiteral("Societe.jpg"));
        QCOMPARE(m_job->Entete.Cartouche1, QStringLiteral("Job 1"));
        QVERIFY(!m_job->Modifie);
    }

    void addressLinesPerLogo()
    {
        // Stored address lines for Autre.jpg only; Societe.jpg has none.
        m_settings->WriteLogoAddress(QStringLiteral("Autre.jpg"), "Soc", "", "Tel", "", "P2");
        plat::ScriptedDialogs dialogs;
        // Chooses a logo from the base folder and returns the five header lines the job then
        // holds.
        const auto choose = [&](const QString& name) {
            dialogs.answerFile(m_base + name);
            m_form->BtnChargeLogo->click();
            const TEnteteRapport& e = m_job->Entete;
            return QStringList{e.Cartouche1, e.Cartouche2, e.Cartouche3, e.Pages1, e.Pages2};
        };
        QCOMPARE(choose(QStringLiteral("Autre.jpg")), (QStringList{"Soc", "", "Tel", "", "P2"}));
        // A logo with no stored lines takes the settings' defaults.
        QCOMPARE(choose(QStringLiteral("Societe.jpg")), (QStringList{"Def 1", "Def 2", "Def 3", "Pied 1", "Pied 2"}));
        m_settings->WriteLogoAddress(QStringLiteral("LOGODEF.BMP"), "X", "X", "X", "X", "X");
        // The default logo, in any letter case, always takes the settings' lines.
        QVERIFY(QFile::rename(m_base + "LOGODEF.BMP", m_base + "logodef.bmp"));
        const QStringList lines = choose(QStringLiteral("logodef.bmp"));
        QVERIFY(QFile::rename(m_base + "logodef.bmp", m_base + "LOGODEF.BMP"));
        QCOMPARE(lines, (QStringList{"Def 1", "Def 2", "Def 3", "Pied 1", "Pied 2"}));
        // The name is stored in the letter case in which it was chosen.
        QCOMPARE(cart().FichierLogo, QStringLiteral("logodef.bmp"));
        QVERIFY(dialogs.shown().empty());
    }

    void addressDialogStoresForTheLogo()
    {
        TAdresseLogoForm* dlg = m_form->adresseLogoForm();
        // The click returns only once the dialog closes, so the zero timer fills and closes the
        // dialog from inside that wait.
        QTimer::singleShot(0, dlg, [dlg] {
            QCOMPARE(dlg->EditCartouche1->text(), QStringLiteral("Job 1"));
            dlg->EditCartouche1->setText(QStringLiteral("Nouvelle société"));
            dlg->EditPages2->setText(QStringLiteral("Pied"));
            dlg->OkBtn->click();
        });
        m_form->BtnAdresseLogo->click();
        QCOMPARE(m_job->Entete.Cartouche1, QStringLiteral("Nouvelle société"));
        QCOMPARE(m_job->Entete.Pages2, QStringLiteral("Pied"));
        // The job's header changes yet the job is not marked; the lines are also stored in the
        // settings for the shown logo, Societe.jpg.
        QVERIFY(!m_job->Modifie);
        QString c1, c2, c3, p1, p2;
        QVERIFY(m_settings->ReadLogoAddress(QStringLiteral("Societe.jpg"), c1, c2, c3, p1, p2));
        QCOMPARE(c1, QStringLiteral("Nouvelle société"));
        QCOMPARE(p2, QStringLiteral("Pied"));

        // Cancel stores nothing.
        QTimer::singleShot(0, dlg, [dlg] {
            dlg->EditCartouche1->setText(QStringLiteral("Abandonné"));
            dlg->CancelBtn->click();
        });
        m_form->BtnAdresseLogo->click();
        QCOMPARE(m_job->Entete.Cartouche1, QStringLiteral("Nouvelle société"));

        // Five empty lines remove the logo's entry.
        QTimer::singleShot(0, dlg, [dlg] {
            for (QLineEdit* e : {dlg->EditCartouche1, dlg->EditCartouche2, dlg->EditCartouche3,
                                 dlg->EditPages1, dlg->EditPages2})
                e->clear();
            dlg->OkBtn->click();
        });
        m_form->BtnAdresseLogo->click();
        // ReadLogoAddress returns false once the entry is gone.
        QVERIFY(!m_settings->ReadLogoAddress(QStringLiteral("Societe.jpg"), c1, c2, c3, p1, p2));
        QVERIFY(!m_job->Modifie);
    }

    void addressOfTheDefaultLogoOnlyInforms()
    {
        cart().FichierLogo = QStringLiteral("LOGODEF.BMP");
        m_form->ShowCurrentData();
        plat::ScriptedDialogs dialogs;
        // For the default logo, the address button shows only an information message and never
        // opens the dialog.
        m_form->BtnAdresseLogo->click();
        QCOMPARE(dialogs.shown().size(), size_t(1));
        QCOMPARE(dialogs.shown().at(0).type, plat::MsgType::Information);
        QCOMPARE(dialogs.shown().at(0).text,
                 QStringLiteral("L'adresse du LOGO défini par défaut est modifiable\n"
                                "dans l'onglet Impression du menu Outils/Options."));
        QVERIFY(!m_form->adresseLogoForm()->isVisible());
    }

    void sansLogo()
    {
        // Removing the logo empties its name and its box, disables the address button and marks
        // the job.
        m_form->BtnSansLogo->click();
        QVERIFY(cart().FichierLogo.isEmpty());
        QVERIFY(m_form->Logo->isEmpty());
        QVERIFY(!m_form->BtnAdresseLogo->isEnabled());
        QVERIFY(m_job->Modifie);
    }

    void jobLogoThatCannotBeShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("message");
        // Only a damaged file shows a message; a missing file, a path leaving the base folder and
        // an absolute path show none.
        QTest::newRow("missing") << "Absent.jpg" << false;
        QTest::newRow("damaged") << "Casse.jpg" << true;
        QTest::newRow("outside the folder") << "../Ailleurs/Plan.jpg" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
    }
    void jobLogoThatCannotBeShown()
    {
        QFETCH(QString, name);
        QFETCH(bool, message);
        plat::ScriptedDialogs dialogs;
        cart().FichierLogo = name;
        m_form->ShowCurrentData();
        // Whatever the reason, the form has no logo and its address button is disabled, while the
        // job field keeps the name.
        QVERIFY(!m_form->logoLoaded());
        QVERIFY(m_form->FichierLogo().isEmpty());
        QVERIFY(!m_form->BtnAdresseLogo->isEnabled());
        QCOMPARE(cart().FichierLogo, name);   // the open command reports and empties it
        QCOMPARE(dialogs.shown().size(), size_t(message ? 1 : 0));
        if (message)
            QCOMPARE(dialogs.shown().at(0).text, QStringLiteral("Impossible d'ouvrir le fichier ") + m_base + name);
        QVERIFY(!m_job->Modifie);
    }

    void logoDecodedAgainOnlyWhenItsFileChanged()
    {
        // The page is filled again with the logo it shows: the picture decoded the first time
        // stays. Once the file's bytes change, even at the same size, or once another picture was
        // put in the box, the file is shown again.
        const QString path = m_base + QStringLiteral("Reprise.png");
        testsupport::writeBytes(path, testsupport::pictureBytes(50, 25, "png"));
        cart().FichierLogo = QStringLiteral("Reprise.png");
        m_form->ShowCurrentData();
        // cacheKey identifies the decoded image; an unchanged key after the second fill means the
        // picture was not decoded again.
        const qint64 shown = m_form->Logo->image().cacheKey();
        m_form->ShowCurrentData();
        QCOMPARE(m_form->Logo->image().cacheKey(), shown);

        QImage red(50, 25, QImage::Format_RGB32);
        red.fill(Qt::red);
        // Same size, new bytes: the next fill shows the red picture.
        QVERIFY(red.save(path, "PNG"));
        m_form->ShowCurrentData();
        QCOMPARE(m_form->Logo->image().pixel(0, 0), qRgb(255, 0, 0));

        // A 10 × 10 picture is put in the box under the same path; the fill reloads the file, so
        // the logo is 50 wide and red again.
        m_form->Logo->loadFromMemory(testsupport::pictureBytes(10, 10, "png"), path);
        m_form->ShowCurrentData();
        QCOMPARE(m_form->Logo->imageWidth(), 50);
        QCOMPARE(m_form->Logo->image().pixel(0, 0), qRgb(255, 0, 0));
        QVERIFY(m_form->logoLoaded());
        QVERIFY(!m_job->Modifie);
    }

    void cofracTickAndUntick()
    {
        // The settings that ticking copies in: an accreditation number that replaces the job's old
        // one, and mentions with an empty middle line.
        m_settings->NumeroAccreditation = QStringLiteral("1-2345");
        m_settings->MentionsCofrac = QStringList{"M1", "", "M3"};
        cart().NumCofrac = QStringLiteral("ancien");
        m_form->LMDCBCofrac->click();
        QVERIFY(cart().Cofrac);
        QCOMPARE(cart().LogoSuppl, m_settings->LogoCofrac);   // the settings' bytes, as they are
        QVERIFY(!m_form->Situation->isEmpty());
        QCOMPARE(cart().NumCofrac, QStringLiteral("1-2345"));
        QCOMPARE(m_form->EditNumCofrac->text(), QStringLiteral("1-2345"));
        QCOMPARE(cart().MentionsCofrac.items(), (QStringList{"M1", "", "M3"}));
        QCOMPARE(m_form->MemoMentionsCofrac->toPlainText(), QStringLiteral("M1\n\nM3"));
        QVERIFY(m_form->EditNumCofrac->isEnabled());
        QVERIFY(m_job->Modifie);

        // Unticking drops the second logo and disables the mentions memo, but keeps the number and
        // the three mention lines.
        m_form->LMDCBCofrac->click();
        QVERIFY(!cart().Cofrac);
        QVERIFY(cart().LogoSuppl.isEmpty());
        QVERIFY(m_form->Situation->isEmpty());
        QCOMPARE(cart().NumCofrac, QStringLiteral("1-2345"));
        QCOMPARE(cart().MentionsCofrac.count(), 3);
        QVERIFY(!m_form->MemoMentionsCofrac->isEnabled());

        // Filling a ticked job changes nothing.
        cart().Cofrac = true;
        // A ticked job with no second logo is filled without the settings' logo being copied in
        // and without marking.
        cart().LogoSuppl.clear();
        m_job->Modifie = false;
        m_form->ShowCurrentData();
        QVERIFY(m_form->LMDCBCofrac->isChecked());
        QVERIFY(cart().LogoSuppl.isEmpty());
        QVERIFY(!m_job->Modifie);
    }
};

QTEST_MAIN(TestPageDeGarde)
#include "tst_pagedegarde.moc"
