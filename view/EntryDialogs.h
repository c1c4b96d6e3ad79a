#pragma once
// The small modal dialogs with which the operator enters data of the current test: real depth,
// pipes, water level, rod torque and (debug mode) the raw blow lines. The zone dialog is in
// view/ZoneDialog.h. The test view owns one of each.
#include <QDialog>
#include <QStringList>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TTestPenetro;
namespace plat { class StringList; }
namespace view { class SpinButtons; }

// "Profondeur réelle": the depth really reached, in metres.
class TfrmProfondeur : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProfondeur(QWidget* parent = nullptr);
    void SetDepth(double depth);   // shown as "0.00"
    bool Execute();
    double GetDepth() const;       // 0.0 when the text is no number

    QLineEdit* edtProfondeur = nullptr;
    QPushButton* bntOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

// The unit of the X positions of pipes and water level, after how the test is drawn.
QString PositionUnit(const TTestPenetro& test);

// "Ajouter une canalisation": the three pipes of the current test. OK writes the test.
class TfrmCanalisation : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCanalisation(QWidget* parent = nullptr);
    ~TfrmCanalisation() override;

    int Execute();   // LoadFromTest, then modal
    void LoadFromTest();
    void SaveToTest();
    void FormShow();
    // Check of a number edit when it is left: "," becomes "." in the edit; a text that is no
    // number or out of range shows the message and returns false (the caller refocuses).
    bool edtProf1Exit(QLineEdit* edit);
    void SpinButtonUpClick(int tag);
    void SpinButtonDownClick(int tag);
    void btEffacerClick(int row);   // 0..2
    // Every check first: the first refusal is shown, focused, and nothing is written.
    void btOkClick();

    std::array<QLineEdit*, 3> edtLibele{}, edtProf{}, edtDiametre{}, edtPosX{};
    std::array<QPushButton*, 3> BtnEffacer{};
    std::array<view::SpinButtons*, 9> SpinButton{};   // depth, diameter, position of each row
    QLabel* lblPosition = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btAnnuler = nullptr;

private:
    QLineEdit* numberEdit(int spinTag) const;
    void step(int tag, double sign);
};

// "Niveau d'eau": the water level of the current test. OK and "&Effacer" write the test.
class TfrmNiveauEau : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNiveauEau(QWidget* parent = nullptr);
    ~TfrmNiveauEau() override;

    int Execute();
    void LoadFromTest();
    void SaveToTest();
    void FormShow();
    bool edtProfExit(QLineEdit* edit);
    void SpinButtonUpClick(int tag);
    void SpinButtonDownClick(int tag);
    void btOkClick();
    void btEffacerClick();

    QLineEdit* edtLibele = nullptr;
    QLineEdit* edtProf = nullptr;
    QLineEdit* edtPosX = nullptr;
    view::SpinButtons* SpinButton = nullptr;
    view::SpinButtons* SpinButton2 = nullptr;
    QLabel* lblPosition = nullptr;
    QPushButton* btEffacer = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btAnnuler = nullptr;

private:
    bool checkEdit(QLineEdit* edit);   // the range check of the edit, its message on refusal
};

// The band texts of the torque readings: "2 à 3m" .. "49 à 50m".
QStringList TorqueBands();

// "Couple de rotation": one rod torque reading. The caller sets the fields and reads them on OK.
class TSaisieCoupleRotationForm : public QDialog {
    Q_OBJECT
public:
    explicit TSaisieCoupleRotationForm(QWidget* parent = nullptr);

    // The bands offered for a new reading: every band not starting a line of lines.
    static QStringList FreeBands(const plat::StringList& lines);

    void FormShow();
    void BtnOKClick();

    QString Couple;                              // the torque, point as decimal separator
    QString Tranche;                             // the band; empty for a new reading
    const plat::StringList* CouplesEssai = nullptr;   // the test's torque lines, not owned

    QComboBox* LMDCBProfondeur = nullptr;
    QLineEdit* LMDEditCouple = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnAnnuler = nullptr;
};

// Check of raw blow lines: each line empty or "number=whole number". Returns the message of the
// first bad line, "" when all pass.
QString CheckMeasureLines(const QStringList& lines);

// "Edition des mesures" (debug mode): the blow lines as raw text.
class TEditDonneesForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditDonneesForm(QWidget* parent = nullptr);
    QStringList Lines() const;
    void accept() override;   // refuses lines that would break every later drawing

    QPlainTextEdit* Memo1 = nullptr;
};
