#include "support/ImpulseStreamBuilder.h"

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

} // namespace testsupport
