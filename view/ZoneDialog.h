#pragma once
// The zone dialog, "Saisie d'une courbe": one homogeneous zone of a test (objective, soil
// class, water state, depth, material), its lists filled from the reference-curve table. Shown
// by the test view and by the new-test form; the caller sets the fields, shows it modally and
// reads them on OK.
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TEditParamsCourbesForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditParamsCourbesForm(QWidget* parent = nullptr);

    // Fields kept from one use to the next (all texts; Profondeur in metres with a point).
    QString Couche;
    QString Nature;
    QString Etat;
    QString Materiaux;
    QString Profondeur;

    // The checks of OK; each refusal shows its error box and returns false.
    bool CheckFields();

    void FormShow();
    void LMDCBCoucheSelect();
    void LMDCBNatureSelect();
    void LMDCBEtatSelect();
    void BtnOKClick();

    QString Key() const;   // class + state + objective of the lists, run together

    QComboBox* LMDCBCouche = nullptr;
    QComboBox* LMDCBNature = nullptr;
    QComboBox* LMDCBEtat = nullptr;
    QLineEdit* LMDEditProfondeur = nullptr;
    QLineEdit* LMDEditMateriaux = nullptr;
    QLabel* LabelCourbeRef = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnAnnuler = nullptr;

private:
    void fillStates();
    void showKey();
};
