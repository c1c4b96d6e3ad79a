#pragma once
// The test tree of the explorer bar and the docked view it shows: one node per test of the job,
// the selection (reported 50 ms after it changes), the cover page for no test, the hooks of the
// shown view, and the test list commands (delete, reorder, duplicate) that change the tree.
#include <QIcon>
#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>

class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TSupprimeEssaiDlg;
class TOrdonneEssaisDlg;
class TDupliqueDonneesForm;

// The record of a test tree node, kept in the item's Qt::UserRole data.
struct TNoeudEssai {
    std::uint8_t Genre = 0;        // 7 = a test
    std::int32_t IndexEssai = 0;   // 1-based test index
};
Q_DECLARE_METATYPE(TNoeudEssai)

inline constexpr std::uint8_t GenreEssai = 7;

// The node images: result not determined, not accepted, accepted.
enum NodeImage { ImageNonDetermine = 196, ImageNonAcceptable = 197, ImageAcceptable = 198 };
// The image of a test node from its backfill and bedding results.
int ImageResultat(int resultatRemblai, int resultatEnrobage);

class TTestTree : public QObject {
    Q_OBJECT
public:
    // tree: the explorer bar's list of tests; display: where the docked views show, given an
    // empty page here until they dock; window: parent of the test list dialogs.
    TTestTree(QTreeWidget& tree, QStackedWidget& display, QWidget& window);

    // The window's commands follow the selection and the job.
    std::function<void()> UpdateCommands;

    // --- Docked views ------------------------------------------------------------------
    void setDockedViews(QWidget* pageDeGarde, QWidget* afficheEssai);
    QWidget* PageDeGardeForm() const { return m_pageDeGarde; }
    QWidget* AfficheEssaiForm() const { return m_afficheEssai; }
    bool CoverPageShown() const;
    // The shown view's hooks.
    void DockedBeforeSave();
    void DockedBeforeLeaveTest();
    void DockedShowCurrent();
    // Brings a docked view (null: the empty page) to the front, without any hook.
    void ShowDocked(QWidget* view);
    // The cover page ("Page de garde" of the explorer bar), after the shown view's leave hook.
    void ShowCoverPage();
    // After the job was replaced: the cover page shows the new job before any of its hooks
    // runs, so it never writes the previous job's fields into the new one.
    void ShowCoverOfNewJob();

    // --- Tree --------------------------------------------------------------------------
    void FillTestTree();
    // Selects the node of a test (1-based) as a user would; 0 clears the selection.
    void SelectTest(int index);
    // The test node selected, or 0.
    int SelectedTest() const;
    // Sender: the tree for a selection change, anything else for a direct call.
    void TreeRapportsChange(QObject* sender, QTreeWidgetItem* node);
    void SetCurrentNodeText(const QString& text);
    void SetCurrentNodeImage(int imageIndex);
    // The icon of a node image (196, 197, 198).
    QIcon NodeIcon(int imageIndex) const;
    // After a new test: the tree rebuilt, the current test selected and shown (the cover page
    // when the job has no test), without the leave hook.
    void ShowTestAfterAcquisition();
    // No selection change is reported any more (the window closes).
    void StopSelectionDelay() { m_selectionDelay.stop(); }

    // --- Test list commands ------------------------------------------------------------
    void MenuSupprimerEssaiClick();
    void MenuOrdonnerEssaisClick();
    void MenuDupliquerDonneesClick();

private:
    void deselectTree();

    QTreeWidget& m_tree;
    QStackedWidget& m_display;
    QWidget& m_window;
    bool m_inSelection = false;
    QTimer m_selectionDelay;                  // the tree reports a selection change 50 ms later
    QWidget* m_emptyPage = nullptr;           // stands in the slot until a view is docked
    QWidget* m_pageDeGarde = nullptr;
    QWidget* m_afficheEssai = nullptr;
    std::array<QIcon, 3> m_nodeIcons;
    // The test list dialogs, made at their first use, children of the window.
    TSupprimeEssaiDlg* m_supprimeEssai = nullptr;
    TOrdonneEssaisDlg* m_ordonneEssais = nullptr;
    TDupliqueDonneesForm* m_dupliqueDonnees = nullptr;
};
