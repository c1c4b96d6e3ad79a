/*
 * Drives ImpulseDecoder byte by byte and checks the blows, depths, motor stops, rod ends and raw
 * capture it reports through its Events interface, then checks the rawrecords helpers that
 * compress, inflate, extract and list recorded streams. Rig wires a BlowHistory, a Recorder and a
 * decoder together, and calls setConstants, startRun and resetForRod in that order before any byte
 * is fed. The decoder's counter ends at the builder's position, so expected positions and gaps are
 * read straight off the builder calls. A BlowHistory can outlive its decoder, which
 * historySpansRuns relies on.
 */
#include "devices/ImpulseDecoder.h"
#include "devices/RawRecords.h"
#include "support/ImpulseStreamBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::ImpulseStreamBuilder;

namespace {

// Collects every event the decoder raises so a test can compare lines, counts and the blow index
// at each motor stop after feeding a stream.
struct Recorder : ImpulseDecoder::Events {
    // Set by the owner after construction; endOfRod needs it to stop the decoder.
    ImpulseDecoder* dec = nullptr;
    QStringList lines;
    QList<DecodedBlow> blows;
    int motorStops = 0;
    QList<int> motorStopAtBlow;    // index of the blow that triggered each stop
    int endOfRods = 0;
    int timerStarts = 0;
    bool lamp = false;
    // When true, a rod end stops the decoder, so running() is false afterwards;
    // smallImpulseCountDoesNotHang turns it off to keep decoding past every rod end.
    bool stopAtEnd = true;

    void lampOn() override { lamp = true; }
    void startSilenceTimer() override { ++timerStarts; }
    void blowRecorded(const DecodedBlow& b) override
    {
        blows << b;
        lines << b.measureLine();
    }
    void motorStop() override
    {
        ++motorStops;
        // blows.size() is taken after the triggering blow was appended, so the first blow gives 1.
        motorStopAtBlow << int(blows.size());
    }
    void endOfRod() override
    {
        ++endOfRods;
        if (stopAtEnd && dec)
            dec->stop();
    }
};

struct Rig {
    BlowHistory history;
    Recorder rec;
    ImpulseDecoder dec{history, &rec};
    // Default constants are N = 42,350, F = 3,251 and threshold 20, which give a step of 4,235 and
    // the 76.4 mm blow used throughout.
    explicit Rig(int n = 42350, int f = 3251, int s = 20)
    {
        rec.dec = &dec;
        dec.setConstants({n, f, s});
        dec.startRun();
        dec.resetForRod();
    }
    void feed(const QByteArray& bytes)
    {
        for (char c : bytes)
            dec.process(std::uint8_t(c));
    }
};

// Rod start at 4,300, as every fixture below.
ImpulseStreamBuilder rodStarted()
{
    ImpulseStreamBuilder b;
    b.spikeAt(4300).steady(10);
    return b;
}

} // namespace

class TestDecoder : public QObject {
    Q_OBJECT
private slots:
    void step_data();
    void step();
    void firstPeakStartsTheRod();
    void blows_data();
    void blows();
    void gapOfTwoCyclesThenNextBlowFromNewPeak();
    void riseIsDoubledAboveFive_data();
    void riseIsDoubledAboveFive();
    void counterNeverBelowZero();
    void silenceTimerOnlyPastHundred();
    void automaticStopAtEveryLaterBlow();
    void overrunEstimatesFromLastThreeBlows();
    void historySpansRuns();
    void smallImpulseCountDoesNotHang_data();
    void smallImpulseCountDoesNotHang();
    void notRunningOnlyCounts();
    void debugRodKeepsCounter();
    void rawStorage();
    void memoLine();

    void recordRoundTrip_data();
    void recordRoundTrip();
    void inflateRefusesCorruptAndOversized();
    void extractionWritesBesideJob();
    void extractionNames_data();
    void extractionNames();
    void extractionBadRecordLeavesNoFile();
    void extractionReplacesPlantedLinks();
    void replaySeries();
};

void TestDecoder::step_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("step");
    QTest::newRow("42350") << 42350 << 4235;
    // Half-way values round to even: 4,234.5 goes down to 4,234, 4,235.5 goes up to 4,236.
    QTest::newRow("42345 half to even down") << 42345 << 4234;
    QTest::newRow("42355 half to even up") << 42355 << 4236;
    QTest::newRow("42356") << 42356 << 4236;
    // 0.5 rounds to even 0, and 1.5 in the next row rounds to 2; a step of 0 makes the constants
    // unusable.
    QTest::newRow("5") << 5 << 0;
    QTest::newRow("15") << 15 << 2;
    QTest::newRow("0") << 0 << 0;
}

void TestDecoder::step()
{
    QFETCH(int, n);
    QFETCH(int, step);
    QCOMPARE(ImpulseDecoder::stepOf(n), step);
}

void TestDecoder::firstPeakStartsTheRod()
{
    Rig r;
    // Before N/10 impulses a peak is only replaced by a higher one; the peak held at N/10
    // becomes the rod start.
    ImpulseStreamBuilder b;
    // The higher spike at 4,000 replaces the one at 3,000, and the steady tail carries the count
    // past 4,235.
    b.spikeAt(3000, 30).spikeAt(4000, 40).steady(400);
    r.feed(b.bytes());
    QCOMPARE(r.dec.rodStart(), 4000);
    QCOMPARE(r.dec.previousBlow(), 4000);
    QVERIFY(r.rec.lines.isEmpty());
    // The lamp is lit once the rod start is fixed, with no measure line yet.
    QVERIFY(r.rec.lamp);
}

void TestDecoder::blows_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("depth");
    // Gap 4,000 from a step of 4,235 leaves 235; 235 × 3,251 / 10,000 = 76.3985, shown as 76.4.
    QTest::newRow("gap 4000") << 4000 << "76.4=1" << 76.3985;
    // 4,235 − 4,265 = −30 gives −9.753, below −5, so the depth is clamped to 0.
    QTest::newRow("g 4265 below -5") << 4265 << "0.0=1" << 0.0;
    // −10 gives −3.251, which is above −5 and is kept negative.
    QTest::newRow("g 4245 stays negative") << 4245 << "-3.3=1" << -3.251;
    // The expected 27.6335 is 85 × 0.3251.
    QTest::newRow("gap 8300 two cycles") << 8300 << "27.6=1" << 27.6335;
    // 487.65 is held as 487.6499999999999773: the shared "0.0" rounding (17 digits) gives 487.6.
    QTest::newRow("g 2735 tie") << 2735 << "487.6=1" << 487.65;
}

void TestDecoder::blows()
{
    QFETCH(int, gap);
    QFETCH(QString, line);
    QFETCH(double, depth);
    Rig r;
    ImpulseStreamBuilder b = rodStarted();
    // The long steady tail lets the decoder settle the blow while staying short of the overrun at
    // N/3 + 1.
    b.spikeAt(4300 + gap).steady(5000);
    r.feed(b.bytes());
    QCOMPARE(r.rec.lines, QStringList{line});
    QVERIFY(qAbs(r.dec.depthMm() - depth) < 1e-9);
    QCOMPARE(r.rec.blows.first().position, 4300 + gap);
    QCOMPARE(r.dec.previousBlow(), 4300 + gap);
}

void TestDecoder::gapOfTwoCyclesThenNextBlowFromNewPeak()
{
    Rig r;
    // A gap of 6,700: one cycle stepped, 2,465 left, no blow; the peak still becomes the
    // previous blow, and the next blow is measured from it.
    ImpulseStreamBuilder b = rodStarted();
    // 6,700 − 4,235 = 2,465 is what remains after one stepped cycle.
    b.spikeAt(4300 + 6700).steady(10);
    r.feed(b.bytes());
    QVERIFY(r.rec.lines.isEmpty());
    QCOMPARE(r.dec.previousBlow(), 11000);
    b.spikeAt(15000).steady(5000);
    // b still holds the whole stream, so only the part past what was already fed is given again.
    r.feed(b.bytes().mid(11010));
    // 15,000 − 11,000 = 4,000, the same gap as the first row of blows, hence 76.4.
    QCOMPARE(r.rec.lines, QStringList{"76.4=1"});
}

void TestDecoder::riseIsDoubledAboveFive_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<bool>("peak");
    // Steady delay 10: a rise of 3 stays 3, a rise of 6 counts 12. Each boundary row sits where
    // "above" and "at or above" part: a rise of 5 doubled would pass 9, and a rise counting
    // exactly the threshold is no peak.
    QTest::newRow("rise 3") << 13 << 9 << false;
    QTest::newRow("rise 5 stays 5") << 15 << 9 << false;
    QTest::newRow("rise 6 doubled") << 16 << 9 << true;
    QTest::newRow("rise 12 at threshold 12") << 16 << 12 << false;
    QTest::newRow("rise 12 above threshold 11") << 16 << 11 << true;
}

void TestDecoder::riseIsDoubledAboveFive()
{
    QFETCH(int, delay);
    QFETCH(int, threshold);
    QFETCH(bool, peak);
    // Only the threshold changes; N and F keep their defaults.
    Rig r(42350, 3251, threshold);
    ImpulseStreamBuilder b;
    b.spikeAt(4300, delay).steady(10);
    r.feed(b.bytes());
    QCOMPARE(r.dec.rodStart() == 4300, peak);
    QCOMPARE(r.rec.lamp, peak);
}

void TestDecoder::counterNeverBelowZero()
{
    Rig r;
    ImpulseStreamBuilder b;
    // Moving back from zero must not carry a negative count into later impulses.
    b.back(50);
    r.feed(b.bytes());
    QCOMPARE(r.dec.counter(), 0);
    r.feed(ImpulseStreamBuilder().steady(3).bytes());
    // 3 and not −47: the counter was held at 0, not merely reported as 0.
    QCOMPARE(r.dec.counter(), 3);
}

void TestDecoder::silenceTimerOnlyPastHundred()
{
    // A rod that never got past 100 impulses never ends by silence.
    Rig r;
    // Exactly 100 impulses: the silence timer is armed only past 100.
    r.feed(ImpulseStreamBuilder().steady(100).bytes());
    QCOMPARE(r.rec.timerStarts, 0);
    r.feed(ImpulseStreamBuilder().steady(1).bytes());
    QCOMPARE(r.rec.timerStarts, 1);
    r.dec.stop();
    r.feed(ImpulseStreamBuilder().steady(10).bytes());
    // Once stopped, further impulses no longer re-arm the timer.
    QCOMPARE(r.rec.timerStarts, 1);
}

void TestDecoder::automaticStopAtEveryLaterBlow()
{
    Rig r;
    r.dec.setAutoStop(true, 0.10);
    ImpulseStreamBuilder b = rodStarted();
    // Each spike is 4,000 after the previous one, so every blow reads 76.4 mm and the depth grows
    // by that much each time.
    b.spikeAt(8300).spikeAt(12300).spikeAt(16300).steady(4300);
    r.feed(b.bytes());
    QCOMPARE(r.rec.lines, (QStringList{"76.4=1", "76.4=1", "76.4=1"}));
    // Not at the first blow (76.4 mm), then at the second and the third.
    QCOMPARE(r.rec.motorStopAtBlow, (QList<int>{2, 3}));

    // setAutoStop is never called here, so the same stream gives no motor stop at all.
    Rig off;
    off.feed(b.bytes());
    QCOMPARE(off.rec.motorStops, 0);
}

void TestDecoder::overrunEstimatesFromLastThreeBlows()
{
    // No blow for N/3 + 1 impulses beyond the previous blow: estimated blow, then rod end.
    {
        Rig r;
        ImpulseStreamBuilder b;
        // 42,350 / 3 truncates to 14,116, so the overrun bound is 14,117 impulses past the
        // previous blow, one more than this.
        b.steady(14116);
        r.feed(b.bytes());
        QCOMPARE(r.rec.endOfRods, 0);
        r.feed(ImpulseStreamBuilder().steady(1).bytes());
        // With an empty history the estimated blow reads 0.0.
        QCOMPARE(r.rec.lines, QStringList{"0.0=1"});
        QCOMPARE(r.rec.endOfRods, 1);
        QVERIFY(r.rec.blows.first().estimated);
    }
    {
        Rig r;
        r.history.push(10.0);
        r.history.push(-40.0);
        r.history.push(21.0);
        ImpulseStreamBuilder b = rodStarted();
        b.steadyTo(4300 + 14117 + 1);
        r.feed(b.bytes());
        // The estimate is the mean of the last three history values: (10 − 40 + 21) / 3 = −3.0.
        QCOMPARE(r.rec.lines, QStringList{"-3.0=1"});
        QCOMPARE(r.rec.blows.first().chartP, 0.0);
        QCOMPARE(r.rec.blows.first().sincePrevious, 14117);
        // The history is not changed by an estimated blow.
        QCOMPARE(r.history.values()[2], 21.0);
        QCOMPARE(r.rec.endOfRods, 1);
        // Recorder's endOfRod stopped the decoder, since stopAtEnd is left true.
        QVERIFY(!r.dec.running());
    }
}

void TestDecoder::historySpansRuns()
{
    BlowHistory history;
    {
        Recorder rec;
        ImpulseDecoder dec(history, &rec);
        rec.dec = &dec;
        dec.setConstants({42350, 3251, 20});
        dec.startRun();
        // The first decoder pushes its 76.3985 mm blow into the shared history before it is
        // destroyed.
        dec.resetForRod();
        ImpulseStreamBuilder b = rodStarted();
        b.spikeAt(8300).steady(5000);
        for (char c : b.bytes())
            dec.process(std::uint8_t(c));
    }
    // A new decoder (a new test) with the same history estimates from the earlier blow.
    Recorder rec;
    ImpulseDecoder dec(history, &rec);
    rec.dec = &dec;
    dec.setConstants({42350, 3251, 20});
    dec.startRun();
    dec.resetForRod();
    // 14,117 quiet impulses from zero reach the overrun bound and force an estimated blow.
    const QByteArray quiet = ImpulseStreamBuilder().steady(14117).bytes();
    for (char c : quiet)
        dec.process(std::uint8_t(c));
    // Only one value is held, yet the estimate is that value divided by three.
    QCOMPARE(rec.lines, QStringList{"25.5=1"});   // 76.3985 / 3
}

void TestDecoder::smallImpulseCountDoesNotHang_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("0") << 0;
    QTest::newRow("5") << 5;
}

void TestDecoder::smallImpulseCountDoesNotHang()
{
    QFETCH(int, n);
    Rig r(n);
    // Both rows give a step of 0, which the decoder reports as unusable constants.
    QVERIFY(!r.dec.constantsUsable());
    // With no stop at rod end the decoder keeps processing through every overrun, which is where
    // an endless loop would show.
    r.rec.stopAtEnd = false;
    ImpulseStreamBuilder b;
    for (int i = 1; i <= 5; ++i)
        b.spikeAt(3000 * i);
    QElapsedTimer t;
    t.start();
    r.feed(b.bytes());
    // The elapsed time guards against a hang rather than measuring speed.
    QVERIFY(t.elapsed() < 20000);
    // 0.6 rounds to a step of 1, the smallest usable one.
    QVERIFY(Rig(6).dec.constantsUsable());
}

void TestDecoder::notRunningOnlyCounts()
{
    Rig r;
    // Stopped before any byte: nothing is decoded, but the counter still follows the stream.
    r.dec.stop();
    ImpulseStreamBuilder b = rodStarted();
    b.spikeAt(8300).steady(20000);
    // Raw storage is on, yet a stopped decoder captures nothing.
    r.dec.setStoreRaw(true);
    r.feed(b.bytes());
    QCOMPARE(r.dec.counter(), b.position());
    QVERIFY(r.rec.lines.isEmpty());
    QCOMPARE(r.rec.endOfRods, 0);
    QVERIFY(r.dec.raw().isEmpty());
}

void TestDecoder::debugRodKeepsCounter()
{
    Rig r;
    // In debug mode a new rod keeps the counter, and the previous blow and peak move to it, while
    // the rod start goes back to 0.
    r.dec.setDebug(true);
    r.feed(ImpulseStreamBuilder().steady(500).bytes());
    r.dec.stop();
    r.dec.nextRod();
    r.dec.resetForRod();
    QCOMPARE(r.dec.counter(), 500);
    QCOMPARE(r.dec.previousBlow(), 500);
    QCOMPARE(r.dec.peakPosition(), 500);
    QCOMPARE(r.dec.rodStart(), 0);

    Rig live;
    live.feed(ImpulseStreamBuilder().steady(500).bytes());
    live.dec.nextRod();
    live.dec.resetForRod();
    // Without debug mode, the same sequence resets the counter to zero.
    QCOMPARE(live.dec.counter(), 0);
}

void TestDecoder::rawStorage()
{
    // N so large that no overrun comes before the buffer is full.
    Rig on(16000000, 3251, 200);
    on.dec.setStoreRaw(true);
    QByteArray stream(ImpulseDecoder::RawCapacity + 1000, char(0x8A));
    // A different byte every 997 positions makes a misplaced or shifted capture fail the
    // comparison.
    for (int i = 0; i < stream.size(); i += 997)
        stream[i] = char(0x81);
    on.feed(stream);
    // Capture stops at RawCapacity while counting goes on over the whole stream.
    QCOMPARE(on.dec.raw().size(), ImpulseDecoder::RawCapacity);
    QVERIFY(on.dec.raw() == stream.left(ImpulseDecoder::RawCapacity));
    QCOMPARE(on.dec.counter(), int(stream.size()));

    Rig off;
    off.feed(stream.left(1000));
    QVERIFY(off.dec.raw().isEmpty());

    // The room is taken once; a new run or rod empties the buffer and keeps it.
    on.dec.reserveRaw();
    // Address of the reserved buffer, compared at the end to show no new allocation.
    const auto* room = on.dec.raw().constData();
    on.dec.startRun();
    on.dec.resetForRod();
    on.feed(stream.left(5000));
    // Clearing drops the 5,000 bytes just captured, so only the next 3,000 remain.
    on.dec.clearRaw();
    on.feed(stream.left(3000));
    QCOMPARE(on.dec.raw(), stream.left(3000));
    QVERIFY(on.dec.raw().capacity() >= ImpulseDecoder::RawCapacity);
    QCOMPARE(on.dec.raw().constData(), room);
}

void TestDecoder::memoLine()
{
    DecodedBlow b;
    b.p = 76.3985;
    b.depthMm = 76.3985;
    b.rod = 1;
    b.sincePrevious = 4000;
    b.sinceRodStart = 4000;
    b.position = 8300;
    // The separator argument sets the decimal mark; numbers are padded to fixed widths, as the two
    // expected strings show.
    QCOMPARE(b.memoLine(u','), QStringLiteral("Tige 1, Xc=76,4, P=76,4,  4000 ( 4000)  8300"));
    b.p = 0.0;
    b.depthMm = 1234.56;
    QCOMPARE(b.memoLine(u'.'), QStringLiteral("Tige 1, Xc= 0.0, P=1234.6,  4000 ( 4000)  8300"));
    b.p = -0.04;
    // A value that rounds to zero prints as 0.0, with no minus sign.
    QCOMPARE(b.measureLine(), QStringLiteral("0.0=1"));
}

void TestDecoder::recordRoundTrip_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("stream") << ImpulseStreamBuilder().spikeAt(4300).steady(3000).back(20).bytes();
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QTest::newRow("all bytes") << all;
    // Long enough for several deflate blocks and a full window.
    ImpulseStreamBuilder longRod;
    // Jitter between spikes keeps the data from being trivially repetitive, so several deflate
    // blocks are needed.
    for (int pos = 4300; pos < 300000; pos += 4000)
        longRod.jitterTo(pos).spike();
    QTest::newRow("long rod") << longRod.bytes();
}

void TestDecoder::recordRoundTrip()
{
    QFETCH(QByteArray, raw);
    const QByteArray z = rawrecords::compress(raw);
    // The two header bytes are fixed for every record, empty or not.
    QCOMPARE(quint8(z[0]), quint8(0x78));
    QCOMPARE(quint8(z[1]), quint8(0xDA));
    if (raw.isEmpty())
        QCOMPARE(z.toHex(), QByteArray("78da030000000001"));
    QByteArray back;
    QCOMPARE(int(rawrecords::inflate(z, back)), int(rawrecords::InflateStatus::Ok));
    QCOMPARE(back, raw);

    // Fed as the bytes arrive, in any chunks, the record is the very same stream; the
    // compressor then starts the next record afresh.
    rawrecords::StreamCompressor c;
    // One compressor is reused across chunk sizes, so finish must reset it for the next record.
    for (const qsizetype chunk : {qsizetype(1), qsizetype(7), qsizetype(4096), qsizetype(65536)}) {
        for (qsizetype at = 0; at < raw.size(); at += chunk)
            c.feed(raw.constData() + at, std::min(chunk, raw.size() - at));
        QCOMPARE(c.fed(), qint64(raw.size()));
        QVERIFY2(c.finish() == z, qPrintable(QString::number(chunk)));
        // finish leaves the fed count at zero for the next record.
        QCOMPARE(c.fed(), qint64(0));
    }
}

void TestDecoder::inflateRefusesCorruptAndOversized()
{
    // On every failure below, out must stay untouched.
    QByteArray out("keep");
    QByteArray z = rawrecords::compress(QByteArray(5000, 'x'));
    QByteArray bad = z;
    bad[5] = char(bad[5] ^ 0x55);
    QCOMPARE(int(rawrecords::inflate(bad, out)), int(rawrecords::InflateStatus::Corrupt));
    // Dropping the last six bytes cuts off the end of the stream and its checksum.
    QCOMPARE(int(rawrecords::inflate(z.left(z.size() - 6), out)), int(rawrecords::InflateStatus::Corrupt));
    QCOMPARE(int(rawrecords::inflate("garbage", out)), int(rawrecords::InflateStatus::Corrupt));
    QCOMPARE(out, QByteArray("keep"));
    // A small stream that inflates past the cap.
    const QByteArray bomb = rawrecords::compress(QByteArray(int(rawrecords::InflateCap) + 1, '\0'));
    // The cap check must stop the inflate, since the input itself is small.
    QVERIFY(bomb.size() < 10000);
    QCOMPARE(int(rawrecords::inflate(bomb, out)), int(rawrecords::InflateStatus::TooLarge));
    const QByteArray full = rawrecords::compress(QByteArray(int(rawrecords::MaxRawBytes), '\x8a'));
    // A record of MaxRawBytes is within the cap and inflates in full.
    QCOMPARE(int(rawrecords::inflate(full, out)), int(rawrecords::InflateStatus::Ok));
    QCOMPARE(out.size(), qsizetype(rawrecords::MaxRawBytes));
}

void TestDecoder::extractionWritesBesideJob()
{
    QTemporaryDir dir;
    const QString job = dir.filePath("Chantier.KLD");
    const QByteArray r1 = ImpulseStreamBuilder().spikeAt(4300).steady(100).bytes();
    const QByteArray r2 = ImpulseStreamBuilder().steady(77).bytes();
    // Records are numbered from 1 in list order and written beside the job file, named after its
    // base name and the test number.
    const auto res = rawrecords::extract(job, "12", {rawrecords::compress(r1), rawrecords::compress(r2)});
    QVERIFY(res.errors.isEmpty());
    QCOMPARE(res.written, (QStringList{dir.filePath("Chantier - 12 - 1.bin"), dir.filePath("Chantier - 12 - 2.bin")}));
    QFile f1(res.written[0]), f2(res.written[1]);
    QVERIFY(f1.open(QIODevice::ReadOnly) && f2.open(QIODevice::ReadOnly));
    QCOMPARE(f1.readAll(), r1);
    QCOMPARE(f2.readAll(), r2);
    // No records means no files written.
    QVERIFY(rawrecords::extract(job, "12", {}).written.isEmpty());
}

void TestDecoder::extractionNames_data()
{
    QTest::addColumn<QString>("num");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "7 bis" << "Job - 7 bis - 1.bin";
    // Slashes and backslashes become underscores, so the name cannot leave the directory; dots are
    // kept.
    QTest::newRow("parent") << "../x" << "Job - .._x - 1.bin";
    QTest::newRow("backslash") << "a\\b" << "Job - a_b - 1.bin";
    QTest::newRow("control") << QString("a\tb") + QChar(0) << "Job - a_b_ - 1.bin";
    // Both the C1 control character and DEL become underscores.
    QTest::newRow("C1 control") << QString("a") + QChar(0x85) + QChar(0x7F) + "b" << "Job - a__b - 1.bin";
    QTest::newRow("accents kept") << "Essai n°3" << "Job - Essai n°3 - 1.bin";
}

void TestDecoder::extractionNames()
{
    QFETCH(QString, num);
    QFETCH(QString, file);
    QTemporaryDir dir;
    const QString job = dir.filePath("Job.KLD");
    const auto res = rawrecords::extract(job, num, {rawrecords::compress("abc")});
    QCOMPARE(res.written, QStringList{dir.filePath(file)});
    // The directory holds the one written file and nothing left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{file});
}

void TestDecoder::extractionBadRecordLeavesNoFile()
{
    QTemporaryDir dir;
    const QString job = dir.filePath("Job.KLD");
    const QByteArray bomb = rawrecords::compress(QByteArray(int(rawrecords::InflateCap) + 10, 'a'));
    // The first record is just a header with a few bytes and cannot inflate; the second exceeds
    // the cap.
    const auto res = rawrecords::extract(job, "1", {QByteArray("\x78\xda\x01\x02", 4), bomb,
                                                    rawrecords::compress("ok")});
    QCOMPARE(res.errors.size(), 2);
    QVERIFY(res.errors[0].contains("endommagées"));
    QVERIFY(res.errors[1].contains("trop volumineuses"));
    // The good record keeps its own index 3, even though it is the only file written.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Job - 1 - 3.bin"});
}

void TestDecoder::extractionReplacesPlantedLinks()
{
    // Names of the extracted files planted as links to a document and to nowhere: the records
    // replace the links and never land where they lead.
    QTemporaryDir dir;
    const QString job = dir.filePath("Job.KLD");
    const QString document = dir.filePath("document.txt");
    QFile doc(document);
    QVERIFY(doc.open(QIODevice::WriteOnly) && doc.write("the user's document") > 0);
    doc.close();
    QVERIFY(QFile::link(document, dir.filePath("Job - 1 - 1.bin")));
    QVERIFY(QFile::link(dir.filePath("nowhere.bin"), dir.filePath("Job - 1 - 2.bin")));
    const auto res = rawrecords::extract(job, "1", {rawrecords::compress("first"), rawrecords::compress("second")});
    QVERIFY(res.errors.isEmpty());
    QCOMPARE(res.written, (QStringList{dir.filePath("Job - 1 - 1.bin"), dir.filePath("Job - 1 - 2.bin")}));
    // Each link was replaced by a regular file, not followed.
    for (const QString& name : res.written)
        QVERIFY(!QFileInfo(name).isSymLink());
    QFile f1(res.written[0]), f2(res.written[1]);
    QVERIFY(f1.open(QIODevice::ReadOnly) && f2.open(QIODevice::ReadOnly) && doc.open(QIODevice::ReadOnly));
    QCOMPARE(f1.readAll(), QByteArray("first"));
    QCOMPARE(f2.readAll(), QByteArray("second"));
    QCOMPARE(doc.readAll(), QByteArray("the user's document"));
    // No temporary or stray entries remain, hidden ones included.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"document.txt", "Job - 1 - 1.bin", "Job - 1 - 2.bin"}));
}

void TestDecoder::replaySeries()
{
    QTemporaryDir dir;
    for (int i : {1, 2, 3, 5}) {
        QFile f(dir.filePath(QString("base%1.bin").arg(i)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The series runs from 1 through the numbers present without a gap; base5 is not reached
    // because base4 is missing.
    QCOMPARE(rawrecords::replaySeries(dir.filePath("base1.bin")),
             (QStringList{dir.filePath("base1.bin"), dir.filePath("base2.bin"), dir.filePath("base3.bin")}));
    // The series starts at 1 whatever the given number, and the first name is returned even though
    // no such file exists.
    QCOMPARE(rawrecords::replaySeries(dir.filePath("other7.bin")), QStringList{dir.filePath("other1.bin")});
}

QTEST_GUILESS_MAIN(TestDecoder)
#include "tst_decoder.moc"
