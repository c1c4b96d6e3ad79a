/*
 * Runs the page set-up dialog for the job in Job. Each show runs FormShow: it opens on the
 * report-type tab and copies into the controls the margins, the address lines, the signature count
 * and, for a report of type 4, the five section flags. BtnOKClick writes all of these back and
 * marks the job modified. There is no cancel path. With Job null, the dialog keeps whatever its
 * controls hold and OK only closes it.
 */
#include "report/MiseEnPageDlg.h"

#include "model/RapportPenetro.h"
#include "model/ui/AddressEdits.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/FormShow.h"
#include "platform/Guard.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>


namespace {
// Captions are in the same order as the flags in sectionFlag: list row i shows flag i.
const char* const kSections[] = {"Page d'entête", "Critères d'acceptation", "Synthèse des points",
                                 "Pénétrogrammes", "Tableaux des mesures (fonction G)"};

// i must be 0..4. The pointer array is local and is built again from h on each call.
bool* sectionFlag(TEnteteRapport& h, int i)
{
    bool* flags[] = {&h.AvecPageGarde, &h.AvecCriteres, &h.AvecSynthese, &h.AvecPenetrogrammes,
                     &h.AvecTableauxMesures};
    return flags[i];
}

QSpinBox* marginSpin(QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    // Margins are 0..50 mm. A job margin above 50 is clamped to 50 when shown and is written back
    // as 50 on OK.
    s->setRange(0, 50);
    s->setValue(10);
    return s;
}
} // namespace

TMiseEnPageDlg::TMiseEnPageDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Mise en page du rapport"));
    setModal(true);
    auto* root = new QVBoxLayout(this);
    NoteBook = new QTabWidget(this);

    TabMarges = new QWidget;
    auto* margesLayout = new QVBoxLayout(TabMarges);
    auto* margeBox = new QGroupBox(QStringLiteral("Marge (en mm)"), TabMarges);
    auto* margeForm = new QHBoxLayout(margeBox);
    SpinMargeG = marginSpin(margeBox);
    SpinMargeH = marginSpin(margeBox);
    auto* marginLeft = new QFormLayout;
    marginLeft->addRow(QStringLiteral("Gauche :"), SpinMargeG);
    auto* marginTop = new QFormLayout;
    marginTop->addRow(QStringLiteral("Haute :"), SpinMargeH);
    margeForm->addLayout(marginLeft);
    margeForm->addSpacing(24);
    margeForm->addLayout(marginTop);
    margeForm->addStretch(1);
    margesLayout->addWidget(margeBox);

    auto* adresseBox = new QGroupBox(QStringLiteral("Adresse"), TabMarges);
    auto* adresse = new QFormLayout(adresseBox);
    EditCartouche1 = new QLineEdit(adresseBox);
    EditCartouche2 = new QLineEdit(adresseBox);
    EditCartouche3 = new QLineEdit(adresseBox);
    EditPages1 = new QLineEdit(adresseBox);
    EditPages2 = new QLineEdit(adresseBox);
    adresse->addRow(QStringLiteral("Entête 1 :"), EditCartouche1);
    adresse->addRow(QStringLiteral("Entête 2 :"), EditCartouche2);
    adresse->addRow(QStringLiteral("Entête 3 :"), EditCartouche3);
    adresse->addRow(QStringLiteral("Bas de page 1 :"), EditPages1);
    adresse->addRow(QStringLiteral("Bas de page 2 :"), EditPages2);
    for (QLineEdit* e : {EditCartouche1, EditCartouche2, EditCartouche3, EditPages1, EditPages2})
        e->setMinimumWidth(360);
    margesLayout->addWidget(adresseBox);
    margesLayout->addStretch(1);
    NoteBook->addTab(TabMarges, QStringLiteral("Marges && adresse"));

    TabTypeRapport = new QWidget;
    auto* typeLayout = new QVBoxLayout(TabTypeRapport);
    auto* optionsBox = new QGroupBox(QStringLiteral("Configuration de la mise en page"), TabTypeRapport);
    auto* optionsLayout = new QVBoxLayout(optionsBox);
    CLOptionsRap = new QListWidget(optionsBox);
    CLOptionsRap->setSelectionMode(QAbstractItemView::NoSelection);
    // Room for the five sections, no more.
    CLOptionsRap->setFixedHeight(5 * CLOptionsRap->fontMetrics().height() * 3 / 2 + 2 * CLOptionsRap->frameWidth());
    optionsLayout->addWidget(CLOptionsRap);
    typeLayout->addWidget(optionsBox);
    auto* signBox = new QGroupBox(QStringLiteral("Nombre de signatures"), TabTypeRapport);
    auto* signRow = new QHBoxLayout(signBox);
    // Button ids 0..2 stand for 1..3 signatures. The group is not a widget, so the dialog owns it.
    LMDRGNbreSignatures = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(QString::number(i + 1), signBox);
        LMDRGNbreSignatures->addButton(r, i);
        signRow->addWidget(r, 1);
    }
    typeLayout->addWidget(signBox);
    typeLayout->addStretch(1);
    NoteBook->addTab(TabTypeRapport, QStringLiteral("Type de rapport"));
    root->addWidget(NoteBook, 1);

    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setDefault(true);
    root->addLayout(plat::ButtonRow({}, {BtnOK}));

    connect(BtnOK, &QPushButton::clicked, this, plat::guardedSlot(this, &TMiseEnPageDlg::BtnOKClick));
    plat::runOnShow(this, [this] { FormShow(); });
}

void TMiseEnPageDlg::FormShow()
{
    // The dialog always opens on the report-type tab, whichever tab was shown last time.
    NoteBook->setCurrentWidget(TabTypeRapport);
    if (!Job)
        return;
    const TEnteteRapport& h = Job->Entete;
    SpinMargeG->setValue(h.Marge);
    SpinMargeH->setValue(h.MargeH);
    ShowAddress({EditCartouche1, EditCartouche2, EditCartouche3, EditPages1, EditPages2}, h.Address());
    // Exclusivity is turned off while setting the buttons so that the checked one can be cleared.
    // A count outside 1..3 then leaves all three buttons unchecked.
    LMDRGNbreSignatures->setExclusive(false);
    for (QAbstractButton* b : LMDRGNbreSignatures->buttons())
        b->setChecked(LMDRGNbreSignatures->id(b) == h.NbSignatures - 1);
    LMDRGNbreSignatures->setExclusive(true);
    FillSections();
}

void TMiseEnPageDlg::FillSections()
{
    // Another kind of report has no sections here: nothing of an earlier job stays shown.
    const bool sections = Job && Job->Entete.TypeRapport == 4;
    // The list is disabled as well as emptied, so nothing can be ticked for another kind of
    // report.
    CLOptionsRap->setEnabled(sections);
    if (!sections) {
        CLOptionsRap->clear();
        return;
    }
    // Updates are off while the five items are added, so the list repaints once instead of once
    // per item.
    CLOptionsRap->setUpdatesEnabled(false);
    CLOptionsRap->clear();
    for (int i = 0; i < 5; ++i) {
        auto* item = new QListWidgetItem(QString::fromUtf8(kSections[i]), CLOptionsRap);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Each item takes its check state from the matching flag of the job header.
        item->setCheckState(*sectionFlag(Job->Entete, i) ? Qt::Checked : Qt::Unchecked);
    }
    CLOptionsRap->setUpdatesEnabled(true);
}

void TMiseEnPageDlg::BtnOKClick()
{
    if (Job) {
        TEnteteRapport& h = Job->Entete;
        // A count of 5 means FillSections filled the list for a type-4 job. If the type changed
        // after the dialog was shown, the list is empty and the flags are left alone.
        if (h.TypeRapport == 4 && CLOptionsRap->count() == 5)
            for (int i = 0; i < 5; ++i)
                *sectionFlag(h, i) = CLOptionsRap->item(i)->checkState() == Qt::Checked;
        // The spin boxes hold 0..50, so the conversion to 16 bits keeps the value.
        h.Marge = std::uint16_t(SpinMargeG->value());
        h.MargeH = std::uint16_t(SpinMargeH->value());
        h.SetAddress(EnteredAddress({EditCartouche1, EditCartouche2, EditCartouche3, EditPages1, EditPages2}));
        // Nothing selected (a count outside 1..3 in the file) keeps the job's count.
        if (LMDRGNbreSignatures->checkedId() >= 0)
            h.NbSignatures = LMDRGNbreSignatures->checkedId() + 1;
        // The job is marked modified on every OK, whether or not a value changed.
        Job->Modifie = true;
    }
    accept();
}
