#pragma once
// One serial link to a field device: 8N1, no flow control, DTR held off, RTS per link, on the
// user-interface thread. Bytes received are kept in the link's own buffer so that the framed
// captures attached to it see every byte once, whoever reads them.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QSerialPort;

namespace plat {

class FrameCapture;

// Kernel line counters of a serial port (TIOCGICOUNT); ptys and many adapters have none.
struct LineCounters {
    int brk = 0, frame = 0, parity = 0, overrun = 0, bufOverrun = 0;
};

// Line-error bits, numbered as the acquisition log's texts expect them.
enum LineErrorBit : unsigned {
    ceRxOver = 1,     // input buffer overflow
    ceOverrun = 2,    // hardware overrun
    ceRxParity = 4,
    ceFrame = 8,
    ceBreak = 16,
};

// Bits for the counters that grew between two readings.
unsigned lineErrorBits(const LineCounters& before, const LineCounters& after);

class SerialLink : public QObject {
    Q_OBJECT
public:
    enum Purge { PurgeRx = 1, PurgeTx = 2, PurgeBoth = 3 };
    // The measures link's receive buffer (256 KiB); the free-space gauge is measured against it.
    // Unread bytes beyond it are dropped, oldest first, with an input-overflow line error: one
    // for each episode, which ends once a reader has emptied half of the buffer again. Noise on a
    // link nobody reads keeps the buffer full for hours; a line for every chunk would flood the
    // log it goes to.
    static constexpr int RxBufferSize = 262144;

    explicit SerialLink(QObject* parent = nullptr);
    ~SerialLink() override;

    // Device path (e.g. "/dev/ttyUSB0"); taken at the next open.
    void setDevicePath(const QString& path) { m_path = path; }
    const QString& devicePath() const { return m_path; }
    // Windows port number, kept for messages only.
    void setPortNumber(int n) { m_portNumber = n; }
    int portNumber() const { return m_portNumber; }
    void setBaudRate(int baud);
    int baudRate() const { return m_baud; }
    void setRts(bool on) { m_rts = on; }
    bool rts() const { return m_rts; }

    // Opens the device path with the current settings; false with errorString() set.
    bool open();
    void close();
    bool isOpen() const;
    QString errorString() const { return m_error; }
    // The system closed the link (adapter unplugged, device hung up) since the last open.
    bool wasLost() const { return m_lost; }
    // What the link is called in messages ("avec le pénétromètre").
    void setName(const QString& name) { m_name = name; }
    const QString& name() const { return m_name; }

    // Writes fail at once on a closed link.
    bool writeByte(std::uint8_t b);
    bool write(const QByteArray& bytes);
    // Non-blocking: false when no byte is waiting. The bytes received before the system closed
    // the link can still be read; an explicit close() or open() drops them.
    bool readByte(std::uint8_t& b);
    QByteArray readAll();
    // Bytes received and not yet read, including what the kernel still holds.
    qint64 bytesWaiting();
    // Free space of the receive buffer: RxBufferSize less the bytes waiting.
    int freeSpace();
    bool purge(Purge what = PurgeBoth);

    // Waits that let events run (user input excluded) until the deadline counted from the call.
    // Each fails at once on a closed link and never reads another link.
    // Reads until `value` arrives; other bytes are dropped.
    bool waitForValue(std::uint8_t value, int timeoutMs);
    bool waitAck(int timeoutMs) { return waitForValue(0x2A, timeoutMs); }
    // The first byte received, whatever its value.
    bool waitByte(std::uint8_t& b, int timeoutMs);
    // Appends up to `count` bytes to out; true when all came in time.
    bool collect(int count, int timeoutMs, QByteArray& out);
    // Appends nonzero bytes to out until a 0x00; true when the 0x00 came in time.
    bool collectLine(int timeoutMs, QByteArray& out);

    // An exchange (command then answer) runs on this link; a periodic poll must not start one.
    bool exchangeBusy() const { return m_busy > 0; }
    class Exchange {
    public:
        explicit Exchange(SerialLink& l) : m_l(l) { ++m_l.m_busy; }
        ~Exchange() { --m_l.m_busy; }
        Exchange(const Exchange&) = delete;
        Exchange& operator=(const Exchange&) = delete;
    private:
        SerialLink& m_l;
    };

    // Reads the kernel counters now and reports grown ones through lineError().
    void pollLineErrors();
    // Tests replace the kernel source; it returns false when the port has no counters.
    using CounterSource = std::function<bool(LineCounters&)>;
    void setCounterSource(CounterSource source);

    // Captures fed with every byte received; the same as capture->attach(this) / attach(nullptr).
    void attachCapture(FrameCapture* capture);
    void detachCapture(FrameCapture* capture);

signals:
    // Bytes are waiting; not re-emitted while a handler of this signal is still running.
    void received(int count);
    void lineError(unsigned bits);
    // The system closed the link; emitted once, after the link is closed. The bytes received
    // before stay readable and get no received() of their own.
    void lost(const QString& error);

private:
    void onReadyRead();
    // Moves what the port holds into the link's buffer and feeds the captures.
    void drainPort();
    qint64 buffered() const { return m_rx.size() - m_rxPos; }
    bool takeByte(std::uint8_t& b);
    // After bytes were read or dropped: the overflow episode ends once half the buffer is free.
    void noteRoom()
    {
        if (m_overflowing && buffered() <= RxBufferSize / 2)
            m_overflowing = false;
    }
    // Runs events until step() returns true, the deadline passes or the link closes.
    bool waitUntil(int timeoutMs, const std::function<bool()>& step);
    bool readKernelCounters(LineCounters& c);

    QSerialPort* m_port = nullptr;
    QString m_path;
    QString m_error;
    QString m_name;
    bool m_lost = false;
    int m_portNumber = 0;
    int m_baud = 9600;
    bool m_rts = false;
    QByteArray m_rx;
    qint64 m_rxPos = 0;
    qint64 m_rxTotal = 0;
    bool m_overflowing = false;
    int m_busy = 0;
    bool m_inReceived = false;
    bool m_receivePending = false;
    bool m_haveCounters = false;
    bool m_countersTried = false;
    LineCounters m_counters;
    CounterSource m_counterSource;
    QList<QPointer<FrameCapture>> m_captures;
    friend class FrameCapture;
};

// Delivers the bytes found between a start marker and an end marker as one message, markers
// left out. 0x00 is delivered as a space (the battery frames' decoder reads 0x20 as absent);
// a start marker restarts the message; a message longer than maxLength is dropped and the
// capture waits for the next start marker.
class FrameCapture : public QObject {
    Q_OBJECT
public:
    FrameCapture(char startMarker, char endMarker, int maxLength = 256, QObject* parent = nullptr);
    ~FrameCapture() override;

    void setStartMarker(char m) { m_start = m; }
    void setEndMarker(char m) { m_end = m; }
    char startMarker() const { return m_start; }
    char endMarker() const { return m_end; }
    void setMaxLength(int n) { m_max = n; }
    void setActive(bool on);
    bool isActive() const { return m_active; }
    void reset();

    // Attaches to one link at a time; nullptr detaches.
    void attach(SerialLink* link);
    SerialLink* link() const { return m_link; }

    void feed(const QByteArray& bytes);

signals:
    void message(const QByteArray& data);

private:
    char m_start;
    char m_end;
    int m_max;
    bool m_active = true;
    bool m_inFrame = false;
    QByteArray m_buf;
    QPointer<SerialLink> m_link;
};

} // namespace plat
