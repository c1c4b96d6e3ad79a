#pragma once
// Turns the penetrometer's impulse stream into blows, one byte at a time.
// No widget here: the acquisition session, the decode tool and the tests drive it alike.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

// Penetrations of the three most recent blows. Lives as long as the program (the main window
// keeps it), so the first estimated blow of a test may come from the previous test's blows.
class BlowHistory {
public:
    void push(double p);
    double mean() const { return (m_last[0] + m_last[1] + m_last[2]) / 3.0; }
    void clear() { m_last = {0.0, 0.0, 0.0}; }
    const std::array<double, 3>& values() const { return m_last; }

private:
    std::array<double, 3> m_last{0.0, 0.0, 0.0};   // oldest first
};

// One recorded blow, as the acquisition shows it and the new test keeps it.
struct DecodedBlow {
    double p = 0.0;            // penetration, mm
    double chartP = 0.0;       // penetration drawn on the chart
    double depthMm = 0.0;      // cumulated depth after this blow
    int rod = 1;
    int sincePrevious = 0;     // impulses from the previous blow to the peak
    int sinceRodStart = 0;     // impulses from the rod start to the peak
    int position = 0;          // peak position
    bool estimated = false;    // overrun: mean of the last three blows

    // P in "0.0" with a point, as the test's measures keep it.
    QString penetrationText() const;
    // "P=rod", the test's measure line of this blow.
    QString measureLine() const;
    // "Tige %d, Xc=%4.1f, P=%4.1f, %5d (%5d) %5d" with the given decimal separator.
    QString memoLine(QChar decimalSeparator) const;
};

class ImpulseDecoder {
public:
    static constexpr int RawCapacity = 4000000;
    static constexpr int HistoryLength = 31;

    struct Constants {
        int nbImpuls = 0;      // N
        int facteur = 0;       // F
        int seuil = 0;         // S
    };

    // What the decoder asks of its owner. Every call is optional.
    class Events {
    public:
        virtual ~Events() = default;
        virtual void stopSilenceTimer() {}
        virtual void startSilenceTimer() {}
        virtual void delayPoint(int /*position*/, int /*rise*/) {}   // debug chart only
        // Every 100 impulses: show the counter, refresh the gauge, let messages run.
        virtual void counterTick(int /*counter*/) {}
        virtual void lampOn() {}
        virtual void blowRecorded(const DecodedBlow& /*blow*/) {}
        virtual void motorStop() {}
        // After a measured blow in debug mode: let messages run.
        virtual void afterBlow() {}
        // Rod end by overrun; the owner runs its rod-end dialog.
        virtual void endOfRod() {}
    };

    ImpulseDecoder(BlowHistory& history, Events* events = nullptr);

    void setEvents(Events* events) { m_events = events; }
    void setConstants(const Constants& c) { m_const = c; }
    const Constants& constants() const { return m_const; }
    void setDebug(bool on) { m_debug = on; }
    void setStoreRaw(bool on) { m_storeRaw = on; }
    void setAutoStop(bool on, double targetMetres) { m_autoStop = on; m_target = targetMetres; }

    // N/10 rounded half to even: the length of one blow cycle in impulses.
    static int stepOf(int nbImpuls);
    // False when the constants would make the decoder useless (a step below 1).
    bool constantsUsable() const { return stepOf(m_const.nbImpuls) >= 1; }

    // Start of a run: depth 0, rod 1, raw buffer empty.
    void startRun();
    // Prepares the decoder for a rod and sets it running. The owner purges its link around it.
    void resetForRod();
    void stop() { m_running = false; }
    void setRunning(bool on) { m_running = on; }
    void nextRod() { ++m_rod; }
    void setRod(int rod) { m_rod = rod; }

    // Decodes one stream byte.
    void process(std::uint8_t b);

    bool running() const { return m_running; }
    int counter() const { return m_cnt; }
    int rod() const { return m_rod; }
    double depthMm() const { return m_depthMm; }
    int rodStart() const { return m_rodStart; }
    int previousBlow() const { return m_prevBlow; }
    int peakValue() const { return m_peakVal; }
    int peakPosition() const { return m_peakPos; }

    // Raw bytes of the current rod (at most RawCapacity).
    const QByteArray& raw() const { return m_raw; }
    // Emptied without giving back the room reserved once per show.
    void clearRaw() { m_raw.resize(0); }
    void releaseRaw() { m_raw = QByteArray(); }
    void reserveRaw() { m_raw.resize(0); m_raw.reserve(RawCapacity); }

private:
    void record(DecodedBlow blow);

    BlowHistory& m_history;
    Events* m_events = nullptr;
    Constants m_const;
    bool m_debug = false;
    bool m_storeRaw = false;
    bool m_autoStop = false;
    double m_target = 0.0;

    bool m_running = false;
    int m_cnt = 0;
    std::array<int, HistoryLength> m_hist{};
    int m_peakVal = 0;
    int m_peakPos = 0;
    int m_prevBlow = 0;
    int m_rodStart = 0;
    double m_depthMm = 0.0;
    int m_rod = 1;
    QByteArray m_raw;
};
