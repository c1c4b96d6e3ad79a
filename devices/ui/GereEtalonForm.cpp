/*
 * Edits the penetrometer's configuration block over the links' parameter link. Each show clears
 * the fields. Lire reads the block through dev::readConfiguration and fills the fields. A
 * Ctrl+Alt+right press on Enregistrer encodes the fields with dev::encodeConfigBlock and writes
 * the block back. Both exchanges first check the link with checkNotLost. Dates travel as day
 * numbers counted from kDayZero, so day 2 is 1 January 1900.
 */
#include "devices/ui/GereEtalonForm.h"

#include "devices/DeviceLinks.h"
#include "devices/DeviceProtocol.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormShow.h"
#include "platform/Guard.h"
#include "platform/Numbers.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QDate kDayZero(1899, 12, 30);
}

// The base press handler is never called, so the button never goes down and never emits clicked;
// only mousePressed reaches the form.
void TPressButton::mousePressEvent(QMouseEvent* e)
{
    emit mousePressed(e->button(), e->modifiers());
    e->accept();
}

TGereEtalonForm::TGereEtalonForm(TDeviceLinks& links, QWidget* parent) : QDialog(parent), m_links(links)
{
    setWindowTitle(QStringLiteral("Gestion de la configuration"));
    // Each spin box runs from 0 up to its own maximum.
    auto spin = [this](int max) {
        auto* s = new QSpinBox(this);
        s->setRange(0, max);
        return s;
    };
    DateTP = new QDateEdit(this);
    DateTP->setCalendarPopup(true);
    DateTP->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The block holds an unsigned day number: an earlier date would be written wrong.
    DateTP->setMinimumDate(kDayZero);
    LMDSENbImpuls = spin(80000);
    LMDSEFacteur = spin(10000);
    LMDSESeuil = spin(300);
    EditPdsMouton = new QLineEdit(this);
    EditHChute = spin(1500);
    EditNumSerie = new QLineEdit(this);
    EditNumSerie->setMaxLength(15);
    LMDCBInvSens = new QCheckBox(QStringLiteral("Inversion du sens"), this);
    LireBtn = new QPushButton(QStringLiteral("Lire"), this);
    SauveBtn = new TPressButton(QStringLiteral("Enregistrer"), this);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    // Only OK is the default button, so Enter never reads from or writes to the device.
    LireBtn->setAutoDefault(false);
    SauveBtn->setAutoDefault(false);
    OkBtn->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Date :"), DateTP);
    form->addRow(QStringLiteral("Impuls. :"), LMDSENbImpuls);
    form->addRow(QStringLiteral("Facteur :"), LMDSEFacteur);
    form->addRow(QStringLiteral("Seuil :"), LMDSESeuil);
    form->addRow(QStringLiteral("Masse du mouton (kg) :"), EditPdsMouton);
    form->addRow(QStringLiteral("Hauteur de Chute (mm) :"), EditHChute);
    form->addRow(QStringLiteral("N°Serie :"), EditNumSerie);
    form->addRow(QString(), LMDCBInvSens);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(plat::ButtonRow({LireBtn, SauveBtn}, {OkBtn}));

    connect(LireBtn, &QPushButton::clicked, this, plat::guardedSlot(this, &TGereEtalonForm::LireBtnClick));
    connect(SauveBtn, &TPressButton::mousePressed, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers m) {
        plat::guarded([&] { SauveBtnMouseDown(b, m); });
    });
    connect(OkBtn, &QPushButton::clicked, this, plat::guardedSlot(this, &TGereEtalonForm::accept));
    // FormShow runs at every show, so each opening starts from empty fields.
    plat::runOnShow(this, [this] { FormShow(); });
}


bool TGereEtalonForm::ReadConfiguration(TConfigAppareil& cfg) { return dev::readConfiguration(m_links, cfg); }

bool TGereEtalonForm::ReadConfiguration(std::uint8_t& Sens, QString& NumSerie, std::int32_t& Seuil,
                                        std::int32_t& Facteur, std::int32_t& NbImpuls, std::int32_t& HChute,
                                        float& PdsMouton, double& DateEtalon)
{
    // The caller's values go in as the starting block and are copied back out whether or not the
    // read succeeds.
    TConfigAppareil c{Sens, NumSerie, DateEtalon, PdsMouton, HChute, NbImpuls, Facteur, Seuil};
    const bool ok = ReadConfiguration(c);
    Sens = c.Sens;
    NumSerie = c.NumSerie;
    DateEtalon = c.DateEtalon;
    PdsMouton = c.PdsMouton;
    HChute = c.HChute;
    NbImpuls = c.NbImpuls;
    Facteur = c.Facteur;
    Seuil = c.Seuil;
    return ok;
}

void TGereEtalonForm::FormShow()
{
    LMDCBInvSens->setChecked(false);
    DateTP->setDate(QDate::currentDate());
    EditPdsMouton->clear();
    LMDSENbImpuls->setValue(0);
    LMDSEFacteur->setValue(0);
    LMDSESeuil->setValue(0);
    EditHChute->setValue(0);
    EditNumSerie->clear();
}

void TGereEtalonForm::LireBtnClick()
{
    if (!m_links.checkNotLost(m_links.VaCommParams))
        return;
    TConfigAppareil c;
    c.NumSerie = EditNumSerie->text();
    if (!ReadConfiguration(c)) {
        // A lost link was named already.
        if (!m_links.VaCommParams.wasLost())
            plat::MessageDlg(QStringLiteral("La réception des données a échoué."), plat::MsgType::Error, plat::mbOK);
        return;
    }
    // Sens 0 shows as the inverted direction; saving turns the box back into w.inverted.
    LMDCBInvSens->setChecked(c.Sens == 0);
    // The day number's fraction is dropped and the rest is clamped to int before counting from
    // kDayZero; for example, 45.7 gives day 45.
    DateTP->setDate(kDayZero.addDays(plat::ClampToInt<qint64>(std::floor(c.DateEtalon))));
    // The mass is shown with the links' decimal separator, the same one that the save parses with.
    EditPdsMouton->setText(dev::ramMassText(c.PdsMouton, m_links.DecimalSeparator));
    EditHChute->setValue(c.HChute);
    LMDSENbImpuls->setValue(c.NbImpuls);
    LMDSEFacteur->setValue(c.Facteur);
    LMDSESeuil->setValue(c.Seuil);
    EditNumSerie->setText(c.NumSerie);
}

void TGereEtalonForm::SauveBtnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    const auto both = Qt::ControlModifier | Qt::AltModifier;
    // Any other press is ignored, a plain left click included.
    if (button != Qt::RightButton || (modifiers & both) != both) return;
    if (!m_links.checkNotLost(m_links.VaCommParams)) return;
    dev::ConfigWrite w;
    QString message;
    // The mass must parse into tenths; the text of a refusal comes from ramMassTenths.
    if (!dev::ramMassTenths(EditPdsMouton->text(), m_links.DecimalSeparator, w.massTenths, message)) {
        plat::MessageDlg(message, plat::MsgType::Error, plat::mbOK);
        return;
    }
    w.inverted = LMDCBInvSens->isChecked();
    // Never negative, since the picker's minimum date is kDayZero.
    w.dayNumber = int(kDayZero.daysTo(DateTP->date()));
    w.nbImpuls = LMDSENbImpuls->value();
    w.facteur = LMDSEFacteur->value();
    w.seuil = LMDSESeuil->value();
    w.hChute = EditHChute->value();
    w.numSerie = EditNumSerie->text();
    // On failure, the error box appears only while the link is not lost; checkNotLost deals with a
    // lost link.
    if (dev::writeConfiguration(m_links, dev::encodeConfigBlock(w)))
        plat::MessageDlg(QStringLiteral("Enregistrement des données effectué avec succès."),
                         plat::MsgType::Information, plat::mbOK);
    else if (m_links.checkNotLost(m_links.VaCommParams))
        plat::MessageDlg(QStringLiteral("L'écriture des données a échoué."), plat::MsgType::Error, plat::mbOK);
}
