// The serial link layer against simulated devices on pseudo-terminals.
#include "platform/SerialLink.h"
#include "support/sim/PtyDevice.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <thread>

using sim::Step;

class TestSerial : public QObject {
    Q_OBJECT

    struct Rig {
        sim::PtyDevice dev;
        plat::SerialLink link;
        bool up()
        {
            if (!dev.start()) return false;
            link.setDevicePath(dev.path());
            link.setBaudRate(57600);
            return link.open();
        }
    };

private slots:
    void waitAckDropsJunk()
    {
        Rig r;
        QVERIFY(r.up());
        r.dev.on(0xDA, {Step::send({0x11, 0x22, 0x2A, 0x33})});
        QVERIFY(r.link.writeByte(0xDA));
        QVERIFY(r.link.waitAck(5000));
        // The byte after the acknowledge stays for the next reader.
        std::uint8_t b = 0;
        QVERIFY(r.link.waitByte(b, 5000));
        QCOMPARE(b, std::uint8_t(0x33));
    }

    void waitAckTimesOut_data()
    {
        QTest::addColumn<int>("lateMs");
        QTest::newRow("junk only") << -1;
        QTest::newRow("ack after 600 ms") << 600;
    }
    // The wait ends at its deadline and sleeps meanwhile. A process starved by a busy machine
    // can overrun the bound once; an early end or a late acknowledge taken fails at once.
    void waitAckTimesOut()
    {
        QFETCH(int, lateMs);
        qint64 ms = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            Rig r;
            QVERIFY(r.up());
            sim::Reply reply{Step::send({0x11, 0x22})};
            if (lateMs > 0) {
                reply.push_back(Step::delay(lateMs));
                reply.push_back(Step::send({0x2A}));
            }
            r.dev.on(0xC0, reply);
            QVERIFY(r.link.writeByte(0xC0));
            QElapsedTimer t;
            t.start();
            const qint64 cpu = sim::threadCpuMs();
            QVERIFY(!r.link.waitAck(500));
            ms = t.elapsed();
            // A spinning wait would burn the half second.
            QVERIFY2(sim::threadCpuMs() - cpu < 100, qPrintable(QString::number(sim::threadCpuMs() - cpu)));
            QVERIFY2(ms >= 495, qPrintable(QString::number(ms)));
            if (ms <= 600) break;
        }
        QVERIFY2(ms <= 600, qPrintable(QString::number(ms)));
    }

    void closedLinkFailsAtOnce()
    {
        plat::SerialLink link;
        QElapsedTimer t;
        t.start();
        std::uint8_t b = 0;
        QVERIFY(!link.waitAck(500));
        QVERIFY(!link.waitByte(b, 500));
        QVERIFY(!link.writeByte(0xDA));
        QVERIFY(!link.purge());
        QVERIFY(!link.readByte(b));
        QCOMPARE(link.bytesWaiting(), 0);
        // Well under one 500 ms wait, with room for a busy machine.
        QVERIFY2(t.elapsed() < 300, qPrintable(QString::number(t.elapsed())));
    }

    // A device that goes away (an unplugged adapter) closes the link: later waits fail at once.
    void vanishedDeviceClosesLink()
    {
        Rig r;
        QVERIFY(r.up());
        r.dev.stop();
        std::uint8_t b = 0;
        // The wait notices the hang-up instead of spinning to its deadline.
        QElapsedTimer t;
        t.start();
        const qint64 cpu = sim::threadCpuMs();
        QVERIFY(!r.link.waitByte(b, 20000));
        QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
        QVERIFY2(sim::threadCpuMs() - cpu < 1000, qPrintable(QString::number(sim::threadCpuMs() - cpu)));
        QVERIFY(!r.link.isOpen());
        t.restart();
        QVERIFY(!r.link.waitAck(500));
        QVERIFY(!r.link.writeByte(0xDA));
        QVERIFY2(t.elapsed() < 300, qPrintable(QString::number(t.elapsed())));
    }

    // Bytes received and not yet read when the device goes stay readable; waits still fail at
    // once and a purge drops them.
    void bytesBeforeLossStayReadable()
    {
        Rig r;
        QVERIFY(r.up());
        QSignalSpy lost(&r.link, &plat::SerialLink::lost);
        const QByteArray sent(300, '\x81');
        r.dev.send(sent);
        QTRY_VERIFY_WITH_TIMEOUT(r.link.bytesWaiting() >= sent.size(), 10000);
        QTest::qWait(50);   // the port has taken what the kernel held
        r.dev.stop();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        QVERIFY(!r.link.isOpen());
        QCOMPARE(r.link.bytesWaiting(), qint64(sent.size()));
        std::uint8_t b = 0;
        QVERIFY(!r.link.waitByte(b, 500));
        QVERIFY(r.link.readByte(b));
        QCOMPARE(b, std::uint8_t(0x81));
        QCOMPARE(r.link.readAll(), sent.mid(1));
        r.dev.send(QByteArray(1, '\x81'));   // nothing reaches a closed link
        QVERIFY(!r.link.readByte(b));
    }

    // The acknowledge comes only from a timer slot, so the wait can end only if timers run in it.
    void eventsRunDuringWait()
    {
        Rig r;
        QVERIFY(r.up());
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] {
            if (++ticks == 3) r.dev.send(sim::bytes({0x2A}));
        });
        timer.start(20);
        QVERIFY(r.link.waitAck(5000));
        QVERIFY(ticks >= 3);
    }

    void waitByteAnyValue_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("00") << 0x00;
        QTest::newRow("FF") << 0xFF;
        QTest::newRow("2A") << 0x2A;
    }
    void waitByteAnyValue()
    {
        QFETCH(int, value);
        Rig r;
        QVERIFY(r.up());
        r.dev.send(sim::bytes({value}));
        std::uint8_t b = 1;
        QVERIFY(r.link.waitByte(b, 5000));
        QCOMPARE(int(b), value);
    }

    void purgeDropsStaleBytes()
    {
        Rig r;
        QVERIFY(r.up());
        r.dev.send(sim::bytes({0x2A, 0x2A, 0x01}));
        QVERIFY(r.dev.waitIdle(5000));
        QTRY_COMPARE(r.link.bytesWaiting(), 3);
        QCOMPARE(r.link.freeSpace(), plat::SerialLink::RxBufferSize - 3);
        QVERIFY(r.link.purge());
        QCOMPARE(r.link.bytesWaiting(), 0);
        std::uint8_t b;
        QVERIFY(!r.link.readByte(b));
    }

    void writesReachTheDevice()
    {
        Rig r;
        QVERIFY(r.up());
        QVERIFY(r.link.write(sim::bytes({0xD1, 0x02, 0x00, 0xFF, 0xFF})));
        QVERIFY(r.dev.waitReceived(5, 5000));
        QCOMPARE(r.dev.received(), sim::bytes({0xD1, 0x02, 0x00, 0xFF, 0xFF}));
    }

    void receivedNotification()
    {
        Rig r;
        QVERIFY(r.up());
        QByteArray got;
        connect(&r.link, &plat::SerialLink::received, [&](int) {
            std::uint8_t b;
            while (r.link.readByte(b)) got.append(char(b));
        });
        r.dev.send("abc");
        QTRY_COMPARE(got, QByteArray("abc"));
    }

    // A handler that lets events run must not be entered again, and bytes that came meanwhile
    // are announced once it returns.
    void receivedNotReentered()
    {
        Rig r;
        QVERIFY(r.up());
        auto* port = r.link.findChild<QSerialPort*>();
        QVERIFY(port);
        int depth = 0, maxDepth = 0, calls = 0;
        bool arrivedInside = false;
        QByteArray got;
        connect(&r.link, &plat::SerialLink::received, [&](int) {
            ++calls;
            maxDepth = std::max(maxDepth, ++depth);
            std::uint8_t b;
            while (r.link.readByte(b)) got.append(char(b));
            if (calls == 1) {
                // Events run until the port has taken the next bytes while this handler runs.
                r.dev.send("yz");
                arrivedInside = QTest::qWaitFor([&] { return port->bytesAvailable() >= 2; }, 10000);
            }
            --depth;
        });
        r.dev.send("x");
        QTRY_COMPARE_WITH_TIMEOUT(got, QByteArray("xyz"), 10000);
        QVERIFY(arrivedInside);
        QCOMPARE(maxDepth, 1);
        QCOMPARE(calls, 2);
    }

    // A paced stream survives a user-interface thread that sleeps for a while.
    void pacedStreamWhileBusy()
    {
        Rig r;
        QVERIFY(r.up());
        QByteArray data;
        for (int i = 0; i < 4000; ++i) data.append(char(i * 7));
        r.dev.play({Step::stream(data, 5760)});
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (got.size() < data.size() && t.elapsed() < 10000) {
            std::uint8_t b;
            if (r.link.waitByte(b, 200)) got.append(char(b));
        }
        QCOMPARE(got, data);
    }

    void busyPortRefused()
    {
        Rig r;
        QVERIFY(r.up());
        plat::SerialLink second;
        second.setDevicePath(r.dev.path());
        QVERIFY(!second.open());
        QVERIFY(!second.isOpen());
        plat::SerialLink missing;
        missing.setDevicePath("/dev/does-not-exist-strativore");
        QVERIFY(!missing.open());
        QVERIFY(!missing.errorString().isEmpty());
    }

    void lineErrorBits_data()
    {
        QTest::addColumn<int>("brk");
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("overrun");
        QTest::addColumn<int>("buf");
        QTest::addColumn<unsigned>("bits");
        QTest::newRow("none") << 0 << 0 << 0 << 0 << 0 << 0u;
        QTest::newRow("frame and buffer") << 0 << 2 << 0 << 0 << 1 << 9u;
        QTest::newRow("all") << 1 << 1 << 1 << 1 << 1 << 31u;
        QTest::newRow("parity") << 0 << 0 << 3 << 0 << 0 << 4u;
    }
    void lineErrorBits()
    {
        QFETCH(int, brk);
        QFETCH(int, frame);
        QFETCH(int, parity);
        QFETCH(int, overrun);
        QFETCH(int, buf);
        QFETCH(unsigned, bits);
        plat::LineCounters a{5, 5, 5, 5, 5};
        plat::LineCounters b{5 + brk, 5 + frame, 5 + parity, 5 + overrun, 5 + buf};
        QCOMPARE(plat::lineErrorBits(a, b), bits);
    }

    void lineErrorsFromCounters()
    {
        Rig r;
        QVERIFY(r.up());
        plat::LineCounters counters;
        r.link.setCounterSource([&](plat::LineCounters& c) { c = counters; return true; });
        QSignalSpy spy(&r.link, &plat::SerialLink::lineError);
        counters.frame = 1;
        r.link.pollLineErrors();
        r.link.pollLineErrors();   // no growth, no second report
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toUInt(), 8u);
    }

    void capture_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("end");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("messages");
        using L = QList<QByteArray>;
        QTest::newRow("gps sentence") << QByteArray("$") << QByteArray("\r")
                                      << L{"xx$GPGGA,1,2\r"} << L{"GPGGA,1,2"};
        QTest::newRow("split over reads") << QByteArray("$") << QByteArray("\r")
                                          << L{"$GP", "GGA", ",1\r$A\r"} << L{"GPGGA,1", "A"};
        QTest::newRow("nul as space") << QByteArray("\x16") << QByteArray("\x04")
                                      << L{QByteArray("\x16" "a\0b\x04", 5)} << L{"a b"};
        QTest::newRow("start restarts") << QByteArray("$") << QByteArray("\r")
                                        << L{"$abc$def\r"} << L{"def"};
        QTest::newRow("no end: dropped, resync")
            << QByteArray("$") << QByteArray("\r")
            << L{"$" + QByteArray(300, 'x'), "yy\r$ok\r"} << L{"ok"};
    }
    void capture()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, end);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, messages);
        plat::FrameCapture cap(start.at(0), end.at(0), 256);
        QList<QByteArray> got;
        connect(&cap, &plat::FrameCapture::message, [&](const QByteArray& m) { got.append(m); });
        for (const auto& c : chunks) cap.feed(c);
        QCOMPARE(got, messages);
    }

    // A capture sees every byte even when a wait reads them first; a detached one sees none.
    void captureOnLink()
    {
        Rig r;
        QVERIFY(r.up());
        plat::FrameCapture cap('\x16', '\x04');
        cap.attach(&r.link);
        QList<QByteArray> got;
        connect(&cap, &plat::FrameCapture::message, [&](const QByteArray& m) { got.append(m); });
        r.dev.send(sim::bytes({0x16, 0x41, 0x00, 0x42, 0x04, 0x2A}));
        QVERIFY(r.link.waitAck(5000));
        QCOMPARE(got, QList<QByteArray>{"A B"});
        cap.attach(nullptr);
        r.dev.send(sim::bytes({0x16, 0x43, 0x04, 0x2A}));
        QVERIFY(r.link.waitAck(5000));
        QCOMPARE(got.size(), 1);
        // Attached from the link's side.
        r.link.attachCapture(&cap);
        QCOMPARE(cap.link(), &r.link);
        r.dev.send(sim::bytes({0x16, 0x44, 0x04, 0x2A}));
        QVERIFY(r.link.waitAck(5000));
        QCOMPARE(got, (QList<QByteArray>{"A B", "D"}));
        r.link.detachCapture(&cap);
        QCOMPARE(cap.link(), nullptr);
    }

    // A message handler that detaches its capture leaves the other captures of the link fed.
    void captureDetachedInHandler()
    {
        Rig r;
        QVERIFY(r.up());
        plat::FrameCapture first('\x16', '\x04'), second('$', '\r');
        first.attach(&r.link);
        second.attach(&r.link);
        connect(&first, &plat::FrameCapture::message, [&] { first.attach(nullptr); });
        QSignalSpy sentences(&second, &plat::FrameCapture::message);
        r.dev.send(QByteArray("\x16" "a\x04$b\r"));
        QTRY_COMPARE_WITH_TIMEOUT(sentences.count(), 1, 10000);
        QCOMPARE(sentences.at(0).at(0).toByteArray(), QByteArray("b"));
        QCOMPARE(first.link(), nullptr);
    }

    // A link nobody reads (only its capture listens) keeps at most the receive buffer, newest
    // bytes last, and reports the loss as an input overflow; the capture still sees every byte.
    void unreadBytesBounded()
    {
        Rig r;
        QVERIFY(r.up());
        plat::FrameCapture cap('\x16', '\x04');
        cap.attach(&r.link);
        QSignalSpy messages(&cap, &plat::FrameCapture::message);
        QSignalSpy errors(&r.link, &plat::SerialLink::lineError);
        const int total = plat::SerialLink::RxBufferSize + 40000;
        QByteArray data;
        for (int i = 0; i < total; ++i) data.append(char(i % 251 == 0x16 || i % 251 == 0x04 ? 0x41 : i % 251));
        data.append(sim::bytes({0x16, 0x42, 0x04}));
        r.dev.send(data);
        QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 1, 20000);
        QCOMPARE(messages.at(0).at(0).toByteArray(), QByteArray("B"));
        QCOMPARE(r.link.bytesWaiting(), plat::SerialLink::RxBufferSize);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toUInt(), unsigned(plat::ceRxOver));
        const QByteArray kept = r.link.readAll();
        QCOMPARE(kept, data.right(plat::SerialLink::RxBufferSize));
    }

    // An overflow is one episode however many chunks it drops. It ends once a reader has
    // emptied half of the buffer; only then does the next overflow report again.
    void overflowOncePerEpisode()
    {
        Rig r;
        QVERIFY(r.up());
        QSignalSpy errors(&r.link, &plat::SerialLink::lineError);
        const int size = plat::SerialLink::RxBufferSize;
        // Sends n bytes and waits until the link holds them (or what its buffer keeps of them).
        auto flood = [&](int n, qint64 expected) {
            r.dev.send(QByteArray(n, 'x'));
            QTRY_COMPARE_WITH_TIMEOUT(r.link.bytesWaiting(), expected, 20000);
        };
        auto read = [&](int n) {
            QByteArray out;
            QVERIFY(r.link.collect(n, 5000, out));
        };
        flood(size + 50000, size);
        QCOMPARE(errors.count(), 1);
        read(size / 4);   // three quarters still waiting: the same episode
        flood(size / 2, size);
        QCOMPARE(errors.count(), 1);
        read(size / 2 + 1);   // less than half waiting: the episode is over
        flood(size / 2 + 10, size);
        QCOMPARE(errors.count(), 2);
        QCOMPARE(errors.at(1).at(0).toUInt(), unsigned(plat::ceRxOver));
        // Purged and reopened links start without an episode.
        r.link.purge(plat::SerialLink::PurgeRx);
        flood(size + 1, size);
        QCOMPARE(errors.count(), 3);
    }
};

QTEST_GUILESS_MAIN(TestSerial)
#include "tst_serial.moc"
