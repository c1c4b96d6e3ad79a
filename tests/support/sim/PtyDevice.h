#pragma once
// Simulated serial devices on pseudo-terminals. The program opens path() like a real port; the
// device runs on its own thread and answers command bytes from a script of replies made of
// byte sends, delays and paced streams. Silence is a command without a reply; junk is just
// more bytes in a send.
#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace sim {

// A silence of ms inside a stream, before the byte at offset.
struct Pause {
    qint64 offset = 0;
    int ms = 0;
};

struct Step {
    enum Kind { Send, Delay, Stream, StopStream } kind = Send;
    QByteArray bytes;
    int ms = 0;
    int bytesPerSecond = 0;
    std::vector<Pause> pauses;   // by offset

    static Step send(const QByteArray& b) { return {Send, b, 0, 0, {}}; }
    static Step send(std::initializer_list<int> b);
    static Step delay(int ms) { return {Delay, {}, ms, 0, {}}; }
    // Starts a background stream paced at bytesPerSecond, silent at the pauses; replies keep
    // going meanwhile.
    static Step stream(const QByteArray& b, int bytesPerSecond, std::vector<Pause> pauses = {})
    {
        return {Stream, b, 0, bytesPerSecond, std::move(pauses)};
    }
    static Step stopStream() { return {StopStream, {}, 0, 0, {}}; }
};
using Reply = std::vector<Step>;

QByteArray bytes(std::initializer_list<int> b);

// CPU time of the calling thread in ms: a wait that sleeps adds little, a spinning one a lot.
qint64 threadCpuMs();

class PtyDevice {
public:
    PtyDevice();
    virtual ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    // Opens the pty pair in raw mode and starts the device thread.
    bool start();
    // A subclass that answers in onByte() calls it from its own destructor.
    void stop();
    // The device path the program opens (e.g. "/dev/pts/7").
    QString path() const { return m_path; }

    // The reply to a command byte; an empty reply is silence. Replaces the device's own answer.
    void on(std::uint8_t command, const Reply& reply);
    void clearRules();
    // Queues a reply now, as if a command had asked for it.
    void play(const Reply& reply);
    void send(const QByteArray& b) { play({Step::send(b)}); }

    // Every byte the program sent, in order.
    QByteArray received() const;
    void clearReceived();
    // Blocks the calling thread until at least n bytes were received or ms passed.
    bool waitReceived(int n, int ms) const;
    // Bytes of the current or last stream already written.
    qint64 streamed() const { return m_streamed.load(); }
    bool streaming() const { return m_streaming.load(); }
    // Blocks until the queued replies and the stream are all written or ms passed.
    bool waitIdle(int ms) const;

protected:
    // Called on the device thread for each byte the program sent. The default answers from the
    // rules and ignores other bytes.
    virtual void onByte(std::uint8_t b);
    // A rule for b exists: queue it and return true.
    bool playRule(std::uint8_t b);
    mutable std::mutex m_mutex;   // guards the fields subclasses keep for their answers too

private:
    using Clock = std::chrono::steady_clock;
    void run();
    void processQueue(Clock::time_point now);
    void writeOut();
    void wake();

    int m_master = -1;
    int m_slave = -1;
    int m_wake[2] = {-1, -1};
    QString m_path;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};

    std::map<std::uint8_t, Reply> m_rules;
    std::deque<Step> m_queue;
    Clock::time_point m_nextDue{};
    QByteArray m_out;              // written as the pty takes it

    QByteArray m_stream;
    qint64 m_streamPos = 0;
    int m_streamRate = 0;
    std::vector<Pause> m_pauses;
    std::size_t m_nextPause = 0;
    bool m_paused = false;
    Clock::time_point m_pauseEnd{};
    Clock::time_point m_streamStart{};   // of the part since the last pause
    qint64 m_partStart = 0;
    std::atomic<qint64> m_streamed{0};
    std::atomic<bool> m_streaming{false};

    QByteArray m_received;
    mutable std::condition_variable m_cv;
};

// The penetrometer's measures link: acknowledges DA, D8 (then streams the impulse bytes),
// answers C0 with its firmware line, D4 with its configuration block and takes D1 frames.
class Penetrometer : public PtyDevice {
public:
    Penetrometer();
    // Stops the device thread before this class's members and onByte() go away.
    ~Penetrometer() override { stop(); }
    void setFirmwareLine(const QByteArray& line);
    // The data of the configuration read frame (without length and check).
    void setConfigBlock(const QByteArray& block);
    // Added to the check byte of the read frame (a wrong check when not 0).
    void setCheckError(int delta);
    // Impulse bytes streamed after acknowledging CmdModeAcquisition.
    void setImpulses(const QByteArray& data, int bytesPerSecond = 5760);
    // A test of several rods instead: each rod streamed after a silence of pauseMs, as the
    // operator fits the next rod, so the program ends the rod in between.
    void setRods(const QList<QByteArray>& rods, int bytesPerSecond, int pauseMs);
    QByteArray configBlock() const;
    bool loadImpulseFile(const QString& fileName, int bytesPerSecond = 5760);
    // Whether a well-formed D1 frame is acknowledged.
    void setAckWrites(bool on);
    // Data of the last D1 frame taken, and how many were taken.
    QByteArray writtenBlock() const;
    int writeCount() const;
    // Standard frame of a configuration block: L, data, sum.
    static QByteArray readFrame(const QByteArray& block, int checkDelta = 0);

protected:
    void onByte(std::uint8_t b) override;

private:
    QByteArray m_firmware = "01.02.03";
    QByteArray m_config;
    int m_checkDelta = 0;
    QByteArray m_impulses;
    std::vector<Pause> m_rodPauses;
    int m_rate = 5760;
    bool m_ackWrites = true;
    QByteArray m_written;
    int m_writeCount = 0;
    // D1 frame being taken: -1 idle, else the bytes still expected (length first).
    int m_frameState = -1;
    QByteArray m_frame;
};

// The acquisition unit (console) link: firmware line on C0, battery words on C6 after the echo.
class AcquisitionUnit : public PtyDevice {
public:
    AcquisitionUnit();
    ~AcquisitionUnit() override { stop(); }
    void setFirmwareLine(const QByteArray& line);
    // Four big-endian words: internal V, internal A, penetrometer V, penetrometer A (mV, mA).
    void setBattery(int w0, int w1, int w2, int w3);
    int batteryPolls() const;

protected:
    void onByte(std::uint8_t b) override;

private:
    QByteArray m_firmware = "01.04.07";
    QByteArray m_battery;
    int m_polls = 0;
};

// The battery-management unit: sends framed messages of 14 bytes between 0x16 and 0x04.
class BatteryUnit : public PtyDevice {
public:
    // A message with its check byte 13 computed: bytes 0..12 given, XOR skipping 0x20.
    static QByteArray message(const QByteArray& first13);
    static QByteArray frame(const QByteArray& message14);
    void sendMessage(const QByteArray& message14) { send(frame(message14)); }
};

// The data box: takes no command; when told, it dumps its stored tests as text. The dump goes out
// in chunks of 1 to maxChunk bytes (sizes from the seed) with a pause of up to 2 ms between them,
// as a serial adapter hands bytes over.
class DataBox : public PtyDevice {
public:
    void dump(const QByteArray& text, unsigned seed = 1, int maxChunk = 64);
};

} // namespace sim
