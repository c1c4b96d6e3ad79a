/*
 * Builds the small modal dialogs that edit the current test: the real depth reached, three pipes,
 * the water level, one rod torque reading and the raw measure lines. The pipe and water-level
 * dialogs reload from RapportPenetro->TestCourant on every Execute. They check each number edit
 * when it is left and check all of them again on OK. They write back to the test only after every
 * check passes. The torque and curve-free dialogs work through public fields the caller sets
 * before exec and reads after it. The measures editor refuses to close on OK until
 * CheckMeasureLines finds no bad line.
 */
#include "view/EntryDialogs.h"

#include "model/TextNumbers.h"
#include "model/ui/NumericKeyFilter.h"
#include "model/RapportPenetro.h"
#include "platform/Numbers.h"
#include "platform/StringList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/FormShow.h"
#include "platform/Guard.h"
#include "view/EditHelpers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

TTestPenetro* currentTest()
{
    // With no report the dialogs get null, and their LoadFromTest and SaveToTest then return
    // without touching any widget or field.
    return RapportPenetro ? RapportPenetro->TestCourant : nullptr;
}

// Gives the placeholder text shown in an edit whose stored test field is empty.
QString orDefault(const QString& value, const QString& whenEmpty)
{
    return value.isEmpty() ? whenEmpty : value;
}

// A line edit of the given width, with typing limited to maxLength characters through LimitTyping
// and keys filtered by FilterNumericKey.
QLineEdit* makeNumberEdit(QWidget* parent, int maxLength, int width = 64)
{
    auto* e = view::LineEdit(parent, width);
    view::LimitTyping(e, maxLength);
    FilterNumericKey(e);
    return e;
}

// The range check of a number edit: "," becomes "." in the edit; the message of the edit's
// limit when the text is no number or lies outside 0..maximum. Empty reads as 0 and passes.
bool checkRange(QLineEdit* edit, double maximum, const QString& message, double* valueOut = nullptr)
{
    QString text = edit->text();
    text.replace(u',', u'.');
    // The converted text is written back before the check, so a refused text also keeps its dot,
    // and the message quotes that dot form: "1,5x" becomes "1.5x".
    edit->setText(text);
    bool ok = true;
    double value = 0;
    try {
        // StrToFloatDot throws ConvertError on a text that is no number, and ok records the
        // refusal.
        value = StrToFloatDot(text);
    } catch (const plat::ConvertError&) {
        ok = false;
    }
    // A refused text hands back 0. An out-of-range number still hands back its value.
    if (valueOut)
        *valueOut = ok ? value : 0;
    // With maximum 50: "50" and "0" pass, "50.5" and "-1" are refused.
    if (ok && value >= 0 && value <= maximum)
        return true;
    // The message's %1 receives the edit text after the comma replacement.
    plat::ShowMessage(message.arg(edit->text()));
    return false;
}

// The real-depth key filter: "." becomes ","; digits, ",", backspace and tab pass.
class DepthKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only key presses are filtered; every other event reaches the edit unchanged.
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl and Meta combinations pass untouched, so edit shortcuts still reach the line edit.
        if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            return false;
        const QString text = key->text();
        // Keys with no single printable character (arrows, backspace, tab) pass.
        if (text.size() != 1 || !text[0].isPrint())
            return false;
        const QChar c = text[0];
        if (c == u'.') {
            // The cast relies on the filter being installed only on a QLineEdit. The comma is
            // inserted at the cursor and the original key is swallowed.
            static_cast<QLineEdit*>(watched)->insert(QStringLiteral(","));
            return true;
        }
        // Returning true swallows the key, so letters, "-" and spaces never reach the edit.
        return !(c.isDigit() || c == u',');
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
TfrmProfondeur::TfrmProfondeur(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Profondeur réelle"));
    edtProfondeur = new QLineEdit(this);
    // The filter is a child of the edit and is deleted with it.
    edtProfondeur->installEventFilter(new DepthKeyFilter(edtProfondeur));
    bntOk = new QPushButton(QStringLiteral("OK"), this);
    bntOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Annuler"), this);
    btnCancel->setAutoDefault(false);
    connect(bntOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(view::Label(QStringLiteral("Profondeur réelle atteinte (m) :"), this));
    row->addWidget(edtProfondeur);
    plat::LayoutDialog(this, row, {}, {bntOk, btnCancel});
}

void TfrmProfondeur::SetDepth(double depth)
{
    // Rounded to two decimals, so a depth of 3.456 shows with two decimals only.
    edtProfondeur->setText(FormatFloatDot(QStringLiteral("0.00"), depth));
}

bool TfrmProfondeur::Execute()
{
    return exec() == QDialog::Accepted;
}

double TfrmProfondeur::GetDepth() const
{
    return StrToFloatDotDef(edtProfondeur->text(), 0.0);
}

// ---------------------------------------------------------------------------------------------
QString PositionUnit(const TTestPenetro& test)
{
    // FonctionG 0 gives "mm/coup" whatever Norme holds. Otherwise Norme chooses between a blow
    // count and MPa.
    if (test.FonctionG == 0)
        return QStringLiteral("mm/coup");
    return test.Norme ? QStringLiteral("Nb coup") : QStringLiteral("MPa");
}

namespace {
// Limits, messages and spin steps of the pipe dialog by edit kind (depth, diameter, position).
struct NumberKind {
    // Upper bound passed to checkRange; the lower bound is always 0.
    double maximum;
    // Refusal message; %1 receives the edit text.
    const char* message;
    // Display format handed to StepValue after a spin click.
    const char* format;
    double spinMaximum;   // 0: none
    // Amount added per up click and subtracted per down click.
    double step;
};
// Indexed by tag % 3, which follows the column order of each pipe row: depth, diameter, position.
const NumberKind PipeKinds[3] = {
    {50, "La profondeur %1 est invalide", "0.000", 50, 0.1},
    {2000, "Le diamètre %1 est invalide", "0", 2000, 1},
    {100000, "La position en X %1 est invalide", "0", 0, 1},
};
// Indexed by the water dialog's tag: 0 depth, 1 position. The limits equal the pipe depth and
// position entries.
const NumberKind WaterKinds[2] = {
    {50, "La profondeur %1 est invalide", "0.000", 50, 0.1},
    {100000, "La position en X %1 est invalide", "0", 0, 1},
};
// One click of a spin button beside an edit of that kind: sign 1 up, -1 down.
void stepEdit(QLineEdit* edit, const NumberKind& k, double sign)
{
    // A down click on a depth edit passes -0.1, the format "0.000" and the ceiling 50 to
    // StepValue.
    view::StepValue(edit, QString::fromLatin1(k.format), k.spinMaximum, sign * k.step);
}
} // namespace

TfrmCanalisation::TfrmCanalisation(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Ajouter une canalisation"));
    // Columns: 0 row title, 1 label edit, then each number edit at 2+2k with its spin buttons at
    // 3+2k, and Effacer at 8.
    auto* grid = new QGridLayout;
    grid->addWidget(view::Label(QStringLiteral("Libellé"), this), 0, 1);
    // Each header spans two columns, over an edit and its spin buttons.
    grid->addWidget(view::Label(QStringLiteral("Profondeur (m)\n(gén. supérieure)"), this), 0, 2, 1, 2);
    grid->addWidget(view::Label(QStringLiteral("Diamètre\n(mm)"), this), 0, 4, 1, 2);
    // Left empty here; FormShow sets it, because the unit depends on the current test.
    lblPosition = new QLabel(this);
    grid->addWidget(lblPosition, 0, 6, 1, 2);
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(view::Label(QStringLiteral("Canalisation %1").arg(r + 1), this), r + 1, 0);
        edtLibele[r] = new QLineEdit(this);
        view::LimitTyping(edtLibele[r], 20);
        edtLibele[r]->setMinimumWidth(140);
        edtProf[r] = makeNumberEdit(this, 6);
        edtDiametre[r] = makeNumberEdit(this, 6);
        edtPosX[r] = makeNumberEdit(this, 6);
        grid->addWidget(edtLibele[r], r + 1, 1);
        QLineEdit* const numbers[3] = {edtProf[r], edtDiametre[r], edtPosX[r]};
        for (int k = 0; k < 3; ++k) {
            QLineEdit* e = numbers[k];
            grid->addWidget(e, r + 1, 2 + 2 * k);
            // The tag encodes row and column; row 1's diameter gives 3*1+1 = 4. numberEdit decodes
            // it again.
            const int tag = 3 * r + k;
            SpinButton[tag] = new view::SpinButtons(this);
            grid->addWidget(SpinButton[tag], r + 1, 3 + 2 * k);
            connect(SpinButton[tag], &view::SpinButtons::up, this,
                    [this, tag] { plat::guarded([&] { SpinButtonUpClick(tag); }); });
            connect(SpinButton[tag], &view::SpinButtons::down, this,
                    [this, tag] { plat::guarded([&] { SpinButtonDownClick(tag); }); });
            // When the edit loses focus its range is checked, and a refusal hands the focus back
            // through RefocusLater.
            view::OnExit(e, [this, e] {
                if (!edtProf1Exit(e))
                    view::RefocusLater(e);
            });
        }
        BtnEffacer[r] = new QPushButton(QStringLiteral("Effacer"), this);
        BtnEffacer[r]->setAutoDefault(false);
        grid->addWidget(BtnEffacer[r], r + 1, 8);
        connect(BtnEffacer[r], &QPushButton::clicked, this,
                [this, r] { plat::guarded([&] { btEffacerClick(r); }); });
    }
    btOk = new QPushButton(QStringLiteral("&Ok"), this);
    btOk->setDefault(true);
    btAnnuler = new QPushButton(QStringLiteral("&Annuler"), this);
    btAnnuler->setAutoDefault(false);
    btAnnuler->setFocusPolicy(Qt::NoFocus);   // cancelling runs no exit check
    connect(btOk, &QPushButton::clicked, this, plat::guardedSlot(this, &TfrmCanalisation::btOkClick));
    connect(btAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    // A click on a button does not take the focus: OK checks every edit itself, and a click must
    // not run an edit's exit check (its box) before the button's own action.
    for (QPushButton* b : BtnEffacer)
        b->setFocusPolicy(Qt::TabFocus);
    btOk->setFocusPolicy(Qt::TabFocus);
    plat::LayoutDialog(this, grid, {}, {btOk, btAnnuler});
    // FormShow runs on each showing, so the unit label follows the test current at that moment.
    plat::runOnShow(this, [this] { FormShow(); });
}

TfrmCanalisation::~TfrmCanalisation()
{
    // Stops the exit watches set up by OnExit before the edits go away with the dialog.
    view::StopExitWatches(this);
}

int TfrmCanalisation::Execute()
{
    // Reloading on each call discards whatever a cancelled earlier run left in the edits.
    LoadFromTest();
    return exec();
}

void TfrmCanalisation::LoadFromTest()
{
    const TTestPenetro* t = currentTest();
    if (!t)
        return;
    // Maps row index 0..2 onto the test's numbered fields, so rows can be loaded in one loop.
    const QString* const labels[3] = {&t->LibeleCanalisation1, &t->LibeleCanalisation2, &t->LibeleCanalisation3};
    const QString* const depths[3] = {&t->ProfCanalisation1, &t->ProfCanalisation2, &t->ProfCanalisation3};
    const QString* const diameters[3] = {&t->DiametreCanalisation1, &t->DiametreCanalisation2, &t->DiametreCanalisation3};
    const QString* const positions[3] = {&t->PosXCanalisation1, &t->PosXCanalisation2, &t->PosXCanalisation3};
    for (int r = 0; r < 3; ++r) {
        // An empty stored field shows its placeholder; an empty diameter shows "0,00".
        edtLibele[r]->setText(orDefault(*labels[r], QStringLiteral("Canalisation")));
        edtProf[r]->setText(orDefault(*depths[r], QStringLiteral("0")));
        edtDiametre[r]->setText(orDefault(*diameters[r], QStringLiteral("0,00")));
        edtPosX[r]->setText(orDefault(*positions[r], QStringLiteral("0")));
    }
}

void TfrmCanalisation::SaveToTest()
{
    TTestPenetro* t = currentTest();
    if (!t)
        return;
    QString* const labels[3] = {&t->LibeleCanalisation1, &t->LibeleCanalisation2, &t->LibeleCanalisation3};
    QString* const depths[3] = {&t->ProfCanalisation1, &t->ProfCanalisation2, &t->ProfCanalisation3};
    QString* const diameters[3] = {&t->DiametreCanalisation1, &t->DiametreCanalisation2, &t->DiametreCanalisation3};
    QString* const positions[3] = {&t->PosXCanalisation1, &t->PosXCanalisation2, &t->PosXCanalisation3};
    // Read everything before writing anything, so a bad text leaves the test whole.
    QString out[3][4];
    for (int r = 0; r < 3; ++r) {
        out[r][0] = edtLibele[r]->text();
        // StrToFloatDot throws here on a text that is no number, before the write loop starts.
        // Depth and position keep three decimals and the diameter none.
        out[r][1] = FormatFloatDot(QStringLiteral("0.000"), StrToFloatDot(edtProf[r]->text()));
        out[r][2] = FormatFloatDot(QStringLiteral("0"), StrToFloatDot(edtDiametre[r]->text()));
        out[r][3] = FormatFloatDot(QStringLiteral("0.000"), StrToFloatDot(edtPosX[r]->text()));
    }
    for (int r = 0; r < 3; ++r) {
        *labels[r] = out[r][0];
        *depths[r] = out[r][1];
        *diameters[r] = out[r][2];
        *positions[r] = out[r][3];
    }
}

void TfrmCanalisation::FormShow()
{
    const TTestPenetro* t = currentTest();
    // With no current test the unit in brackets is empty.
    lblPosition->setText(QStringLiteral("Position en X\n(") + (t ? PositionUnit(*t) : QString()) + u')');
    edtLibele[0]->setFocus();
}

QLineEdit* TfrmCanalisation::numberEdit(int tag) const
{
    // Tag 7 gives row 7/3 = 2 and column 7%3 = 1, the diameter edit of the third row.
    const int r = tag / 3;
    QLineEdit* const edits[3] = {edtProf[r], edtDiametre[r], edtPosX[r]};
    return edits[tag % 3];
}

bool TfrmCanalisation::edtProf1Exit(QLineEdit* edit)
{
    // A linear search over the nine number edits. An edit not found among them passes without a
    // check.
    for (int tag = 0; tag < 9; ++tag)
        if (numberEdit(tag) == edit) {
            // The column picks the limits: tag 5 is a diameter, checked against 0..2000.
            const NumberKind& k = PipeKinds[tag % 3];
            return checkRange(edit, k.maximum, QString::fromUtf8(k.message));
        }
    return true;
}

void TfrmCanalisation::step(int tag, double sign)
{
    stepEdit(numberEdit(tag), PipeKinds[tag % 3], sign);
}

void TfrmCanalisation::SpinButtonUpClick(int tag)
{
    step(tag, 1);
}

void TfrmCanalisation::SpinButtonDownClick(int tag)
{
    step(tag, -1);
}

void TfrmCanalisation::btEffacerClick(int row)
{
    // Row 0 resets to "Canalisation", the others to a numbered label. Only label and depth are
    // reset; diameter and position keep their text.
    static const char* const labels[3] = {"Canalisation", "Canalisation 2", "Canalisation 3"};
    edtLibele[row]->setText(QString::fromLatin1(labels[row]));
    edtProf[row]->setText(QStringLiteral("0"));
}

void TfrmCanalisation::btOkClick()
{
    // Checks run row by row, in the order depth, diameter, position. The first refusal shows its
    // message, takes the focus and stops OK.
    for (int tag = 0; tag < 9; ++tag)
        if (!edtProf1Exit(numberEdit(tag))) {
            numberEdit(tag)->setFocus();
            return;
        }
    // Reached only when all nine edits hold numbers in range.
    SaveToTest();
    accept();
}

// ---------------------------------------------------------------------------------------------
TfrmNiveauEau::TfrmNiveauEau(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Niveau d'eau"));
    edtLibele = new QLineEdit(this);
    view::LimitTyping(edtLibele, 20);
    edtLibele->setMinimumWidth(140);
    edtProf = makeNumberEdit(this, 6);
    edtPosX = makeNumberEdit(this, 6);
    SpinButton = new view::SpinButtons(this);
    SpinButton2 = new view::SpinButtons(this);
    lblPosition = new QLabel(this);
    auto* grid = new QGridLayout;
    grid->addWidget(view::Label(QStringLiteral("Libellé :"), this), 0, 0);
    grid->addWidget(edtLibele, 0, 1, 1, 2);
    grid->addWidget(view::Label(QStringLiteral("Profondeur (m) :"), this), 1, 0);
    grid->addWidget(edtProf, 1, 1);
    grid->addWidget(SpinButton, 1, 2, Qt::AlignLeft);
    grid->addWidget(lblPosition, 2, 0);
    grid->addWidget(edtPosX, 2, 1);
    grid->addWidget(SpinButton2, 2, 2, Qt::AlignLeft);
    // The tag doubles as index into WaterKinds: 0 depth, 1 position.
    QLineEdit* const edits[2] = {edtProf, edtPosX};
    view::SpinButtons* const spins[2] = {SpinButton, SpinButton2};
    for (int tag = 0; tag < 2; ++tag) {
        QLineEdit* e = edits[tag];
        view::OnExit(e, [this, e] {
            if (!edtProfExit(e))
                view::RefocusLater(e);
        });
        connect(spins[tag], &view::SpinButtons::up, this,
                [this, tag] { plat::guarded([&] { SpinButtonUpClick(tag); }); });
        connect(spins[tag], &view::SpinButtons::down, this,
                [this, tag] { plat::guarded([&] { SpinButtonDownClick(tag); }); });
    }
    btEffacer = new QPushButton(QStringLiteral("&Effacer"), this);
    btEffacer->setAutoDefault(false);
    btOk = new QPushButton(QStringLiteral("&Ok"), this);
    btOk->setDefault(true);
    btAnnuler = new QPushButton(QStringLiteral("&Annuler"), this);
    btAnnuler->setAutoDefault(false);
    // Cancel takes no focus, so clicking it runs no exit check on the edit being left.
    btAnnuler->setFocusPolicy(Qt::NoFocus);
    connect(btEffacer, &QPushButton::clicked, this, plat::guardedSlot(this, &TfrmNiveauEau::btEffacerClick));
    connect(btOk, &QPushButton::clicked, this, plat::guardedSlot(this, &TfrmNiveauEau::btOkClick));
    connect(btAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    // As in the pipe dialog, buttons take focus only by tab, so a click does not run an edit's
    // exit check first.
    btEffacer->setFocusPolicy(Qt::TabFocus);
    btOk->setFocusPolicy(Qt::TabFocus);
    plat::LayoutDialog(this, grid, {btEffacer}, {btOk, btAnnuler});
    plat::runOnShow(this, [this] { FormShow(); });
}

TfrmNiveauEau::~TfrmNiveauEau()
{
    view::StopExitWatches(this);
}

int TfrmNiveauEau::Execute()
{
    LoadFromTest();
    return exec();
}

void TfrmNiveauEau::LoadFromTest()
{
    const TTestPenetro* t = currentTest();
    if (!t)
        return;
    edtLibele->setText(orDefault(t->LibeleNiveauEau, QStringLiteral("Niveau d'eau")));
    // Placeholders use a comma; checkRange turns it into a dot when the edit is left.
    edtProf->setText(orDefault(t->ProfNiveauEau, QStringLiteral("0,000")));
    edtPosX->setText(orDefault(t->PosXNiveauEau, QStringLiteral("0,000")));
}

void TfrmNiveauEau::SaveToTest()
{
    TTestPenetro* t = currentTest();
    if (!t)
        return;
    // Both values are converted before the first write, so a throw leaves the test unchanged.
    const QString depth = FormatFloatDot(QStringLiteral("0.000"), StrToFloatDot(edtProf->text()));
    const QString position = FormatFloatDot(QStringLiteral("0.000"), StrToFloatDot(edtPosX->text()));
    t->LibeleNiveauEau = edtLibele->text();
    t->ProfNiveauEau = depth;
    t->PosXNiveauEau = position;
}

void TfrmNiveauEau::FormShow()
{
    const TTestPenetro* t = currentTest();
    // With no current test the unit is empty: "Position en X () :".
    lblPosition->setText(QStringLiteral("Position en X (%1) :").arg(t ? PositionUnit(*t) : QString()));
    edtLibele->setFocus();
}

bool TfrmNiveauEau::edtProfExit(QLineEdit* edit)
{
    // "Effacer" follows the value before the range test.
    try {
        // Whichever edit is being left decides: leaving position at "0" disables Effacer even with
        // a non-zero depth. A text that is no number leaves the button as it was.
        btEffacer->setEnabled(StrToFloatDot(edit->text()) != 0);
    } catch (const plat::ConvertError&) {
    }
    return checkEdit(edit);
}

bool TfrmNiveauEau::checkEdit(QLineEdit* edit)
{
    // Any edit other than edtProf gets the position limits.
    const NumberKind& k = WaterKinds[edit == edtProf ? 0 : 1];
    return checkRange(edit, k.maximum, QString::fromUtf8(k.message));
}

void TfrmNiveauEau::SpinButtonUpClick(int tag)
{
    // The tag selects both the edit and its limits.
    stepEdit(tag == 0 ? edtProf : edtPosX, WaterKinds[tag], 1);
}

void TfrmNiveauEau::SpinButtonDownClick(int tag)
{
    stepEdit(tag == 0 ? edtProf : edtPosX, WaterKinds[tag], -1);
}

void TfrmNiveauEau::btOkClick()
{
    // The range checks only: "Effacer" follows an edit when it is left, not OK.
    for (QLineEdit* e : {edtProf, edtPosX})
        if (!checkEdit(e)) {
            e->setFocus();
            return;
        }
    SaveToTest();
    accept();
}

void TfrmNiveauEau::btEffacerClick()
{
    // Resets label and depth but keeps the position, then runs OK. When the position passes its
    // check, this writes the test and closes the dialog.
    edtLibele->setText(QStringLiteral("Niveau d'eau"));
    edtProf->setText(QStringLiteral("0,000"));
    btOkClick();
}

// ---------------------------------------------------------------------------------------------
QStringList TorqueBands()
{
    QStringList bands;
    // i runs from 2 to 49, giving 48 bands, each one metre deep.
    for (int i = 2; i <= 49; ++i)
        bands << QStringLiteral("%1 à %2m").arg(i).arg(i + 1);
    return bands;
}

TSaisieCoupleRotationForm::TSaisieCoupleRotationForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Couple de rotation"));
    LMDCBProfondeur = new QComboBox(this);
    LMDCBProfondeur->setMaxVisibleItems(10);
    LMDCBProfondeur->setMinimumWidth(110);
    LMDEditCouple = new QLineEdit(this);
    LMDEditCouple->setFixedWidth(110);
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setDefault(true);
    BtnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BtnAnnuler->setAutoDefault(false);
    connect(BtnOK, &QPushButton::clicked, this, plat::guardedSlot(this, &TSaisieCoupleRotationForm::BtnOKClick));
    connect(BtnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    auto* grid = new QGridLayout;
    grid->addWidget(view::Label(QStringLiteral("Profondeur (m) :"), this), 0, 0);
    grid->addWidget(LMDCBProfondeur, 0, 1);
    grid->addWidget(view::Label(QStringLiteral("Couple (N.m) :"), this), 1, 0);
    grid->addWidget(LMDEditCouple, 1, 1);
    plat::LayoutDialog(this, grid, {}, {BtnOK, BtnAnnuler});
    plat::runOnShow(this, [this] { FormShow(); });
}

QStringList TSaisieCoupleRotationForm::FreeBands(const plat::StringList& lines)
{
    QStringList used;
    for (const QString& line : lines.items()) {
        // A line's band is its text before the first "="; "3 à 4m=120" uses "3 à 4m", and a line
        // with no "=" counts whole.
        const qsizetype p = line.indexOf(u'=');
        used << (p < 0 ? line : line.left(p));
    }
    QStringList out;
    for (const QString& band : TorqueBands())
        if (!used.contains(band))   // compared exactly
            out << band;
    return out;
}

void TSaisieCoupleRotationForm::FormShow()
{
    LMDCBProfondeur->clear();
    // A given band means an existing reading is edited, and only that band is offered. Otherwise
    // the free bands are offered, or all 48 when no torque lines are given.
    if (!Tranche.isEmpty())
        LMDCBProfondeur->addItem(Tranche);
    else
        LMDCBProfondeur->addItems(CouplesEssai ? FreeBands(*CouplesEssai) : TorqueBands());
    // -1 leaves the combo without a selection when it is empty.
    LMDCBProfondeur->setCurrentIndex(LMDCBProfondeur->count() > 0 ? 0 : -1);
    // No band left: there is nothing to hand back.
    BtnOK->setEnabled(LMDCBProfondeur->count() > 0);
    // The text is selected, so typing replaces the old torque.
    LMDEditCouple->setText(Couple);
    LMDEditCouple->selectAll();
    LMDEditCouple->setFocus();
}

void TSaisieCoupleRotationForm::BtnOKClick()
{
    // Guards the empty-combo case, where OK is already disabled.
    if (LMDCBProfondeur->currentIndex() < 0)
        return;
    double value = 0;
    // A value ReadPositive refuses keeps the dialog open, with Couple and Tranche unchanged.
    if (!view::ReadPositive(LMDEditCouple, value)) {
        plat::MessageDlg(QStringLiteral("La valeur de couple est incorrecte !"), plat::MsgType::Error, plat::mbOK);
        return;
    }
    // The fields change only on success, so a cancelled dialog leaves the caller's values as they
    // were.
    Couple = FloatToStrDot(value);
    Tranche = LMDCBProfondeur->currentText();
    accept();
}

// ---------------------------------------------------------------------------------------------
QString CheckMeasureLines(const QStringList& lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty())
            continue;
        const qsizetype p = line.indexOf(u'=');
        // p > 0 needs a non-empty text before "=", so "=5" and a line with no "=" are both
        // refused.
        bool ok = p > 0;
        if (ok) {
            try {
                // The part before "=" must read as a number and the part after it as an integer.
                // "12.5=3" passes and "abc=3" fails.
                StrToFloatDot(line.left(p));
                plat::StrToInt(line.mid(p + 1));
            } catch (const plat::ConvertError&) {
                ok = false;
            }
        }
        if (!ok)
            return QStringLiteral("La ligne %1 n'est pas une mesure valide (enfoncement=tiges) :\n%2")
                .arg(i + 1)
                .arg(line);
    }
    // An empty list, or one of empty lines only, passes.
    return {};
}

TEditDonneesForm::TEditDonneesForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edition des mesures"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // No wrapping, so each visible line is one measure line.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    // The OK signal goes through plat::guarded to the overridden accept, which checks the lines
    // before closing.
    connect(box, &QDialogButtonBox::accepted, this, [this] { plat::guarded([this] { accept(); }); });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addWidget(box);
    resize(320, 420);
}

QStringList TEditDonneesForm::Lines() const
{
    // The memo's last line break ends the list, as a string list's text does.
    plat::StringList lines;
    lines.setText(Memo1->toPlainText());
    return lines.items();
}

void TEditDonneesForm::accept()
{
    // On refusal the dialog stays open and keeps the text, so the line can be corrected.
    const QString message = CheckMeasureLines(Lines());
    if (!message.isEmpty()) {
        plat::MessageDlg(message, plat::MsgType::Error, plat::mbOK);
        return;
    }
    QDialog::accept();
}
