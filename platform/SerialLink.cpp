/*
 * Wraps a QSerialPort as a byte stream with its own receive buffer. drainPort moves whatever the
 * port holds into m_rx, which is consumed from m_rxPos, and hands each chunk to the attached
 * FrameCapture objects; these cut out frames between a start and an end marker and emit them. The
 * wait helpers run the event loop through waitProcessingEvents, draining before each try of a
 * step. Line errors come from comparing kernel interrupt counters with the previous snapshot.
 * FrameCapture::attach is the only place that edits m_captures, so link and capture stay
 * consistent.
 */
#include "platform/SerialLink.h"

#include "platform/Wait.h"

#include <QMetaObject>
#include <algorithm>
#include <climits>
#include <QSerialPort>

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace plat {

// Sets a bit for each counter that moved, whatever the size of the change: frame going from 3 to 5
// sets ceFrame once.
unsigned lineErrorBits(const LineCounters& before, const LineCounters& after)
{
    unsigned bits = 0;
    if (after.brk != before.brk) bits |= ceBreak;
    if (after.frame != before.frame) bits |= ceFrame;
    if (after.parity != before.parity) bits |= ceRxParity;
    if (after.overrun != before.overrun) bits |= ceOverrun;
    if (after.bufOverrun != before.bufOverrun) bits |= ceRxOver;
    return bits;
}

// The port is a child of the link, so it is destroyed with it.
SerialLink::SerialLink(QObject* parent) : QObject(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &SerialLink::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // A vanished adapter: later operations must fail at once instead of stalling. A hung-up
        // tty reads as end of file, which the port reports as a read error on every event-loop
        // turn, so that one closes the link too.
        if ((e == QSerialPort::ResourceError || e == QSerialPort::ReadError) && m_port->isOpen()) {
            m_error = m_port->errorString();
            // What came before the loss stays readable: an acquisition decodes it into the rod.
            drainPort();
            m_port->close();
            m_lost = true;
            emit lost(m_error);
        }
    });
}

SerialLink::~SerialLink()
{
    // A copy: detaching changes the list.
    const auto captures = m_captures;
    // Each capture is detached so none keeps a pointer to the destroyed link.
    for (const auto& c : captures)
        if (c) c->attach(nullptr);
}

void SerialLink::setBaudRate(int baud)
{
    m_baud = baud;
    if (m_port->isOpen()) m_port->setBaudRate(baud);
}

bool SerialLink::open()
{
    // Reopening closes first, which drops any bytes still buffered.
    if (m_port->isOpen()) close();
    m_error.clear();
    m_lost = false;
    m_rx.clear();
    m_rxPos = 0;
    m_overflowing = false;
    m_port->setPortName(m_path);
    m_port->setBaudRate(m_baud);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    // Unlimited: the impulse stream must not be lost while the interface is busy.
    m_port->setReadBufferSize(0);
    // An empty path fails with "no device" without trying to open the port.
    if (m_path.isEmpty() || !m_port->open(QIODevice::ReadWrite)) {
        m_error = m_path.isEmpty() ? QStringLiteral("no device") : m_port->errorString();
        if (m_port->isOpen()) m_port->close();
        return false;
    }
    // Pseudo-terminals and some adapters refuse the modem lines; that is not a failure.
    m_port->setDataTerminalReady(false);
    m_port->setRequestToSend(m_rts);
    m_port->clearError();
    // The counters read here are the baseline; if the ioctl fails, pollLineErrors stays silent
    // until setCounterSource succeeds.
    m_countersTried = false;
    m_haveCounters = false;
    LineCounters c;
    if (readKernelCounters(c)) {
        m_counters = c;
        m_haveCounters = true;
    }
    return true;
}

void SerialLink::close()
{
    if (m_port->isOpen()) m_port->close();
    m_rx.clear();
    m_rxPos = 0;
    m_overflowing = false;
}

bool SerialLink::isOpen() const { return m_port->isOpen(); }

bool SerialLink::writeByte(std::uint8_t b) { return write(QByteArray(1, char(b))); }

bool SerialLink::write(const QByteArray& bytes)
{
    if (!isOpen()) return false;
    if (m_port->write(bytes) != bytes.size()) return false;
    // Written through before returning: a wait right after expects the bytes gone.
    m_port->flush();
    return true;
}

void SerialLink::drainPort()
{
    if (!isOpen() || m_port->bytesAvailable() <= 0) return;
    const QByteArray chunk = m_port->readAll();
    if (chunk.isEmpty()) return;
    // The consumed prefix is removed only once it exceeds 64 KiB and more than half the buffer:
    // with 100000 bytes and m_rxPos at 70000, 70000 bytes go. This keeps takeByte cheap.
    if (m_rxPos > 65536 && m_rxPos * 2 > m_rx.size()) {
        m_rx.remove(0, m_rxPos);
        m_rxPos = 0;
    }
    m_rx.append(chunk);
    // Counts every byte ever drained; onReadyRead compares it to spot bytes that arrived during
    // its handler.
    m_rxTotal += chunk.size();
    // A copy: a message handler may attach or detach a capture.
    const auto captures = m_captures;
    for (const auto& c : captures)
        if (c && c->link() == this && c->isActive()) c->feed(chunk);
    // A link read only through its captures would otherwise grow without end: keep what the
    // receive buffer holds and report the loss as an input overflow.
    const qint64 over = buffered() - RxBufferSize;
    // The oldest unread bytes are dropped: 10 bytes over the limit removes the consumed prefix
    // plus the 10 oldest unread bytes. m_overflowing limits the report to one, and open and close
    // clear it.
    if (over > 0) {
        m_rx.remove(0, m_rxPos + over);
        m_rxPos = 0;
        if (!m_overflowing) {
            m_overflowing = true;
            emit lineError(ceRxOver);
        }
    }
}

bool SerialLink::takeByte(std::uint8_t& b)
{
    if (buffered() <= 0) return false;
    b = std::uint8_t(m_rx.at(m_rxPos++));
    // Once everything is consumed the buffer restarts at position 0.
    if (m_rxPos == m_rx.size()) {
        m_rx.clear();
        m_rxPos = 0;
    }
    noteRoom();
    return true;
}

bool SerialLink::readByte(std::uint8_t& b)
{
    drainPort();
    return takeByte(b);
}

QByteArray SerialLink::readAll()
{
    drainPort();
    QByteArray out = m_rx.mid(m_rxPos);
    m_rx.clear();
    m_rxPos = 0;
    noteRoom();
    return out;
}

qint64 SerialLink::bytesWaiting()
{
    // A closed link counts only what is already buffered.
    if (!isOpen()) return buffered();
    drainPort();
    int kernel = 0;
    // FIONREAD adds bytes still held by the kernel and not yet read by the port; a failure counts
    // as zero.
    if (::ioctl(m_port->handle(), FIONREAD, &kernel) != 0 || kernel < 0) kernel = 0;
    return buffered() + kernel;
}

int SerialLink::freeSpace()
{
    const qint64 free = RxBufferSize - bytesWaiting();
    // More waiting than the buffer holds gives 0, never a negative value.
    return int(std::clamp<qint64>(free, 0, RxBufferSize));
}

bool SerialLink::purge(Purge what)
{
    if (what & PurgeRx) {
        // Draining first makes the purge also discard bytes that sit in the port's buffer.
        drainPort();
        m_rx.clear();
        m_rxPos = 0;
        noteRoom();
    }
    // The local buffer is cleared even on a closed link, but the result is false.
    if (!isOpen()) return false;
    bool ok = true;
    if (what & PurgeRx) ok = m_port->clear(QSerialPort::Input) && ok;
    if (what & PurgeTx) ok = m_port->clear(QSerialPort::Output) && ok;
    m_port->clearError();
    return ok;
}

void SerialLink::onReadyRead()
{
    drainPort();
    pollLineErrors();
    // A handler that makes onReadyRead run again, for instance by waiting, only marks the data as
    // pending, so received is never emitted recursively.
    if (m_inReceived) {
        m_receivePending = true;
        return;
    }
    if (buffered() <= 0) return;
    const qint64 totalBefore = m_rxTotal;
    m_inReceived = true;
    emit received(int(std::min<qint64>(buffered(), INT_MAX)));
    m_inReceived = false;
    drainPort();
    // Bytes that came while the handler ran get no new notification of their own.
    if ((m_receivePending || m_rxTotal != totalBefore) && buffered() > 0)
        QMetaObject::invokeMethod(this, &SerialLink::onReadyRead, Qt::QueuedConnection);
    m_receivePending = false;
}

bool SerialLink::waitUntil(int timeoutMs, const std::function<bool()>& step)
{
    // The step is tried once before any waiting, so data already buffered returns without the
    // event loop; a timeout of zero or less means only that one try.
    if (!isOpen()) return false;
    drainPort();
    if (step()) return true;
    if (timeoutMs <= 0) return false;
    bool done = false;
    plat::waitProcessingEvents(timeoutMs, [&] {
        // A link lost during the wait ends it with done still false.
        if (!isOpen()) return true;
        drainPort();
        done = step();
        return done;
    });
    return done;
}

bool SerialLink::waitForValue(std::uint8_t value, int timeoutMs)
{
    return waitUntil(timeoutMs, [&] {
        std::uint8_t b;
        // Bytes before the value are consumed and discarded, and so is the value itself.
        while (takeByte(b))
            if (b == value) return true;
        return false;
    });
}

bool SerialLink::waitByte(std::uint8_t& b, int timeoutMs)
{
    return waitUntil(timeoutMs, [&] { return takeByte(b); });
}

bool SerialLink::collect(int count, int timeoutMs, QByteArray& out)
{
    int got = 0;
    return waitUntil(timeoutMs, [&] {
        std::uint8_t b;
        // out is appended to, not cleared; on timeout it keeps the bytes gathered so far.
        while (got < count && takeByte(b)) {
            out.append(char(b));
            ++got;
        }
        return got >= count;
    });
}

bool SerialLink::collectLine(int timeoutMs, QByteArray& out)
{
    return waitUntil(timeoutMs, [&] {
        std::uint8_t b;
        while (takeByte(b)) {
            // The zero byte ends the line and is not stored.
            if (b == 0) return true;
            out.append(char(b));
        }
        return false;
    });
}

bool SerialLink::readKernelCounters(LineCounters& c)
{
    // An injected counter source replaces the ioctl, including for the baseline read at open.
    if (m_counterSource) return m_counterSource(c);
    if (!isOpen()) return false;
    serial_icounter_struct ic{};
    if (::ioctl(m_port->handle(), TIOCGICOUNT, &ic) != 0) return false;
    c.brk = ic.brk;
    c.frame = ic.frame;
    c.parity = ic.parity;
    c.overrun = ic.overrun;
    c.bufOverrun = ic.buf_overrun;
    return true;
}

void SerialLink::setCounterSource(CounterSource source)
{
    m_counterSource = std::move(source);
    LineCounters c;
    // Setting a source takes a new baseline, so counts from before it are not reported.
    m_haveCounters = readKernelCounters(c);
    if (m_haveCounters) m_counters = c;
}

void SerialLink::pollLineErrors()
{
    if (!m_haveCounters) return;
    LineCounters c;
    if (!readKernelCounters(c)) return;
    const unsigned bits = lineErrorBits(m_counters, c);
    // The snapshot is updated even when no bit is set, so each change is reported once.
    m_counters = c;
    if (bits) emit lineError(bits);
}

void SerialLink::attachCapture(FrameCapture* capture)
{
    // Attaching moves the capture from any link it was on.
    if (capture) capture->attach(this);
}

void SerialLink::detachCapture(FrameCapture* capture)
{
    // A capture attached to another link is left alone.
    if (capture && capture->link() == this) capture->attach(nullptr);
}

// ---------------------------------------------------------------------------------------------

FrameCapture::FrameCapture(char startMarker, char endMarker, int maxLength, QObject* parent)
    : QObject(parent), m_start(startMarker), m_end(endMarker), m_max(maxLength)
{
}

FrameCapture::~FrameCapture()
{
    if (m_link) m_link->m_captures.removeAll(this);
}

void FrameCapture::setActive(bool on)
{
    m_active = on;
    reset();
}

void FrameCapture::reset()
{
    m_inFrame = false;
    m_buf.clear();
}

void FrameCapture::attach(SerialLink* link)
{
    // Attaching to the same link is a no-op and keeps any partial frame.
    if (m_link == link) return;
    if (m_link) m_link->m_captures.removeAll(this);
    m_link = link;
    reset();
    if (link && !link->m_captures.contains(this)) link->m_captures.append(this);
}

void FrameCapture::feed(const QByteArray& bytes)
{
    for (const char c : bytes) {
        // A start marker inside a frame restarts it and discards the partial bytes.
        if (c == m_start) {
            m_inFrame = true;
            m_buf.clear();
            continue;
        }
        if (!m_inFrame) continue;
        if (c == m_end) {
            m_inFrame = false;
            const QByteArray msg = m_buf;
            m_buf.clear();
            emit message(msg);
            continue;
        }
        // NUL becomes a space. A frame longer than m_max is dropped: with m_max 4, the fifth byte
        // resets the capture, which then waits for the next start marker.
        m_buf.append(c == 0 ? ' ' : c);
        if (m_buf.size() > m_max) reset();
    }
}

} // namespace plat
