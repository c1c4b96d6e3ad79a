#pragma once
// "Gestion de la configuration": shows the penetrometer's configuration block and, through a
// hidden maintenance gesture (Ctrl+Alt+right press on "Enregistrer"), writes it back.
// Some X11 window managers keep Alt+button presses for moving windows; there the gesture only
// reaches the program once that binding is switched off.
#include "devices/ConfigBlock.h"

#include <QDialog>
#include <QPushButton>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;
class TDeviceLinks;

// A button that reports its mouse presses with the keyboard modifiers; a click does nothing.
class TPressButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
signals:
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class TGereEtalonForm : public QDialog {
    Q_OBJECT
public:
    explicit TGereEtalonForm(TDeviceLinks& links, QWidget* parent = nullptr);

    bool ReadConfiguration(std::uint8_t& Sens, QString& NumSerie, std::int32_t& Seuil, std::int32_t& Facteur,
                           std::int32_t& NbImpuls, std::int32_t& HChute, float& PdsMouton, double& DateEtalon);
    bool ReadConfiguration(TConfigAppareil& cfg);

    void FormShow();
    void LireBtnClick();
    void SauveBtnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

    QDateEdit* DateTP;
    QSpinBox* LMDSENbImpuls;
    QSpinBox* LMDSEFacteur;
    QSpinBox* LMDSESeuil;
    QLineEdit* EditPdsMouton;
    QSpinBox* EditHChute;
    QLineEdit* EditNumSerie;
    QCheckBox* LMDCBInvSens;
    QPushButton* LireBtn;
    TPressButton* SauveBtn;
    QPushButton* OkBtn;

private:
    TDeviceLinks& m_links;
};
