/*
 * Keeps a tree widget with one top-level node per test of the global job in step with a stack of
 * docked views: the test view for a selected test, the cover page otherwise, and an empty page
 * when no view is docked. Selection changes restart a single-shot timer, and the timer then calls
 * TreeRapportsChange, which runs the leave hook of the shown view, makes the test current and
 * shows it. Direct calls pass a sender other than the tree, and so skip the leave hook. The list
 * commands run their dialog, then rebuild the tree and choose what to show.
 */
#include "app/TestTree.h"

#include "app/CommandIcons.h"
#include "app/TestListDialogs.h"
#include "model/MainWindowLink.h"
#include "model/RapportPenetro.h"
#include "platform/Guard.h"

#include <QCoreApplication>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTreeWidget>
#include <algorithm>

namespace {
// This gives null for a widget that does not implement IDockedView, and also for a null widget, so
// the hooks below do nothing in either case.
IDockedView* asDocked(QWidget* w) { return dynamic_cast<IDockedView*>(w); }

bool nodeRecord(const QTreeWidgetItem* node, TNoeudEssai& record)
{
    if (!node) return false;
    const QVariant v = node->data(0, Qt::UserRole);
    // A node with no record, or with a record of another type, counts as not being a test node.
    if (!v.canConvert<TNoeudEssai>()) return false;
    record = v.value<TNoeudEssai>();
    return true;
}

// The test list dialogs are made at their first use, children of the window.
template <class Dialog>
Dialog& dialog(Dialog*& made, QWidget& window)
{
    // The dialog is built on the job current at its first use and is then reused for later
    // commands.
    if (!made)
        made = new Dialog(*RapportPenetro, &window);
    return *made;
}
}

int ImageResultat(int resultatRemblai, int resultatEnrobage)
{
    // The worse of the two results decides. For example, (2, 5) gives 5, which is not acceptable,
    // and (0, 2) gives 2, which is acceptable. The image stays not determined only when the
    // maximum is 0.
    const int m = std::max(resultatRemblai, resultatEnrobage);
    if (m == 0) return ImageNonDetermine;
    if (m >= 1 && m <= 3) return ImageAcceptable;
    return ImageNonAcceptable;
}

TTestTree::TTestTree(QTreeWidget& tree, QStackedWidget& display, QWidget& window)
    : QObject(&window), m_tree(tree), m_display(display), m_window(window)
{
    // The order follows NodeImage from 196 upward, which NodeIcon relies on by subtracting 196.
    m_nodeIcons = {CommandIcon(CommandPicture::NodeUndetermined), CommandIcon(CommandPicture::NodeRejected),
                   CommandIcon(CommandPicture::NodeAccepted)};
    m_emptyPage = new QWidget;
    m_emptyPage->setAutoFillBackground(true);
    m_display.addWidget(m_emptyPage);

    m_selectionDelay.setSingleShot(true);
    m_selectionDelay.setInterval(50);
    // Each change restarts the timer, so a burst of changes is reported once, with the selection
    // as it stands when the timer fires.
    connect(&m_tree, &QTreeWidget::itemSelectionChanged, this, [this] { m_selectionDelay.start(); });
    connect(&m_selectionDelay, &QTimer::timeout, this, [this] {
        plat::guarded([this] {
            const QList<QTreeWidgetItem*> sel = m_tree.selectedItems();
            TreeRapportsChange(&m_tree, sel.isEmpty() ? nullptr : sel.first());
        });
    });
}

// ---------------------------------------------------------------------------------------------
// Docked views

void TTestTree::setDockedViews(QWidget* pageDeGarde, QWidget* afficheEssai)
{
    for (QWidget* w : {pageDeGarde, afficheEssai}) {
        if (!w) continue;
        // Clearing the window flags turns a form that may be top-level into a child page of the
        // stack.
        w->setWindowFlags(Qt::Widget);
        m_display.addWidget(w);
    }
    m_pageDeGarde = pageDeGarde;
    m_afficheEssai = afficheEssai;
}

void TTestTree::ShowDocked(QWidget* view)
{
    m_display.setCurrentWidget(view ? view : m_emptyPage);
}

bool TTestTree::CoverPageShown() const
{
    QWidget* cur = m_display.currentWidget();
    // With no cover page docked, the empty page takes the place of the cover.
    return cur == m_pageDeGarde || (!m_pageDeGarde && cur == m_emptyPage);
}

void TTestTree::DockedBeforeSave()
{
    if (auto* v = asDocked(m_display.currentWidget())) v->BeforeSave();
}

void TTestTree::DockedBeforeLeaveTest()
{
    if (auto* v = asDocked(m_display.currentWidget())) v->BeforeLeaveTest();
}

void TTestTree::DockedShowCurrent()
{
    if (auto* v = asDocked(m_display.currentWidget())) v->ShowCurrent();
}

void TTestTree::ShowCoverPage()
{
    // The report of this deselection comes later, and by then it finds the cover page already
    // current, so it does not show the cover again.
    deselectTree();
    DockedBeforeLeaveTest();
    if (auto* v = asDocked(m_pageDeGarde)) v->ShowCurrent();
    ShowDocked(m_pageDeGarde);
}

void TTestTree::ShowCoverOfNewJob()
{
    deselectTree();
    if (auto* v = asDocked(m_pageDeGarde)) v->ShowCurrent();
    ShowDocked(m_pageDeGarde);
}

// ---------------------------------------------------------------------------------------------
// Tree

QIcon TTestTree::NodeIcon(int imageIndex) const
{
    const int i = imageIndex - ImageNonDetermine;
    // For example, 197 gives i = 1, the rejected icon; any value outside 196 to 198 gives a null
    // icon.
    return (i >= 0 && i < 3) ? m_nodeIcons[size_t(i)] : QIcon();
}

void TTestTree::FillTestTree()
{
    // The rebuild reports no selection change: the callers show what follows.
    const QSignalBlocker blockTree(m_tree);
    const QSignalBlocker blockSelection(m_tree.selectionModel());
    m_tree.clear();
    for (int i = 1; i <= RapportPenetro->NbTests(); ++i) {
        TTestPenetro* test = RapportPenetro->GetTest(i);
        auto* item = new QTreeWidgetItem(QStringList(QStringLiteral("N° ") + test->NumEssai));
        item->setData(0, Qt::UserRole, QVariant::fromValue(TNoeudEssai{GenreEssai, i}));
        item->setIcon(0, NodeIcon(ImageResultat(test->ResultatRemblai, test->ResultatEnrobage)));
        m_tree.addTopLevelItem(item);
        // IndexNoeud becomes i - 1; the other methods use it to find a test's node again after a
        // rebuild.
        test->IndexNoeud = m_tree.indexOfTopLevelItem(item);
    }
    m_tree.expandAll();
    // The old tree's selection went without a change report: the commands follow the new one.
    if (UpdateCommands) UpdateCommands();
}

int TTestTree::SelectedTest() const
{
    const QList<QTreeWidgetItem*> sel = m_tree.selectedItems();
    TNoeudEssai r;
    if (sel.isEmpty() || !nodeRecord(sel.first(), r) || r.Genre != GenreEssai) return 0;
    return r.IndexEssai;
}

void TTestTree::SelectTest(int index)
{
    // Indexes are 1-based, so index 0 or an index past the last node only clears the selection.
    if (index <= 0 || index > m_tree.topLevelItemCount()) {
        deselectTree();
        return;
    }
    QTreeWidgetItem* item = m_tree.topLevelItem(index - 1);
    // The signals are not blocked here, so the timer later reports the change as it would for a
    // click.
    m_tree.setCurrentItem(item);
    item->setSelected(true);
}

void TTestTree::deselectTree()
{
    m_tree.clearSelection();
    m_tree.setCurrentItem(nullptr);
}

void TTestTree::TreeRapportsChange(QObject* sender, QTreeWidgetItem* node)
{
    // A hook may open a box whose event loop delivers another change: take it afterwards.
    if (m_inSelection) {
        // A repeat coming from the tree restarts the timer so that it is handled once this call
        // ends. A direct call that arrives meanwhile is dropped.
        if (sender == &m_tree) m_selectionDelay.start();
        return;
    }
    m_inSelection = true;
    // The flag is reset on every exit, including an error raised by a hook.
    struct Reset { bool& f; ~Reset() { f = false; } } reset{m_inSelection};

    if (sender == &m_tree) DockedBeforeLeaveTest();
    TNoeudEssai r;
    if (nodeRecord(node, r) && r.Genre == GenreEssai) {
        RapportPenetro->SetCurrentTest(r.IndexEssai);
        // The view loads the new current test before it is brought to the front.
        if (auto* v = asDocked(m_afficheEssai)) v->ShowCurrent();
        ShowDocked(m_afficheEssai);
        if (m_afficheEssai) m_afficheEssai->update();
    } else if (sender == &m_tree && !node && m_display.currentWidget() != m_pageDeGarde && m_pageDeGarde) {
        // The selection went away (a click on empty space): the cover page stands for no test.
        if (auto* v = asDocked(m_pageDeGarde)) v->ShowCurrent();
        ShowDocked(m_pageDeGarde);
    }
    if (UpdateCommands) UpdateCommands();
}

void TTestTree::SetCurrentNodeText(const QString& text)
{
    // IndexCourant is 1-based, and a value below 1 means there is no current test; an index past
    // the last node gives a null item and nothing changes.
    if (RapportPenetro->IndexCourant < 1) return;
    if (QTreeWidgetItem* item = m_tree.topLevelItem(RapportPenetro->IndexCourant - 1)) item->setText(0, text);
}

void TTestTree::SetCurrentNodeImage(int imageIndex)
{
    if (RapportPenetro->IndexCourant < 1) return;
    if (QTreeWidgetItem* item = m_tree.topLevelItem(RapportPenetro->IndexCourant - 1))
        item->setIcon(0, NodeIcon(imageIndex));
}

void TTestTree::ShowTestAfterAcquisition()
{
    FillTestTree();
    QTreeWidgetItem* node = nullptr;
    if (RapportPenetro->NbTests() > 0 && RapportPenetro->TestCourant) {
        node = m_tree.topLevelItem(RapportPenetro->TestCourant->IndexNoeud);
        // Selected without a change report: the view is shown below, with no leave hook.
        const QSignalBlocker blockTree(m_tree);
        const QSignalBlocker blockSelection(m_tree.selectionModel());
        if (node) {
            m_tree.setCurrentItem(node);
            node->setSelected(true);
        }
    } else {
        ShowCoverPage();
    }
    // The sender is this object, so the leave hook does not run. With no test the node is null,
    // and only the commands are updated.
    TreeRapportsChange(this, node);
}

// ---------------------------------------------------------------------------------------------
// Test list commands

void TTestTree::MenuSupprimerEssaiClick()
{
    TSupprimeEssaiDlg& dlg = dialog(m_supprimeEssai, m_window);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The leave hook runs with the current test still in the job, and the cover page takes its
    // place, so no view shows a test that is about to go.
    DockedShowCurrent();
    ShowCoverPage();
    // Pending events are handled before the deletion.
    QCoreApplication::processEvents();
    dlg.DeleteSelected();
    FillTestTree();
    RapportPenetro->Modifie = true;
}

void TTestTree::MenuOrdonnerEssaisClick()
{
    TOrdonneEssaisDlg& dlg = dialog(m_ordonneEssais, m_window);
    if (dlg.exec() != QDialog::Accepted)
        return;
    DockedShowCurrent();
    FillTestTree();
    // Without a current test (after a deletion) there is no node to reselect: the cover page.
    const TTestPenetro* current = RapportPenetro->TestCourant;
    if (RapportPenetro->NbTests() >= 1 && current)
        SelectTest(current->IndexNoeud + 1);
    else
        ShowCoverPage();
    const QList<QTreeWidgetItem*> selected = m_tree.selectedItems();
    // The direct call shows the result at once, without waiting for the delayed report.
    TreeRapportsChange(this, selected.isEmpty() ? nullptr : selected.first());
    RapportPenetro->Modifie = true;
}

void TTestTree::MenuDupliquerDonneesClick()
{
    // The form changes the job and refreshes the shown view itself, so the result of exec is not
    // needed.
    dialog(m_dupliqueDonnees, m_window).exec();
}
