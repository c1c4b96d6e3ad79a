/*
 * Captures a text dump from serial ports and imports it into a job. CaptureText opens each
 * candidate port not already held by the main window's links, runs the modal dialog and returns
 * the bytes received, or an empty array on cancel or when no port opens. Each chunk received is
 * appended to m_text, with its finished lines queued for the memo, which refreshes on a short
 * timer while the bars sweep to show activity. Once the end text is seen, only the closing CR and
 * LF are accepted; any other byte, or too much data, stops listening. ImportDump, and the two
 * functions that feed it, turn the dump into tests and refresh the view even when the import
 * throws.
 */
#include "devices/ui/DataBoxCaptureDialog.h"

#include "devices/DeviceLinks.h"
#include "model/DataBoxImport.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/Cp1252.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormShow.h"
#include "platform/Files.h"
#include "platform/Guard.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>


namespace {
const QString Prompt = QStringLiteral("Connectez le boîtier au port série\net lancez la transmission");
} // namespace

// ---------------------------------------------------------------------------------------------

TActivityBars::TActivityBars(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TActivityBars::SetValue(int value)
{
    // Values outside Min to Max are clamped, and repainting happens only when the value changes.
    value = std::clamp(value, Min(), Max());
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void TActivityBars::SetFromRight(bool on)
{
    if (on == m_fromRight)
        return;
    m_fromRight = on;
    update();
}

QSize TActivityBars::sizeHint() const
{
    return {Bars * 9 + 5, 16};
}

void TActivityBars::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // Bars get a whole-pixel pitch from the width inside the border, with 2 px left between bars.
    const int pitch = (width() - 3) / Bars;
    for (int i = 0; i < Bars; ++i) {
        // From the right, the last m_value bars are lit instead of the first ones.
        const bool lit = m_fromRight ? i >= Bars - m_value : i < m_value;
        const QRect bar(3 + i * pitch, 3, pitch - 2, height() - 6);
        p.fillRect(bar, lit ? QColor(220, 0, 0) : QColor(245, 220, 220));
    }
}

// ---------------------------------------------------------------------------------------------

TTranfertOrboDlg::TTranfertOrboDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Capture des données Orbo"));
    Label2 = new QLabel(Prompt, this);
    Label2->setAlignment(Qt::AlignCenter);
    LMDProgress = new TActivityBars(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setMinimumSize(340, 240);
    Memo1->setMaximumBlockCount(MemoMaxLines);
    m_memoTimer = new QTimer(this);
    m_memoTimer->setSingleShot(true);
    m_memoTimer->setInterval(MemoRefreshMs);
    connect(m_memoTimer, &QTimer::timeout, this, [this] { showPendingLines(); });
    LMDBtnOK = new QPushButton(QStringLiteral("OK"), this);
    LMDBtnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    LMDBtnOK->setAutoDefault(false);
    LMDBtnAnnuler->setAutoDefault(false);
    connect(LMDBtnOK, &QPushButton::clicked, this, plat::guardedSlot(this, &TTranfertOrboDlg::LMDBtnOKClick));
    connect(LMDBtnAnnuler, &QPushButton::clicked, this,
            plat::guardedSlot(this, &TTranfertOrboDlg::LMDBtnAnnulerClick));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    layout->addWidget(LMDProgress, 0, Qt::AlignHCenter);
    layout->addWidget(Memo1, 1);
    layout->addLayout(plat::ButtonRow({}, {LMDBtnOK, LMDBtnAnnuler}));
    plat::runOnShow(this, [this] { FormShow(); });
}

TTranfertOrboDlg::~TTranfertOrboDlg()
{
    ClosePorts();
}

QList<TOrboPort> TTranfertOrboDlg::DefaultPorts(const QString& iniPath, const QStringList& excluded)
{
    // Two numbers mapped to one device would capture every byte twice.
    auto identity = [](const QString& path) {
        // canonicalFilePath is empty for a path that does not exist, so such paths are compared as
        // written.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? path : canonical;
    };
    QSet<QString> taken;
    for (const QString& path : excluded)
        taken.insert(identity(path));
    QList<TOrboPort> ports;
    // A number whose path matches an excluded one or an earlier number is skipped.
    for (int n = 1; n <= PortCount; ++n) {
        const QString path = ComDevicePath(n, iniPath);
        const QString id = identity(path);
        if (taken.contains(id))
            continue;
        taken.insert(id);
        ports.append({n, path});
    }
    return ports;
}

QStringList TTranfertOrboDlg::OpenLinkPaths(const TDeviceLinks& links)
{
    QStringList paths;
    // Device paths of the main window's links that are open, so a capture leaves them alone.
    for (const plat::SerialLink* link : {&links.VaCommParams, &links.VaCommOSD, &links.VaCommGPS, &links.VaCommBMS})
        if (link->isOpen())
            paths.append(link->devicePath());
    return paths;
}

QList<int> TTranfertOrboDlg::OpenedPorts() const
{
    QList<int> numbers;
    for (const auto& port : m_ports)
        numbers.append(port->portNumber());
    return numbers;
}

int TTranfertOrboDlg::OpenPorts()
{
    // Any ports from a previous capture are closed and the text cleared, so each capture starts
    // fresh.
    ClosePorts();
    m_text.clear();
    m_stopped = false;
    // PortProvider, when set, replaces the default list of candidates.
    const QList<TOrboPort> candidates =
        PortProvider ? PortProvider()
                     : DefaultPorts(IniPath.isEmpty() ? CheminConfigIni : IniPath, ExcludedPaths);
    for (const TOrboPort& candidate : candidates) {
        // Opens at most PortCount ports, whatever the length of the list.
        if (int(m_ports.size()) >= PortCount)
            break;
        auto port = std::make_unique<plat::SerialLink>();
        port->setPortNumber(candidate.number);
        port->setDevicePath(candidate.path);
        port->setBaudRate(BaudRate);
        if (!port->open())
            continue;   // busy or absent: skipped
        plat::SerialLink* raw = port.get();
        // The raw pointer stays valid while m_ports owns the port, and ClosePorts disconnects each
        // port before releasing it.
        connect(raw, &plat::SerialLink::received, this,
                [this, raw](int count) { plat::guarded([&] { CommRxChar(raw, count); }); });
        m_ports.push_back(std::move(port));
    }
    return OpenPortCount();
}

void TTranfertOrboDlg::ClosePorts()
{
    for (auto& port : m_ports) {
        // Disconnecting first means no received signal reaches the dialog from a port being
        // released.
        port->disconnect(this);
        port->close();
    }
    m_ports.clear();
}

QByteArray TTranfertOrboDlg::CaptureText()
{
    // With no open port, the dialog is never shown and the caller gets an empty array.
    if (OpenPorts() == 0) {
        plat::MessageDlg(QStringLiteral("Il n'y a aucun port série disponible dans la plage COM1 à COM20.\n"
                                        "Veuillez connecter l'adaptateur USB avant de lancer le transfert\n"
                                        "ou fermez le logiciel ayant prit possession du port série."),
                         plat::MsgType::Error, plat::mbOK);
        return {};
    }
    exec();
    // done empties m_text on any result other than Accepted, so cancel and the close box return
    // nothing.
    return m_text;
}

void TTranfertOrboDlg::FormShow()
{
    // OK stays disabled until the end text has arrived.
    LMDBtnOK->setEnabled(false);
    m_text.clear();
    m_lineStart = 0;
    m_pending.clear();
    m_memoTimer->stop();
    m_ended = m_endCR = m_stopped = false;
    Label2->setText(Prompt);
    Label2->setStyleSheet(QString());
    Memo1->clear();
    LMDProgress->SetValue(0);
    LMDProgress->SetFromRight(false);
    m_up = true;
}


// The bars fill to Max and then switch sides. They empty on the way down, and the next climb fills
// from the other side, so the sweep alternates sides.
void TTranfertOrboDlg::step()
{
    TActivityBars* bars = LMDProgress;
    if (m_up) {
        bars->SetValue(bars->Value() + 1);
        if (bars->Value() >= bars->Max()) {
            bars->SetFromRight(!bars->FromRight());
            m_up = false;
        }
    } else {
        bars->SetValue(bars->Value() - 1);
        if (bars->Value() <= bars->Min())
            m_up = true;
    }
}

QString TTranfertOrboDlg::memoLine(qsizetype from, qsizetype to) const
{
    QByteArray shown;
    qsizetype i = from;
    // Copies at most MemoLineChars bytes of the line, leaving out LF bytes.
    for (; i < to && shown.size() < MemoLineChars; ++i)
        if (m_text[i] != '\n')
            shown.append(m_text[i]);
    // The line's bytes are decoded as Windows-1252.
    QString line = plat::fromCp1252(shown);
    // If any non-LF byte remains past the cut, the line ends with an ellipsis.
    for (; i < to; ++i)
        if (m_text[i] != '\n') {
            line += QStringLiteral(" …");
            break;
        }
    return line;
}

void TTranfertOrboDlg::showPendingLines()
{
    m_memoTimer->stop();
    if (m_pending.isEmpty())
        return;
    // A whole memo's worth replaces the memo at once rather than pushing each old line out.
    if (m_pending.size() >= MemoMaxLines) {
        Memo1->setPlainText(m_pending.join(u'\n'));
        Memo1->moveCursor(QTextCursor::End);
    } else {
        Memo1->appendPlainText(m_pending.join(u'\n'));
    }
    m_pending.clear();
}

void TTranfertOrboDlg::stopListening()
{
    m_stopped = true;
    for (auto& port : m_ports)
        port->disconnect(this);
    // Not from inside a port's own receive signal; a capture started meanwhile keeps its ports.
    QMetaObject::invokeMethod(
        this, [this] { if (m_stopped) ClosePorts(); }, Qt::QueuedConnection);
}

void TTranfertOrboDlg::CommRxChar(plat::SerialLink* port, int)
{
    // Bytes still queued after listening stopped are ignored.
    if (m_stopped)
        return;
    const QByteArray bytes = port->readAll();
    if (bytes.isEmpty())
        return;
    for (const char c : bytes) {
        if (m_ended) {
            // The dump ends with the end line: a box that starts again before OK must not
            // spoil what came.
            const bool cr = c == '\r' && !m_endCR;
            if (!cr && c != '\n') {
                stopListening();
                break;
            }
            m_endCR = m_endCR || cr;
        }
        // Stops the capture once MaxTextSize bytes are held without the end text; the message
        // states the limit in whole MiB.
        if (m_text.size() >= MaxTextSize) {
            Label2->setText(QStringLiteral("Capture arrêtée : plus de %1 Mo reçus sans la fin des données.\n"
                                           "Vérifiez le boîtier et son port série, puis relancez la capture.")
                                .arg(MaxTextSize / (1024 * 1024)));
            Label2->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
            LMDProgress->SetValue(0);
            stopListening();
            break;
        }
        m_text.append(c);
        // A CR closes a line that runs from m_lineStart up to, but not including, that CR.
        if (c == '\r') {
            m_pending.append(memoLine(m_lineStart, m_text.size() - 1));
            // Between timer ticks, the pending list is trimmed to its newest MemoMaxLines lines
            // once it reaches twice that size.
            if (m_pending.size() >= 2 * MemoMaxLines)
                m_pending.remove(0, m_pending.size() - MemoMaxLines);
            m_lineStart = m_text.size();
        }
        step();
        if (m_ended && c == '\n') {
            stopListening();
            break;
        }
        // Checked after each byte is appended, so the end text is found even when it is split
        // across chunks.
        if (!m_ended && m_text.endsWith(databox::EndText))
            m_ended = true;
    }
    // An end line without its CR still shows.
    if (m_stopped && m_ended && !m_endCR)
        m_pending.append(memoLine(m_lineStart, m_text.size()));
    if (m_pending.size() > MemoMaxLines)
        m_pending.remove(0, m_pending.size() - MemoMaxLines);
    // Once stopped, the pending lines are shown at once instead of waiting for the timer.
    if (m_stopped)
        showPendingLines();
    else if (!m_pending.isEmpty() && !m_memoTimer->isActive())
        m_memoTimer->start();
    // OK is enabled as soon as the end text is seen, even when a later byte has stopped the
    // listening.
    if (m_ended) {
        LMDBtnOK->setEnabled(true);
        LMDProgress->SetValue(0);
    }
}

void TTranfertOrboDlg::LMDBtnOKClick()
{
    accept();
}

void TTranfertOrboDlg::LMDBtnAnnulerClick()
{
    m_text.clear();
    reject();
}

void TTranfertOrboDlg::done(int result)
{
    // Any ending other than OK drops the captured text, the close box included.
    if (result != QDialog::Accepted)
        m_text.clear();
    ClosePorts();
    QDialog::done(result);
}

// ---------------------------------------------------------------------------------------------

int ImportDump(TRapportPenetro& job, const QByteArray& dump, const std::function<void()>& refresh)
{
    int added = 0;
    try {
        // Returns the count the job reports as added from the split lines.
        added = job.ImportText(databox::SplitDumpLines(dump));
    } catch (...) {
        // The view is refreshed before rethrowing, so it shows what the job holds even after a
        // failed import.
        if (refresh)
            refresh();
        throw;
    }
    if (refresh)
        refresh();
    return added;
}

int CaptureAndImport(TTranfertOrboDlg& dialog, TRapportPenetro& job, const std::function<void()>& refresh)
{
    const QByteArray dump = dialog.CaptureText();
    // An empty capture returns 0 without importing or refreshing.
    if (dump.isEmpty())
        return 0;
    return ImportDump(job, dump, refresh);
}

int InsertFromSourceFile(TRapportPenetro& job, const std::function<void()>& refresh)
{
    plat::FileDialogRequest request;
    request.kind = plat::FileDialogRequest::Open;
    request.title = QStringLiteral("Ouvrir un fichier source");
    // File names on Linux are case-sensitive; boxes of the other platform wrote ".SRC" too.
    request.filter = QStringLiteral("Fichiers sources (*.src *.SRC);;Tous les fichiers (*)");
    const plat::FileDialogResult chosen = plat::FileDialog(request);
    // A cancelled box, or a choice that is not a regular file, returns 0 without importing.
    if (!chosen.accepted || !QFileInfo(chosen.file()).isFile())
        return 0;
    return ImportDump(job, plat::readWholeFile(chosen.file()), refresh);
}
