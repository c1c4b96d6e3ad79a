// Included by the devsim tool too, which links no test library.
#include "ImpulseStreamBuilder.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace testsupport {

ImpulseStreamBuilder& ImpulseStreamBuilder::steady(int n, int v)
{
    const char b = char(0x80 | ((v < 0 ? m_base : v) & 0x7F));
    m_bytes.append(qsizetype(n > 0 ? n : 0), b);
    m_pos += n > 0 ? n : 0;
    return *this;
}

ImpulseStreamBuilder& ImpulseStreamBuilder::steadyTo(int pos)
{
    return steady(pos - 1 - m_pos);
}

ImpulseStreamBuilder& ImpulseStreamBuilder::jitterTo(int pos)
{
    while (m_pos < pos - 1) {
        m_seed = m_seed * 1664525u + 1013904223u;
        const int v = m_base - 1 + int((m_seed >> 24) % 3);
        m_bytes.append(char(0x80 | (v & 0x7F)));
        ++m_pos;
    }
    return *this;
}

ImpulseStreamBuilder& ImpulseStreamBuilder::spike(int v)
{
    m_bytes.append(char(0x80 | (v & 0x7F)));
    ++m_pos;
    return *this;
}

ImpulseStreamBuilder& ImpulseStreamBuilder::spikeAt(int pos, int v)
{
    steadyTo(pos);
    return spike(v);
}

ImpulseStreamBuilder& ImpulseStreamBuilder::back(int n)
{
    m_bytes.append(qsizetype(n > 0 ? n : 0), char(m_base & 0x7F));
    m_pos -= n;
    if (m_pos < 0)
        m_pos = 0;
    return *this;
}

QList<QByteArray> fieldTestRods(int nbImpuls, int facteur)
{
    struct Layer {
        double bottomMm;
        double mmPerBlow;
    };
    const Layer layers[] = {{250, 40}, {1000, 20}, {1250, 45}, {1900, 16}, {2200, 10}};
    constexpr double RodMm = 1000;
    const double cycle = nbImpuls * 0.1;   // impulses of one blow that does not sink
    unsigned seed = 20240315;
    auto unit = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };

    QList<QByteArray> rods;
    double depth = 0;
    while (depth < layers[std::size(layers) - 1].bottomMm) {
        // The rod's first peak only marks its start; each later peak is a blow, its distance from
        // the previous one short of a full cycle by the penetration.
        ImpulseStreamBuilder b;
        int peak = 1500;
        b.jitterTo(peak).spike(35 + int(unit() * 20));
        const double rodEnd = std::min(depth + RodMm, layers[std::size(layers) - 1].bottomMm);
        while (depth < rodEnd) {
            double perBlow = layers[0].mmPerBlow;
            for (const Layer& l : layers)
                if (depth < l.bottomMm) {
                    perBlow = l.mmPerBlow;
                    break;
                }
            const double p = perBlow * (0.75 + 0.5 * unit());
            const int g = int(std::lround(cycle - p * 10000.0 / facteur));
            depth += (cycle - g) * facteur / 10000.0;
            peak += g;
            b.jitterTo(peak).spike(35 + int(unit() * 20));
        }
        // Past the last peak by more than the rest of its cycle, so the last blow counts too.
        b.jitterTo(peak + 600);
        rods.append(b.bytes());
    }
    return rods;
}

} // namespace testsupport
