#pragma once
// The three dialogs of the test list: delete tests, reorder tests, duplicate data from one test
// to others. Each works on the job given at construction; the main window's commands show them
// and refresh the tree afterwards.
#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class TRapportPenetro;
class TTestPenetro;

// "N° <number>  (à <distance> m de <upstream manhole>)": one line per test of the delete and
// reorder lists.
QString TestListLine(const TTestPenetro& test);

// "Suppression de pénétrogrammes"
class TSupprimeEssaiDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSupprimeEssaiDlg(TRapportPenetro& job, QWidget* parent = nullptr);

    void FormShow();
    // Closes with OK after the confirmation; with nothing selected, says so and stays open.
    void OKBtnClick();
    // The command's part after OK: deletes the selected tests from the last one up, so the
    // indexes still to delete stay valid, and marks the job modified.
    void DeleteSelected();

    QLabel* Label = nullptr;
    QListWidget* ListeEssais = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    TRapportPenetro& m_job;
};

// "Ordonner les essais": each move changes the job at once.
class TOrdonneEssaisDlg : public QDialog {
    Q_OBJECT
public:
    explicit TOrdonneEssaisDlg(TRapportPenetro& job, QWidget* parent = nullptr);

    void FormShow();
    void TestUPClick();
    void TestDOWNClick();
    // Moves made since the dialog was shown.
    int Moves() const { return m_moves; }

    QLabel* Label = nullptr;
    QListWidget* ListeEssais = nullptr;
    QPushButton* TestUP = nullptr;
    QPushButton* TestDOWN = nullptr;
    QPushButton* OkBtn = nullptr;

protected:
    // The moves are already in the job: closing by the close box or Escape after a move ends
    // like OK, so the command refreshes the tree and marks the job modified.
    void reject() override;

private:
    void move(int delta);

    TRapportPenetro& m_job;
    int m_moves = 0;
};

// "Duplication des données"
class TDupliqueDonneesForm : public QDialog {
    Q_OBJECT
public:
    // The data items, numbered as the list shows them.
    enum Item {
        DateEssai = 1, Operateur, TypeOuvrage, OriginesClassif, Adresse, RegardAmont, RegardAval,
        PositionTest, ProfPreTrou, ProfVisee, Zones, LimiteRemblai, Accreditation, Canalisations,
        NiveauEau, ItemCount = NiveauEau
    };

    explicit TDupliqueDonneesForm(TRapportPenetro& job, QWidget* parent = nullptr);

    void FormShow();
    void LMDCBChoixTestChange();
    void LMDButton1Click();   // "Tous"
    void LMDButton2Click();   // "Aucun"
    // "Dupliquer": copies the ticked items of the source to every ticked test but the source;
    // the dialog stays open with its ticks.
    void BtnOKClick();

    // The fifteen lines of the data list for a test.
    static QStringList DataLines(const TTestPenetro& test);
    // Copies the given items from source to target.
    static void CopyItems(const TTestPenetro& source, TTestPenetro& target, const QList<int>& items);

    QComboBox* LMDCBChoixTest = nullptr;
    QListWidget* LMDCLBDonnees = nullptr;
    QListWidget* LMDCLBTestARemplir = nullptr;
    QPushButton* LMDButton1 = nullptr;
    QPushButton* LMDButton2 = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnAnnuler = nullptr;

private:
    TRapportPenetro& m_job;
};
