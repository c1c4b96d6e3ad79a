/*
 * Builds the acquisition dialog as a view over an AcquisitionSession. The constructor lays out the
 * buttons, the device group, the counters, the memo and two charts, and connectSession routes the
 * session's signals to the labels, the lamp, the gauge, the memo and the charts. FormShow runs at
 * each show and opens the session with ArretAuto and ProfVisee, so the caller must set those two
 * fields first. Button clicks are passed on to the session, and the session asks its questions
 * back through ask and beep. The penetrogram widens its axes as blows arrive; the delay chart,
 * shown only in debug mode, takes the session's points in batches and merges neighbours so it
 * stays bounded.
 */
#include "devices/ui/AcquisitionForm.h"

#include "devices/RawRecords.h"
#include "devices/ui/Lamp.h"
#include "model/Settings.h"
#include "model/TextNumbers.h"
#include "platform/Dialogs.h"
#include "platform/FormShow.h"
#include "platform/Guard.h"
#include "platform/SerialLink.h"
#include "platform/WindowState.h"
#include "platform/chart/ChartWidget.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor LampOn(0, 255, 0);
const QColor LampOff(0, 64, 0);

// Uses the platform decimal separator, so the counters read the same way as other numbers shown in
// the form.
QString fmt(const char* pattern, double v)
{
    return plat::FormatFloat(QLatin1String(pattern), v, plat::DecimalSeparator());
}

// The penetration axis grows a tenth past the widest blow, to a whole millimetre.
double PenetrationAxisMaximum(double widest)
{
    // For example, a widest blow of 12.3 gives ceil(13.53) = 14.
    return std::ceil(widest * 1.1);
}

} // namespace

// The session keeps a reference to the caller's history. The widgets are built here, but the
// session is only opened at each show, through the FormShow hook registered at the end.
TAcquisitionForm::TAcquisitionForm(BlowHistory& history, QWidget* parent)
    : QDialog(parent), m_session(history)
{
    setWindowTitle(QStringLiteral("Acquisition d'un pénétrogramme"));
    // Maximised at each show (setVisible).
    setModal(true);

    BtnDemarreTest = new QPushButton(QStringLiteral("Démarrer test"), this);
    BtnArretMoteur = new QPushButton(QStringLiteral("Arrêt moteur"), this);
    BtnQuitter = new QPushButton(QStringLiteral("Abandonner"), this);
    BtnDemo = new QPushButton(QStringLiteral("Démo"), this);
    // Hidden until FormShow finds the session in debug mode.
    BtnDemo->setVisible(false);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BtnDemarreTest, BtnArretMoteur, BtnQuitter, BtnDemo})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(buttons, 1);
    top->addWidget(buildDeviceGroup());

    QWidget* counters = buildCounters();
    QWidget* memo = buildMemo();
    buildCharts();
    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->addWidget(memo);
    m_split->addWidget(Graphique);
    m_split->addWidget(PanelDelais);
    // Extra width goes to the two charts, not to the memo.
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setStretchFactor(2, 1);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(counters);
    main->addWidget(m_split, 1);

    connect(BtnDemarreTest, &QPushButton::clicked, this, plat::guardedSlot(this, &TAcquisitionForm::BtnDemarreTestClick));
    connect(BtnArretMoteur, &QPushButton::clicked, this, plat::guardedSlot(this, &TAcquisitionForm::BtnArretMoteurClick));
    connect(BtnQuitter, &QPushButton::clicked, this, plat::guardedSlot(this, &TAcquisitionForm::BtnQuitterClick));
    connect(BtnDemo, &QPushButton::clicked, this, plat::guardedSlot(this, &TAcquisitionForm::BtnDemo2Click));
    // Must come after the widgets are built: the connections target MemoMesures, LMDLight1 and
    // LMDPgBufferComm directly.
    connectSession();
    plat::runOnShow(this, [this] { FormShow(); });
}

QWidget* TAcquisitionForm::buildDeviceGroup()
{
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
    return device;
}

QWidget* TAcquisitionForm::buildCounters()
{
    // Captions over values, laid out by the layout as the panel resizes.
    auto* counters = new QWidget(this);
    LabArretAuto = new QLabel(counters);
    LabProfAtteinte = new QLabel(counters);
    LabNbImpuls = new QLabel(counters);
    LabNbCoups = new QLabel(counters);
    LabProfCoup = new QLabel(counters);
    LMDPgBufferComm = new BufferGauge(counters);
    LMDLight1 = new Lamp(LampOff, 1.0, {24, 24}, counters);
    LMDLight1->setMinimumSize(18, 18);

    auto* cl = new QGridLayout(counters);
    // Captions of neighbouring counters must not read as one line.
    cl->setHorizontalSpacing(10);
    // Each counter is a column, with its caption in row 0 and its value in row 1.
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
    // All six columns share extra width equally.
    for (int col = 0; col <= 5; ++col)
        cl->setColumnStretch(col, 1);
    // Only the four numeric values get the enlarged bold font; LabArretAuto keeps the normal one.
    QFont big = LabProfAtteinte->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    for (QLabel* l : {LabProfAtteinte, LabNbImpuls, LabNbCoups, LabProfCoup})
        l->setFont(big);
    return counters;
}

QWidget* TAcquisitionForm::buildMemo()
{
    MemoMesures = new QPlainTextEdit(this);
    MemoMesures->setReadOnly(true);
    MemoMesures->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Old lines drop out of the memo once this limit is reached, while memoLineCount keeps
    // counting every line.
    MemoMesures->setMaximumBlockCount(MemoMaxLines);
    auto* memoBox = new QWidget(this);
    auto* ml = new QVBoxLayout(memoBox);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->addWidget(new QLabel(QStringLiteral("Mesures :"), memoBox));
    ml->addWidget(MemoMesures);
    return memoBox;
}

void TAcquisitionForm::buildCharts()
{
    Graphique = new plat::chart::ChartWidget(this);
    // Depth grows downward on the chart.
    m_penetro.yAxis.inverted = true;
    m_penetro.yAxis.title = QStringLiteral("Profondeur (m)");
    m_penetro.yAxis.labelFormat = QStringLiteral("#,##0.0###");   // "0,9", "1,0", "1,1"
    // Starting range only; FormShow sets the maximum from ProfMaxGraphique at each show.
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
    // Shown by FormShow in debug mode, or by a replay.
    PanelDelais->setVisible(false);
}

void TAcquisitionForm::connectSession()
{
    // The form answers the session's questions through its AcquisitionOperator methods.
    m_session.setOperator(this);
    AcquisitionSession* s = &m_session;
    connect(s, &AcquisitionSession::stateChanged, this, &TAcquisitionForm::onStateChanged);
    connect(s, &AcquisitionSession::blowAdded, this, &TAcquisitionForm::onBlow);
    connect(s, &AcquisitionSession::logLine, MemoMesures, &QPlainTextEdit::appendPlainText);
    connect(s, &AcquisitionSession::counterChanged, this, &TAcquisitionForm::onCounter);
    connect(s, &AcquisitionSession::lampChanged, this, [this](bool on) { LMDLight1->setColor(on ? LampOn : LampOff); });
    connect(s, &AcquisitionSession::gaugeChanged, LMDPgBufferComm, &BufferGauge::setValue);
    // Accepting goes through done, which closes the session.
    connect(s, &AcquisitionSession::closeRequested, this, &QDialog::accept);
}

// ---------------------------------------------------------------------------------------------
// Showing and closing

void TAcquisitionForm::setVisible(bool visible)
{
    // The blow lines are padded into columns: they line up only in a fixed pitch, unwrapped.
    // Looking the face up is slow and the form is made at start: it is done at the first show,
    // before the form is laid out.
    if (visible && !m_memoFontSet) {
        m_memoFontSet = true;
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The face keeps the memo's point size when it has one; pointSizeF is negative for a font
        // sized in pixels.
        if (MemoMesures->font().pointSizeF() > 0)
            mono.setPointSizeF(MemoMesures->font().pointSizeF());
        MemoMesures->setFont(mono);
    }
    // Maximised only when going from hidden to shown, not on a repeated setVisible(true).
    if (visible && !isVisible())
        plat::Maximise(*this);
    QDialog::setVisible(visible);
}

void TAcquisitionForm::FormShow()
{
    // Uses the flags the command set before the show, so each show can target a different depth.
    m_session.open(ArretAuto, ProfVisee);
    const TConfigAppareil& device = m_session.device();
    LMDLabNumSerie->setText(device.NumSerie);
    LMDLabDateEtalon->setText(plat::DateToStr(device.DateEtalon));
    LMDLabSeuilDetect->setText(QString::number(device.Seuil));
    showArretAuto();
    BtnDemarreTest->setEnabled(true);
    clearCounters();
    MemoMesures->clear();

    // The curve and axes left by the previous show are reset, so a new test starts on an empty
    // chart.
    m_penetro.series[0].clear();
    m_penetro.yAxis.setMinMax(0.0, ProfMaxGraphique);
    m_penetro.xAxis.setMinMax(0.0, 10.0);
    redrawPenetrogram();
    clearDelays();
    // A forced flush draws the emptied delay chart at once.
    flushDelays(true);

    // The gauge runs from zero to the link's receive buffer size and shows the free space reported
    // by the session.
    LMDPgBufferComm->setMaximum(plat::SerialLink::RxBufferSize);
    LMDPgBufferComm->setValue(m_session.freeSpace());

    BtnDemo->setVisible(m_session.debugMode());
    PanelDelais->setVisible(m_session.debugMode());
    // Runs after the delay panel's visibility is settled, so its share of the width matches.
    arrangePanels();
}

void TAcquisitionForm::showArretAuto()
{
    QPalette pal = LabArretAuto->palette();
    if (ArretAuto) {
        // The target depth is shown with three decimals, followed by "m".
        LabArretAuto->setText(QStringLiteral("Activé - Arrêt à ") + FormatFloatDot(QStringLiteral("0.000"), ProfVisee)
                              + QStringLiteral("m"));
        pal.setColor(QPalette::WindowText, QColor(0, 128, 0));
    } else {
        LabArretAuto->setText(QStringLiteral("Désactivé"));
        pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
    }
    LabArretAuto->setPalette(pal);
}

void TAcquisitionForm::clearCounters()
{
    // The same separator as the values that follow.
    LabProfAtteinte->setText(fmt("0.000", 0));
    LabNbImpuls->setText(QStringLiteral("0"));
    LabProfCoup->setText(fmt("0.0", 0));
    LabNbCoups->setText(QStringLiteral("0"));
    LMDLight1->setColor(LampOff);
}

void TAcquisitionForm::arrangePanels()
{
    // A splitter panel shown after the first layout stays at zero width; the memo gets the
    // width of one blow line, the charts share the rest.
    const QFontMetrics fm(MemoMesures->font());
    // A sample blow line with the widest values expected, used to measure the memo width.
    const int line = fm.horizontalAdvance(QStringLiteral("Tige 10, Xc=100.0, P=10000.0, 99999 (99999) 999999"));
    const int memo = line + 2 * MemoMesures->frameWidth() + 2 * int(MemoMesures->document()->documentMargin())
                     + MemoMesures->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    // Before the first layout the splitter can report a width of zero, so the dialog's own width
    // is used instead.
    const int total = m_split->width() > 0 ? m_split->width() : width();
    // The memo never takes more than half the width. For example, a memo of 400 px in a total of
    // 1200 gives 400 px, then 400 and 400 for the charts; in a total of 600 the memo is capped at
    // 300.
    const int left = std::min(memo, total / 2);
    const int rest = total - left;
    if (PanelDelais->isVisibleTo(this))
        m_split->setSizes({left, rest - rest / 2, rest / 2});
    else
        m_split->setSizes({left, rest, 0});
}

void TAcquisitionForm::reject()
{
    // When the session declines, the dialog stays open and the acquisition goes on.
    if (m_session.askToClose())
        QDialog::reject();
}

void TAcquisitionForm::done(int result)
{
    // The session is closed on every ending, accept or reject, before the base class finishes the
    // dialog.
    plat::guarded([this] { m_session.close(); });
    QDialog::done(result);
}

void TAcquisitionForm::keyPressEvent(QKeyEvent* event)
{
    // Only a plain Escape is swallowed; Escape with modifiers, and every other key, go to the base
    // class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TAcquisitionForm::BtnDemarreTestClick()
{
    m_session.start();
}

void TAcquisitionForm::BtnArretMoteurClick()
{
    m_session.stopMotor();
}

void TAcquisitionForm::BtnQuitterClick()
{
    reject();
}

void TAcquisitionForm::BtnDemo2Click()
{
    // Events run during a replay or a live rod: a second click must not choose another series.
    if (!m_session.debugMode() || EnCours())
        return;
    plat::FileDialogRequest req;
    req.kind = plat::FileDialogRequest::Open;
    req.filter = QStringLiteral("Fichier de données (*.bin)");
    req.defaultExt = QStringLiteral("bin");
    req.folder = ConfigurationDlg().RepertoireRapports;
    const plat::FileDialogResult chosen = plat::FileDialog(req);
    // Cancelling the file box leaves the chart and the session unchanged.
    if (!chosen.accepted || chosen.file().isEmpty())
        return;
    // The chosen file is turned into the list of files the session replays.
    const QStringList files = rawrecords::replaySeries(chosen.file());

    // arrangePanels runs again so a panel shown late gets a width.
    if (!PanelDelais->isVisibleTo(this)) {
        PanelDelais->setVisible(true);
        arrangePanels();
    }
    // Both the drawn points and the session's undrawn points are discarded before the new series
    // starts.
    clearDelays();
    flushDelays(true);
    m_session.replay(files);
}

// ---------------------------------------------------------------------------------------------
// What the session shows and asks

AcquisitionOperator::Answer TAcquisitionForm::ask(Prompt prompt, const QString& text)
{
    switch (prompt) {
    // These two questions answer Yes only when the box returns mrYes.
    case Prompt::NewRod:
    case Prompt::GoOn:
        return plat::MessageDlg(text, plat::MsgType::Confirmation, plat::mbYesNo) == plat::mrYes ? Answer::Yes
                                                                                                   : Answer::No;
    case Prompt::Close: {
        const int answer = plat::MessageDlg(text, plat::MsgType::Confirmation, plat::mbYesNoCancel, {},
                                            {{plat::mbYes, QStringLiteral("&Terminer le test")},
                                             {plat::mbNo, QStringLiteral("A&bandonner les mesures")},
                                             {plat::mbCancel, QStringLiteral("&Revenir à l'acquisition")}});
        // "Revenir", Escape or the box's close box: never the measures dropped.
        return answer == plat::mrYes ? Answer::Yes : answer == plat::mrNo ? Answer::No : Answer::Back;
    }
    // Notices only show a box, then fall through to the final Yes.
    case Prompt::Refit:
        plat::MessageDlg(text, plat::MsgType::Information, plat::mbOK);
        break;
    case Prompt::NotAcknowledged:
    case Prompt::LinkLost:
        plat::MessageDlg(text, plat::MsgType::Warning, plat::mbOK);
        break;
    case Prompt::Refused:
        plat::MessageDlg(text, plat::MsgType::Error, plat::mbOK);
        break;
    }
    return Answer::Yes;
}

void TAcquisitionForm::beep()
{
    QApplication::beep();
}

void TAcquisitionForm::onStateChanged(AcqState state)
{
    // Started once per show: a new rod or a new test needs no start command.
    if (state == AcqState::Acquiring)
        BtnDemarreTest->setEnabled(false);
    // A rod end, a lost link or the end of a replay: the delay chart shows every point so far.
    if (m_session.debugMode())
        flushDelays(true);
}

void TAcquisitionForm::onBlow(const DecodedBlow& blow)
{
    // The count comes from the session's log lines, so line errors are counted alongside blows.
    LabNbCoups->setText(QString::number(memoLineCount()));
    LabProfCoup->setText(fmt("0.0", blow.p));
    // The depth arrives in millimetres: 1234 mm is shown as 1.234 m.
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

void TAcquisitionForm::onCounter(int counter)
{
    showCounter(counter);
    // Not forced: the redraw happens at most about four times a second.
    if (m_session.debugMode())
        flushDelays(false);
}

void TAcquisitionForm::showCounter(int counter)
{
    LabNbImpuls->setText(QString::number(counter));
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
    // Drains the session's pending points. Each point goes through addDelay, and the axis maxima
    // only grow from the 1.0 set by clearDelays.
    for (const DelayPoint& d : m_session.takeDelayPoints()) {
        const plat::chart::ChartPoint p{double(d.position), double(d.rise), {}, false};
        addDelay(p);
        m_delays.xAxis.maximum = std::max(m_delays.xAxis.maximum, p.x);
        m_delays.yAxis.maximum = std::max(m_delays.yAxis.maximum, p.y);
    }
    ChartDelais->setModel(m_delays);
    // The timer is invalid until the first draw, so the first call always draws.
    m_delaysDrawn.restart();
}

void TAcquisitionForm::addDelay(const plat::chart::ChartPoint& p)
{
    // The bucket keeps the highest rise among m_delayStride consecutive points, with that point's
    // own position.
    if (m_delayInBucket == 0 || p.y > m_delayBucket.y)
        m_delayBucket = p;
    // For example, with a stride of 2 the first point fills the bucket, the second replaces it
    // only if it rises higher, and then the bucket is appended.
    if (++m_delayInBucket < m_delayStride)
        return;
    m_delayInBucket = 0;
    auto& pts = m_delays.series[0].points;
    pts.append(m_delayBucket);
    if (pts.size() < MaxDelayPoints)
        return;
    // For example, 80000 points become 40000, each the higher of a pair. The stride doubles so
    // that later points arrive already merged at the same scale.
    const qsizetype half = pts.size() / 2;
    for (qsizetype i = 0; i < half; ++i)
        pts[i] = pts[2 * i + 1].y > pts[2 * i].y ? pts[2 * i + 1] : pts[2 * i];
    pts.resize(half);
    m_delayStride *= 2;
}

void TAcquisitionForm::clearDelays()
{
    m_delays.series[0].clear();
    // Points the session collected but the chart never drew are dropped with the rest.
    m_session.takeDelayPoints();
    m_delayStride = 1;
    m_delayInBucket = 0;
    // The axes restart at 0 to 1, and flushDelays only widens them from there.
    m_delays.xAxis.setMinMax(0.0, 1.0);
    m_delays.yAxis.setMinMax(0.0, 1.0);
}

// ---------------------------------------------------------------------------------------------
void MenuExtractImpulsClick(const QString& jobFileName, const TTestPenetro& test)
{
    // A test with no stored impulses does nothing and shows no box.
    if (test.Impulsions.isEmpty())
        return;
    // The files go beside the job file: a job never saved has no folder yet.
    if (!QFileInfo(jobFileName).isAbsolute()) {
        plat::MessageDlg(QStringLiteral("Le rapport doit être enregistré avant l'extraction des impulsions."),
                         plat::MsgType::Error, plat::mbOK);
        return;
    }
    // Every extraction error goes into a single box, one per line.
    const rawrecords::ExtractionResult res = rawrecords::extract(jobFileName, test.NumEssai, test.Impulsions);
    if (!res.errors.isEmpty())
        plat::MessageDlg(res.errors.join(u'\n'), plat::MsgType::Error, plat::mbOK);
}
