/*
 * A modal dialog that edits the five address lines of a job's header. ShowModal fills the edits
 * from the job through FormShow, centres the dialog on the main window when there is one, then
 * runs it. OK writes the five lines back through SetAddress and accepts. Cancel and Escape leave
 * the job as it was.
 */
#include "report/AdresseLogoForm.h"

#include "model/MainWindowLink.h"
#include "model/RapportPenetro.h"
#include "model/ui/AddressEdits.h"
#include "platform/ui/Cp1252Validator.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/Dialogs.h"
#include "platform/Guard.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


namespace {
QLineEdit* addressEdit(const char* name)
{
    auto* e = plat::Cp1252LineEdit(name);
    e->setMinimumWidth(360);
    return e;
}
}

TAdresseLogoForm::TAdresseLogoForm(QWidget* parent, TRapportPenetro* job)
    : QDialog(parent), m_job(job)
{
    setObjectName(QStringLiteral("AdresseLogoForm"));
    setWindowTitle(QStringLiteral("Saisie de l'adresse associée à un Logo"));
    auto* main = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Adresse utilisée"));
    auto* form = new QFormLayout(group);
    EditCartouche1 = addressEdit("EditCartouche1");
    EditCartouche2 = addressEdit("EditCartouche2");
    EditCartouche3 = addressEdit("EditCartouche3");
    EditPages1 = addressEdit("EditPages1");
    EditPages2 = addressEdit("EditPages2");
    form->addRow(QStringLiteral("Cartouche 1 :"), EditCartouche1);
    form->addRow(QStringLiteral("Cartouche 2 :"), EditCartouche2);
    form->addRow(QStringLiteral("Cartouche 3 :"), EditCartouche3);
    form->addRow(QStringLiteral("Bas de page 1 :"), EditPages1);
    form->addRow(QStringLiteral("Bas de page 2 :"), EditPages2);
    main->addWidget(group);

    OkBtn = new QPushButton(QStringLiteral("OK"));
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(plat::buttonText(plat::mbCancel));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    main->addLayout(plat::ButtonRow({}, {OkBtn, CancelBtn}));

    connect(OkBtn, &QPushButton::clicked, this, plat::guardedSlot(this, &TAdresseLogoForm::OkBtnClick));
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // SetFixedSize makes the dialog take its layout's size and prevents the user from resizing it.
    main->setSizeConstraint(QLayout::SetFixedSize);
}

TRapportPenetro& TAdresseLogoForm::job() const
{
    return m_job ? *m_job : *RapportPenetro;
}

int TAdresseLogoForm::ShowModal()
{
    FormShow();
    // Without a main window, placement is left to Qt. adjustSize comes before the move so that
    // rect() already has the final size and the centres line up.
    if (QWidget* window = MainWindowLink ? MainWindowLink->Window() : nullptr) {
        adjustSize();
        move(window->geometry().center() - rect().center());
    }
    // Any result other than Accepted maps to mrCancel, including a close by Escape.
    return exec() == QDialog::Accepted ? plat::mrOk : plat::mrCancel;
}

void TAdresseLogoForm::FormShow()
{
    // The edits are listed in the same order here and in OkBtnClick, so each line goes back to the
    // field it came from.
    ShowAddress({EditCartouche1, EditCartouche2, EditCartouche3, EditPages1, EditPages2}, job().Entete.Address());
    EditCartouche1->setFocus();
}

void TAdresseLogoForm::OkBtnClick()
{
    job().Entete.SetAddress(EnteredAddress({EditCartouche1, EditCartouche2, EditCartouche3, EditPages1, EditPages2}));
    accept();
}
