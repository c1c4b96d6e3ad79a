/*
 * Lists the user's reference curves in a single-selection grid and lets the user add, edit and
 * delete them through the entry form. The curves live in a UserCurveList, and the grid is always
 * rebuilt from that list. The constructor resolves the two file paths, loads the list and feeds it
 * to the built-in table. ShowCurveList reloads the list from the file before each modal showing.
 * Every change is made to the list first, then FillGrid redraws all rows, marks the rows that fill
 * an empty built-in class and refits the columns. Closing through done saves the file and rebuilds
 * the table, but only when the form was visible.
 */
#include "view/CourbeEtal.h"

#include "model/Folders.h"
#include "platform/ui/Dialogs.h"
#include "platform/Guard.h"
#include "view/AjouterCourbe.h"
#include "view/penetro/CourbesRefFile.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The form's column widths; a column only grows past its width when a text would not fit.
int baseColumnWidth(int column)
{
    // Widths in pixels: column 0 gets 57, columns 1 and 2 get 55, and the value columns 3 to 10
    // get 40. fitColumns keeps the largest of this width, the padded content width and the
    // header's hint.
    return column == 0 ? 57 : column < 3 ? 55 : 40;
}

void showError(const QString& text)
{
    plat::MessageDlg(text, plat::MsgType::Error, plat::mbOK);
}

} // namespace

TfrmCourbeEtal::TfrmCourbeEtal(QWidget* parent, const QString& fichierCourbes,
                               const QString& fichierProgramme)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Courbes d'étalonnage"));

    GrilleCourbes = new QTreeWidget(this);
    GrilleCourbes->setColumnCount(CurveTable::ColumnCount);
    // "sDL" is the caption the program has always shown for zDL.
    GrilleCourbes->setHeaderLabels({QStringLiteral("Nature"), QStringLiteral("Etat"),
                                    QStringLiteral("Couche"), QStringLiteral("eL20"),
                                    QStringLiteral("eL60"), QStringLiteral("eLpr"),
                                    QStringLiteral("sDL"), QStringLiteral("eR20"),
                                    QStringLiteral("eR60"), QStringLiteral("eRpr"),
                                    QStringLiteral("zDR")});
    // A flat list with no expanding and no in-place editing. Rows change only through the entry
    // form, so the grid never shows text that the list lacks.
    GrilleCourbes->setRootIsDecorated(false);
    GrilleCourbes->setItemsExpandable(false);
    GrilleCourbes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole-row single selection lets SelectedRow turn the current item into one list index.
    GrilleCourbes->setSelectionMode(QAbstractItemView::SingleSelection);
    GrilleCourbes->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Keeps the last column at the width fitColumns gives it instead of stretching it to fill the
    // view.
    GrilleCourbes->header()->setStretchLastSection(false);
    GrilleCourbes->setMinimumHeight(260);
    // Sized once while the grid is still empty, so the form has a width before any row is loaded.
    fitColumns();

    actAjouter = new QAction(QStringLiteral("&Ajouter"), this);
    actEditer = new QAction(QStringLiteral("&Editer"), this);
    actSupprimer = new QAction(QStringLiteral("&Supprimer"), this);
    // Each action runs its slot through plat::guardedSlot. The buttons below only trigger these
    // actions, so their handling stays in one place.
    connect(actAjouter, &QAction::triggered, this, plat::guardedSlot(this, &TfrmCourbeEtal::actAjouterExecute));
    connect(actEditer, &QAction::triggered, this, plat::guardedSlot(this, &TfrmCourbeEtal::actEditerExecute));
    connect(actSupprimer, &QAction::triggered, this, plat::guardedSlot(this, &TfrmCourbeEtal::actSupprimerExecute));

    auto makeButton = [this](QAction* action) {
        auto* button = new QPushButton(action->text(), this);
        // The action buttons are not auto-default, so Enter reaches Fermer, the only default
        // button.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        return button;
    };
    btAjouter = makeButton(actAjouter);
    btEditer = makeButton(actEditer);
    btSupprimer = makeButton(actSupprimer);
    btFermer = new QPushButton(QStringLiteral("&Fermer"), this);
    btFermer->setDefault(true);
    connect(btFermer, &QPushButton::clicked, this, plat::guardedSlot(this, &TfrmCourbeEtal::accept));
    // A double-click edits only while Editer is enabled, which ActionList1Update allows only when
    // the grid has rows.
    connect(GrilleCourbes, &QTreeWidget::itemDoubleClicked, this, [this] {
        plat::guarded([this] {
            if (actEditer->isEnabled())
                actEditerExecute();
        });
    });

    lblSansValeurs = new QLabel(this);
    // Room for both lines from the start, so the buttons do not move when the second one comes.
    lblSansValeurs->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblSansValeurs->setMinimumHeight(2 * lblSansValeurs->fontMetrics().lineSpacing());

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btAjouter);
    buttons->addWidget(btEditer);
    buttons->addWidget(btSupprimer);
    buttons->addStretch();
    buttons->addWidget(btFermer);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GrilleCourbes);
    layout->addWidget(lblSansValeurs);
    layout->addLayout(buttons);
    // With a fixed-size constraint the dialog takes the minimum width set in fitColumns, and the
    // user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // One entry form, owned by this dialog, is reused for every add and edit.
    frmAjouterCourbe = new TfrmAjouterCourbe(this);

    // An empty argument picks the default path. Both paths are passed to FileToRead when loading,
    // but SaveCurves writes only m_fichierCourbes.
    m_fichierCourbes = fichierCourbes.isEmpty() ? CurveFile::DataFilePath() : fichierCourbes;
    m_fichierProgramme = fichierProgramme.isEmpty()
                             ? GetProgramFolder() + QLatin1String(CurveFile::FileName)
                             : fichierProgramme;
    // A damaged file has shown its error: start with an empty list, the table still builds.
    LoadCurves();
    // The loaded rows go into the built-in table at once, so the table holds the user curves
    // before the form is ever shown.
    rebuildTable();
    ActionList1Update();
}

void TfrmCourbeEtal::ShowCurveList()
{
    // A failed read returns before exec, so done never runs and nothing is saved over the file.
    if (!LoadCurves())
        return;
    ActionList1Update();
    exec();
}

bool TfrmCourbeEtal::LoadCurves()
{
    const QString path = CurveFile::FileToRead(m_fichierCourbes, m_fichierProgramme);
    // An empty path counts as no file: the list and grid stay as they are, and the load still
    // succeeds.
    if (path.isEmpty())
        return true;
    try {
        // setRows runs only after Read returns, so a read that throws leaves the previous rows
        // untouched.
        m_curves.setRows(CurveFile::Read(path));
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
        return false;
    }
    // Selects the first row when there is one; -1 selects nothing.
    FillGrid(m_curves.count() > 0 ? 0 : -1);
    return true;
}

bool TfrmCourbeEtal::SaveCurves()
{
    try {
        // The whole list is written, not only the changed rows.
        CurveFile::Write(m_fichierCourbes, m_curves.rows());
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

bool TfrmCourbeEtal::AddCurve(const CurveTable::CurveRow& texts)
{
    const QString refusal = m_curves.AddCurve(texts);
    if (!refusal.isEmpty()) {
        showError(refusal);
        return false;
    }
    // A new row is always appended last, so the last grid row is selected. ActionList1Update
    // enables Editer and Supprimer after the first curve is added.
    FillGrid(m_curves.count() - 1);
    ActionList1Update();
    return true;
}

bool TfrmCourbeEtal::UpdateCurve(int row, const CurveTable::CurveRow& texts)
{
    const QString refusal = m_curves.UpdateCurve(row, texts);
    if (!refusal.isEmpty()) {
        showError(refusal);
        return false;
    }
    // Redraws and keeps the selection on the edited row, whose index does not change.
    FillGrid(row);
    return true;
}

void TfrmCourbeEtal::actAjouterExecute()
{
    frmAjouterCourbe->ShowAdd();
}

void TfrmCourbeEtal::actEditerExecute()
{
    const int row = SelectedRow();
    // With no highlighted row there is nothing to edit. The form gets the row index, which
    // UpdateCurve later checks against the key.
    if (row < 0)
        return;
    frmAjouterCourbe->ShowEdit(row, m_curves.rows().at(row));
}

void TfrmCourbeEtal::actSupprimerExecute()
{
    const int row = SelectedRow();
    // Both an empty list and a missing selection do nothing, and no box is shown.
    if (m_curves.count() == 0 || row < 0)
        return;
    const QString key = CurveTable::UserCurveList::Key(m_curves.rows().at(row));
    if (plat::MessageDlg(QStringLiteral("Voulez-vous effacer la courbe ") + key + QStringLiteral(" ?"),
                         plat::MsgType::Confirmation, plat::mbYesNo) != plat::mrYes)
        return;
    m_curves.DeleteCurve(row);
    // Selects the row that now sits at the deleted position, or the new last row. Deleting row 3
    // of 4 leaves 3 rows, so qMin(3, 2) selects row 2. Deleting the only row gives qMin(0, -1) =
    // -1, and nothing is selected.
    FillGrid(qMin(row, m_curves.count() - 1));
    ActionList1Update();
}

void TfrmCourbeEtal::ActionList1Update()
{
    // Uses the grid's item count, which FillGrid keeps equal to the list's count.
    const bool hasRows = GrilleCourbes->topLevelItemCount() > 0;
    actAjouter->setEnabled(true);
    actEditer->setEnabled(hasRows);
    actSupprimer->setEnabled(hasRows);
    btAjouter->setEnabled(true);
    btEditer->setEnabled(hasRows);
    btSupprimer->setEnabled(hasRows);
}

int TfrmCourbeEtal::SelectedRow() const
{
    const QTreeWidgetItem* item = GrilleCourbes->currentItem();
    // A current item that is not selected counts as no selection, so Editer and Supprimer act only
    // on a highlighted row.
    if (!item || !item->isSelected())
        return -1;
    return GrilleCourbes->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
}

void TfrmCourbeEtal::SelectRow(int row)
{
    // An out-of-range row gives a null item. That clears the current item, and nothing is
    // selected.
    QTreeWidgetItem* item = GrilleCourbes->topLevelItem(row);
    GrilleCourbes->setCurrentItem(item);
    if (item)
        item->setSelected(true);
}

void TfrmCourbeEtal::done(int result)
{
    // Only a form that was open saves: a refused opening must leave the file as it is.
    if (isVisible())
        plat::guarded([this] { FormClose(); });
    // The base class always closes the dialog, even when the save failed and showed its error.
    QDialog::done(result);
}

void TfrmCourbeEtal::FormClose()
{
    SaveCurves();
    // The table follows the list even when the write failed.
    rebuildTable();
}

void TfrmCourbeEtal::FillGrid(int selectRow)
{
    // Rebuilding every row, rather than patching one, keeps each grid row index equal to its list
    // index.
    GrilleCourbes->clear();
    QList<QTreeWidgetItem*> items;
    for (const CurveTable::CurveRow& row : m_curves.rows())
        items.append(new QTreeWidgetItem(row));
    GrilleCourbes->addTopLevelItems(items);
    if (selectRow >= 0 && selectRow < m_curves.count())
        SelectRow(selectRow);
    // Rows are bolded before fitColumns measures them, so the measured widths include the wider
    // bold text.
    showFilledClasses();
    fitColumns();
}

void TfrmCourbeEtal::showFilledClasses()
{
    // Counted on the list as it stands, so an added or deleted curve shows at once; the table
    // itself follows when the form closes.
    const QList<int> filled = CurveTable::BuiltinRowsFilled(m_curves.rows());
    // BuiltinRowsFilled gives, for each list row, the index of the built-in class it fills into
    // CourbesRef, or a negative value when it fills none.
    int filling = 0;
    // The loop is bounded by both sizes, so a shorter result list leaves the later rows unmarked.
    for (int r = 0; r < GrilleCourbes->topLevelItemCount() && r < filled.size(); ++r) {
        if (filled.at(r) < 0)
            continue;
        ++filling;
        QTreeWidgetItem* item = GrilleCourbes->topLevelItem(r);
        for (int c = 0; c < CurveTable::ColumnCount; ++c) {
            QFont font = item->font(c);
            font.setBold(true);
            item->setFont(c, font);
            item->setToolTip(c, QStringLiteral("Remplit la classe intégrée %1, qui n'a pas de valeurs.")
                                    .arg(CourbesRef[filled.at(r)].Cle));
        }
    }
    const int unfilled = CurveTable::UnfilledBuiltinRowCount(m_curves.rows());
    QStringList lines;
    // The singular and plural lines differ in wording. With unfilled = 3, the line starts "3
    // classes intégrées".
    if (unfilled == 1)
        lines << QStringLiteral("1 classe intégrée n'a pas de valeurs : une courbe ajoutée ici la remplace.");
    else if (unfilled > 1)
        lines << QStringLiteral("%1 classes intégrées n'ont pas de valeurs : une courbe ajoutée ici les remplace.")
                     .arg(unfilled);
    if (filling == 1)
        lines << QStringLiteral("1 courbe de la liste (en gras) remplit une classe intégrée sans valeurs.");
    else if (filling > 1)
        lines << QStringLiteral("%1 courbes de la liste (en gras) remplissent des classes intégrées sans valeurs.")
                     .arg(filling);
    lblSansValeurs->setText(lines.join(u'\n'));
    // The label is hidden when both counts are zero.
    lblSansValeurs->setVisible(!lines.isEmpty());
}

void TfrmCourbeEtal::fitColumns()
{
    const QAbstractItemView* view = GrilleCourbes;   // where sizeHintForColumn is public
    // A character of free space after the widest value, so neighbouring numbers read apart.
    const int padding = GrilleCourbes->fontMetrics().horizontalAdvance(u'0');
    int total = 0;
    for (int c = 0; c < CurveTable::ColumnCount; ++c) {
        const int content = view->sizeHintForColumn(c);
        // For column 3 with a content hint of 45 and a padding of 7, the width is max(40, 52,
        // header hint). A hint of 0 or less, as for an empty grid, adds nothing.
        const int width = std::max({baseColumnWidth(c), content > 0 ? content + padding : 0,
                                    GrilleCourbes->header()->sectionSizeHint(c)});
        GrilleCourbes->setColumnWidth(c, width);
        // The sum of the widths sets the grid's minimum width below.
        total += width;
    }
    // Room for the frame and the vertical scroll bar: no horizontal scrolling.
    GrilleCourbes->setMinimumWidth(total + 24);
}

void TfrmCourbeEtal::rebuildTable()
{
    // LoadCourbesRef returns how many list rows it left out. The bold marks are redrawn against
    // the table as it now stands.
    const int leftOut = CurveTable::LoadCourbesRef(m_curves.rows());
    showFilledClasses();
    // The error is shown only when rows were left out. Every rebuild that still overflows shows it
    // again.
    if (leftOut > 0)
        showError(QStringLiteral("Le nombre maximal de courbes (%1) est atteint : %2 courbe(s) "
                                 "ne sont pas chargées !")
                      .arg(CourbesRefUserCapacity)
                      .arg(leftOut));
}
