// The test view's edit handlers: each writes the user's edit into the current test, marks the
// job modified and redraws or reloads the view.
#include "view/AfficheEssai.h"

#include "model/TextNumbers.h"
#include "model/Folders.h"
#include "model/ui/ImageBox.h"
#include "model/RapportPenetro.h"
#include "platform/Numbers.h"
#include "platform/DateTime.h"
#include "platform/StringList.h"
#include "platform/ui/Dialogs.h"
#include "platform/Files.h"
#include "platform/Guard.h"
#include "platform/ui/ChartWidget.h"
#include "view/penetro/CourbesRef.h"
#include "view/EditHelpers.h"
#include "view/ZoneDialog.h"
#include "view/EntryDialogs.h"
#include "view/penetro/PenetroCalc.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <cmath>

namespace {
// Shows the text in a warning box with a single OK button. It is used for choices that are still
// accepted.
void warn(const QString& text)
{
    plat::MessageDlg(text, plat::MsgType::Warning, plat::mbOK);
}
void error(const QString& text)
{
    plat::MessageDlg(text, plat::MsgType::Error, plat::mbOK);
}
// The selected row of a grid, -1 when none.
int selectedRow(const QTableWidget* grid)
{
    // Whole selected rows come first. With none, the current cell's row is used instead, which is
    // -1 when the grid has no current cell.
    const auto rows = grid->selectionModel()->selectedRows();
    return rows.isEmpty() ? grid->currentRow() : rows.first().row();
}
// The selected line of a grid that shows `count` lines of the test, -1 when none.
int selectedLine(const QTableWidget* grid, int count)
{
    const int row = selectedRow(grid);
    // A row past the end of the test's list gives -1, the same as no selection, so the handlers
    // never index a line the test lacks.
    return row >= 0 && row < count ? row : -1;
}
// Writes an edited value into a field of the test; true when the field changed, so only a real
// change marks the job modified.
template <class T>
bool storeIfChanged(T& field, const T& value)
{
    // Example: a field holding "1500" that is given "1500" again is left untouched and false comes
    // back. The caller then redraws without marking the job.
    if (field == value)
        return false;
    field = value;
    return true;
}
// Edits a line of the test's zone or torque list: the line is removed and `add` inserts the new
// one where the list's order puts it; a value `add` refuses puts the old line back.
template <class Add>
void replaceLine(TMaStringList& list, int row, Add add)
{
    // The old text is copied before removal so that a throwing add can restore it at the same row.
    // The exception is then rethrown, so the caller's edited() call is skipped. Example: a refused
    // value on row 2 leaves the list exactly as it was.
    const QString old = list[row];
    list.remove(row);
    try {
        add();
    } catch (...) {
        list.insert(row, old);
        throw;
    }
}
} // namespace

void TAfficheEssaiForm::modified()
{
    // Only the user's edits count. While the form is loading a test, writes into it leave the job
    // unmarked.
    if (RapportPenetro && !loading())
        RapportPenetro->Modifie = true;
}

void TAfficheEssaiForm::redraw()
{
    // This always draws the job's current test, with the same DrawPenetrogram the report pages
    // call.
    if (RapportPenetro)
        DrawPenetrogram(RapportPenetro->IndexCourant);
}

void TAfficheEssaiForm::edited(Refresh what, bool changed)
{
    // With changed false the view is still refreshed. A value that only needed reformatting is
    // redrawn without marking the job.
    if (changed)
        modified();
    switch (what) {
    case Refresh::Nothing:
        break;
    case Refresh::Chart:
        redraw();
        break;
    case Refresh::Zones:
        FillZonesGrid();
        redraw();
        break;
    case Refresh::Torques:
        FillTorqueGrid();
        break;
    // A whole reload puts every control back from the test, for edits that change other controls'
    // state as well as the chart.
    case Refresh::Whole:
        LoadTestIntoForm();
        break;
    }
}

void TAfficheEssaiForm::onExit(QLineEdit* edit, std::function<bool()> handler)
{
    // The handler is kept per edit so that BeforeSave can run the same handler for whichever
    // watched edit has the focus.
    m_exitHandlers[edit] = handler;
    view::OnExit(edit, [edit, handler] {
        // A false result, such as a refused value, hands the focus back to the edit later, so the
        // user stays on the value to correct.
        if (!handler())
            view::RefocusLater(edit);
    });
}

// A value typed in an edit is written when the edit is left; a save from a toolbar button or a
// shortcut leaves the focus where it is, so the focused edit's handler runs first.
void TAfficheEssaiForm::BeforeSave()
{
    // The focused widget is looked up among the watched edits. Any other widget has no handler,
    // and nothing runs.
    QWidget* focused = QApplication::focusWidget();
    const auto it = m_exitHandlers.find(focused);
    // A refusal or an unreadable number is shown here; the save goes on with the stored value.
    if (it != m_exitHandlers.end() && test())
        plat::guarded([&] { it->second(); });
}

void TAfficheEssaiForm::BeforeLeaveTest()
{
    // Leaving a test first writes the focused edit, so its value lands in the test being left
    // rather than in the next one.
    BeforeSave();
}

void TAfficheEssaiForm::connectHandlers()
{
    // This wraps a call so that it runs inside plat::guarded, the same as the member handlers
    // passed to plat::guardedSlot below.
    auto guardedCall = [](auto f) { return [f] { plat::guarded(f); }; };
    // The shared change handler, on changes made by the user only.
    for (QLineEdit* e : {edtNumEssai, EditOperateur, edtOriginesClassif, EditAdresse, EditRegardAmont, EditRegardAval,
                         EditDistance, LMDEditLocalisAutre, CBTypeOuvrage->lineEdit()})
        connect(e, &QLineEdit::textEdited, this, guardedCall([this, e] { EditChange(e); }));
    // activated fires on the user's choice only, so showing a test does not trigger it.
    connect(CBTypeOuvrage, &QComboBox::activated, this, guardedCall([this] { EditChange(CBTypeOuvrage); }));
    connect(LMDCBPositionTest, &QComboBox::activated, this, guardedCall([this] { EditChange(LMDCBPositionTest); }));
    // The pickers and memos signal programmatic changes too: the show and load flags hold them.
    connect(DatePick, &QDateEdit::dateChanged, this, guardedCall([this] { EditChange(DatePick); }));
    connect(TimePick, &QTimeEdit::timeChanged, this, guardedCall([this] { EditChange(TimePick); }));
    connect(Observations, &QPlainTextEdit::textChanged, this, guardedCall([this] { EditChange(Observations); }));
    connect(Accreditation, &QPlainTextEdit::textChanged, this, guardedCall([this] { EditChange(Accreditation); }));
    // The target depth is stored at each keystroke. Its exit handler only reports text that could
    // not be read.
    connect(edtProfVisee, &QLineEdit::textEdited, this, guardedCall([this] { edtProfViseeChange(); }));

    onExit(edtProfVisee, [this] { return edtProfViseeExit(); });
    onExit(edtProfGraphique, [this] { return edtProfGraphiqueExit(); });
    onExit(edtProfPreTrou, [this] { return edtProfPreTrouExit(); });
    onExit(edtBorneMin, [this] { return edtBorneMinExit(); });
    onExit(edtBorneMax, [this] { return edtBorneMaxExit(); });
    for (QLineEdit* e : {edtSurfacePointe, edtMasseTiges, edtEnclume, edtMassePointe})
        onExit(e, [this, e] { return edtConditionExit(e); });

    connect(chkProfAuto, &QCheckBox::clicked, this, plat::guardedSlot(this, &TAfficheEssaiForm::chkProfAutoClick));
    // A radio button acts when the user's click checks it, not when it was checked already.
    view::OnUserCheck(LMDRBFonctionB, [this] { LMDRBFonctionBClick(); });
    view::OnUserCheck(LMDRBFonctionG, [this] { LMDRBFonctionGClick(); });
    connect(cmbh, &QComboBox::activated, this, plat::guardedSlot(this, &TAfficheEssaiForm::cmbhChange));
    view::OnUserCheck(rbNonNorme, [this] { rbNonNormeClick(); });
    view::OnUserCheck(rbNorme, [this] { rbNormeClick(); });
    view::OnUserCheck(rbEchLog, [this] { rbEchLogClick(); });
    view::OnUserCheck(rbEchLin, [this] { rbEchLinClick(); });
    view::OnUserCheck(LMDRadioLocalisRegard, [this] { LMDRadioLocalisClick(true); });
    view::OnUserCheck(LMDRadioLocalisAutre, [this] { LMDRadioLocalisClick(false); });
    connect(chkRefus, &QCheckBox::clicked, this, plat::guardedSlot(this, &TAfficheEssaiForm::chkRefusClick));
    connect(cmbResultatRemblai, &QComboBox::activated, this, guardedCall([this] { cmbResultatChange(false); }));
    connect(cmbResultatEnrobage, &QComboBox::activated, this, guardedCall([this] { cmbResultatChange(true); }));
    // The gauge passes the y of the click in its own pixels.
    connect(LMDPgsRemblai, &RemblaiGauge::pressed, this, [this](int y) { plat::guarded([&] { LMDPgsRemblaiMouseDown(y); }); });
    connect(BtnAddCourbe, &QPushButton::clicked, this, plat::guardedSlot(this, &TAfficheEssaiForm::BtnAddCourbeClick));
    connect(BtnDelCourbe, &QPushButton::clicked, this, plat::guardedSlot(this, &TAfficheEssaiForm::BtnDelCourbeClick));
    connect(GrilleCourbes1, &QTableWidget::cellDoubleClicked, this, plat::guardedSlot(this, &TAfficheEssaiForm::GrilleCourbes1DblClick));
    connect(btAddCouple, &QPushButton::clicked, this, plat::guardedSlot(this, &TAfficheEssaiForm::btAddCoupleClick));
    connect(btDelCouple, &QPushButton::clicked, this, plat::guardedSlot(this, &TAfficheEssaiForm::btDelCoupleClick));
    connect(GrilleCouple, &QTableWidget::cellDoubleClicked, this, plat::guardedSlot(this, &TAfficheEssaiForm::GrilleCoupleDblClick));
    connect(BtnCanalisation, &QPushButton::clicked, this, plat::guardedSlot(this, &TAfficheEssaiForm::actCanalisationExecute));
    connect(BtnNiveauEau, &QPushButton::clicked, this, plat::guardedSlot(this, &TAfficheEssaiForm::actNiveauEauExecute));
    connect(LMDBtnValDefCondEssai, &QPushButton::clicked, this, plat::guardedSlot(this, &TAfficheEssaiForm::LMDBtnValDefCondEssaiClick));
    connect(BtnChargePhotoPoint, &QPushButton::clicked, this, plat::guardedSlot(this, &TAfficheEssaiForm::BtnChargePhotoPointClick));
    connect(BtnSansPhotoPoint, &QPushButton::clicked, this, plat::guardedSlot(this, &TAfficheEssaiForm::BtnSansPhotoPointClick));
    connect(BtnShowData, &QPushButton::clicked, this, plat::guardedSlot(this, &TAfficheEssaiForm::BtnShowDataClick));
    connect(BtnExportDonneesExcel, &QPushButton::clicked, this, plat::guardedSlot(this, &TAfficheEssaiForm::BtnExportDonneesExcelClick));
    connect(BtnExportMPA, &QPushButton::clicked, this, plat::guardedSlot(this, &TAfficheEssaiForm::BtnExportMPAClick));

    // Upper-case edits keep the cursor where it was.
    for (QLineEdit* e : {edtNumEssai, EditOperateur})
        connect(e, &QLineEdit::textEdited, this, [e](const QString& text) {
            // textEdited is not emitted by setText, so writing the upper-case text does not call
            // this lambda again. setText moves the cursor to the end, hence the saved position.
            const QString upper = text.toUpper();
            if (upper != text) {
                const int cursor = e->cursorPosition();
                e->setText(upper);
                e->setCursorPosition(cursor);
            }
        });
}

// =============================================================================================
void TAfficheEssaiForm::EditChange(QObject* sender)
{
    TTestPenetro* t = test();
    // AffichageEnCours and loading() hold back the change signals that showing or loading a test
    // fires from the pickers and memos.
    if (AffichageEnCours || loading() || !t)
        return;
    auto upper = [](const QLineEdit* e) { return e->text().toUpper(); };
    if (sender == edtNumEssai) {
        t->NumEssai = upper(edtNumEssai);
        if (MainWindowLink)
            MainWindowLink->SetCurrentNodeText(QStringLiteral("N° ") + t->NumEssai);
    } else if (sender == DatePick || sender == TimePick) {
        // The date becomes an OLE date plus the time as a fraction of a day. For example, 12:00
        // adds 43,200,000 / 86,400,000 = 0.5.
        t->DateEssai = plat::qDateToOle(DatePick->date()) + TimePick->time().msecsSinceStartOfDay() / 86400000.0;
    } else if (sender == EditOperateur) {
        t->Operateur = upper(EditOperateur);
    } else if (sender == CBTypeOuvrage || sender == CBTypeOuvrage->lineEdit()) {
        // currentText covers both a picked item and text typed into the combo's edit.
        t->TypeOuvrage = CBTypeOuvrage->currentText();
    } else if (sender == edtOriginesClassif) {
        t->OriginesClassif = edtOriginesClassif->text();
    } else if (sender == EditAdresse) {
        t->Adresse = EditAdresse->text();
    } else if (sender == EditRegardAmont) {
        t->RegardAmont = EditRegardAmont->text();
    } else if (sender == EditRegardAval) {
        t->RegardAval = EditRegardAval->text();
    } else if (sender == EditDistance) {
        t->Distance = EditDistance->text();
    } else if (sender == LMDCBPositionTest) {
        const int i = LMDCBPositionTest->currentIndex();
        // Only indexes 1 and 2 are stored as they are. Index 0, no selection (-1) or any other
        // index store 0.
        t->PositionTest = (i == 1 || i == 2) ? std::uint8_t(i) : 0;
    } else if (sender == LMDEditLocalisAutre) {
        t->LocalisAutre = LMDEditLocalisAutre->text();
    } else if (sender == Observations || sender == Accreditation) {
        // Lines as a memo gives them: an empty memo has none, a final line break ends the last.
        plat::StringList lines;
        lines.setText(static_cast<QPlainTextEdit*>(sender)->toPlainText());
        (sender == Observations ? t->Observations : t->Accreditation) = lines.commaText();
    } else {
        // A sender not listed here changes nothing and leaves the job unmarked.
        return;
    }
    RapportPenetro->Modifie = true;
}

// A target depth that is no number is kept out of the test and reported once, when the edit is
// left, instead of a box at every keystroke.
void TAfficheEssaiForm::edtProfViseeChange()
{
    TTestPenetro* t = test();
    if (AffichageEnCours || loading() || !t)
        return;
    try {
        // FormatThousands throws plat::ConvertError on text it cannot read. The test then keeps
        // its previous target depth.
        t->ProfVisee = FormatThousands(edtProfVisee->text());
        m_viseeError.clear();
        edtProfVisee->setStyleSheet(QString());
        RapportPenetro->Modifie = true;
    } catch (const plat::ConvertError&) {
        // The bad text is kept for the exit handler, and the edit wears a red border until a
        // readable value is typed.
        m_viseeError = edtProfVisee->text();
        edtProfVisee->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid red; }"));
    }
}

bool TAfficheEssaiForm::edtProfViseeExit()
{
    // The error is reported once: the text is cleared before the box shows, and false sends the
    // focus back to the edit.
    if (m_viseeError.isEmpty())
        return true;
    const QString text = m_viseeError;
    m_viseeError.clear();
    error(plat::FloatConvertMessage(text));
    return false;
}

bool TAfficheEssaiForm::edtProfGraphiqueExit()
{
    TTestPenetro* t = test();
    // A disabled edit means the depth is automatic and kept by SetAutoGraphDepth, so nothing typed
    // is read.
    if (!t || !edtProfGraphique->isEnabled())
        return true;
    // The text is reformatted to three decimals before it is stored, so the shown text and the
    // stored value agree. For example, "2.5" becomes "2.500".
    edtProfGraphique->setText(FormatFloatDot(QStringLiteral("0.000"), StrToFloatDot(edtProfGraphique->text())));
    edited(Refresh::Chart, storeIfChanged(t->ProfGraphique, FormatThousands(edtProfGraphique->text())));
    return true;
}

bool TAfficheEssaiForm::edtProfPreTrouExit()
{
    TTestPenetro* t = test();
    if (!t)
        return true;
    const double value = StrToFloatDot(edtProfPreTrou->text());
    // A value of 5 or more is refused. The chart is redrawn, the text stays as typed, and false
    // returns the focus to the edit.
    if (value >= 5.0) {
        error(QStringLiteral("La profondeur du pré-trou est invalide"));
        redraw();
        return false;
    }
    edtProfPreTrou->setText(FormatFloatDot(QStringLiteral("0.000"), value));
    // The edit shows the value while the test stores it times 1000. For example, 1.5 shown is
    // stored as the text of 1500.
    if (storeIfChanged(t->ProfPreTrou, FloatToStrDot(value * 1000)))
        modified();
    // After the mark: an unreadable pipe depth stops here with the new value already stored.
    if (chkProfAuto->isChecked())
        SetAutoGraphDepth();
    redraw();
    return true;
}

bool TAfficheEssaiForm::edtBorneMinExit()
{
    TTestPenetro* t = test();
    if (!t)
        return true;
    // A bound below 0.01, zero and negatives included, is raised to 0.01 in the edit before it is
    // stored.
    if (StrToFloatDot(edtBorneMin->text()) < 0.01)
        edtBorneMin->setText(QStringLiteral("0.01"));
    edited(Refresh::Chart, storeIfChanged(t->BorneMin, StrToFloatDot(edtBorneMin->text())));
    return true;
}

bool TAfficheEssaiForm::edtBorneMaxExit()
{
    TTestPenetro* t = test();
    if (!t)
        return true;
    const double value = StrToFloatDot(edtBorneMax->text());
    // Read from text, the axis maximum is compared as the user sees it.
    const bool stillAutomatic = t->BorneMax == 0 && FloatToStrDot(value) == FloatToStrDot(BorneMaxAxe);
    // An automatic maximum (stored as 0) whose axis value was left untouched stays 0. With
    // BorneMaxAxe at 12.5 and "12.5" in the edit, nothing is stored and the chart is only redrawn;
    // typing 20 stores 20.
    edited(Refresh::Chart, !stillAutomatic && storeIfChanged(t->BorneMax, value));
    return true;
}

bool TAfficheEssaiForm::edtConditionExit(QLineEdit* edit)
{
    TTestPenetro* t = test();
    if (!t)
        return true;
    // The edit picks both the condition kind passed to the check and the test field that is
    // written.
    const ConditionEssai kind = edit == edtSurfacePointe ? ConditionEssai::SurfacePointe
                                : edit == edtMasseTiges  ? ConditionEssai::MasseTige
                                : edit == edtEnclume     ? ConditionEssai::PoidsEnclume
                                                         : ConditionEssai::MassePointe;
    QString& field = kind == ConditionEssai::SurfacePointe ? t->SurfacePointe
                     : kind == ConditionEssai::MasseTige   ? t->MasseTige
                     : kind == ConditionEssai::PoidsEnclume ? t->PoidsEnclume
                                                            : t->MassePointe;
    QString pointText, message;
    // The text the check returns is shown whether or not the value passes. On refusal the message
    // is shown and false keeps the focus on the edit.
    const bool ok = CheckConditionEssai(kind, edit->text(), pointText, message);
    edit->setText(pointText);
    if (!ok) {
        plat::ShowMessage(message);
        return false;
    }
    edited(Refresh::Chart, storeIfChanged(field, pointText));
    return true;
}

void TAfficheEssaiForm::chkProfAutoClick()
{
    TTestPenetro* t = test();
    if (!t)
        return;
    const bool on = chkProfAuto->isChecked();
    // The edit is enabled or disabled first, and the automatic depth is computed before ProfAuto
    // is stored. Turning the box off keeps the depth last shown. The job is always marked.
    setGraphDepthEditState(on);
    if (on)
        SetAutoGraphDepth();
    t->ProfAuto = on;
    edited(Refresh::Chart);
}

// Function B or G; G also sets both results back to "not determined".
void TAfficheEssaiForm::setFonction(bool g)
{
    TTestPenetro* t = test();
    if (!t)
        return;
    // Exactly one of B and G is set to 1, and FonctionAutre is cleared in both cases.
    t->FonctionB = g ? 0 : 1;
    t->FonctionG = g ? 1 : 0;
    t->FonctionAutre = 0;
    if (g) {
        t->ResultatRemblai = 0;
        t->ResultatEnrobage = 0;
    }
    // A whole reload, so every control shows the new function and, for G, the reset results.
    edited(Refresh::Whole);
}

void TAfficheEssaiForm::LMDRBFonctionBClick()
{
    setFonction(false);
}

void TAfficheEssaiForm::LMDRBFonctionGClick()
{
    setFonction(true);
}

void TAfficheEssaiForm::cmbhChange()
{
    TTestPenetro* t = test();
    // Index -1 means no step is picked, and the test is left unchanged.
    if (!t || cmbh->currentIndex() < 0)
        return;
    t->PasH = cmbh->currentText();
    edited(Refresh::Whole);
}

// Resistance (norme off) or blow counts after the standard (norme on): a blow count is always
// drawn on a linear scale, the stored scale choice is kept for the resistance.
void TAfficheEssaiForm::setNorme(bool norme)
{
    TTestPenetro* t = test();
    if (!t)
        return;
    t->Norme = norme;
    rbEchLog->setEnabled(!norme);
    rbEchLin->setEnabled(!norme);
    (!norme && t->EchelleLog ? rbEchLog : rbEchLin)->setChecked(true);
    lblBorneMin->setText(norme ? QStringLiteral("Nb coups min. :") : QStringLiteral("\"Mpa\" min. :"));
    setBoundEdits(*t);
    // setNorme also runs while a test loads, to set the controls. Only a user's click marks the
    // job and reloads.
    if (!loading())
        edited(Refresh::Whole);
}

void TAfficheEssaiForm::rbNonNormeClick()
{
    setNorme(false);
}

void TAfficheEssaiForm::rbNormeClick()
{
    setNorme(true);
}

void TAfficheEssaiForm::setEchelle(bool log)
{
    TTestPenetro* t = test();
    // The scale is not stored while norme is on, so EchelleLog keeps the choice made for the
    // resistance.
    if (!t || t->Norme)
        return;
    t->EchelleLog = log;
    edited(Refresh::Whole);
}

void TAfficheEssaiForm::rbEchLogClick()
{
    setEchelle(true);
}

void TAfficheEssaiForm::rbEchLinClick()
{
    setEchelle(false);
}

void TAfficheEssaiForm::LMDRadioLocalisClick(bool regard)
{
    TTestPenetro* t = test();
    if (!t)
        return;
    // Only the enabled state of the location edits changes here. The chart is not redrawn.
    t->LocalisRegard = regard;
    setLocalisEnabled(regard);
    modified();
}

void TAfficheEssaiForm::chkRefusClick()
{
    TTestPenetro* t = test();
    if (!t)
        return;
    // The value is stored as 1 or 0. setRefusColour updates the control's colour before the
    // redraw.
    t->Refus = chkRefus->isChecked() ? 1 : 0;
    setRefusColour();
    edited(Refresh::Chart);
}

void TAfficheEssaiForm::cmbResultatChange(bool bedding)
{
    TTestPenetro* t = test();
    if (!t)
        return;
    // Backfill item 4 and bedding item 3 are still stored after the warning.
    if ((!bedding && cmbResultatRemblai->currentIndex() == 4) || (bedding && cmbResultatEnrobage->currentIndex() == 3))
        warn(QStringLiteral("Ce choix, bien qu'accepté, n'est pas prévu par le Fascicule 70"));
    // The tree node image follows both lists as they read now, using the same indexes that are
    // stored next.
    if (MainWindowLink)
        MainWindowLink->SetCurrentNodeImage(
            ResultNodeImage(cmbResultatRemblai->currentIndex(), cmbResultatEnrobage->currentIndex()));
    t->ResultatRemblai = cmbResultatRemblai->currentIndex();
    t->ResultatEnrobage = cmbResultatEnrobage->currentIndex();
    modified();
}

void TAfficheEssaiForm::LMDPgsRemblaiMouseDown(int y)
{
    TTestPenetro* t = test();
    const int H = LMDPgsRemblai->height();
    const int M = LMDPgsRemblai->maximum();
    // No zone (or no test): the gauge has no step to choose.
    if (!t || H <= 0 || M <= 0)
        return;
    // The click is rounded to the nearest step. With H at 200 and M at 4, each step is 50 pixels:
    // y 80 gives (25 + 80) * 4 / 200 = 2, and y 190 gives 4. setValue keeps the result within
    // 0..M.
    LMDPgsRemblai->setValue(((H / M) / 2 + y) * M / H);
    t->LimiteRemblai = LMDPgsRemblai->value();
    edited(Refresh::Chart);
}

// ---- zones ----------------------------------------------------------------------------
namespace {
void addZoneFromDialog(TTestPenetro& t, const TEditParamsCourbesForm& d)
{
    // The last argument joins the nature, state and layer texts into one string.
    t.AddZone(d.Couche, d.Profondeur, d.Materiaux, d.Nature, d.Nature + d.Etat + d.Couche);
}
} // namespace

void TAfficheEssaiForm::BtnAddCourbeClick()
{
    TTestPenetro* t = test();
    if (!t)
        return;
    // The limit is checked before the dialog opens, so a full list never asks for a zone.
    if (t->Zones.count() >= MaxZones) {
        warn(ZoneLimitMessage());
        return;
    }
    if (EditParamsCourbesForm->exec() != QDialog::Accepted)
        return;
    // AddZone places the zone. The grid and the chart are then refilled from the test.
    addZoneFromDialog(*t, *EditParamsCourbesForm);
    edited(Refresh::Zones);
}

void TAfficheEssaiForm::BtnDelCourbeClick()
{
    TTestPenetro* t = test();
    const int row = t ? selectedLine(GrilleCourbes1, t->Zones.count()) : -1;
    if (row < 0)
        return;
    t->Zones.remove(row);
    // The backfill limit counts zones, so it is clamped. With 5 zones and a limit of 5, deleting
    // one leaves a limit of 4.
    if (t->Zones.count() < t->LimiteRemblai)
        t->LimiteRemblai = t->Zones.count();
    edited(Refresh::Zones);
}

void TAfficheEssaiForm::GrilleCourbes1DblClick()
{
    TTestPenetro* t = test();
    const int row = t ? selectedLine(GrilleCourbes1, t->Zones.count()) : -1;
    if (row < 0)
        return;
    // A missing cell reads as empty.
    auto cell = [&](int c) { return GrilleCourbes1->item(row, c) ? GrilleCourbes1->item(row, c)->text() : QString(); };
    TEditParamsCourbesForm& d = *EditParamsCourbesForm;
    // Column 4 names a reference curve. On a match, the shared dialog starts from that curve's
    // layer, nature and state plus the row's material and depth; otherwise it starts from empty
    // fields so no earlier edit carries over.
    const int index = CurveTable::IndexOfCourbeRef(cell(4));
    if (index >= 0) {
        d.Couche = CourbesRef[index].Couche;
        d.Nature = CourbesRef[index].Nature;
        d.Etat = CourbesRef[index].Etat;
        d.Materiaux = cell(2);
        d.Profondeur = cell(1);
    } else {
        d.Couche.clear();
        d.Nature.clear();
        d.Etat.clear();
        d.Materiaux.clear();
        d.Profondeur.clear();
    }
    if (d.exec() != QDialog::Accepted)
        return;
    // If AddZone throws on the edited values, the old zone is put back at its row.
    replaceLine(t->Zones, row, [t, &d] { addZoneFromDialog(*t, d); });
    edited(Refresh::Zones);
}

// ---- torques --------------------------------------------------------------------------
void TAfficheEssaiForm::btAddCoupleClick()
{
    TTestPenetro* t = test();
    if (!t)
        return;
    // With every depth band already holding a torque, the dialog would have no band to offer.
    if (TSaisieCoupleRotationForm::FreeBands(t->Couples).isEmpty()) {
        warn(QStringLiteral("Toutes les tranches de profondeur ont déjà un couple."));
        return;
    }
    TSaisieCoupleRotationForm& d = *SaisieCoupleRotationForm;
    // The dialog gets the test's own torque list. Tranche is cleared so that a band from an
    // earlier edit in this shared dialog does not carry over.
    d.CouplesEssai = &t->Couples;
    d.Tranche.clear();
    if (d.exec() != QDialog::Accepted)
        return;
    t->AddCouple(d.Couple, d.Tranche);
    edited(Refresh::Torques);
}

void TAfficheEssaiForm::btDelCoupleClick()
{
    TTestPenetro* t = test();
    // An empty grid gives -1 without reading the selection.
    const int row = t && GrilleCouple->rowCount() > 0 ? selectedLine(GrilleCouple, t->Couples.count()) : -1;
    if (row < 0)
        return;
    t->Couples.remove(row);
    edited(Refresh::Torques);
}

void TAfficheEssaiForm::GrilleCoupleDblClick()
{
    TTestPenetro* t = test();
    const int row = t ? selectedLine(GrilleCouple, t->Couples.count()) : -1;
    if (row < 0)
        return;
    const QString line = t->Couples[row];
    // The line splits at its first '='. For example, "0-1=25" gives band "0-1" and torque "25". A
    // line without '=' is all band and has no torque.
    const qsizetype p = line.indexOf(u'=');
    TSaisieCoupleRotationForm& d = *SaisieCoupleRotationForm;
    d.CouplesEssai = &t->Couples;
    d.Tranche = p < 0 ? line : line.left(p);
    d.Couple = p < 0 ? QString() : line.mid(p + 1);
    if (d.Tranche.isEmpty())
        return;   // a line without band has nothing to edit
    if (d.exec() != QDialog::Accepted)
        return;
    // The old line is taken out before AddCouple and is put back if AddCouple throws.
    replaceLine(t->Couples, row, [t, &d] { t->AddCouple(d.Couple, d.Tranche); });
    edited(Refresh::Torques);
}

// ---- pipes, water level, test conditions ----------------------------------------------
void TAfficheEssaiForm::actCanalisationExecute()
{
    TTestPenetro* t = test();
    if (!t)
        return;
    frmCanalisation->Execute();
    // The job is marked after the dialog, whatever it changed.
    RapportPenetro->Modifie = true;
    bool any = false;
    // The pipes are checked against the stored graph depth divided by 1000. Only when
    // DepthShowingPipes sets any does the returned depth replace both the edit and the stored
    // value.
    const double depth = penetro::DepthShowingPipes(*t, StrToFloatDot(t->ProfGraphique) / 1000, &any);
    if (any) {
        // The graph depth only grows here, automatic or not, so every pipe shows whole.
        edtProfGraphique->setText(FormatFloatDot(QStringLiteral("0.000"), depth));
        // The depth is stored from the reformatted text, the same way edtProfGraphiqueExit stores
        // it.
        t->ProfGraphique = FormatThousands(edtProfGraphique->text());
    }
    redraw();
}

void TAfficheEssaiForm::actNiveauEauExecute()
{
    if (!test())
        return;
    frmNiveauEau->Execute();
    // The job is marked and the chart redrawn, whatever the dialog did.
    edited(Refresh::Chart);
}

void TAfficheEssaiForm::LMDBtnValDefCondEssaiClick()
{
    TTestPenetro* t = test();
    if (!t)
        return;
    // The four test conditions are reset from the job's settings, and the form is reloaded to show
    // them.
    const Settings& s = RapportPenetro->settings();
    t->PoidsEnclume = s.PoidsEnclume;
    t->SurfacePointe = s.SurfacePointe;
    t->MasseTige = s.MasseTige;
    t->MassePointe = s.MassePointe;
    edited(Refresh::Whole);
}

// ---- photo ----------------------------------------------------------------------------
void TAfficheEssaiForm::BtnChargePhotoPointClick()
{
    TTestPenetro* t = test();
    if (!t)
        return;
    plat::FileDialogRequest req;
    req.kind = plat::FileDialogRequest::Open;
    req.title = QStringLiteral("Choisissez une photo");
    // Pictures from cameras and Windows machines often carry upper-case extensions.
    req.filter = QStringLiteral("Tout (*.jpg *.bmp *.JPG *.BMP);;Fichier image JPEG (*.jpg *.JPG);;Bitmaps (*.bmp *.BMP)");
    const plat::FileDialogResult r = plat::FileDialog(req);
    // A cancelled dialog or an empty file name leaves everything as it was.
    if (!r.accepted || r.file().isEmpty())
        return;
    // Loaded, scaled and encoded apart: a file that fails leaves the test's photo as it was.
    ImageBox picture;
    QByteArray bytes;
    bool ok = picture.setFileName(r.file());
    // The width is brought to 800 first, then the height if it is still over. For example,
    // 1200×3000 becomes 800×2000, then 320×800.
    if (ok) {
        // Nearest integer, halves to even.
        if (picture.imageWidth() > 800)
            picture.resizeImage(800, int(std::nearbyint(picture.imageHeight() * 800.0 / picture.imageWidth())));
        if (picture.imageHeight() > 800)
            picture.resizeImage(int(std::nearbyint(picture.imageWidth() * 800.0 / picture.imageHeight())), 800);
        // The data folder is created if needed, since the JPEG is written there before it is read
        // back.
        QDir().mkpath(GetDataFolder());
        ok = picture.saveJpegFile(TempPhotoPath());
        if (ok) {
            try {
                // The bytes kept are those of the re-encoded JPEG, not the chosen file. A read
                // error or an empty file counts as failure.
                bytes = plat::readWholeFile(TempPhotoPath());
            } catch (const std::exception&) {
                ok = false;
            }
            ok = ok && !bytes.isEmpty();
        }
    }
    if (!ok) {
        error(QStringLiteral("Impossible de charger la photo correctement."));
        return;
    }
    // The test and the display change only after every step has succeeded.
    t->Photo = bytes;
    PhotoPoint->setFileName(TempPhotoPath());
    RapportPenetro->Modifie = true;
}

void TAfficheEssaiForm::BtnSansPhotoPointClick()
{
    TTestPenetro* t = test();
    if (!t)
        return;
    // The display is cleared every time, but the job is marked only when a photo was actually
    // removed.
    PhotoPoint->setFileName(QString());
    if (!t->Photo.isEmpty()) {
        t->Photo.clear();
        RapportPenetro->Modifie = true;
    }
}

// ---- raw blow lines (debug mode) ------------------------------------------------------
void TAfficheEssaiForm::BtnShowDataClick()
{
    TTestPenetro* t = test();
    if (!t)
        return;
    // Each blow line of the test becomes one line of the memo.
    EditDonneesForm->Memo1->setPlainText(t->Mesures.items().join(u'\n'));
    if (EditDonneesForm->exec() != QDialog::Accepted)
        return;
    const QStringList lines = EditDonneesForm->Lines();
    // Every blow gets the test's first drop height; a test without one gets its calibration's.
    const QString drop = t->HauteursChute.count() > 0 ? t->HauteursChute[0] : plat::IntToStr(t->EtalonHauteur);
    double total = 0;
    for (const QString& line : lines)
        total += NameAsFloat(line);
    t->Mesures = lines;
    // One drop height is stored per line, so the two lists keep the same length.
    t->HauteursChute = QStringList(lines.size(), drop);
    t->NbrCoups = plat::IntToStr(lines.size());
    // The rod count is read from the last line through valueFromIndex. An empty list gives 1.
    t->NbrTiges = lines.isEmpty() ? QStringLiteral("1") : t->Mesures.valueFromIndex(t->Mesures.count() - 1);
    t->ProfAtteinte = FormatFloatDot(QStringLiteral("0"), total);
    // A whole reload shows the new counts and depth in their edits and rebuilds the grids and
    // chart.
    edited(Refresh::Whole);
}
