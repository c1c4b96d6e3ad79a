// Longest time the window's thread is held at the end of a 4 MB rod, the record fed as the bytes
// arrive and finished at rod end, against the 100 ms the window may be held; beside it, what
// compressing the record in one call at rod end would take.
#include "devices/RawRecords.h"
#include "support/ImpulseStreamBuilder.h"
#include "Figures.h"

#include <QElapsedTimer>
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
    const double held = std::max(finishMs, longestFeedMs);
    bench::print({QStringLiteral("rod end, %1 bytes: longest hold of the window (finish %2 ms, longest chunk %3 ms)")
                      .arg(rod.size()).arg(bench::number(finishMs), bench::number(longestFeedMs)),
                  QStringLiteral("ms"), bench::once(held), QStringLiteral("limit"), bench::limit(100), 1.0,
                  QStringLiteral("one call at rod end %1 ms; record %2 bytes against %3%4%5")
                      .arg(bench::number(oneCallMs)).arg(streamed.size()).arg(once.size())
                      .arg(streamed == once ? QStringLiteral(" (the same stream)") : QStringLiteral(" (A DIFFERENT STREAM)"),
                           same ? QStringLiteral(", inflates to the rod") : QStringLiteral(", DOES NOT INFLATE TO THE ROD"))});
    return same && streamed == once ? 0 : 1;
}
