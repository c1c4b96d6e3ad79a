// decode: feeds recorded impulse bytes through the acquisition decoder and prints what it found.
//   decode [--n N] [--f F] [--s S] [--target M] [--auto] [--debug] FILE...
// Each file is one rod (as the replay reads a ".bin" series). An overrun ends the rod and the
// decoder goes on with the next rod, as if the operator had installed a new one.
#include "devices/ImpulseDecoder.h"
#include "devices/RawRecords.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

namespace {

// Receives the decoder's events and prints one line for each. dec must be set before any byte is
// processed, because motorStop() and endOfRod() read the counter through it. blows counts the
// blows of the whole run across rods.
struct Printer : ImpulseDecoder::Events {
    ImpulseDecoder* dec = nullptr;
    QTextStream out{stdout};
    int blows = 0;
    bool overrun = false;

    void blowRecorded(const DecodedBlow& b) override
    {
        ++blows;
        out << b.measureLine() << (b.estimated ? "   (estimated)" : "") << '\n';
    }
    void motorStop() override
    {
        out << "motor stop: impulse " << dec->counter() << ", blow " << blows << '\n';
    }
    void endOfRod() override
    {
        // Stops the decoder and raises overrun; main checks the flag after each byte and begins
        // the next rod there.
        out << "rod end by overrun: impulse " << dec->counter() << '\n';
        dec->stop();
        overrun = true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription("Decodes penetrometer impulse bytes.");
    p.addHelpOption();
    p.addOption({"n", "Impulse count N.", "N", "42350"});
    p.addOption({"f", "Factor F.", "F", "3251"});
    p.addOption({"s", "Threshold S.", "S", "20"});
    p.addOption({"target", "Target depth in metres.", "M", "0"});
    p.addOption({"auto", "Automatic stop at the target depth."});
    p.addOption({"debug", "Debug mode (the counter continues across rods)."});
    p.addPositionalArgument("files", "Byte files, one per rod.", "FILE...");
    p.process(app);
    const QStringList files = p.positionalArguments();
    // showHelp() exits the process with code 2, so the decoder below never runs without files.
    if (files.isEmpty())
        p.showHelp(2);

    BlowHistory history;
    Printer printer;
    ImpulseDecoder dec(history, &printer);
    printer.dec = &dec;
    // The three values go in the order N, F, S. A count that makes the step per impulse fall below
    // 1 is refused before any byte is decoded.
    dec.setConstants({p.value("n").toInt(), p.value("f").toInt(), p.value("s").toInt()});
    if (!dec.constantsUsable()) {
        QTextStream(stderr) << "impulse count " << p.value("n") << " gives a step below 1\n";
        return 2;
    }
    dec.setAutoStop(p.isSet("auto"), p.value("target").toDouble());
    dec.setDebug(p.isSet("debug"));
    dec.setStoreRaw(true);
    // The run is started and the first rod reset before the first byte; later rods go through
    // newRod.
    dec.startRun();
    dec.resetForRod();

    QList<QByteArray> records;
    // Compresses the raw bytes kept since the last clear (storing raw is on), prints their size
    // before and after, and clears them, so each record holds one rod.
    auto storeRecord = [&] {
        records << rawrecords::compress(dec.raw());
        printer.out << "record " << records.size() << ": " << dec.raw().size() << " bytes, zlib "
                    << records.last().size() << " bytes\n";
        dec.clearRaw();
    };
    // The record is stored before nextRod() so that it holds only the rod just ended.
    auto newRod = [&] {
        storeRecord();
        dec.nextRod();
        dec.resetForRod();
    };

    for (int i = 0; i < files.size(); ++i) {
        QFile f(files[i]);
        if (!f.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "cannot open " << files[i] << '\n';
            return 1;
        }
        const QByteArray bytes = f.readAll();
        for (char c : bytes) {
            dec.process(std::uint8_t(c));
            // Checked after every byte, so bytes after an overrun in the same file already belong
            // to the next rod.
            if (printer.overrun) {
                printer.overrun = false;
                newRod();
            }
        }
        // Each file but the last ends its rod; the last rod is stored after the loop.
        if (i + 1 < files.size())
            newRod();
    }
    storeRecord();
    printer.out << "blows: " << printer.blows << ", depth: " << QString::number(dec.depthMm(), 'f', 4)
                << " mm, impulses: " << dec.counter() << '\n';
    return 0;
}
