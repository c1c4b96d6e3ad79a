#include "report/ImpDlg.h"

#include "platform/ui/FormShow.h"
#include "platform/Guard.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>


TImpDlg::TImpDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Impression"));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    // Sized once for the longest status a run writes: a label that may change size lays the
    // whole dialog out again at each page.
    const QFontMetrics fm = Label1->fontMetrics();
    const int longest = fm.horizontalAdvance(QStringLiteral("Impression de la page 99999 (Copie 999/999)"));
    Label1->setFixedSize(std::max(320, longest + 8), fm.height() + 4);
    ProgressBar = new QProgressBar(this);
    StopBtn = new QPushButton(QStringLiteral("Abandon"), this);
    StopBtn->setAutoDefault(false);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar);
    layout->addWidget(StopBtn, 0, Qt::AlignHCenter);
    connect(StopBtn, &QPushButton::clicked, this, plat::guardedSlot(this, &TImpDlg::StopBtnClick));
    plat::runOnShow(this, [this] { FormShow(); });
}

void TImpDlg::FormShow()
{
    StopRequest = 0;
    StopBtn->setEnabled(true);
}

void TImpDlg::StopBtnClick()
{
    StopRequest = 1;
    StopBtn->setEnabled(false);
}

void TImpDlg::BeginPaced(int intervalMs)
{
    if (!m_pace) {
        m_pace = new QTimer(this);
        connect(m_pace, &QTimer::timeout, this, plat::guardedSlot(this, &TImpDlg::paintNow));
    }
    paintNow();
    m_pace->start(intervalMs);
}

void TImpDlg::EndPaced()
{
    if (!m_pace || !m_pace->isActive())
        return;
    m_pace->stop();
    paintNow();
    setUpdatesEnabled(true);
}

void TImpDlg::paintNow()
{
    setUpdatesEnabled(true);
    if (isVisible())
        repaint();
    // Until the next time: the bar would repaint itself at every value.
    setUpdatesEnabled(false);
}

void TImpDlg::closeEvent(QCloseEvent* event)
{
    // Only the run closes it (hide()); the title bar has no close button.
    event->ignore();
}

void TImpDlg::reject()
{
}
