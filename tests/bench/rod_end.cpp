// Longest time the window's thread is held at the end of a 4 MB rod: the record compressed in
// one call at rod end against the record fed as the bytes arrive and finished at rod end.
#include "devices/RawRecords.h"
#include "support/ImpulseStreamBuilder.h"

#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>

int main()
{
    testsupport::ImpulseStreamBuilder b;
    for (int pos = 4300; pos < 4000000; pos += 4000)
        b.jitterTo(pos).spike();
    const QByteArray rod = b.bytes();

    QElapsedTimer t;
    t.start();
    const QByteArray once = rawrecords::compress(rod);
    const double oneCallMs = double(t.nsecsElapsed()) / 1e6;

    // Fed in the chunks the acquisition form hands over while the rod streams.
    rawrecords::StreamCompressor c;
    double longestFeedMs = 0;
    for (qsizetype at = 0; at < rod.size(); at += 4096) {
        t.restart();
        c.feed(rod.constData() + at, std::min<qsizetype>(4096, rod.size() - at));
        longestFeedMs = std::max(longestFeedMs, double(t.nsecsElapsed()) / 1e6);
    }
    t.restart();
    const QByteArray streamed = c.finish();
    const double finishMs = double(t.nsecsElapsed()) / 1e6;

    QByteArray back;
    const bool same = rawrecords::inflate(streamed, back) == rawrecords::InflateStatus::Ok && back == rod;
    QTextStream(stdout) << "rod end, " << rod.size() << " bytes: one call " << QString::number(oneCallMs, 'f', 1)
                        << " ms, streamed finish " << QString::number(finishMs, 'f', 1)
                        << " ms (longest chunk while streaming " << QString::number(longestFeedMs, 'f', 1)
                        << " ms), ratio " << QString::number(oneCallMs / std::max(finishMs, 0.001), 'f', 0)
                        << " x; record " << streamed.size() << " bytes against " << once.size()
                        << (streamed == once ? " (the same stream)" : " (A DIFFERENT STREAM)")
                        << (same ? ", inflates to the rod" : ", DOES NOT INFLATE TO THE ROD") << "\n";
    return same && streamed == once ? 0 : 1;
}
