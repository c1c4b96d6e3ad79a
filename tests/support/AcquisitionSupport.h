#pragma once
// What the acquisition's tests share: a penetrometer that streams its rods at the program's
// pace, the rods and replay series of the test data, and readings of what the session kept.
// Header only: for the test programs that link the device library.
#include "devices/AcquisitionSession.h"
#include "devices/DeviceLinks.h"
#include "devices/RawRecords.h"
#include "platform/SerialLink.h"
#include "support/ImpulseStreamBuilder.h"
#include "support/TestSupport.h"
#include "support/sim/PtyDevice.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>
#include <utility>

namespace testsupport {

// A penetrometer that acknowledges the acquisition-mode command at one try only (the first
// unless told), and counts the tries. A late acknowledge makes the program try again: a second
// acknowledge would then land in the rod's stream.
class AcquisitionPenetrometer : public sim::Penetrometer {
public:
    std::atomic<int> starts{0};
    std::atomic<int> ackAt{1};

    // The device thread reads the members above: stop it before they go.
    ~AcquisitionPenetrometer() override { stop(); }

    int count(std::uint8_t b) const { return int(received().count(char(b))); }

protected:
    void onByte(std::uint8_t b) override
    {
        if (b == CmdModeAcquisition) {
            if (++starts == ackAt)
                play({sim::Step::send({Acquit})});
            return;
        }
        sim::Penetrometer::onByte(b);
    }
};

// The device streams its rods at the program's pace: each rod once the session decodes a new
// rod (the start acknowledged, or a rod change answered), that is once the link has been purged.
// A fixed delay after the acknowledge races the purge on a loaded machine: the first bytes of a
// rod would be purged away.
inline QMetaObject::Connection streamRodsWhenAcquiring(AcquisitionSession& session, sim::PtyDevice& device,
                                                       const QList<QByteArray>& rods, int bytesPerSecond = 40000)
{
    auto from = std::make_shared<AcqState>(session.state());
    auto next = std::make_shared<int>(0);
    return QObject::connect(&session, &AcquisitionSession::stateChanged, &session,
                            [from, next, rods, bytesPerSecond, &device](AcqState to) {
                                const AcqState was = std::exchange(*from, to);
                                // Back from the close question the rod goes on: no new stream.
                                const bool newRod = was == AcqState::Starting || was == AcqState::RodEnd;
                                if (to == AcqState::Acquiring && newRod && *next < rods.size())
                                    device.play({sim::Step::stream(rods[(*next)++], bytesPerSecond)});
                            });
}

// The device constants the rods of the test data were made with, serial number "ABC".
inline void useRodConstants(TDeviceLinks& links)
{
    links.ConfigAppareil.NumSerie = QStringLiteral("ABC");
    links.ConfigAppareil.NbImpuls = 42350;
    links.ConfigAppareil.Facteur = 3251;
    links.ConfigAppareil.Seuil = 20;
}

// The measures link of links opened on the device, at the line's speed.
inline bool openMeasuresLink(TDeviceLinks& links, sim::PtyDevice& device)
{
    if (!device.start())
        return false;
    links.VaCommParams.setDevicePath(device.path());
    links.VaCommParams.setBaudRate(57600);
    return links.VaCommParams.open();
}

// The rest commands the device got, once everything the program sent has arrived; -1 when it
// did not.
inline int restCommands(TDeviceLinks& links, sim::PtyDevice& device)
{
    const auto arrived = [&] { return device.received().endsWith('\0'); };
    if (!links.VaCommParams.writeByte(0x00) || !QTest::qWaitFor(arrived, 10000))
        return -1;
    return int(device.received().count(char(CmdRepos)));
}

// The measure lines of the blows the session acquired.
inline QStringList measureLines(const AcquisitionSession& session)
{
    QStringList lines;
    for (const DecodedBlow& b : session.blows())
        lines.append(b.measureLine());
    return lines;
}

// A rod of the test data, decoded with useRodConstants: impulses/rod1.bin gives three blows of
// 76.4 mm, rod2.bin two of 141.4 mm.
inline QByteArray rodFile(const char* name)
{
    return readBytes(dataPath(QStringLiteral("impulses/") + QLatin1String(name)));
}

// The replay series base1.bin (rod 1) and base2.bin (rod 2) in dir; returns the first file.
inline QString writeReplaySeries(const QTemporaryDir& dir)
{
    const QByteArray rods[] = {rodFile("rod1.bin"), rodFile("rod2.bin")};
    for (int i = 0; i < 2; ++i) {
        QFile f(dir.filePath(QStringLiteral("base%1.bin").arg(i + 1)));
        if (rods[i].isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(rods[i]) != rods[i].size())
            return {};
    }
    return dir.filePath(QStringLiteral("base1.bin"));
}

// Blows every 4,000 impulses: a long rod, still streaming at the line rate when the test acts.
inline QByteArray longRod()
{
    ImpulseStreamBuilder s;
    for (int pos = 4300; pos < 60000; pos += 4000)
        s.spikeAt(pos);
    s.steady(1000);
    return s.bytes();
}

inline QByteArray inflated(const QByteArray& record)
{
    QByteArray out;
    return rawrecords::inflate(record, out) == rawrecords::InflateStatus::Ok ? out : QByteArray("?");
}

} // namespace testsupport
