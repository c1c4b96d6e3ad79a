#include "devices/ui/AcquisitionForm.h"

#include "devices/DeviceLinks.h"
#include "devices/ui/Lamp.h"
#include "devices/RawRecords.h"
#include "model/TextNumbers.h"
#include "model/Settings.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/FormShow.h"
#include "platform/Guard.h"
#include "platform/SerialLink.h"
#include "platform/Wait.h"
#include "platform/WindowState.h"
#include "platform/chart/ChartWidget.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor LampOn(0, 255, 0);
const QColor LampOff(0, 64, 0);

const QString kNewRodInfo = QStringLiteral(
    "Veuillez repositionner doucement le mouton sur l'enclume et placer\r"
    "un ergot d'accrochage au dessus du mouton avant de continuer...");

QString fmt(const char* pattern, double v)
{
    return plat::FormatFloat(QLatin1String(pattern), v, plat::DecimalSeparator());
}

// The penetration axis grows a tenth past the widest blow, to a whole millimetre.
double PenetrationAxisMaximum(double widest)
{
    return std::ceil(widest * 1.1);
}

} // namespace

// ---------------------------------------------------------------------------------------------
BufferGauge::BufferGauge(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(14);
}

void BufferGauge::setMaximum(int max)
{
    m_max = max > 0 ? max : 1;
    update();
}

void BufferGauge::setValue(int value)
{
    const int v = qBound(0, value, m_max);
    if (v == m_value)
        return;
    m_value = v;
    update();
}

int BufferGauge::litBars() const
{
    return int((qint64(m_value) * Bars + m_max / 2) / m_max);
}

QColor BufferGauge::barColor(int index)
{
    if (index <= 3)
        return QColor(255, 0, 0);
    if (index <= 7)
        return QColor(255, 255, 0);
    return QColor(0, 217, 0);
}

void BufferGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const double w = double(width()) / Bars;
    const int lit = litBars();
    for (int i = 0; i < Bars; ++i) {
        const QRectF r(i * w + 1, 1, w - 2, height() - 2);
        p.fillRect(r, i < lit ? barColor(i) : QColor(224, 224, 224));
    }
}

// ---------------------------------------------------------------------------------------------
TAcquisitionForm::TAcquisitionForm(BlowHistory& history, QWidget* parent)
    : QDialog(parent), m_session(history), m_decoder(m_session.decoder())
{
    m_decoder.setEvents(this);
    setWindowTitle(QStringLiteral("Acquisition d'un pénétrogramme"));
    // Maximised at each show (setVisible).
    setModal(true);

    BtnDemarreTest = new QPushButton(QStringLiteral("Démarrer test"), this);
    BtnArretMoteur = new QPushButton(QStringLiteral("Arrêt moteur"), this);
    BtnQuitter = new QPushButton(QStringLiteral("Abandonner"), this);
    BtnDemo = new QPushButton(QStringLiteral("Démo"), this);
    BtnDemo->setVisible(false);

    auto* device = new QGroupBox(QStringLiteral("Données de l'appareil utilisé"), this);
    LMDLabNumSerie = new QLabel(device);
    LMDLabDateEtalon = new QLabel(device);
    LMDLabSeuilDetect = new QLabel(device);
    auto* dl = new QGridLayout(device);
    dl->addWidget(new QLabel(QStringLiteral("N° de série :"), device), 0, 0);
    dl->addWidget(LMDLabNumSerie, 0, 1);
    dl->addWidget(new QLabel(QStringLiteral("Date d'étalonnage :"), device), 1, 0);
    dl->addWidget(LMDLabDateEtalon, 1, 1);
    dl->addWidget(new QLabel(QStringLiteral("Seuil de détection :"), device), 2, 0);
    dl->addWidget(LMDLabSeuilDetect, 2, 1);

    LabArretAuto = new QLabel(this);
    LabProfAtteinte = new QLabel(this);
    LabNbImpuls = new QLabel(this);
    LabNbCoups = new QLabel(this);
    LabProfCoup = new QLabel(this);
    LMDPgBufferComm = new BufferGauge(this);
    LMDLight1 = new Lamp(LampOff, 1.0, {24, 24}, this);
    LMDLight1->setMinimumSize(18, 18);

    // Counters panel: captions over values, laid out by the layout as the panel resizes.
    auto* counters = new QWidget(this);
    auto* cl = new QGridLayout(counters);
    // Captions of neighbouring counters must not read as one line.
    cl->setHorizontalSpacing(10);
    auto addCounter = [&](int col, const QString& caption, QWidget* value) {
        cl->addWidget(new QLabel(caption, counters), 0, col);
        cl->addWidget(value, 1, col);
    };
    addCounter(0, QStringLiteral("Arrêt automatique"), LabArretAuto);
    addCounter(1, QStringLiteral("Profondeur atteinte"), LabProfAtteinte);
    addCounter(2, QStringLiteral("Nb impulsions : "), LabNbImpuls);
    addCounter(3, QStringLiteral("Nombre de coups"), LabNbCoups);
    addCounter(4, QStringLiteral("Prof. du dernier coup"), LabProfCoup);
    // The lamp beside the gauge: a column of its own would cost the captions their room.
    auto* gaugeCell = new QWidget(counters);
    auto* gl = new QHBoxLayout(gaugeCell);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->addWidget(LMDPgBufferComm);
    gl->addWidget(LMDLight1);
    addCounter(5, QStringLiteral("Buffer transmission"), gaugeCell);
    for (int col = 0; col <= 5; ++col)
        cl->setColumnStretch(col, 1);
    QFont big = LabProfAtteinte->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    for (QLabel* l : {LabProfAtteinte, LabNbImpuls, LabNbCoups, LabProfCoup})
        l->setFont(big);

    MemoMesures = new QPlainTextEdit(this);
    MemoMesures->setReadOnly(true);
    MemoMesures->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* memoBox = new QWidget(this);
    auto* ml = new QVBoxLayout(memoBox);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->addWidget(new QLabel(QStringLiteral("Mesures :"), memoBox));
    ml->addWidget(MemoMesures);

    Graphique = new plat::chart::ChartWidget(this);
    m_penetro.yAxis.inverted = true;
    m_penetro.yAxis.title = QStringLiteral("Profondeur (m)");
    m_penetro.yAxis.labelFormat = QStringLiteral("#,##0.0###");   // "0,9", "1,0", "1,1"
    m_penetro.yAxis.setMinMax(0.0, 5.0);
    m_penetro.xAxis.setMinMax(0.0, 10.0);
    plat::chart::Series penetro;
    penetro.title = QStringLiteral("SeriePenetro");
    penetro.color = QColor(0, 0, 255);
    penetro.penWidth = 2;
    m_penetro.series.push_back(penetro);

    PanelDelais = new QWidget(this);
    ChartDelais = new plat::chart::ChartWidget(PanelDelais);
    auto* pl = new QVBoxLayout(PanelDelais);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(ChartDelais);
    m_delays.title = QStringLiteral("Evolution du délai entre les impulsions");
    m_delays.xAxis.title = QStringLiteral("Position");
    plat::chart::Series delays;
    delays.title = QStringLiteral("SerieDelais");
    delays.color = QColor(255, 0, 0);
    m_delays.series.push_back(delays);
    PanelDelais->setVisible(false);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BtnDemarreTest, BtnArretMoteur, BtnQuitter, BtnDemo})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* top = new QHBoxLayout;
    top->addLayout(buttons, 1);
    top->addWidget(device);

    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->addWidget(memoBox);
    m_split->addWidget(Graphique);
    m_split->addWidget(PanelDelais);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setStretchFactor(2, 1);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(counters);
    main->addWidget(m_split, 1);

    TimerDelai = new QTimer(this);
    TimerDelai->setSingleShot(true);
    TimerDelai->setInterval(m_silenceMs);
    TimerProgessBuffer = new QTimer(this);
    TimerProgessBuffer->setInterval(500);

    connect(BtnDemarreTest, &QPushButton::clicked, this, plat::guardedSlot(this, &TAcquisitionForm::BtnDemarreTestClick));
    connect(BtnArretMoteur, &QPushButton::clicked, this, plat::guardedSlot(this, &TAcquisitionForm::BtnArretMoteurClick));
    connect(BtnQuitter, &QPushButton::clicked, this, plat::guardedSlot(this, &TAcquisitionForm::BtnQuitterClick));
    connect(BtnDemo, &QPushButton::clicked, this, plat::guardedSlot(this, &TAcquisitionForm::BtnDemo2Click));
    connect(TimerDelai, &QTimer::timeout, this, plat::guardedSlot(this, &TAcquisitionForm::TimerDelaiTimer));
    connect(TimerProgessBuffer, &QTimer::timeout, this, plat::guardedSlot(this, &TAcquisitionForm::TimerProgessBufferTimer));
    plat::runOnShow(this, [this] { FormShow(); });
}

TAcquisitionForm::~TAcquisitionForm()
{
    m_decoder.setEvents(nullptr);
}

void TAcquisitionForm::setMeasuresLink(plat::SerialLink* link)
{
    if (m_link)
        disconnect(m_link, nullptr, this, nullptr);
    m_link = link;
    if (m_link)
    {
        connect(m_link, &plat::SerialLink::received, this,
                plat::guardedSlot(this, &TAcquisitionForm::VaCommParamsRxChar));
        // Queued: the link closes inside its own error handler, where no box may open.
        connect(m_link, &plat::SerialLink::lost, this, plat::guardedSlot(this, &TAcquisitionForm::onLinkLost),
                Qt::QueuedConnection);
    }
}

void TAcquisitionForm::setDeviceLinks(TDeviceLinks* links)
{
    if (m_links)
        disconnect(m_links, nullptr, this, nullptr);
    m_links = links;
    setMeasuresLink(links ? &links->VaCommParams : nullptr);
    if (m_links)
        connect(m_links, &TDeviceLinks::measuresLog, this, [this](const QStringList& lines) {
            plat::guarded([&] {
                // Counted with the blows in "Nombre de coups" at the next blow.
                for (const QString& l : lines)
                    MemoMesures->appendPlainText(l);
            });
        });
}

bool TAcquisitionForm::waitAck(int ms)
{
    if (m_links)
        return m_links->WaitAck(ms);
    return m_link && m_link->waitAck(ms);
}

void TAcquisitionForm::setSilenceInterval(int ms)
{
    m_silenceMs = ms;
    TimerDelai->setInterval(ms);
}

int TAcquisitionForm::memoLineCount() const
{
    return MemoMesures->document()->isEmpty() ? 0 : MemoMesures->document()->blockCount();
}

// ---------------------------------------------------------------------------------------------
void TAcquisitionForm::setVisible(bool visible)
{
    // The blow lines are padded into columns: they line up only in a fixed pitch, unwrapped.
    // Looking the face up is slow and the form is made at start: it is done at the first show,
    // before the form is laid out.
    if (visible && !m_memoFontSet) {
        m_memoFontSet = true;
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        if (MemoMesures->font().pointSizeF() > 0)
            mono.setPointSizeF(MemoMesures->font().pointSizeF());
        MemoMesures->setFont(mono);
    }
    if (visible && !isVisible())
        plat::Maximise(*this);
    QDialog::setVisible(visible);
}


void TAcquisitionForm::FormShow()
{
    if (m_links) {
        const TConfigAppareil& c = m_links->ConfigAppareil;
        m_device = {c.NumSerie, c.DateEtalon, c.NbImpuls, c.Facteur, c.Seuil};
        m_debugMode = m_links->ModeDebug;
    }
    LMDLabNumSerie->setText(m_device.NumSerie);
    LMDLabDateEtalon->setText(plat::DateToStr(m_device.DateEtalon));
    LMDLabSeuilDetect->setText(QString::number(m_device.Seuil));
    QPalette pal = LabArretAuto->palette();
    if (ArretAuto) {
        LabArretAuto->setText(QStringLiteral("Activé - Arrêt à ") + FormatFloatDot(QStringLiteral("0.000"), ProfVisee)
                              + QStringLiteral("m"));
        pal.setColor(QPalette::WindowText, QColor(0, 128, 0));
    } else {
        LabArretAuto->setText(QStringLiteral("Désactivé"));
        pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
    }
    LabArretAuto->setPalette(pal);

    setState(AcqEvent::Show);
    TimerDelai->stop();
    BtnDemarreTest->setEnabled(true);
    // The same separator as the values that follow.
    LabProfAtteinte->setText(fmt("0.000", 0));
    LabNbImpuls->setText(QStringLiteral("0"));
    LabProfCoup->setText(fmt("0.0", 0));
    LabNbCoups->setText(QStringLiteral("0"));
    LMDLight1->setColor(LampOff);

    m_penetro.series[0].clear();
    clearDelays();
    MemoMesures->clear();
    ListeMesures.clear();
    ListeImpulsions.clear();
    m_storeImpulsions = ConfigurationDlg().StoreImpulsions;
    m_decoder.reserveRaw();
    restartRecord();

    m_penetro.yAxis.setMinMax(0.0, ProfMaxGraphique);
    m_penetro.xAxis.setMinMax(0.0, 10.0);
    m_delays.xAxis.setMinMax(0.0, 1.0);
    m_delays.yAxis.setMinMax(0.0, 1.0);
    redrawPenetrogram();
    flushDelays(true);

    LMDPgBufferComm->setMaximum(plat::SerialLink::RxBufferSize);
    refreshGauge();
    TimerProgessBuffer->start();

    BtnDemo->setVisible(m_debugMode);
    PanelDelais->setVisible(m_debugMode);
    arrangePanels();
}

void TAcquisitionForm::arrangePanels()
{
    // A splitter panel shown after the first layout stays at zero width; the memo gets the
    // width of one blow line, the charts share the rest.
    const QFontMetrics fm(MemoMesures->font());
    const int line = fm.horizontalAdvance(QStringLiteral("Tige 10, Xc=100.0, P=10000.0, 99999 (99999) 999999"));
    const int memo = line + 2 * MemoMesures->frameWidth() + 2 * int(MemoMesures->document()->documentMargin())
                     + MemoMesures->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    const int total = m_split->width() > 0 ? m_split->width() : width();
    const int left = std::min(memo, total / 2);
    const int rest = total - left;
    if (PanelDelais->isVisibleTo(this))
        m_split->setSizes({left, rest - rest / 2, rest / 2});
    else
        m_split->setSizes({left, rest, 0});
}

void TAcquisitionForm::done(int result)
{
    const AcqState before = m_session.state();
    setState(AcqEvent::Close);
    // A close from inside the close (a box shown while closing) does not close twice.
    if (before != AcqState::Closing)
        plat::guarded([this] { FormClose(); });
    setState(AcqEvent::Closed);
    QDialog::done(result);
}

void TAcquisitionForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAcquisitionForm::setState(AcqEvent event) { m_session.apply(event); }

void TAcquisitionForm::reject()
{
    // The question is open already: a second close neither asks again nor drops the measures.
    if (m_session.state() == AcqState::CloseAsked)
        return;
    if (isVisible() && !Termine() && ListeMesures.count() > 0
        && acquisitionTransition(m_session.state(), AcqEvent::AskClose) == AcqState::CloseAsked) {
        switch (askBeforeClosing()) {
        case CloseAnswer::Back:
        case CloseAnswer::Settled:
            return;
        case CloseAnswer::Finish:
            finishTest();
            break;
        case CloseAnswer::Discard:
            break;
        }
        if (!isVisible())
            return;
    }
    QDialog::reject();
}

QString TAcquisitionForm::closeQuestion() const
{
    const int blows = ListeMesures.count();
    // The rods the test keeps: a new rod not driven yet is not one of them.
    const QString rods = blows > 0 ? ListeMesures.valueFromIndex(blows - 1) : QStringLiteral("1");
    // A number never at the end of a line with its unit on the next.
    return QStringLiteral("L'acquisition n'est pas terminée : %1\u00A0%2, profondeur %3\u00A0m, %4\u00A0%5.\n"
                          "Que voulez-vous faire ?")
        .arg(blows)
        .arg(blows > 1 ? QStringLiteral("coups mesurés") : QStringLiteral("coup mesuré"))
        .arg(fmt("0.000", m_decoder.depthMm() / 1000.0))
        .arg(rods)
        .arg(rods.toInt() > 1 ? QStringLiteral("tiges") : QStringLiteral("tige"));
}

TAcquisitionForm::CloseAnswer TAcquisitionForm::askBeforeClosing()
{
    // Paused while the operator reads: no byte decoded, no rod end from the silence.
    setState(AcqEvent::AskClose);
    TimerDelai->stop();
    const int answer = plat::MessageDlg(closeQuestion(), plat::MsgType::Confirmation, plat::mbYesNoCancel, {},
                                        {{plat::mbYes, QStringLiteral("&Terminer le test")},
                                         {plat::mbNo, QStringLiteral("A&bandonner les mesures")},
                                         {plat::mbCancel, QStringLiteral("&Revenir à l'acquisition")}});
    if (m_session.state() != AcqState::CloseAsked)
        return CloseAnswer::Settled;
    if (answer == plat::mrYes)
        return CloseAnswer::Finish;
    if (answer == plat::mrNo)
        return CloseAnswer::Discard;
    // "Revenir", Escape or the box's close box: never the measures dropped.
    setState(AcqEvent::BackToForm);
    resumeAfterQuestion();
    return CloseAnswer::Back;
}

void TAcquisitionForm::resumeAfterQuestion()
{
    // A link lost meanwhile ends the rod as it would have without the question.
    if (m_link && m_link->wasLost()) {
        onLinkLost();
        return;
    }
    if (EnCours() && m_decoder.counter() > 100)
        TimerDelai->start(m_silenceMs);
    // The bytes that came meanwhile wait in the link; inside the receive loop, it reads them on.
    if (m_session.state() == AcqState::Acquiring && m_receiving == 0)
        QTimer::singleShot(0, this, plat::guardedSlot(this, &TAcquisitionForm::VaCommParamsRxChar));
}

void TAcquisitionForm::FormClose()
{
    sendCommand(CmdRepos);
    TimerDelai->stop();
    TimerProgessBuffer->stop();
    m_decoder.releaseRaw();
}

// ---------------------------------------------------------------------------------------------
void TAcquisitionForm::sendCommand(std::uint8_t command)
{
    // In a replay the measures link may be closed: nothing to tell the device then.
    if (m_link && m_link->isOpen())
        m_link->writeByte(command);
}

void TAcquisitionForm::storeRecord()
{
    if (!m_storeImpulsions)
        return;
    feedRecord(true);
    ListeImpulsions.append(m_record.finish());
}

void TAcquisitionForm::feedRecord(bool all)
{
    // A few milliseconds of level-9 work at a time while the stream comes in.
    constexpr qsizetype Chunk = 4096;
    const QByteArray& raw = m_decoder.raw();
    const qsizetype fed = qsizetype(m_record.fed());
    const qsizetype waiting = raw.size() - fed;
    if (waiting > 0 && (all || waiting >= Chunk))
        m_record.feed(raw.constData() + fed, waiting);
}

void TAcquisitionForm::restartRecord()
{
    m_record.reset();
}

void TAcquisitionForm::refreshGauge()
{
    // A lost link has no buffer: a full green gauge would tell the operator all is well.
    if (m_link && m_link->wasLost())
        LMDPgBufferComm->setValue(0);
    else
        LMDPgBufferComm->setValue(m_link ? m_link->freeSpace() : plat::SerialLink::RxBufferSize);
}

void TAcquisitionForm::showCounter()
{
    LabNbImpuls->setText(QString::number(m_decoder.counter()));
}

void TAcquisitionForm::redrawPenetrogram()
{
    Graphique->setModel(m_penetro);
}

void TAcquisitionForm::flushDelays(bool force)
{
    // The delay chart may get thousands of points a second: redraw a few times a second only.
    if (!force && m_delaysDrawn.isValid() && m_delaysDrawn.elapsed() < 250)
        return;
    if (!m_pendingDelays.isEmpty()) {
        for (const auto& p : std::as_const(m_pendingDelays)) {
            addDelay(p);
            m_delays.xAxis.maximum = std::max(m_delays.xAxis.maximum, p.x);
            m_delays.yAxis.maximum = std::max(m_delays.yAxis.maximum, p.y);
        }
        m_pendingDelays.clear();
    }
    ChartDelais->setModel(m_delays);
    m_delaysDrawn.restart();
}

void TAcquisitionForm::addDelay(const plat::chart::ChartPoint& p)
{
    if (m_delayInBucket == 0 || p.y > m_delayBucket.y)
        m_delayBucket = p;
    if (++m_delayInBucket < m_delayStride)
        return;
    m_delayInBucket = 0;
    auto& pts = m_delays.series[0].points;
    pts.append(m_delayBucket);
    if (pts.size() < MaxDelayPoints)
        return;
    const qsizetype half = pts.size() / 2;
    for (qsizetype i = 0; i < half; ++i)
        pts[i] = pts[2 * i + 1].y > pts[2 * i].y ? pts[2 * i + 1] : pts[2 * i];
    pts.resize(half);
    m_delayStride *= 2;
}

void TAcquisitionForm::clearDelays()
{
    m_delays.series[0].clear();
    m_pendingDelays.clear();
    m_delayStride = 1;
    m_delayInBucket = 0;
}

void TAcquisitionForm::ProcessImpulse(std::uint8_t b)
{
    m_decoder.process(b);
}

void TAcquisitionForm::ResetAcquisition()
{
    m_decoder.setDebug(m_debugMode);
    m_decoder.resetForRod();
    // Running or not is the form's state, set by the caller's event.
    m_decoder.setRunning(EnCours());
    showCounter();
    LMDLight1->setColor(LampOff);
    if (m_link && m_link->isOpen())
        m_link->purge(plat::SerialLink::PurgeBoth);
}

void TAcquisitionForm::EndOfRod()
{
    // The decoder may finish a byte after the form closed or the test ended meanwhile.
    if (!EnCours())
        return;
    TimerDelai->stop();
    QApplication::beep();
    setState(AcqEvent::RodEnded);
    showCounter();
    flushDelays(true);

    // The link may go away while a box is open: the rod then ends on what was acquired.
    const auto ask = [this](const QString& text, plat::MsgType type, plat::MsgButtons buttons, bool& stop) {
        const int answer = plat::MessageDlg(text, type, buttons);
        stop = m_session.state() != AcqState::RodEnd && m_session.state() != AcqState::ReplayRodEnd;
        if (m_session.state() == AcqState::LinkLost)
            endOnLostLink();
        return answer;
    };
    bool stop = false;
    const auto info = [&] { ask(kNewRodInfo, plat::MsgType::Information, plat::mbOK, stop); };
    if (ask(QStringLiteral("Voulez-vous installer une nouvelle tige ?"), plat::MsgType::Confirmation, plat::mbYesNo,
            stop) == plat::mrYes) {
        if (stop)
            return;
        storeRecord();
        m_decoder.clearRaw();
        restartRecord();
        info();
        if (stop)
            return;
        m_decoder.nextRod();
        ResetAcquisition();
        setState(AcqEvent::NextRod);
    } else if (stop) {
        return;
    } else if (ask(QStringLiteral("Voulez-vous continuer l'acquisition ?"), plat::MsgType::Confirmation,
                   plat::mbYesNo, stop) == plat::mrYes) {
        if (stop)
            return;
        info();
        if (stop)
            return;
        ResetAcquisition();
        setState(AcqEvent::NextRod);
    } else if (!stop) {
        finishTest();
    }
}

void TAcquisitionForm::finishTest()
{
    QApplication::beep();
    // A new rod that got no impulse has no record: after "new rod" the last one is stored already.
    if (!m_decoder.raw().isEmpty())
        storeRecord();
    sendCommand(CmdRepos);
    setState(AcqEvent::Finish);
    if (!m_debugMode)
        accept();
}

void TAcquisitionForm::onLinkLost()
{
    if (!isVisible())
        return;
    if (m_session.state() == AcqState::Acquiring) {
        // The bytes received before the loss belong to the rod: the receive loop decodes them,
        // then ends the rod. Inside that loop the decoder is in the middle of a byte: the loop
        // itself ends the rod when it has read the last byte.
        if (m_receiving == 0)
            VaCommParamsRxChar();
        return;
    }
    // Starting and a rod-end box see the state when their wait or box returns; idle, the
    // status bar says it and the next start names the link.
    setState(AcqEvent::LinkLost);
}

void TAcquisitionForm::endOnLostLink()
{
    TimerDelai->stop();
    QApplication::beep();
    showCounter();
    flushDelays(true);
    // The bytes of the rod in progress; after a rod change nothing of the new rod came yet.
    if (!m_decoder.raw().isEmpty())
        storeRecord();
    const QString lost = TDeviceLinks::lostLinkText(*m_link);
    if (ListeMesures.count() > 0) {
        plat::MessageDlg(lost + QStringLiteral("\r\nL'acquisition est arrêtée : le test est terminé avec les "
                                               "mesures acquises."),
                         plat::MsgType::Warning, plat::mbOK);
        setState(AcqEvent::Finish);
        if (!m_debugMode && m_session.state() == AcqState::Stopped)
            accept();
    } else {
        plat::MessageDlg(lost + QStringLiteral("\r\nAucune mesure n'a été acquise."), plat::MsgType::Warning,
                         plat::mbOK);
        setState(AcqEvent::Halt);
    }
}

// ---------------------------------------------------------------------------------------------
// ImpulseDecoder::Events

void TAcquisitionForm::stopSilenceTimer()
{
    TimerDelai->stop();
}

void TAcquisitionForm::startSilenceTimer()
{
    TimerDelai->start(m_silenceMs);
}

void TAcquisitionForm::delayPoint(int position, int rise)
{
    m_pendingDelays.append({double(position), double(rise), {}, false});
}

void TAcquisitionForm::counterTick(int)
{
    feedRecord(false);
    showCounter();
    refreshGauge();
    if (m_debugMode)
        flushDelays(false);
    plat::processMessages();
}

void TAcquisitionForm::lampOn()
{
    LMDLight1->setColor(LampOn);
}

void TAcquisitionForm::blowRecorded(const DecodedBlow& blow)
{
    MemoMesures->appendPlainText(blow.memoLine(plat::DecimalSeparator()));
    ListeMesures.add(blow.measureLine());
    LabNbCoups->setText(QString::number(memoLineCount()));
    LabProfCoup->setText(fmt("0.0", blow.p));
    const double depthM = blow.depthMm / 1000.0;
    LabProfAtteinte->setText(fmt("0.000", depthM));
    m_penetro.series[0].addXY(blow.chartP, depthM);
    // The new maximum must hold the depth (rounding depth + 0.2 could stay below it).
    if (depthM > m_penetro.yAxis.maximum)
        m_penetro.yAxis.maximum = std::ceil(depthM + 0.2);
    // Room past the widest blow, so its spike does not end on the frame.
    if (blow.chartP >= m_penetro.xAxis.maximum)
        m_penetro.xAxis.maximum = PenetrationAxisMaximum(blow.chartP);
    redrawPenetrogram();
}

void TAcquisitionForm::motorStop()
{
    sendCommand(CmdArretMoteur);
}

void TAcquisitionForm::afterBlow()
{
    plat::processMessages();
}

void TAcquisitionForm::endOfRod()
{
    EndOfRod();
}

// ---------------------------------------------------------------------------------------------
// Handlers

bool TAcquisitionForm::prepareDecoder()
{
    m_decoder.setConstants({m_device.NbImpuls, m_device.Facteur, m_device.Seuil});
    // A step of 0 impulses would never move past a missed blow.
    if (!m_decoder.constantsUsable()) {
        plat::MessageDlg(QStringLiteral("Le nombre d'impulsions de l'appareil (%1) ne permet pas de lancer "
                                        "l'acquisition.")
                             .arg(m_device.NbImpuls),
                         plat::MsgType::Error, plat::mbOK);
        return false;
    }
    m_decoder.setStoreRaw(m_storeImpulsions);
    m_decoder.setAutoStop(ArretAuto, ProfVisee);
    m_decoder.setDebug(m_debugMode);
    return true;
}

void TAcquisitionForm::BtnDemarreTestClick()
{
    if (m_session.state() != AcqState::Idle)
        return;
    if (m_link && m_link->wasLost()) {
        plat::MessageDlg(TDeviceLinks::lostLinkText(*m_link), plat::MsgType::Error, plat::mbOK);
        return;
    }
    if (!prepareDecoder())
        return;

    if (m_link && m_link->isOpen())
        m_link->readAll();
    m_decoder.startRun();
    restartRecord();
    setState(AcqEvent::Start);

    bool acknowledged = false;
    // Closed while waiting: no further start command once the rest command went out.
    for (int i = 0; i < 6 && !acknowledged && m_session.state() == AcqState::Starting; ++i) {
        sendCommand(CmdModeAcquisition);
        acknowledged = waitAck(200);
    }
    if (m_session.state() == AcqState::Starting && m_link && m_link->wasLost())
        setState(AcqEvent::LinkLost);
    if (m_session.state() == AcqState::LinkLost) {
        endOnLostLink();
        return;
    }
    if (m_session.state() != AcqState::Starting)
        return;
    if (acknowledged) {
        ResetAcquisition();
        setState(AcqEvent::Acknowledged);
        BtnDemarreTest->setEnabled(false);
    } else {
        setState(AcqEvent::NotAcknowledged);
        plat::MessageDlg(QStringLiteral("Le pénétromètre n'a pas validé le passage en mode acquisition..."),
                         plat::MsgType::Warning, plat::mbOK);
    }
}

void TAcquisitionForm::BtnArretMoteurClick()
{
    sendCommand(CmdArretMoteur);
}

void TAcquisitionForm::BtnQuitterClick()
{
    reject();
}

void TAcquisitionForm::TimerDelaiTimer()
{
    if (EnCours())
        EndOfRod();
}

void TAcquisitionForm::TimerProgessBufferTimer()
{
    refreshGauge();
    plat::processMessages();
}

void TAcquisitionForm::VaCommParamsRxChar()
{
    if (!m_link)
        return;
    std::uint8_t b = 0;
    {
        struct Depth {
            int& d;
            explicit Depth(int& depth) : d(depth) { ++d; }
            ~Depth() { --d; }
        } depth(m_receiving);
        // Checked before every byte: a rod end inside the loop may have closed the form or
        // purged. A replay feeds the decoder itself: live bytes stay in the link meanwhile.
        while (isVisible() && m_session.state() == AcqState::Acquiring && m_link->readByte(b))
            ProcessImpulse(b);
        feedRecord(false);
    }
    // Every byte received before the link went is decoded: the rod ends on them.
    if (m_receiving == 0 && isVisible() && m_session.state() == AcqState::Acquiring && m_link->wasLost()) {
        setState(AcqEvent::LinkLost);
        endOnLostLink();
    }
}

void TAcquisitionForm::BtnDemo2Click()
{
    // Messages run during a replay or a live rod: a second click must not restart the decoder.
    if (!m_debugMode || EnCours())
        return;
    plat::FileDialogRequest req;
    req.kind = plat::FileDialogRequest::Open;
    req.filter = QStringLiteral("Fichier de données (*.bin)");
    req.defaultExt = QStringLiteral("bin");
    req.folder = ConfigurationDlg().RepertoireRapports;
    const plat::FileDialogResult chosen = plat::FileDialog(req);
    if (!chosen.accepted || chosen.file().isEmpty())
        return;
    const QStringList files = rawrecords::replaySeries(chosen.file());

    if (!PanelDelais->isVisibleTo(this)) {
        PanelDelais->setVisible(true);
        arrangePanels();
    }
    clearDelays();
    m_delays.xAxis.setMinMax(0.0, 1.0);
    m_delays.yAxis.setMinMax(0.0, 1.0);
    flushDelays(true);

    if (!prepareDecoder())
        return;
    m_decoder.startRun();
    restartRecord();
    ResetAcquisition();
    setState(AcqEvent::Replay);

    bool failed = false;
    {
        const int n = int(files.size());
        for (int i = 1; i <= n && EnCours(); ++i) {
            if (m_decoder.rod() < i)
                m_decoder.setRod(i);
            QByteArray bytes;
            if (plat::readRegularFile(files[i - 1], bytes) != plat::ReadStatus::Ok) {
                plat::MessageDlg(QStringLiteral("Impossible d'ouvrir le fichier %1.").arg(files[i - 1]),
                                 plat::MsgType::Error, plat::mbOK);
                failed = true;
                break;
            }
            for (char c : bytes) {
                if (!EnCours())
                    break;
                ProcessImpulse(std::uint8_t(c));
            }
            if (EnCours() && m_decoder.rod() == i && i < n)
                EndOfRod();
        }
    }
    TimerDelai->stop();
    flushDelays(true);
    // A file missing: no result. Closed during the replay: abandoned. Ended by the rod-end
    // dialog: the record is stored already.
    if (failed) {
        setState(AcqEvent::Halt);
        return;
    }
    if (m_session.state() == AcqState::Replaying) {
        storeRecord();
        setState(AcqEvent::Finish);
    }
}

// ---------------------------------------------------------------------------------------------
void MenuExtractImpulsClick(const QString& jobFileName, const TTestPenetro& test)
{
    if (test.Impulsions.isEmpty())
        return;
    // The files go beside the job file: a job never saved has no folder yet.
    if (!QFileInfo(jobFileName).isAbsolute()) {
        plat::MessageDlg(QStringLiteral("Le rapport doit être enregistré avant l'extraction des impulsions."),
                         plat::MsgType::Error, plat::mbOK);
        return;
    }
    const rawrecords::ExtractionResult res = rawrecords::extract(jobFileName, test.NumEssai, test.Impulsions);
    if (!res.errors.isEmpty())
        plat::MessageDlg(res.errors.join(u'\n'), plat::MsgType::Error, plat::mbOK);
}
