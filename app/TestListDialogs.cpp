/*
 * Builds the three test list dialogs over a job held by reference; each fills its lists from the
 * job in FormShow, which runs from the show hook, so a dialog made once follows later changes to
 * the job. The delete dialog only confirms a selection, and its caller runs DeleteSelected after
 * the accept. The reorder dialog changes the job at each arrow click and counts the moves, so a
 * cancel after any move still ends as accepted. The duplicate form picks a source test, lists its
 * data items and copies the ticked ones into the ticked targets. In every list, row r stands for
 * test r + 1.
 */
#include "app/TestListDialogs.h"

#include "model/MainWindowLink.h"
#include "model/RapportPenetro.h"
#include "platform/DateTime.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormShow.h"
#include "platform/Guard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

QString TestListLine(const TTestPenetro& test)
{
    return QStringLiteral("N° ") + test.NumEssai + QStringLiteral("  ")
           + QStringLiteral("(à %1 m de %2)").arg(test.Distance, test.RegardAmont);
}

namespace {

// Row k - 1 of the list is test k of the job, the mapping that DeleteSelected and the reorder
// moves rely on.
void fillTestLines(QListWidget* list, const TRapportPenetro& job)
{
    list->clear();
    for (int i = 1; i <= job.NbTests(); ++i)
        list->addItem(TestListLine(*job.GetTest(i)));
}

QListWidget* testList(QWidget* parent, QAbstractItemView::SelectionMode mode)
{
    auto* list = new QListWidget(parent);
    list->setSelectionMode(mode);
    list->setToolTip(QStringLiteral("Liste des tronçons"));
    list->setMinimumSize(300, 220);
    return list;
}

// A check list whose lines toggle their tick on a click anywhere on the line, the box included.
QListWidget* checkList(QWidget* parent)
{
    // Clicking anywhere on a line flips its tick, so the user never has to hit the small box
    // itself.
    auto* list = new QListWidget(parent);
    QObject::connect(list, &QListWidget::itemClicked, list, [](QListWidgetItem* item) {
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    return list;
}

void addCheckLine(QListWidget* list, const QString& text)
{
    auto* item = new QListWidgetItem(text, list);
    // Not user-checkable: the click handler toggles, so a click on the box does not toggle twice.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
}

void setAllChecked(QListWidget* list, bool checked)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool isChecked(const QListWidget* list, int row)
{
    return list->item(row)->checkState() == Qt::Checked;
}

QPushButton* button(const QString& text, QWidget* parent)
{
    // Without auto-default, a focused button does not take over Enter, which stays with the button
    // made default with setDefault.
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons)
{
    // The stretch comes first, so the buttons sit at the right end of the row.
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons)
        row->addWidget(b);
    return row;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TSupprimeEssaiDlg::TSupprimeEssaiDlg(TRapportPenetro& job, QWidget* parent) : QDialog(parent), m_job(job)
{
    setWindowTitle(QStringLiteral("Suppression de pénétrogrammes"));
    Label = new QLabel(QStringLiteral("Sélectionnez les pénétrogrammes à supprimer\n"
                                      "(sélection multiples à l'aide des touches SHIFT et CTRL)"),
                       this);
    ListeEssais = testList(this, QAbstractItemView::ExtendedSelection);
    OKBtn = button(QStringLiteral("Supprimer"), this);
    OKBtn->setDefault(true);
    CancelBtn = button(QStringLiteral("Annuler"), this);
    // The guarded slot wraps the handler for errors it raises.
    connect(OKBtn, &QPushButton::clicked, this, plat::guardedSlot(this, &TSupprimeEssaiDlg::OKBtnClick));
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label);
    layout->addWidget(ListeEssais, 1);
    layout->addLayout(buttonRow({OKBtn, CancelBtn}));
    // The dialog is made once and shown again for each command, so the list is refilled at each
    // show, not here.
    plat::runOnShow(this, [this] { FormShow(); });
}

void TSupprimeEssaiDlg::FormShow()
{
    fillTestLines(ListeEssais, m_job);
}

void TSupprimeEssaiDlg::OKBtnClick()
{
    // With nothing selected the dialog shows a message and stays open for a new selection.
    if (ListeEssais->selectedItems().isEmpty()) {
        plat::MessageDlg(QStringLiteral("Il n'y a aucun pénétrogramme sélectionné..."),
                         plat::MsgType::Information, plat::mbOK);
        return;
    }
    // Answering No leaves the dialog open as well; only Cancel or the close box rejects it.
    if (plat::MessageDlg(QStringLiteral("Etes-vous certain de vouloir supprimer les pénétrogrammes sélectionnés ?"),
                         plat::MsgType::Confirmation, plat::mbYesNo)
        == plat::mrYes)
        accept();
}

void TSupprimeEssaiDlg::DeleteSelected()
{
    // Rows are read from the bottom up and test numbers are 1-based. For example, with rows 0 and
    // 2 of three selected, test 3 is deleted first and then test 1, and test 1 is still test 1
    // when its turn comes.
    for (int k = ListeEssais->count(); k >= 1; --k)
        if (ListeEssais->item(k - 1)->isSelected())
            m_job.DeleteTest(k);
    m_job.Modifie = true;
}

// ---------------------------------------------------------------------------------------------

TOrdonneEssaisDlg::TOrdonneEssaisDlg(TRapportPenetro& job, QWidget* parent) : QDialog(parent), m_job(job)
{
    setWindowTitle(QStringLiteral("Ordonner les essais"));
    Label = new QLabel(QStringLiteral("Liste des essais :"), this);
    ListeEssais = testList(this, QAbstractItemView::SingleSelection);
    TestUP = button(QString(), this);
    TestUP->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    TestUP->setToolTip(QStringLiteral("Monter"));
    TestDOWN = button(QString(), this);
    TestDOWN->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    TestDOWN->setToolTip(QStringLiteral("Descendre"));
    OkBtn = button(QStringLiteral("OK"), this);
    OkBtn->setDefault(true);
    connect(TestUP, &QPushButton::clicked, this, plat::guardedSlot(this, &TOrdonneEssaisDlg::TestUPClick));
    connect(TestDOWN, &QPushButton::clicked, this, plat::guardedSlot(this, &TOrdonneEssaisDlg::TestDOWNClick));
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(TestUP);
    arrows->addWidget(TestDOWN);
    arrows->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(ListeEssais, 1);
    middle->addLayout(arrows);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label);
    layout->addLayout(middle, 1);
    layout->addLayout(buttonRow({OkBtn}));
    // FormShow resets the move count, so Moves and reject only count the moves of the current
    // showing.
    plat::runOnShow(this, [this] { FormShow(); });
}

void TOrdonneEssaisDlg::FormShow()
{
    m_moves = 0;
    fillTestLines(ListeEssais, m_job);
}

void TOrdonneEssaisDlg::move(int delta)
{
    // The list is single selection, so the first selected item is the only one.
    const QList<QListWidgetItem*> selected = ListeEssais->selectedItems();
    if (selected.isEmpty())
        return;
    const int i = ListeEssais->row(selected.first());
    const int j = i + delta;
    // Moving the first line up (j = -1) or the last line down (j = count) does nothing and is not
    // counted.
    if (j < 0 || j >= ListeEssais->count())
        return;
    // The row indexes are passed to the job as they are; the list is then changed the same way, so
    // it stays in step with the job without a refill.
    m_job.MoveTest(i, j);
    ListeEssais->insertItem(j, ListeEssais->takeItem(i));
    // Keeping the moved line current lets repeated clicks carry the same test further.
    ListeEssais->setCurrentRow(j);
    ++m_moves;
}

void TOrdonneEssaisDlg::TestUPClick()
{
    move(-1);
}

void TOrdonneEssaisDlg::TestDOWNClick()
{
    move(+1);
}

void TOrdonneEssaisDlg::reject()
{
    if (m_moves > 0)
        accept();
    else
        QDialog::reject();
}

// ---------------------------------------------------------------------------------------------

TDupliqueDonneesForm::TDupliqueDonneesForm(TRapportPenetro& job, QWidget* parent)
    : QDialog(parent), m_job(job)
{
    setWindowTitle(QStringLiteral("Duplication des données"));
    // The dialog only allows picking a test from the list, so the combo index always matches a
    // test: index i is test i + 1.
    LMDCBChoixTest = new QComboBox(this);
    LMDCBChoixTest->setEditable(false);
    LMDCLBDonnees = checkList(this);
    LMDCLBDonnees->setMinimumSize(320, 250);
    LMDCLBTestARemplir = checkList(this);
    LMDCLBTestARemplir->setMinimumSize(180, 250);
    LMDButton1 = button(QStringLiteral("Tous"), this);
    LMDButton2 = button(QStringLiteral("Aucun"), this);
    BtnOK = button(QStringLiteral("Dupliquer"), this);
    BtnAnnuler = button(QStringLiteral("Quitter"), this);
    // Changing the source test rebuilds the data list, and this clears the item ticks.
    connect(LMDCBChoixTest, &QComboBox::currentIndexChanged, this,
            plat::guardedSlot(this, &TDupliqueDonneesForm::LMDCBChoixTestChange));
    connect(LMDButton1, &QPushButton::clicked, this, plat::guardedSlot(this, &TDupliqueDonneesForm::LMDButton1Click));
    connect(LMDButton2, &QPushButton::clicked, this, plat::guardedSlot(this, &TDupliqueDonneesForm::LMDButton2Click));
    connect(BtnOK, &QPushButton::clicked, this, plat::guardedSlot(this, &TDupliqueDonneesForm::BtnOKClick));
    connect(BtnAnnuler, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Test source :"), this), 0, 0);
    grid->addWidget(LMDCBChoixTest, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Données à dupliquer :"), this), 2, 0);
    grid->addWidget(LMDCLBDonnees, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Appliquer aux tests suivants :"), this), 2, 1);
    grid->addWidget(LMDCLBTestARemplir, 3, 1);
    auto* allNone = new QHBoxLayout;
    allNone->addWidget(LMDButton1);
    allNone->addWidget(LMDButton2);
    grid->addLayout(allNone, 4, 1);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttonRow({BtnOK, BtnAnnuler}));
    plat::runOnShow(this, [this] { FormShow(); });
}

void TDupliqueDonneesForm::FormShow()
{
    {
        // While the combo is blocked, clearing and refilling it sends no change for each step; the
        // data list is then built once, with the call after the block.
        const QSignalBlocker block(LMDCBChoixTest);
        LMDCBChoixTest->clear();
        LMDCLBTestARemplir->clear();
        for (int i = 1; i <= m_job.NbTests(); ++i) {
            LMDCBChoixTest->addItem(m_job.GetTest(i)->NumEssai);
            addCheckLine(LMDCLBTestARemplir, m_job.GetTest(i)->NumEssai);
        }
        // With no test the index is -1, so LMDCBChoixTestChange finds source 0 and leaves the data
        // list empty.
        LMDCBChoixTest->setCurrentIndex(m_job.NbTests() > 0 ? 0 : -1);
    }
    LMDCBChoixTestChange();
}

QStringList TDupliqueDonneesForm::DataLines(const TTestPenetro& t)
{
    static const char* const positions[3] = {"à gauche", "au dessus", "à droite"};
    // PositionTest 0 to 2 selects a label, and any higher value shows an empty position.
    const QString position = t.PositionTest < 3 ? QString::fromUtf8(positions[t.PositionTest]) : QString();
    // The order of these lines follows the Item enumeration: row r of the data list is item r + 1,
    // which is how BtnOKClick turns ticks into items.
    return {
        QStringLiteral("Date de l'essai : ") + plat::DateToStr(t.DateEssai),
        QStringLiteral("Opérateur : ") + t.Operateur,
        QStringLiteral("Type d'ouvrage : ") + t.TypeOuvrage,
        QStringLiteral("Origine classification : ") + t.OriginesClassif,
        QStringLiteral("Adresse : ") + t.Adresse,
        QStringLiteral("Regard amont : ") + t.RegardAmont,
        QStringLiteral("Regard aval : ") + t.RegardAval,
        QStringLiteral("Position // cana. : ") + position,
        QStringLiteral("Profondeur du pré-trou : ") + t.ProfPreTrou,
        QStringLiteral("Profondeur visée : ") + t.ProfVisee,
        QStringLiteral("Zones homogènes"),
        QStringLiteral("Limite remblai/enrobage"),
        QStringLiteral("Accéditation"),
        QStringLiteral("Canalisations (présence/position)"),
        QStringLiteral("Niveau d'eau (présence/position)"),
    };
}

void TDupliqueDonneesForm::LMDCBChoixTestChange()
{
    LMDCLBDonnees->clear();
    // Index -1 (no test) gives source 0, which fails the range check and leaves the list empty.
    const int source = LMDCBChoixTest->currentIndex() + 1;
    if (source < 1 || source > m_job.NbTests())
        return;
    for (const QString& line : DataLines(*m_job.GetTest(source)))
        addCheckLine(LMDCLBDonnees, line);
}

void TDupliqueDonneesForm::LMDButton1Click()
{
    setAllChecked(LMDCLBTestARemplir, true);
}

void TDupliqueDonneesForm::LMDButton2Click()
{
    setAllChecked(LMDCLBTestARemplir, false);
}

void TDupliqueDonneesForm::CopyItems(const TTestPenetro& s, TTestPenetro& t, const QList<int>& items)
{
    // Any number outside the enumeration falls to the default case and copies nothing.
    for (const int item : items) {
        switch (item) {
        case DateEssai: t.DateEssai = s.DateEssai; break;
        case Operateur: t.Operateur = s.Operateur; break;
        case TypeOuvrage: t.TypeOuvrage = s.TypeOuvrage; break;
        case OriginesClassif: t.OriginesClassif = s.OriginesClassif; break;
        case Adresse: t.Adresse = s.Adresse; break;
        case RegardAmont: t.RegardAmont = s.RegardAmont; break;
        case RegardAval: t.RegardAval = s.RegardAval; break;
        case PositionTest: t.PositionTest = s.PositionTest; break;
        case ProfPreTrou: t.ProfPreTrou = s.ProfPreTrou; break;
        case ProfVisee: t.ProfVisee = s.ProfVisee; break;
        case Zones: t.Zones = s.Zones; break;
        case LimiteRemblai: t.LimiteRemblai = s.LimiteRemblai; break;
        case Accreditation: t.Accreditation = s.Accreditation; break;
        // The pipe item copies the label, depth, diameter and position of all three pipes
        // together.
        case Canalisations:
            t.LibeleCanalisation1 = s.LibeleCanalisation1;
            t.ProfCanalisation1 = s.ProfCanalisation1;
            t.DiametreCanalisation1 = s.DiametreCanalisation1;
            t.PosXCanalisation1 = s.PosXCanalisation1;
            t.LibeleCanalisation2 = s.LibeleCanalisation2;
            t.ProfCanalisation2 = s.ProfCanalisation2;
            t.DiametreCanalisation2 = s.DiametreCanalisation2;
            t.PosXCanalisation2 = s.PosXCanalisation2;
            t.LibeleCanalisation3 = s.LibeleCanalisation3;
            t.ProfCanalisation3 = s.ProfCanalisation3;
            t.DiametreCanalisation3 = s.DiametreCanalisation3;
            t.PosXCanalisation3 = s.PosXCanalisation3;
            break;
        case NiveauEau:
            t.LibeleNiveauEau = s.LibeleNiveauEau;
            t.ProfNiveauEau = s.ProfNiveauEau;
            t.PosXNiveauEau = s.PosXNiveauEau;
            break;
        default: break;
        }
    }
    // The test view and the penetrogram index the zones up to the limit: a limit copied without
    // its zones, or zones copied without their limit, must not point past the target's zones.
    if (t.LimiteRemblai > t.Zones.count() + 1)
        t.LimiteRemblai = t.Zones.count() + 1;
}

void TDupliqueDonneesForm::BtnOKClick()
{
    QList<int> items;
    for (int row = 0; row < LMDCLBDonnees->count(); ++row)
        if (isChecked(LMDCLBDonnees, row))
            items.append(row + 1);
    const int source = LMDCBChoixTest->currentIndex() + 1;
    int counted = 0;
    bool currentChanged = false;
    if (!items.isEmpty() && source >= 1 && source <= m_job.NbTests()) {
        const TTestPenetro& from = *m_job.GetTest(source);
        // Row t - 1 of the target list is test t. The bound on NbTests keeps the loop inside the
        // job even if the list has more lines than the job has tests.
        for (int t = 1; t <= LMDCLBTestARemplir->count() && t <= m_job.NbTests(); ++t) {
            // The source is skipped even when it is ticked, so it is never copied onto itself.
            if (t == source || !isChecked(LMDCLBTestARemplir, t - 1))
                continue;
            TTestPenetro* target = m_job.GetTest(t);
            CopyItems(from, *target, items);
            // Targets are compared by address with the current test to find out whether the shown
            // view holds old values.
            currentChanged = currentChanged || target == m_job.TestCourant;
            ++counted;
        }
    }
    // This covers no item ticked, no target ticked other than the source, or no valid source; the
    // job is then not marked modified.
    if (counted == 0) {
        plat::MessageDlg(QStringLiteral("Aucun paramètre n'a été dupliqué."), plat::MsgType::Information, plat::mbOK);
        return;
    }
    m_job.Modifie = true;
    // The shown test view would keep the values it loaded before the copy.
    if (currentChanged && MainWindowLink)
        MainWindowLink->DockedShowCurrent();
    // The counts are of items and of targets, not of fields: for example, the pipe item counts
    // once even though it copies twelve fields.
    plat::MessageDlg(QStringLiteral("%1 paramètre(s) ont été copié(s) dans %2 test(s).")
                         .arg(items.size())
                         .arg(counted),
                     plat::MsgType::Information, plat::mbOK);
}
