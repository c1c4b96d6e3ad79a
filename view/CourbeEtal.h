#pragma once
// The list form of the user's reference curves.
#include "view/CourbesRefList.h"

#include <QDialog>

class QAction;
class QLabel;
class QPushButton;
class QTreeWidget;
class TfrmAjouterCourbe;

class TfrmCourbeEtal : public QDialog {
    Q_OBJECT
public:
    // Created once at start-up: loads the user curves and builds the table (built-in rows first).
    // fichierCourbes / fichierProgramme default to the data folder's file and the copy beside
    // the program.
    explicit TfrmCourbeEtal(QWidget* parent = nullptr, const QString& fichierCourbes = {},
                            const QString& fichierProgramme = {});

    // Reloads the list from the file and shows the form modally; a file that cannot be read
    // shows its error and the form does not open, so the file stays as it is.
    void ShowCurveList();

    // True when the grid holds the file's rows (or there is no file); false after the error box.
    bool LoadCurves();
    // Writes the grid to the file; a failure is shown and the old file is kept. True on success.
    bool SaveCurves();

    // Each shows its refusal in an error box and returns false, else changes the grid.
    bool AddCurve(const CurveTable::CurveRow& texts);
    bool UpdateCurve(int row, const CurveTable::CurveRow& texts);

    void actAjouterExecute();
    void actEditerExecute();
    void actSupprimerExecute();
    void ActionList1Update();

    const QString& FichierCourbes() const { return m_fichierCourbes; }
    const CurveTable::UserCurveList& Curves() const { return m_curves; }
    int SelectedRow() const;
    void SelectRow(int row);

    QTreeWidget* GrilleCourbes = nullptr;
    // Says how many built-in classes have neither values nor a user curve, and how many of the
    // list's curves fill one.
    QLabel* lblSansValeurs = nullptr;
    QAction* actAjouter = nullptr;
    QAction* actEditer = nullptr;
    QAction* actSupprimer = nullptr;
    QPushButton* btAjouter = nullptr;
    QPushButton* btEditer = nullptr;
    QPushButton* btSupprimer = nullptr;
    QPushButton* btFermer = nullptr;
    TfrmAjouterCourbe* frmAjouterCourbe = nullptr;

protected:
    void done(int result) override;   // every closing goes through here

private:
    void FormClose();
    void FillGrid(int selectRow);
    // The count of built-in classes still without values, and the rows that fill one (bold).
    void showFilledClasses();
    void fitColumns();   // widens a column whose values would be cut, so none shows "..."
    void rebuildTable();

    QString m_fichierCourbes;
    QString m_fichierProgramme;
    CurveTable::UserCurveList m_curves;
};
