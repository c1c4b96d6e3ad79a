#pragma once
// "Transmission par email": what to send, the job file, the PDF report or both.
#include <QDialog>

class QCheckBox;
class QPushButton;

class TTransMailForm : public QDialog {
    Q_OBJECT
public:
    explicit TTransMailForm(QWidget* parent = nullptr);

    QCheckBox* CBFichierSource;
    QCheckBox* CBRapportPDF;
    QPushButton* BtnEnvoyer;
    QPushButton* BtnAnnuler;

    void FormShow();
    void CBFichierSourceChange();
    void CBRapportPDFChange();

private:
    void enableSend();
};
