#pragma once
// "Imprimer": whole report or a page range, number of copies, printer name and set-up.
#include <QDialog>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TSuperPrint;

class TImpressionDlg : public QDialog {
    Q_OBJECT
public:
    explicit TImpressionDlg(TSuperPrint& engine, QWidget* parent = nullptr);

    int PageMin = 1;
    int PageMax = 0;
    int PageDebut = 0;
    int PageFin = 0;
    int NbCopies = 1;

    QGroupBox* GroupEtendue;
    QRadioButton* BtnTout;
    QRadioButton* BtnPage;
    QLineEdit* DePage;
    QLineEdit* APage;
    QGroupBox* GroupType;       // hidden: the document kind is always the report
    QRadioButton* BtnRapport;
    QSpinBox* SpinCopie;
    QCheckBox* CkAssemblees;
    QLabel* LabPrinter;
    QPushButton* ConfigBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // The system's beep, once per character removed (tests count them).
    std::function<void()> Beep;
    // The printer set-up dialog on the engine's printer.
    std::function<bool(QPrinter&)> PrinterSetup;

    void FormShow();
    void EditFromChange();
    void EditToChange();
    void ConfigBtnClick();
    void OKBtnClick();

protected:

private:
    void digitsOnly(QLineEdit* edit);
    void showPrinterName();

    TSuperPrint& m_engine;
    QString m_printerName;
};

