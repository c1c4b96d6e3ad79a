/*
 * Turns the penetrometer's impulse bytes into blows. process() runs a counter from each byte's top
 * bit and a rise from its low seven bits over a 31-byte window. It tracks the peak rise, turns the
 * gap between peaks into a penetration, and reports through the optional Events. resetForRod()
 * must run before bytes count, since process() returns early while not running. Each measured
 * penetration also feeds the shared BlowHistory, whose mean stands in for an overrun blow.
 */
#include "devices/ImpulseDecoder.h"

#include "model/TextNumbers.h"
#include "platform/Numbers.h"

#include <algorithm>

// Shifts out the oldest value so m_last stays oldest first.
void BlowHistory::push(double p)
{
    m_last[0] = m_last[1];
    m_last[1] = m_last[2];
    m_last[2] = p;
}

namespace {
QString oneDecimal(double v, QChar sep)
{
    return plat::FormatFloat(QStringLiteral("0.0"), v, sep);
}
}

QString DecodedBlow::penetrationText() const
{
    QString s = FormatFloatDot(QStringLiteral("0.0"), p);
    // A small negative penetration such as -0.04 would print as "-0.0"; the measure line keeps
    // "0.0".
    if (s == QLatin1String("-0.0"))
        s = QStringLiteral("0.0");
    return s;
}

QString DecodedBlow::measureLine() const
{
    return penetrationText() + u'=' + QString::number(rod);
}

QString DecodedBlow::memoLine(QChar sep) const
{
    return QStringLiteral("Tige %1, Xc=%2, P=%3, %4 (%5) %6")
        .arg(rod)
        .arg(oneDecimal(p, sep).rightJustified(4))
        .arg(oneDecimal(depthMm, sep).rightJustified(4))
        .arg(QString::number(sincePrevious).rightJustified(5))
        .arg(QString::number(sinceRodStart).rightJustified(5))
        .arg(QString::number(position).rightJustified(5));
}

ImpulseDecoder::ImpulseDecoder(BlowHistory& history, Events* events)
    : m_history(history), m_events(events)
{
}

int ImpulseDecoder::stepOf(int n)
{
    if (n < 0)
        return 0;
    int q = n / 10;
    const int r = n % 10;
    // Half to even: 25 gives 2 and 35 gives 4.
    if (r > 5 || (r == 5 && (q & 1)))
        ++q;
    return q;
}

void ImpulseDecoder::startRun()
{
    m_depthMm = 0.0;
    m_rod = 1;
    clearRaw();
}

void ImpulseDecoder::resetForRod()
{
    // In debug mode, a rod after the first keeps the counter and measures gaps from its current
    // value.
    if (!m_debug || m_rod == 1) {
        m_cnt = 0;
        m_peakVal = 0;
        m_peakPos = 0;
        m_prevBlow = 0;
        m_rodStart = 0;
    } else {
        // Replayed rods continue the counter.
        m_peakPos = m_cnt;
        m_prevBlow = m_cnt;
        m_peakVal = 0;
        m_rodStart = 0;
    }
    m_hist.fill(0);
    m_running = true;
}

void ImpulseDecoder::record(DecodedBlow blow)
{
    blow.rod = m_rod;
    m_depthMm += blow.p;
    blow.depthMm = m_depthMm;
    if (m_events)
        m_events->blowRecorded(blow);
    // Auto stop needs Events, since motorStop is the only way the decoder can act.
    if (m_autoStop && m_depthMm / 1000.0 >= m_target && m_events)
        m_events->motorStop();
}

void ImpulseDecoder::process(std::uint8_t b)
{
    m_cnt += (b & 0x80) ? 1 : -1;
    if (m_cnt < 0)
        m_cnt = 0;
    if (!m_running)
        return;
    if (m_events)
        m_events->stopSilenceTimer();

    // Rise over the window: the low seven bits against the value 30 bytes earlier, with rises
    // above 5 doubled.
    const int v = b & 0x7F;
    std::copy(m_hist.begin() + 1, m_hist.end(), m_hist.begin());
    m_hist[HistoryLength - 1] = v;
    const int o = m_hist[0];
    int d = std::max(0, v - o);
    if (d > 5)
        d *= 2;

    if (m_debug && m_events)
        m_events->delayPoint(m_cnt, d);
    if (m_storeRaw && m_raw.size() < RawCapacity)
        m_raw.append(char(b));

    if (m_cnt % 100 == 0 && m_events) {
        m_events->counterTick(m_cnt);
        // The messages let through may have ended the rod or closed the form.
        if (!m_running)
            return;
    }

    const qint64 n = m_const.nbImpuls;
    const qint64 cnt = m_cnt;

    if (d > m_const.seuil && cnt > 100 && (m_prevBlow == 0 || cnt > qint64(m_prevBlow) + 2500)) {
        if (m_events)
            m_events->lampOn();
        if (d > m_peakVal) {
            m_peakPos = m_cnt;
            m_peakVal = d;
        }
        // When the peak is new this leaves it at cnt. A later equal rise moves the position
        // halfway towards the later sample.
        if (d == m_peakVal)
            m_peakPos = int((qint64(m_peakPos) + cnt) / 2);
    }

    // Thresholds compared in tenths of an impulse, so N * 0.1 never goes through a double.
    if (d < m_peakVal && 10 * (cnt - m_prevBlow) >= n) {
        // The first peak of a rod only marks its start; no blow comes from it.
        if (m_rodStart <= 0) {
            m_rodStart = m_peakPos;
        } else {
            const qint64 step = stepOf(m_const.nbImpuls);
            qint64 prev = m_prevBlow;
            qint64 k = 0;
            // The gap beyond N/10 + 30 impulses, in tenths. Each whole step of excess counts as a
            // missed cycle.
            const qint64 over = 10 * (qint64(m_peakPos) - prev) - (n + 300);
            if (over > 0 && step > 0) {
                // Whole missed cycles, in closed form (the same as stepping one cycle at a time).
                k = (over + 10 * step - 1) / (10 * step);
                prev += k * step;
            }
            const qint64 g = m_peakPos - prev;
            if (g > 2500) {
                // With N = 40000, F = 100 and a gap of 7000, k is 1 and g is 3000, so p =
                // 1000·100/10000/2 = 5 mm.
                double p = (n * 0.1 - double(g)) * m_const.facteur / 10000.0 / double(k + 1);
                if (p < -5.0)
                    p = 0.0;
                DecodedBlow blow;
                blow.p = p;
                blow.chartP = p;
                blow.sincePrevious = int(g);
                blow.sinceRodStart = m_peakPos - m_rodStart;
                blow.position = m_peakPos;
                m_history.push(p);
                record(blow);
                if (m_debug && m_events)
                    m_events->afterBlow();
            }
        }
        // prevBlow and peakVal are reset whether or not the gap made a blow.
        m_prevBlow = m_peakPos;
        m_peakVal = 0;
    }

    if (!m_running)
        return;

    // Overrun: no blow within N/3 impulses ends the rod with an estimated blow. Its chart value is
    // kept at 0 or above.
    if (cnt - m_prevBlow > n / 3) {
        DecodedBlow blow;
        blow.p = m_history.mean();
        blow.chartP = std::max(blow.p, 0.0);
        blow.estimated = true;
        blow.sincePrevious = m_cnt - m_prevBlow;
        blow.sinceRodStart = m_cnt - m_rodStart;
        blow.position = m_cnt;
        record(blow);
        if (m_events)
            m_events->endOfRod();
    }

    // The silence timer is restarted only after the first 100 impulses.
    if (m_running && m_cnt > 100 && m_events)
        m_events->startSilenceTimer();
}
