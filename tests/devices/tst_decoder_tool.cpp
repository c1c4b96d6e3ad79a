// The decode tool: recorded rods in, measure lines, motor stops and record sizes out.
#include "support/TestSupport.h"

#include <QProcess>
#include <QtTest>

class TestDecoderTool : public QObject {
    Q_OBJECT
private slots:
    void twoRodsWithAutomaticStop();
    void unusableImpulseCount();

private:
    // Runs the decode tool and returns its standard output; a timeout after 60 s or a crash
    // reports exit code −1.
    static QString run(const QStringList& args, int& exitCode)
    {
        QProcess p;
        p.start(testsupport::toolPath("decode"), args);
        if (!p.waitForFinished(60000)) {
            exitCode = -1;
            return {};
        }
        exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

void TestDecoderTool::twoRodsWithAutomaticStop()
{
    int code = 0;
    const QString out = run({"--n", "42350", "--f", "3251", "--s", "20", "--target", "0.1", "--auto",
                             testsupport::dataPath("impulses/rod1.bin"), testsupport::dataPath("impulses/rod2.bin")},
                            code);
    QCOMPARE(code, 0);
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    // Only measure lines, of the form depth=rod, are kept for this comparison.
    QCOMPARE(lines.filter(QRegularExpression("^[-0-9.]+=\\d+")),
             (QStringList{"76.4=1", "76.4=1", "76.4=1", "141.4=2", "141.4=2"}));
    // Not at the first blow (0.076 m), then at every blow after it.
    QCOMPARE(lines.filter("motor stop").size(), 4);
    // The second blow of the first rod is the first to reach the 0.1 target.
    QVERIFY(lines.contains("motor stop: impulse 12535, blow 2"));
    QCOMPARE(lines.filter(QRegularExpression("^record ")).size(), 2);
    // Each record line gives the raw size of a rod and its compressed size.
    QVERIFY(lines.filter(QRegularExpression("^record 1: 20800 bytes, zlib \\d+ bytes$")).size() == 1);
    QVERIFY(lines.filter(QRegularExpression("^record 2: 16400 bytes, zlib \\d+ bytes$")).size() == 1);

    // Without --auto the tool reports no motor stop.
    const QString noStop = run({testsupport::dataPath("impulses/rod1.bin")}, code);
    QCOMPARE(code, 0);
    QVERIFY(!noStop.contains("motor stop"));
}

void TestDecoderTool::unusableImpulseCount()
{
    int code = 0;
    // N = 5 gives a step of 0; the tool refuses such constants with exit code 2.
    run({"--n", "5", testsupport::dataPath("impulses/rod1.bin")}, code);
    QCOMPARE(code, 2);
}

QTEST_GUILESS_MAIN(TestDecoderTool)
#include "tst_decoder_tool.moc"
