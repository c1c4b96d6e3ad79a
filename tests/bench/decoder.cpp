// Decoder throughput against the measures link's line rate (57,600 baud, 5,760 bytes a second).
#include "devices/ImpulseDecoder.h"
#include "support/ImpulseStreamBuilder.h"

#include <QElapsedTimer>
#include <QTextStream>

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

    const int rounds = 50;
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < rounds; ++r) {
        dec.clearRaw();
        dec.resetForRod();
        for (char c : rod)
            dec.process(std::uint8_t(c));
    }
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    const double bytes = double(rod.size()) * rounds;
    const double rate = bytes / seconds;
    QTextStream(stdout) << "decoder: " << qint64(rate) << " bytes/s, " << QString::number(rate / 5760.0, 'f', 0)
                        << " x the line rate of 5,760 bytes/s (" << sink.blows << " blows)\n";
    return 0;
}
