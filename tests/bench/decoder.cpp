// Decoder throughput against the measures link's line rate (57,600 baud, 5,760 bytes a second):
// the time to decode a second of the link's bytes, which must stay well under that second.
#include "devices/ImpulseDecoder.h"
#include "support/ImpulseStreamBuilder.h"
#include "Figures.h"

#include <QElapsedTimer>
#include <vector>

namespace {
// Counts blows so the work cannot be optimised away; rods end on overrun.
struct Sink : ImpulseDecoder::Events {
    ImpulseDecoder* dec = nullptr;
    qint64 blows = 0;
    void blowRecorded(const DecodedBlow&) override { ++blows; }
    void endOfRod() override
    {
        dec->nextRod();
        dec->resetForRod();
    }
};
}

int main()
{
    // One rod of regular blows, 4,000 impulses apart.
    testsupport::ImpulseStreamBuilder b;
    for (int pos = 4300; pos < 200000; pos += 4000)
        b.spikeAt(pos);
    b.steady(1000);
    const QByteArray rod = b.bytes();

    BlowHistory history;
    Sink sink;
    ImpulseDecoder dec(history, &sink);
    sink.dec = &dec;
    dec.setConstants({42350, 3251, 20});
    dec.setStoreRaw(true);
    dec.startRun();

    // Seven timed passes of 50 rods each.
    std::vector<double> perSecond;
    for (int pass = 0; pass < 7; ++pass) {
        const int rounds = 50;
        QElapsedTimer t;
        t.start();
        for (int r = 0; r < rounds; ++r) {
            dec.clearRaw();
            dec.resetForRod();
            for (char c : rod)
                dec.process(std::uint8_t(c));
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        perSecond.push_back(ms * 5760.0 / (double(rod.size()) * rounds));
    }
    const bench::Spread s = bench::spread(perSecond);
    bench::print({QStringLiteral("impulse decoder, one second of the measures link (5,760 bytes)"), QStringLiteral("ms"), s,
                  QStringLiteral("the line's second"), bench::limit(1000), 1.0,
                  QStringLiteral("%1 x the line rate, %2 blows").arg(bench::number(1000 / s.median)).arg(sink.blows)});
    return 0;
}
