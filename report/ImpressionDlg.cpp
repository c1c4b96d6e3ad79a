/*
 * Runs the print dialog. The caller sets PageMin, PageMax, PageDebut, PageFin and NbCopies, shows
 * the dialog, and reads the same fields back once it is accepted. Each show runs FormShow: it
 * refills the edits, resets the range to Tout and reads the printer name from the engine. Typing
 * in a page edit selects Pages and strips non-digits. OK checks the range only when Pages is
 * checked. Beep and PrinterSetup are replaceable functions; by default they are the system beep
 * and the set-up dialog on the engine's printer.
 */
#include "report/ImpressionDlg.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/FormShow.h"
#include "platform/Guard.h"
#include "report/PreviewProForm.h"
#include "report/SuperPrint.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>


namespace {
// An empty or unreadable edit reads as 0.
int editNumber(const QLineEdit* edit)
{
    // toInt fails on an empty text or on one beyond int range, and both read as 0. An emptied "De"
    // field therefore fails the PageMin check when Pages is selected.
    bool ok = false;
    const int n = edit->text().toInt(&ok);
    return ok ? n : 0;
}
} // namespace

TImpressionDlg::TImpressionDlg(TSuperPrint& engine, QWidget* parent)
    : QDialog(parent), m_engine(engine)
{
    setWindowTitle(QStringLiteral("Imprimer"));
    setModal(true);
    auto* root = new QVBoxLayout(this);

    auto* printerBox = new QGroupBox(QStringLiteral("Imprimante"), this);
    auto* printerRow = new QHBoxLayout(printerBox);
    printerRow->addWidget(new QLabel(QStringLiteral("Nom :"), printerBox));
    LabPrinter = new QLabel(printerBox);
    LabPrinter->setFixedWidth(260);
    printerRow->addWidget(LabPrinter, 1);
    ConfigBtn = new QPushButton(QStringLiteral("Configurer..."), printerBox);
    ConfigBtn->setAutoDefault(false);
    printerRow->addWidget(ConfigBtn);
    root->addWidget(printerBox);

    auto* middle = new QHBoxLayout;
    GroupEtendue = new QGroupBox(QStringLiteral("Etendue d'impression"), this);
    auto* range = new QGridLayout(GroupEtendue);
    BtnTout = new QRadioButton(QStringLiteral("&Tout"), GroupEtendue);
    BtnPage = new QRadioButton(QStringLiteral("&Pages"), GroupEtendue);
    DePage = new QLineEdit(QStringLiteral("0"), GroupEtendue);
    APage = new QLineEdit(QStringLiteral("0"), GroupEtendue);
    for (QLineEdit* e : {DePage, APage}) {
        // At most four digits, so pages go up to 9999. The width holds five zeros plus room for
        // the frame.
        e->setMaxLength(4);
        e->setFixedWidth(QFontMetrics(e->font()).horizontalAdvance(QStringLiteral("00000")) + 12);
    }
    BtnTout->setChecked(true);
    range->addWidget(BtnTout, 0, 0, 1, 5);
    range->addWidget(BtnPage, 1, 0);
    range->addWidget(new QLabel(QStringLiteral("De :"), GroupEtendue), 1, 1);
    range->addWidget(DePage, 1, 2);
    range->addWidget(new QLabel(QStringLiteral("à :"), GroupEtendue), 1, 3);
    range->addWidget(APage, 1, 4);
    range->setColumnStretch(5, 1);
    middle->addWidget(GroupEtendue, 1);

    auto* copies = new QGroupBox(QStringLiteral("Copies"), this);
    auto* copiesForm = new QGridLayout(copies);
    SpinCopie = new QSpinBox(copies);
    // A NbCopies outside 1..10 is clamped by the spin box when FormShow sets it. OK then reads
    // back the clamped value.
    SpinCopie->setRange(1, 10);
    SpinCopie->setValue(1);
    CkAssemblees = new QCheckBox(QStringLiteral("Copies assemblées"), copies);
    // The program always makes the copies collated.
    CkAssemblees->setChecked(true);
    CkAssemblees->setEnabled(false);
    copiesForm->addWidget(new QLabel(QStringLiteral("Nombre de copies :"), copies), 0, 0);
    copiesForm->addWidget(SpinCopie, 0, 1);
    copiesForm->addWidget(CkAssemblees, 1, 0, 1, 2);
    middle->addWidget(copies, 1);
    root->addLayout(middle);

    GroupType = new QGroupBox(this);
    auto* typeRow = new QHBoxLayout(GroupType);
    BtnRapport = new QRadioButton(QStringLiteral("Rapport"), GroupType);
    BtnRapport->setChecked(true);
    typeRow->addWidget(BtnRapport);
    GroupType->hide();
    root->addWidget(GroupType);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Annuler"), this);
    CancelBtn->setAutoDefault(false);
    root->addLayout(plat::ButtonRow({}, {OKBtn, CancelBtn}));

    // Beep and PrinterSetup are plain std::function members, so they can be replaced after
    // construction. A null Beep stays silent, and a null PrinterSetup skips the set-up dialog.
    Beep = [] { QApplication::beep(); };
    PrinterSetup = [this](QPrinter& printer) { return RunPrinterSetup(printer, this); };

    // textEdited: only the user's edits select "Pages", so the dialog opens on "Tout".
    connect(DePage, &QLineEdit::textEdited, this, plat::guardedSlot(this, &TImpressionDlg::EditFromChange));
    connect(APage, &QLineEdit::textEdited, this, plat::guardedSlot(this, &TImpressionDlg::EditToChange));
    connect(ConfigBtn, &QPushButton::clicked, this, plat::guardedSlot(this, &TImpressionDlg::ConfigBtnClick));
    connect(OKBtn, &QPushButton::clicked, this, plat::guardedSlot(this, &TImpressionDlg::OKBtnClick));
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    plat::runOnShow(this, [this] { FormShow(); });
}

void TImpressionDlg::FormShow()
{
    // setText does not emit textEdited, so filling these edits never selects Pages. BtnTout is
    // checked again for a dialog shown after a run that used Pages.
    APage->setText(QString::number(PageFin));
    DePage->setText(QString::number(PageDebut));
    BtnTout->setChecked(true);
    showPrinterName();
    SpinCopie->setValue(NbCopies);
}

void TImpressionDlg::showPrinterName()
{
    m_printerName = m_engine.GetPrinterName();
    // The name is elided to the label's fixed 260-pixel width. The full name stays in the tool tip
    // and in m_printerName.
    LabPrinter->setText(LabPrinter->fontMetrics().elidedText(m_printerName, Qt::ElideRight,
                                                             LabPrinter->width()));
    LabPrinter->setToolTip(m_printerName);
}

void TImpressionDlg::digitsOnly(QLineEdit* edit)
{
    // Any user edit selects Pages, even one that leaves the edit empty.
    BtnPage->setChecked(true);
    const QString text = edit->text();
    if (text.isEmpty())
        return;
    QString clean;
    // The caret keeps its place among the digits. For example, with "1a2" and the caret at 2
    // (after the "a"), the "a" lies before the caret, so the caret drops to 1. The text becomes
    // "12" with the caret between the 1 and the 2.
    int caret = edit->cursorPosition();
    const int oldCaret = caret;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            clean += c;
        } else {
            if (i < oldCaret)
                --caret;
            if (Beep)
                Beep();
        }
    }
    // setText runs only when something was removed, so a digits-only edit keeps its caret
    // untouched.
    if (clean != text) {
        edit->setText(clean);
        edit->setCursorPosition(std::max(0, caret));
    }
}

void TImpressionDlg::EditFromChange() { digitsOnly(DePage); }
void TImpressionDlg::EditToChange() { digitsOnly(APage); }

void TImpressionDlg::ConfigBtnClick()
{
    // The label is refreshed even without a set-up function, so a printer changed elsewhere shows
    // here.
    if (PrinterSetup)
        PrinterSetup(m_engine.Printer());
    showPrinterName();
}

void TImpressionDlg::OKBtnClick()
{
    // The fields are written before the checks. An OK refused by a message box still leaves the
    // typed values in PageDebut, PageFin and NbCopies, and the dialog stays open.
    PageDebut = editNumber(DePage);
    PageFin = editNumber(APage);
    NbCopies = SpinCopie->value();
    if (BtnPage->isChecked()) {
        // Example: with PageMin 1 and PageMax 12, "De 3 à 2" passes the first two checks. It then
        // fails the third, whose message gives 3 as the minimum.
        if (PageDebut < PageMin) {
            plat::MessageDlg(QStringLiteral("Valeur de début de page incorrecte ! (min : %1)").arg(PageMin),
                             plat::MsgType::Error, plat::mbOK);
            return;
        }
        // A start beyond the last page would print nothing of this report.
        if (PageDebut > PageMax) {
            plat::MessageDlg(QStringLiteral("Valeur de début de page incorrecte ! (max : %1)").arg(PageMax),
                             plat::MsgType::Error, plat::mbOK);
            return;
        }
        if (PageFin < PageDebut) {
            plat::MessageDlg(QStringLiteral("Valeur de fin de page incorrecte ! (min : %1)").arg(PageDebut),
                             plat::MsgType::Error, plat::mbOK);
            return;
        }
    }
    // With Tout checked, the edits are read but not checked. Two empty edits give 0 and 0.
    accept();
}
