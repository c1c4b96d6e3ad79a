/*
 * Captures a text dump that a data box sends over serial ports, then imports it into a job. The
 * dialog opens every candidate COM port at once and appends each received byte to one buffer. It
 * also shows each completed line in the memo and moves a bar gauge once per byte; when the end
 * text arrives, OK is enabled. CaptureText opens the ports and runs the dialog modally. It returns
 * the buffer only on OK, because done clears it on any other close and closes all ports.
 * ImportDump, CaptureAndImport and InsertFromSourceFile pass such a dump, or a chosen file, to the
 * job's import and call refresh whether or not the import throws.
 */
#include "devices/TranfertOrbo.h"

#include "devices/DeviceLinks.h"
#include "model/DataBoxImport.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/Cp1252.h"
#include "platform/DialogLayout.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Guard.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

// Points to the live dialog; the destructor clears it only when it points at the object being
// destroyed.
TTranfertOrboDlg* TranfertOrboDlg = nullptr;

// ---------------------------------------------------------------------------------------------

TActivityBars::TActivityBars(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TActivityBars::SetValue(int value)
{
    // Kept within the gauge's range, so the lit test in paintEvent never counts past Bars.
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
    // Nine pixels per bar plus the border; paintEvent works out the real pitch from the current
    // width.
    return {Bars * 9 + 5, 16};
}

void TActivityBars::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // With 10 bars, for example, the hinted width 95 gives a pitch of (95 - 3) / 10 = 9: each bar
    // is 7 pixels wide with a 2-pixel gap.
    const int pitch = (width() - 3) / Bars;
    for (int i = 0; i < Bars; ++i) {
        // From the right, the last m_value bars are lit; otherwise the first m_value bars are.
        const bool lit = m_fromRight ? i >= Bars - m_value : i < m_value;
        const QRect bar(3 + i * pitch, 3, pitch - 2, height() - 6);
        p.fillRect(bar, lit ? QColor(220, 0, 0) : QColor(245, 220, 220));
    }
}

// ---------------------------------------------------------------------------------------------

TTranfertOrboDlg::TTranfertOrboDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Capture des données Orbo"));
    Label2 = new QLabel(QStringLiteral("Connectez le boîtier au port série\net lancez la transmission"), this);
    Label2->setAlignment(Qt::AlignCenter);
    LMDProgress = new TActivityBars(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setMinimumSize(340, 240);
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
}

TTranfertOrboDlg::~TTranfertOrboDlg()
{
    if (TranfertOrboDlg == this)
        TranfertOrboDlg = nullptr;
    ClosePorts();
}

QList<TOrboPort> TTranfertOrboDlg::DefaultPorts(const QString& iniPath, const QStringList& excluded)
{
    // Two numbers mapped to one device would capture every byte twice.
    auto identity = [](const QString& path) {
        // canonicalFilePath resolves links but is empty for a path that does not exist, so the raw
        // path is kept in that case.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? path : canonical;
    };
    QSet<QString> taken;
    for (const QString& path : excluded)
        taken.insert(identity(path));
    QList<TOrboPort> ports;
    // A number whose device matches an excluded path or an earlier number is skipped; the lowest
    // number keeps the device.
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
    // Collects the device paths of the program's own links that are open now, in the form
    // DefaultPorts takes as its excluded list.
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
    ClosePorts();
    m_text.clear();
    // A PortProvider, when set, replaces the default list entirely; IniPath and ExcludedPaths are
    // then ignored.
    const QList<TOrboPort> candidates =
        PortProvider ? PortProvider()
                     : DefaultPorts(IniPath.isEmpty() ? CheminConfigIni : IniPath, ExcludedPaths);
    for (const TOrboPort& candidate : candidates) {
        // No more than PortCount ports are opened, however many candidates the provider gives.
        if (int(m_ports.size()) >= PortCount)
            break;
        auto port = std::make_unique<plat::SerialLink>();
        port->setPortNumber(candidate.number);
        port->setDevicePath(candidate.path);
        port->setBaudRate(BaudRate);
        if (!port->open())
            continue;   // busy or absent: skipped
        plat::SerialLink* raw = port.get();
        // The raw pointer is captured because the unique_ptr moves into m_ports. ClosePorts
        // disconnects each port before destroying it, so this lambda never runs on a freed link.
        connect(raw, &plat::SerialLink::received, this,
                [this, raw](int count) { plat::guarded([&] { CommRxChar(raw, count); }); });
        m_ports.push_back(std::move(port));
    }
    return OpenPortCount();
}

void TTranfertOrboDlg::ClosePorts()
{
    for (auto& port : m_ports) {
        port->disconnect(this);
        port->close();
    }
    m_ports.clear();
}

QByteArray TTranfertOrboDlg::CaptureText()
{
    // When no port opened, the user is told and an empty dump is returned, which CaptureAndImport
    // treats as nothing to import.
    if (OpenPorts() == 0) {
        plat::MessageDlg(QStringLiteral("Il n'y a aucun port série disponible dans la plage COM1 à COM20.\n"
                                        "Veuillez connecter l'adaptateur USB avant de lancer le transfert\n"
                                        "ou fermez le logiciel ayant prit possession du port série."),
                         plat::MsgType::Error, plat::mbOK);
        return {};
    }
    exec();
    return m_text;
}

void TTranfertOrboDlg::FormShow()
{
    // Everything is reset on each show, so the same dialog can run another capture.
    LMDBtnOK->setEnabled(false);
    m_text.clear();
    m_line.clear();
    m_ended = false;
    Memo1->clear();
    LMDProgress->SetValue(0);
    LMDProgress->SetFromRight(false);
    m_up = true;
}

void TTranfertOrboDlg::showEvent(QShowEvent* event)
{
    plat::guarded([this] { FormShow(); });
    QDialog::showEvent(event);
}

// Moves the gauge one bar per call: it fills to Max, flips its side, then empties back to Min, so
// the bars sweep back and forth while data flows.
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

void TTranfertOrboDlg::CommRxChar(plat::SerialLink* port, int)
{
    const QByteArray bytes = port->readAll();
    if (bytes.isEmpty())
        return;
    // The end text may straddle two chunks.
    const qsizetype from = std::max<qsizetype>(0, m_text.size() - databox::EndText.size());
    for (const char c : bytes) {
        m_text.append(c);
        // A line is shown at each carriage return and line feeds are dropped; m_text still keeps
        // every byte unchanged.
        if (c == '\r') {
            Memo1->appendPlainText(plat::fromCp1252(m_line));
            m_line.clear();
        } else if (c != '\n') {
            m_line.append(c);
        }
        step();
    }
    // m_ended latches, so bytes that arrive after the end text keep OK enabled and put the gauge
    // back to 0 after their step calls.
    if (m_ended || m_text.indexOf(databox::EndText, from) >= 0) {
        m_ended = true;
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
    // Any close other than OK, including Escape or the window's close box, empties the text, so
    // CaptureText returns nothing; the ports close in every case.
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
        added = job.ImportText(databox::SplitDumpLines(dump));
    } catch (...) {
        // Refresh runs before the rethrow, so whatever the import changed before failing is still
        // shown.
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
    // A cancelled dialog or a path that is not a file returns 0 without calling refresh.
    if (!chosen.accepted || !QFileInfo(chosen.file()).isFile())
        return 0;
    return ImportDump(job, plat::readWholeFile(chosen.file()), refresh);
}
