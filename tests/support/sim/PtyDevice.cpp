/*
 * Simulates serial devices on a pseudo-terminal. A background thread polls the master side,
 * records what the program writes and hands each byte to onByte, which answers from command rules
 * or device-specific replies. Replies are queued steps that send bytes, wait, or stream bytes at a
 * set rate with pauses, and the thread writes out the result. State shared between the thread and
 * test calls sits under one mutex. A condition variable wakes waiters when bytes arrive or output
 * drains.
 */
#include "PtyDevice.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <random>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace sim {

// Only the low 8 bits of each value are kept, so 0x1FF becomes 0xFF.
QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray out;
    for (int v : b) out.append(char(v & 0xFF));
    return out;
}

qint64 threadCpuMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // CPU time of the calling thread alone, in whole milliseconds.
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

Step Step::send(std::initializer_list<int> b) { return send(::sim::bytes(b)); }

PtyDevice::PtyDevice() = default;

PtyDevice::~PtyDevice() { stop(); }

bool PtyDevice::start()
{
    // A second call returns true without reopening, so the path and thread stay the same.
    if (m_master >= 0) return true;
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B57600);
    cfsetospeed(&raw, B57600);
    // The terminal comes up raw at 57600 baud. name receives the slave's device path, which the
    // program opens.
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) return false;
    // Raw before the program opens, so nothing it sends is echoed or translated.
    ::tcsetattr(m_slave, TCSANOW, &raw);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    // The pipe lets other threads cut the thread's poll short. On failure both pty ends are closed
    // and reset, so the device counts as stopped.
    if (::pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        ::close(m_master);
        ::close(m_slave);
        m_master = m_slave = -1;
        return false;
    }
    m_path = QString::fromLocal8Bit(name);
    m_stopping = false;
    // The thread starts last, once every descriptor and m_path are in place.
    m_thread = std::thread([this] { run(); });
    return true;
}

void PtyDevice::stop()
{
    if (m_master < 0) return;
    // Setting the flag and then waking makes the thread leave its poll at once, instead of after a
    // timeout of up to 200 ms.
    m_stopping = true;
    wake();
    if (m_thread.joinable()) m_thread.join();
    ::close(m_master);
    ::close(m_slave);   // kept open so the master never sees a hang-up between program opens
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    // Reset to -1 so that start can open again and a second stop returns early.
    m_master = m_slave = -1;
    m_wake[0] = m_wake[1] = -1;
}

void PtyDevice::wake()
{
    if (m_wake[1] >= 0) {
        const char c = 1;
        // The byte's value is never read. A full pipe already holds a pending wake, so a failed
        // write needs no handling.
        [[maybe_unused]] auto n = ::write(m_wake[1], &c, 1);
    }
}

void PtyDevice::on(std::uint8_t command, const Reply& reply)
{
    std::lock_guard lock(m_mutex);
    // One reply per command byte; a later call for the same byte replaces the earlier one.
    m_rules[command] = reply;
}

void PtyDevice::clearRules()
{
    std::lock_guard lock(m_mutex);
    m_rules.clear();
}

void PtyDevice::play(const Reply& reply)
{
    {
        std::lock_guard lock(m_mutex);
        // When nothing is queued, a due time in the past is brought up to now, so the new steps
        // start immediately. A delay still in the future is kept.
        if (m_queue.empty() && m_nextDue < Clock::now()) m_nextDue = Clock::now();
        for (const auto& s : reply) m_queue.push_back(s);
    }
    wake();
}

bool PtyDevice::playRule(std::uint8_t b)
{
    // The reply is copied under the lock and queued after the lock is released, because play takes
    // the same mutex.
    Reply r;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_rules.find(b);
        if (it == m_rules.end()) return false;
        r = it->second;
    }
    play(r);
    return true;
}

// Default handling of a received byte: only a matching rule answers.
void PtyDevice::onByte(std::uint8_t b) { playRule(b); }

QByteArray PtyDevice::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

void PtyDevice::clearReceived()
{
    std::lock_guard lock(m_mutex);
    m_received.clear();
}

bool PtyDevice::waitReceived(int n, int ms) const
{
    std::unique_lock lock(m_mutex);
    // Waits until at least n bytes have arrived since the last clearReceived, or until ms passes;
    // false on timeout.
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_received.size() >= n; });
}

bool PtyDevice::waitIdle(int ms) const
{
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        // Idle means no queued steps, no bytes waiting to be written and no stream running. Bytes
        // already handed to the pty may still be unread by the program.
        return m_queue.empty() && m_out.isEmpty() && !m_streaming.load();
    });
}

void PtyDevice::processQueue(Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    // Steps run in order while the due time has passed. A Delay pushes the due time forward and so
    // ends the loop, while Send only appends to the output buffer.
    while (!m_queue.empty() && now >= m_nextDue) {
        Step s = m_queue.front();
        m_queue.pop_front();
        switch (s.kind) {
        case Step::Send:
            m_out.append(s.bytes);
            break;
        case Step::Delay:
            m_nextDue = now + std::chrono::milliseconds(s.ms);
            break;
        case Step::Stream:
            m_stream = s.bytes;
            m_streamPos = 0;
            // A rate below 1 is taken as 1 byte per second.
            m_streamRate = std::max(1, s.bytesPerSecond);
            m_pauses = s.pauses;
            m_nextPause = 0;
            m_paused = false;
            m_streamStart = now;
            m_partStart = 0;
            m_streamed = 0;
            // An empty stream ends at once, so waitIdle never waits on it.
            m_streaming = !m_stream.isEmpty();
            break;
        case Step::StopStream:
            m_stream.clear();
            m_streamPos = 0;
            m_pauses.clear();
            m_paused = false;
            m_streaming = false;
            break;
        }
    }
    // When a pause ends, the rate clock restarts from now and from the current position, so the
    // time spent paused is not owed as extra bytes.
    if (m_streaming && m_paused && now >= m_pauseEnd) {
        m_paused = false;
        ++m_nextPause;
        m_streamStart = now;
        m_partStart = m_streamPos;
    }
    if (m_streaming && !m_paused) {
        // The current part ends at the next pause's offset, capped at the stream size. When no
        // pause is left, it ends at the end of the stream.
        const qint64 end = m_nextPause < m_pauses.size() ? std::min<qint64>(m_pauses[m_nextPause].offset, m_stream.size())
                                                         : m_stream.size();
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - m_streamStart).count();
        // Bytes due are the part's start plus elapsed time times the rate, plus one so that a
        // part's first byte goes out at once. At 1000 bytes/s, 2.5 ms into a part starting at 0,
        // due is 0 + 2 + 1 = 3.
        const qint64 due = std::min<qint64>(end, m_partStart + elapsed * m_streamRate / 1000000 + 1);
        if (due > m_streamPos) {
            m_out.append(m_stream.mid(m_streamPos, due - m_streamPos));
            m_streamPos = due;
            m_streamed = due;
        }
        // Reaching the end of the stream stops it. Reaching a pause offset starts that pause's
        // wait.
        if (m_streamPos >= m_stream.size()) {
            m_streaming = false;
        } else if (m_streamPos >= end) {
            m_paused = true;
            m_pauseEnd = now + std::chrono::milliseconds(m_pauses[m_nextPause].ms);
        }
    }
}

void PtyDevice::writeOut()
{
    std::lock_guard lock(m_mutex);
    while (!m_out.isEmpty()) {
        const ssize_t n = ::write(m_master, m_out.constData(), size_t(m_out.size()));
        if (n <= 0) break;   // the pty is full: the rest waits
        m_out.remove(0, n);
    }
    // waitIdle waiters are woken only once every queued step and streamed byte has been handed to
    // the pty.
    if (m_out.isEmpty() && m_queue.empty() && !m_streaming) m_cv.notify_all();
}

void PtyDevice::run()
{
    while (!m_stopping) {
        // With no queued step the poll still returns every 200 ms at most to recheck m_stopping. A
        // queued step shortens the timeout to its due time.
        int timeout = 200;
        bool wantOut = false;
        {
            std::lock_guard lock(m_mutex);
            const auto now = Clock::now();
            if (!m_queue.empty()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_nextDue - now).count();
                timeout = int(std::clamp<long long>(left, 0, 200));
            }
            // While streaming, waking every 2 ms keeps the output close to its byte rate.
            if (m_streaming) timeout = std::min(timeout, 2);
            wantOut = !m_out.isEmpty();
        }
        // POLLOUT is requested only when bytes are waiting; otherwise poll would return at once on
        // every writable pty.
        pollfd fds[2] = {{m_master, short(POLLIN | (wantOut ? POLLOUT : 0)), 0}, {m_wake[0], POLLIN, 0}};
        const int r = ::poll(fds, 2, timeout);
        if (r < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            char buf[64];
            // Drains every wake byte, since a wake serves only to end the poll early.
            while (::read(m_wake[0], buf, sizeof buf) > 0) {}
        }
        if (fds[0].revents & POLLIN) {
            char buf[4096];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0) {
                {
                    std::lock_guard lock(m_mutex);
                    m_received.append(buf, n);
                }
                // Waiters are notified before the bytes are handled, so waitReceived can return
                // while replies are still being queued.
                m_cv.notify_all();
                // Bytes are handed over outside the lock, because the byte handlers and playRule
                // take the mutex themselves.
                for (ssize_t i = 0; i < n; ++i) onByte(std::uint8_t(buf[i]));
            }
        }
        // After every wake, whether from input, a wake byte or the timeout, the queue and stream
        // advance and pending output is written.
        processQueue(Clock::now());
        writeOut();
    }
}

// ---------------------------------------------------------------------------------------------

QByteArray Penetrometer::readFrame(const QByteArray& block, int checkDelta)
{
    // A frame is a length byte, the block, then the block's byte sum plus checkDelta, mod 256.
    // Block 01 02 03 gives 03 01 02 03 06, and a checkDelta of 1 makes the last byte 07.
    int sum = 0;
    for (char c : block) sum += std::uint8_t(c);
    QByteArray f;
    f.append(char(block.size()));
    f.append(block);
    f.append(char((sum + checkDelta) & 0xFF));
    return f;
}

Penetrometer::Penetrometer()
{
    // The configuration block that 0xD4 returns until setConfigBlock replaces it.
    m_config = bytes({0x54, 0x00, 0xAB, 0x37, 0x00, 0xA5, 0x6E, 0x0C, 0xB3, 0x00, 0x14, 0x02, 0x80,
                      0x02, 0xEE, 0x03, 0x41, 0x42, 0x43});
}

void Penetrometer::setFirmwareLine(const QByteArray& line)
{
    std::lock_guard lock(m_mutex);
    m_firmware = line;
}

void Penetrometer::setConfigBlock(const QByteArray& block)
{
    std::lock_guard lock(m_mutex);
    m_config = block;
}

void Penetrometer::setCheckError(int delta)
{
    std::lock_guard lock(m_mutex);
    m_checkDelta = delta;
}

void Penetrometer::setImpulses(const QByteArray& data, int bytesPerSecond)
{
    std::lock_guard lock(m_mutex);
    m_impulses = data;
    m_rodPauses.clear();
    m_rate = bytesPerSecond;
}

void Penetrometer::setRods(const QList<QByteArray>& rods, int bytesPerSecond, int pauseMs)
{
    std::lock_guard lock(m_mutex);
    m_impulses.clear();
    m_rodPauses.clear();
    for (const QByteArray& rod : rods) {
        // Every rod after the first is preceded by a pause at the offset where it starts. Rods of
        // 100 and 50 bytes give one pause of pauseMs at offset 100.
        if (!m_impulses.isEmpty()) m_rodPauses.push_back({m_impulses.size(), pauseMs});
        m_impulses += rod;
    }
    m_rate = bytesPerSecond;
}

QByteArray Penetrometer::configBlock() const
{
    std::lock_guard lock(m_mutex);
    return m_config;
}

bool Penetrometer::loadImpulseFile(const QString& fileName, int bytesPerSecond)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return false;
    setImpulses(f.readAll(), bytesPerSecond);
    return true;
}

void Penetrometer::setAckWrites(bool on)
{
    std::lock_guard lock(m_mutex);
    m_ackWrites = on;
}

QByteArray Penetrometer::writtenBlock() const
{
    std::lock_guard lock(m_mutex);
    return m_written;
}

int Penetrometer::writeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_writeCount;
}

void Penetrometer::onByte(std::uint8_t b)
{
    // m_frameState is -1 outside a write frame and 0 while the length byte is awaited. After that
    // it counts the bytes still to come.
    if (m_frameState >= 0) {
        m_frame.append(char(b));
        // A length byte of 3 sets the count to 4: three data bytes, then the checksum byte.
        if (m_frameState == 0) m_frameState = b + 1;   // the length came: data then sum
        else if (--m_frameState == 0) {
            const QByteArray data = m_frame.mid(1, m_frame.size() - 2);
            int sum = 0;
            for (char c : data) sum += std::uint8_t(c);
            // The checksum is the low byte of the data's sum, the rule readFrame uses when
            // checkDelta is zero.
            const bool ok = (sum & 0xFF) == std::uint8_t(m_frame.back());
            bool ack;
            {
                std::lock_guard lock(m_mutex);
                if (ok) {
                    m_written = data;
                    ++m_writeCount;
                }
                // A bad checksum, or acknowledgements turned off, leaves the frame unanswered. A
                // good frame is stored either way.
                ack = ok && m_ackWrites;
            }
            m_frameState = -1;
            m_frame.clear();
            if (ack) play({Step::send({0x2A})});
        }
        return;
    }
    // A rule set with on() for this byte takes the place of the built-in replies below.
    if (playRule(b)) return;
    QByteArray fw, frame, impulses;
    std::vector<Pause> pauses;
    int rate;
    {
        std::lock_guard lock(m_mutex);
        fw = m_firmware;
        // Values are copied under the lock so that test-thread setters cannot change them in the
        // middle of a reply. The frame uses the current check error.
        frame = readFrame(m_config, m_checkDelta);
        impulses = m_impulses;
        pauses = m_rodPauses;
        rate = m_rate;
    }
    switch (b) {
    // Any running stream is dropped before the reply byte goes out.
    case 0xDA: play({Step::stopStream(), Step::send({0x2A})}); break;
    case 0xC0: play({Step::send(QByteArray(1, 0x2A) + fw + QByteArray(1, 0))}); break;
    case 0xD4: play({Step::send(QByteArray(1, 0x2A) + frame)}); break;
    case 0xD1:
        // The bytes that follow go to the frame branch above instead of being read as commands.
        m_frameState = 0;
        m_frame.clear();
        break;
    // The program purges the link once the start is acknowledged: the stream comes a moment later.
    case 0xD8: play({Step::send({0x2A}), Step::delay(300), Step::stream(impulses, rate, pauses)}); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------

AcquisitionUnit::AcquisitionUnit() { setBattery(12345, 500, 4000, 100); }

void AcquisitionUnit::setFirmwareLine(const QByteArray& line)
{
    std::lock_guard lock(m_mutex);
    m_firmware = line;
}

void AcquisitionUnit::setBattery(int w0, int w1, int w2, int w3)
{
    std::lock_guard lock(m_mutex);
    m_battery.clear();
    for (int w : {w0, w1, w2, w3}) {
        // Each word goes out high byte first: 12345 gives 30 39.
        m_battery.append(char((w >> 8) & 0xFF));
        m_battery.append(char(w & 0xFF));
    }
}

int AcquisitionUnit::batteryPolls() const
{
    std::lock_guard lock(m_mutex);
    return m_polls;
}

void AcquisitionUnit::onByte(std::uint8_t b)
{
    // The poll is counted before rules are consulted, so a 0xC6 answered by a rule still counts.
    if (b == 0xC6) {
        std::lock_guard lock(m_mutex);
        ++m_polls;
    }
    if (playRule(b)) return;
    QByteArray fw, batt;
    {
        std::lock_guard lock(m_mutex);
        fw = m_firmware;
        batt = m_battery;
    }
    // Both replies are built from copies taken under the lock, so they go out as they were when
    // the byte arrived.
    if (b == 0xC0) play({Step::send(QByteArray(1, 0x2A) + fw + QByteArray(1, 0))});
    else if (b == 0xC6) play({Step::send(QByteArray(1, char(0xC6)) + batt)});
}

// ---------------------------------------------------------------------------------------------

QByteArray BatteryUnit::message(const QByteArray& first13)
{
    // At most 13 bytes are kept; the XOR of all bytes except spaces is then appended as the last
    // byte.
    QByteArray m = first13.left(13);
    std::uint8_t x = 0;
    for (char c : m)
        if (std::uint8_t(c) != 0x20) x ^= std::uint8_t(c);
    m.append(char(x));
    return m;
}

QByteArray BatteryUnit::frame(const QByteArray& message14)
{
    return QByteArray(1, 0x16) + message14 + QByteArray(1, 0x04);
}

// ---------------------------------------------------------------------------------------------

void DataBox::dump(const QByteArray& text, unsigned seed, int maxChunk)
{
    // A fixed seed gives the same chunking on every run, so a failing case repeats exactly.
    std::minstd_rand rng(seed);
    Reply reply;
    for (qsizetype pos = 0; pos < text.size();) {
        // Chunks are 1 to maxChunk bytes, and the last may be shorter. Each is followed by a 0 to
        // 2 ms delay. A maxChunk below 1 is taken as 1, so one byte goes out at a time.
        const qsizetype n = 1 + qsizetype(rng() % unsigned(std::max(1, maxChunk)));
        reply.push_back(Step::send(text.mid(pos, n)));
        reply.push_back(Step::delay(int(rng() % 3)));
        pos += n;
    }
    play(reply);
}

} // namespace sim
