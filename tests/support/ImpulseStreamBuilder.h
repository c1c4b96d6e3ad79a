#pragma once
// Builds penetrometer impulse streams for tests: one byte per impulse, bit 7 the direction,
// bits 0-6 the delay. Tracks the counter the decoder will reach after each byte.
#include <QByteArray>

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

} // namespace testsupport
