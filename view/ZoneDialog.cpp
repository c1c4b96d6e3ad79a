/*
 * A dialog for one homogeneous zone: the reference curve (Couche, Nature, Etat), the depth and the
 * material. The caller sets the public fields, and FormShow fills the Couche combo from the
 * CourbesRef table and cascades down. A Couche choice refills the natures, and a nature choice
 * refills the states. Every change shows the resulting key in LabelCourbeRef. OK validates the
 * fields and the key against the curve table, then writes the choices back, with the depth
 * rewritten in dot form.
 */
#include "view/ZoneDialog.h"

#include "model/TextNumbers.h"
#include "model/CourbeRef.h"
#include "platform/Numbers.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/FormShow.h"
#include "platform/Guard.h"
#include "view/penetro/CourbesRef.h"
#include "view/EditHelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// An error box with only an OK button.
void refuse(const QString& message)
{
    plat::MessageDlg(message, plat::MsgType::Error, plat::mbOK);
}
} // namespace

TEditParamsCourbesForm::TEditParamsCourbesForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Saisie d'une courbe"));
    LMDCBCouche = new QComboBox(this);
    LMDCBNature = new QComboBox(this);
    LMDCBEtat = new QComboBox(this);
    for (QComboBox* c : {LMDCBCouche, LMDCBNature, LMDCBEtat})
        c->setMinimumWidth(120);
    LMDEditProfondeur = new QLineEdit(this);
    LMDEditMateriaux = new QLineEdit(this);
    LMDEditMateriaux->setMinimumWidth(220);
    LabelCourbeRef = new QLabel(this);
    QFont bold = LabelCourbeRef->font();
    bold.setBold(true);
    LabelCourbeRef->setFont(bold);
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setDefault(true);
    BtnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BtnAnnuler->setAutoDefault(false);

    // User choices only: a selection made by the code runs no handler.
    connect(LMDCBCouche, &QComboBox::activated, this, plat::guardedSlot(this, &TEditParamsCourbesForm::LMDCBCoucheSelect));
    connect(LMDCBNature, &QComboBox::activated, this, plat::guardedSlot(this, &TEditParamsCourbesForm::LMDCBNatureSelect));
    connect(LMDCBEtat, &QComboBox::activated, this, plat::guardedSlot(this, &TEditParamsCourbesForm::LMDCBEtatSelect));
    connect(BtnOK, &QPushButton::clicked, this, plat::guardedSlot(this, &TEditParamsCourbesForm::BtnOKClick));
    connect(BtnAnnuler, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(view::Label(QStringLiteral("Couche :"), this), 0, 0);
    grid->addWidget(LMDCBCouche, 0, 1);
    grid->addWidget(view::Label(QStringLiteral("Nature :"), this), 1, 0);
    grid->addWidget(LMDCBNature, 1, 1);
    grid->addWidget(view::Label(QStringLiteral("Etat :"), this), 2, 0);
    grid->addWidget(LMDCBEtat, 2, 1);
    grid->addWidget(view::Label(QStringLiteral("Profondeur (m) :"), this), 3, 0);
    grid->addWidget(LMDEditProfondeur, 3, 1);
    grid->addWidget(view::Label(QStringLiteral("Matériaux :"), this), 4, 0);
    grid->addWidget(LMDEditMateriaux, 4, 1, 1, 2);
    grid->addWidget(view::Label(QStringLiteral("Courbe réf. :"), this), 5, 0);
    grid->addWidget(LabelCourbeRef, 5, 1);
    plat::LayoutDialog(this, grid, {}, {BtnOK, BtnAnnuler});
    plat::runOnShow(this, [this] { FormShow(); });
}

void TEditParamsCourbesForm::FormShow()
{
    // Top at 32 pixels, centred across the screen.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->geometry().left() + (s->geometry().width() - width()) / 2, s->geometry().top() + 32);

    // The objective list only grows: objectives of curves added since stay offered.
    for (int i = 0; i < NbCourbesRef; ++i)
        view::AddSorted(LMDCBCouche, CourbesRef[i].Couche);
    // The stored Couche is selected when it is offered, otherwise the first item.
    view::SelectOrFirst(LMDCBCouche, Couche);
    LMDCBCoucheSelect();   // the natures, the stored one selected
    LMDCBNatureSelect();   // the states, the stored one selected, and the key
    LMDEditProfondeur->setText(Profondeur);
    LMDEditMateriaux->setText(Materiaux.isEmpty() ? QStringLiteral("Non spécifié") : Materiaux);
}

void TEditParamsCourbesForm::LMDCBCoucheSelect()
{
    const QString couche = LMDCBCouche->currentText();
    // Natures are limited to those of the chosen Couche and are added in sorted order.
    LMDCBNature->clear();
    for (int i = 0; i < NbCourbesRef; ++i)
        if (CourbesRef[i].Couche == couche)
            view::AddSorted(LMDCBNature, CourbesRef[i].Nature);
    view::SelectOrFirst(LMDCBNature, Nature);
    showKey();
}

void TEditParamsCourbesForm::fillStates()
{
    const QString couche = LMDCBCouche->currentText();
    const QString nature = LMDCBNature->currentText();
    LMDCBEtat->clear();
    for (int i = 0; i < NbCourbesRef; ++i) {
        const TCourbeRef& c = CourbesRef[i];
        // Curves whose Etat is one or two spaces add no state to the list.
        if (c.Couche == couche && c.Nature == nature && c.Etat != QLatin1String(" ")
            && c.Etat != QLatin1String("  "))
            view::AddSorted(LMDCBEtat, c.Etat);
    }
    // With no state the combo stays empty, and the key is then just nature plus Couche.
    if (LMDCBEtat->count() > 0)
        view::SelectOrFirst(LMDCBEtat, Etat);
}

void TEditParamsCourbesForm::LMDCBNatureSelect()
{
    fillStates();
    showKey();
}

void TEditParamsCourbesForm::LMDCBEtatSelect()
{
    showKey();
}

QString TEditParamsCourbesForm::Key() const
{
    // Order is nature, state, Couche: nature "A", state "B" and Couche "C" give "ABC".
    return LMDCBNature->currentText() + LMDCBEtat->currentText() + LMDCBCouche->currentText();
}

void TEditParamsCourbesForm::showKey()
{
    LabelCourbeRef->setText(Key());
}

bool TEditParamsCourbesForm::CheckFields()
{
    // Checks run in order: material empty, material with ";", depth, key. The first failure stops
    // OK and focuses its field, except the key check, which moves no focus.
    const QString material = LMDEditMateriaux->text();
    if (material.isEmpty()) {
        refuse(QStringLiteral("Le champs \"Matériaux\" ne peut pas être vide !"));
        LMDEditMateriaux->setFocus();
        return false;
    }
    // The material is one field of a ";"-separated zone line.
    if (material.contains(u';')) {
        refuse(QStringLiteral("Le champs \"Matériaux\" ne peut pas contenir de point-virgule !"));
        LMDEditMateriaux->setFocus();
        return false;
    }
    double value = 0;
    if (!view::ReadPositive(LMDEditProfondeur, value)) {
        refuse(QStringLiteral("La valeur de profondeur est invalide !"));
        LMDEditProfondeur->setFocus();
        return false;
    }
    // A negative index means no reference curve carries this key, as after a nature with no state
    // chosen.
    if (CurveTable::IndexOfCourbeRef(Key()) < 0) {
        refuse(QStringLiteral("La courbe de référence %1 n'existe pas !\n(sélection incomplète)").arg(Key()));
        return false;
    }
    return true;
}

void TEditParamsCourbesForm::BtnOKClick()
{
    if (!CheckFields())
        return;
    Couche = LMDCBCouche->currentText();
    Nature = LMDCBNature->currentText();
    Etat = LMDCBEtat->currentText();
    // Already accepted by ReadPositive, so this reading succeeds, and the depth is stored in dot
    // form.
    Profondeur = FloatToStrDot(StrToFloatDot(LMDEditProfondeur->text()));
    Materiaux = LMDEditMateriaux->text();
    accept();
}
