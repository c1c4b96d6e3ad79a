#pragma once
// Builds penetrometer impulse streams for tests: one byte per impulse, bit 7 the direction,
// bits 0-6 the delay. Tracks the counter the decoder will reach after each byte.
#include <QByteArray>
#include <QList>

namespace testsupport {

class ImpulseStreamBuilder {
public:
    explicit ImpulseStreamBuilder(int base = 10) : m_base(base) {}

    // n bytes forward with delay v.
    ImpulseStreamBuilder& steady(int n, int v = -1);
    // Forward until the next byte lands on counter position pos.
    ImpulseStreamBuilder& steadyTo(int pos);
    // One forward byte whose delay rises above the steady delay.
    ImpulseStreamBuilder& spike(int v = 40);
    // Forward to pos - 1, then a spike landing at pos.
    ImpulseStreamBuilder& spikeAt(int pos, int v = 40);
    // Forward until the next byte lands on pos, each delay the base plus -1, 0 or +1 from a fixed
    // pseudo-random sequence, as a real sensor's delays jitter (plain repeats compress far faster).
    ImpulseStreamBuilder& jitterTo(int pos);
    // n bytes backward.
    ImpulseStreamBuilder& back(int n);

    int position() const { return m_pos; }
    const QByteArray& bytes() const { return m_bytes; }

private:
    int m_base;
    int m_pos = 0;
    unsigned m_seed = 12345;
    QByteArray m_bytes;
};

// A test as a penetrometer with the given impulse count N and factor F streams it: the bytes of
// each rod (the counter starts again at every rod), rods of 1 m, 2.2 m in all, through a
// trench's layers: topsoil (about 40 mm a blow), backfill (20 mm) with a loose lift from 1.0 to
// 1.25 m (45 mm), denser backfill (16 mm) and natural ground from 1.9 m (10 mm); each blow
// varies by up to a quarter, the sensor's delays jitter. The same stream every time.
QList<QByteArray> fieldTestRods(int nbImpuls, int facteur);

} // namespace testsupport
