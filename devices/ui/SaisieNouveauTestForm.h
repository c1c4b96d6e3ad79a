#pragma once
// "Paramètres du nouvel essai": the new test's number, date, operator, depths, automatic stop,
// location, pipe and homogeneous zones, asked before every acquisition. The acquisition command
// sets the values before showing it and reads them back after OK.
#include "devices/NouveauTest.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The vertical gauge of the backfill limit: backfill colour from the top, bedding below.
class TRemblaiGauge : public QWidget {
    Q_OBJECT
public:
    explicit TRemblaiGauge(QWidget* parent = nullptr);
    void setMaximum(int m);
    void setValue(int v);
    int maximum() const { return m_max; }
    int value() const { return m_value; }
    QSize sizeHint() const override { return {22, height()}; }

signals:
    void pressed(int y);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    int m_max = 0;
    int m_value = 0;
};

// The results of the zone dialog.
struct TZoneFields {
    QString Couche, Nature, Etat, Materiaux, Profondeur;
};

class TSaisieNouveauTestForm : public QDialog, public TNouveauTestValues {
    Q_OBJECT
public:
    static constexpr int ZoneRowHeight = 21;

    explicit TSaisieNouveauTestForm(QWidget* parent = nullptr);

    void setValues(const TNouveauTestValues& v) { static_cast<TNouveauTestValues&>(*this) = v; }
    const TNouveauTestValues& values() const { return *this; }

    // Shows the zone dialog; true on OK with the fields set. For an edit the fields come in set;
    // for an addition the dialog keeps the fields of its last use. By default the program's zone
    // dialog; tests answer it themselves.
    std::function<bool(bool edit, TZoneFields& fields)> ZoneDialog;
    // The program's zone dialog (the test view's); a form made without it brings its own.
    class TEditParamsCourbesForm* ProgramZoneDialog = nullptr;

    void FormShow();
    void BtnLancerClick();
    void GrilleCourbes1DblClick(int row);
    void BtnAddCourbeClick();
    void BtnDelCourbeClick();
    void LMDPgsRemblaiMouseDown(int y);
    void FillZoneGrid();

    QLineEdit* EditNumEssai;
    QDateEdit* DatePick;
    QLineEdit* EditOperateur;
    QLineEdit* EditProfVisee;
    QLineEdit* EditProfPreTrou;
    QCheckBox* LMDCBArretAuto;
    QLineEdit* EditRegardAmont;
    QLineEdit* EditRegardAval;
    QLineEdit* EditPosition;
    QRadioButton* RBGauche;
    QRadioButton* RBDessus;
    QRadioButton* RBDroite;
    QLineEdit* EditDiametre;
    QLineEdit* EditProfondeur;
    QTableWidget* GrilleCourbes1;
    QPushButton* BtnAddCourbe;
    QPushButton* BtnDelCourbe;
    TRemblaiGauge* LMDPgsRemblai;
    QPushButton* BtnLancer;
    QPushButton* BtnAnnuler;

private:
    bool runZoneDialog(bool edit, TZoneFields& fields);
    void fitColumns();
    // Inserts the zone line of f into zones, in depth order.
    static void insertZone(TMaStringList& zones, const TZoneFields& f);
    // Error box, focus on the field; always false.
    bool refuse(QLineEdit* field, const QString& message);

    class TEditParamsCourbesForm* m_zoneDialog = nullptr;
};

// The program's one new-test form (created with the other forms at start).
