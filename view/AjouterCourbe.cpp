/*
 * Dialog that adds or edits one row of the owner's curve table. Eleven line edits map onto
 * CurveTable columns through edit(); columns 0 to 2 are the key fields, and the rest take only
 * numeric keys. ShowAdd and ShowEdit set the mode, title, key-field lock and contents, then run
 * the dialog modally. Ok validates through CurveTable::CheckFields, asks the owner to add or
 * update the row, and closes only when the owner reports success.
 */
#include "view/AjouterCourbe.h"

#include "model/ui/NumericKeyFilter.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/Dialogs.h"
#include "platform/Guard.h"
#include "view/CourbeEtal.h"
#include "view/CourbesRefList.h"
#include "view/EditHelpers.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmAjouterCourbe::TfrmAjouterCourbe(TfrmCourbeEtal* owner)
    : QDialog(owner), m_owner(owner)
{
    auto makeEdit = [this] { return view::LineEdit(this, 70); };
    edtNature = makeEdit();
    edtEtat = makeEdit();
    edtCouche = makeEdit();
    edteL20 = makeEdit();
    edteL60 = makeEdit();
    edteLpr = makeEdit();
    edtzDL = makeEdit();
    edteR20 = makeEdit();
    edteR60 = makeEdit();
    edteRpr = makeEdit();
    edtzDR = makeEdit();
    // Columns 3 and up (the eL/eR/zD values) accept numeric keys only; nature, state and layer
    // stay free text.
    for (int c = 3; c < CurveTable::ColumnCount; ++c)
        FilterNumericKey(edit(c));

    auto* grid = new QGridLayout;
    auto label = [this](const char* text) { return view::Label(QString::fromUtf8(text), this); };
    grid->addWidget(label("Nature :"), 0, 0);
    grid->addWidget(edtNature, 0, 1);
    grid->addWidget(label("(Ex: DC1)"), 0, 2);
    grid->addWidget(label("Etat :"), 1, 0);
    grid->addWidget(edtEtat, 1, 1);
    grid->addWidget(label("(Ex: ts)  *optionel"), 1, 2);
    grid->addWidget(label("Couche :"), 2, 0);
    grid->addWidget(edtCouche, 2, 1);
    grid->addWidget(label("(Ex: q3)"), 2, 2);
    const char* const left[4] = {"eL20 :", "eL60 :", "eLpr :", "zDL :"};
    const char* const right[4] = {"eR20 :", "eR60 :", "eRpr :", "zDR :"};
    // Left edits are columns 3 to 6 and right edits columns 7 to 10; e.g. i = 0 places eL20
    // (column 3) beside eR20 (column 7).
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(label(left[i]), 3 + i, 0);
        grid->addWidget(edit(3 + i), 3 + i, 1);
        grid->addWidget(label(right[i]), 3 + i, 3);
        grid->addWidget(edit(7 + i), 3 + i, 4);
    }

    btOk = new QPushButton(QStringLiteral("Ok"), this);
    btOk->setDefault(true);
    btAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btAnnuler->setAutoDefault(false);
    connect(btOk, &QPushButton::clicked, this, plat::guardedSlot(this, &TfrmAjouterCourbe::btOkClick));
    connect(btAnnuler, &QPushButton::clicked, this, plat::guardedSlot(this, &TfrmAjouterCourbe::reject));

    plat::LayoutDialog(this, grid, {}, {btOk, btAnnuler});
    ModeEdition = 0;
}

QLineEdit* TfrmAjouterCourbe::edit(int column) const
{
    // The array's order defines the column index. column must lie in 0..ColumnCount-1.
    QLineEdit* const edits[CurveTable::ColumnCount] = {edtNature, edtEtat, edtCouche, edteL20,
                                                       edteL60,   edteLpr, edtzDL,    edteR20,
                                                       edteR60,   edteRpr, edtzDR};
    return edits[column];
}

void TfrmAjouterCourbe::ClearFields()
{
    for (int c = 0; c < CurveTable::ColumnCount; ++c)
        edit(c)->clear();
}

CurveTable::CurveRow TfrmAjouterCourbe::Texts() const
{
    CurveTable::CurveRow texts;
    for (int c = 0; c < CurveTable::ColumnCount; ++c)
        texts.append(edit(c)->text());
    return texts;
}

void TfrmAjouterCourbe::SetTexts(const CurveTable::CurveRow& texts)
{
    for (int c = 0; c < CurveTable::ColumnCount; ++c)
        edit(c)->setText(c < texts.size() ? texts.at(c) : QString());
}

void TfrmAjouterCourbe::setKeyEditable(bool editable)
{
    for (QLineEdit* e : {edtNature, edtEtat, edtCouche}) {
        e->setReadOnly(!editable);
        QPalette p = e->palette();
        // Locked key fields take the button colour so they look inactive; edit mode locks them so
        // the row's key cannot change.
        p.setColor(QPalette::Base, editable ? QColor(Qt::white) : palette().color(QPalette::Button));
        e->setPalette(p);
    }
}

void TfrmAjouterCourbe::PrepareAdd()
{
    ClearFields();
    ModeEdition = 0;
    EditRow = -1;
    setWindowTitle(QStringLiteral("Ajouter une courbe"));
    setKeyEditable(true);
}

void TfrmAjouterCourbe::PrepareEdit(int row, const CurveTable::CurveRow& texts)
{
    ModeEdition = 1;
    EditRow = row;
    setWindowTitle(QStringLiteral("Editer une courbe"));
    setKeyEditable(false);
    SetTexts(texts);
}

int TfrmAjouterCourbe::ShowAdd()
{
    PrepareAdd();
    return exec();
}

int TfrmAjouterCourbe::ShowEdit(int row, const CurveTable::CurveRow& texts)
{
    PrepareEdit(row, texts);
    return exec();
}

bool TfrmAjouterCourbe::CheckFields()
{
    CurveTable::CurveRow texts = Texts();
    // CheckFields may rewrite texts. Changed numeric columns are written back to the edits even
    // when a fault is reported.
    const QString fault = CurveTable::CheckFields(texts, ModeEdition == 0);
    for (int c = 3; c < CurveTable::ColumnCount; ++c)
        if (edit(c)->text() != texts.at(c))
            edit(c)->setText(texts.at(c));
    if (fault.isEmpty())
        return true;
    plat::MessageDlg(fault, plat::MsgType::Error, plat::mbOK);
    return false;
}

void TfrmAjouterCourbe::btOkClick()
{
    if (!CheckFields())
        return;
    const CurveTable::CurveRow texts = Texts();
    // Texts() is read again after the check, so the owner receives the rewritten values.
    const bool done = ModeEdition == 1 ? m_owner->UpdateCurve(EditRow, texts)
                                       : m_owner->AddCurve(texts);
    // If the owner refuses the row, the dialog stays open with the user's input.
    if (done)
        accept();
}

void TfrmAjouterCourbe::done(int result)
{
    // Every close, whether accepted or cancelled, resets the mode to adding.
    ModeEdition = 0;
    QDialog::done(result);
}
