/*
 * Builds a modal dialog for choosing what to send by email: a source-file checkbox, a PDF-report
 * checkbox, and Envoyer/Annuler buttons. Envoyer accepts the dialog and Annuler rejects it. Each
 * time the dialog shows, FormShow clears both boxes and disables Envoyer. Toggling either box then
 * calls enableSend, so Envoyer stays enabled only while at least one box is checked.
 */
#include "app/TransMailForm.h"

#include "platform/ui/FormShow.h"
#include "platform/Guard.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TTransMailForm::TTransMailForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Transmission par email"));
    setModal(true);
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("Choisissez le ou les éléments à envoyer :"), this));
    CBFichierSource = new QCheckBox(QStringLiteral("Fichier source (.KLD)"), this);
    CBRapportPDF = new QCheckBox(QStringLiteral("Rapport au format PDF"), this);
    auto* boxes = new QVBoxLayout;
    boxes->setContentsMargins(16, 4, 0, 4);
    boxes->addWidget(CBFichierSource);
    boxes->addWidget(CBRapportPDF);
    root->addLayout(boxes);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnEnvoyer = new QPushButton(QStringLiteral("Envoyer"), this);
    BtnEnvoyer->setDefault(true);
    BtnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    // Annuler never becomes the default when it gets focus, so Enter stays bound to Envoyer.
    BtnAnnuler->setAutoDefault(false);
    buttons->addWidget(BtnEnvoyer);
    buttons->addWidget(BtnAnnuler);
    root->addLayout(buttons);

    connect(CBFichierSource, &QCheckBox::toggled, this,
            plat::guardedSlot(this, &TTransMailForm::CBFichierSourceChange));
    connect(CBRapportPDF, &QCheckBox::toggled, this, plat::guardedSlot(this, &TTransMailForm::CBRapportPDFChange));
    connect(BtnEnvoyer, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    // On show, the form is reset and the dialog is centred over its parent's top-level window.
    plat::runOnShow(this, [this] {
        FormShow();
        if (parentWidget())
            move(parentWidget()->window()->frameGeometry().center() - rect().center());
    });
}

void TTransMailForm::FormShow()
{
    CBFichierSource->setChecked(false);
    CBRapportPDF->setChecked(false);
    // Needed because unchecking an already unchecked box emits no toggled signal, so enableSend
    // would not run.
    BtnEnvoyer->setEnabled(false);
}

void TTransMailForm::enableSend()
{
    // For example, source unchecked and PDF checked gives false || true, which enables Envoyer.
    BtnEnvoyer->setEnabled(CBFichierSource->isChecked() || CBRapportPDF->isChecked());
}

void TTransMailForm::CBFichierSourceChange() { enableSend(); }
void TTransMailForm::CBRapportPDFChange() { enableSend(); }
