// The guard of event handlers in the widget-free libraries: what it catches and whom it tells.
#include "platform/Guard.h"

#include <QTest>
#include <stdexcept>

using namespace plat;

namespace {
QStringList g_reported;
void record(const QString& message) { g_reported << message; }
void throwing(const QString&) { throw std::runtime_error("reporter failed"); }
} // namespace

class TestGuard : public QObject {
    Q_OBJECT
private slots:
    // Every test program starts with the error box as reporter; these tests put in their own.
    void init()
    {
        g_reported.clear();
        m_previous = setExceptionReporter(record);
    }
    void cleanup() { setExceptionReporter(m_previous); }

    void reportsWhatTheHandlerThrew_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reported");
        QTest::newRow("nothing thrown") << 0 << QString();
        QTest::newRow("std::exception, UTF-8, as thrown") << 1 << QStringLiteral("Donn\u00E9e incorrecte");
        QTest::newRow("anything else") << 2 << QStringLiteral("Erreur inattendue");
    }
    void reportsWhatTheHandlerThrew()
    {
        QFETCH(int, kind);
        QFETCH(QString, reported);
        int calls = 0;
        const bool ok = guarded([&] {
            ++calls;
            if (kind == 1) throw std::runtime_error(reported.toStdString());
            if (kind == 2) throw 42;
        });
        QCOMPARE(calls, 1);
        QCOMPARE(ok, kind == 0);
        QCOMPARE(g_reported, kind == 0 ? QStringList() : QStringList{reported});
    }

    void reporterThatThrowsStaysInside()
    {
        setExceptionReporter(throwing);
        QVERIFY(!guarded([] { throw std::runtime_error("x"); }));
    }

    // Without a user interface the log is told; the reporter handed back is the one replaced.
    void withoutReporterTheLogIsTold()
    {
        QVERIFY(setExceptionReporter(nullptr) == &record);
        QTest::ignoreMessage(QtWarningMsg, "Exception in an event handler: Lien perdu");
        QVERIFY(!guarded([] { throw std::runtime_error("Lien perdu"); }));
        QVERIFY(g_reported.isEmpty());
    }

    void slotOfAnObjectIsGuarded()
    {
        struct Handler {
            void fail() { throw std::runtime_error("Trame invalide"); }
        } handler;
        guardedSlot(&handler, &Handler::fail)();
        QCOMPARE(g_reported, QStringList{QStringLiteral("Trame invalide")});
    }

private:
    ExceptionReporter m_previous = nullptr;
};

QTEST_GUILESS_MAIN(TestGuard)
#include "tst_guard.moc"
