// A box no test answers ends the test program at once and names the box, instead of waiting for
// a click until the ctest timeout. Each case runs this program again as a child that meets one
// such box, and watches it die quickly with the box's text under the test's name.
#include "platform/ui/Dialogs.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cstring>

using namespace plat;

namespace {
const QString kLimitText = QStringLiteral("La profondeur de la zone 3 dépasse la limite.");
}

// The child's tests: each meets one box nobody scripted.
class ChildBoxes : public QObject {
    Q_OBJECT
private slots:
    void messageBox() { MessageDlg(kLimitText, MsgType::Warning, mbOK); }
    // From a slot inside a nested event loop, as a form's button would.
    void messageBoxInEventLoop()
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            MessageDlg(kLimitText, MsgType::Confirmation, mbYesNo);
            loop.quit();
        });
        loop.exec();
    }
    void fileDialog()
    {
        FileDialogRequest request;
        request.title = QStringLiteral("Ouvrir un rapport");
        FileDialog(request);
    }
    // Answered by a script, then the script is gone: the next box is unexpected again.
    void afterScript()
    {
        {
            ScriptedDialogs dialogs;
            QCOMPARE(MessageDlg(QStringLiteral("attendue"), MsgType::Confirmation, mbYesNo), int(mrYes));
        }
        MessageDlg(kLimitText, MsgType::Error, mbOK);
    }
};

class TstUnexpectedBoxes : public QObject {
    Q_OBJECT
private slots:
    void failsFastWithTheText_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("text");
        QTest::newRow("box") << "messageBox" << kLimitText;
        QTest::newRow("box in an event loop") << "messageBoxInEventLoop" << kLimitText;
        QTest::newRow("file dialog") << "fileDialog" << "Ouvrir un rapport";
        QTest::newRow("after a script") << "afterScript" << kLimitText;
    }
    void failsFastWithTheText()
    {
        QFETCH(QString, function);
        QFETCH(QString, text);
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer t;
        t.start();
        child.start(QCoreApplication::applicationFilePath(), {"--child", function});
        const bool finished = child.waitForFinished(60000);
        const qint64 elapsed = t.elapsed();
        if (!finished) child.kill();
        const QString out = QString::fromUtf8(child.readAll());
        QVERIFY2(finished, qPrintable(out));
        QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0, qPrintable(out));
        QVERIFY2(out.contains(text), qPrintable(out));
        QVERIFY2(out.contains("ChildBoxes::" + function + "()"), qPrintable(out));
        QVERIFY2(!out.contains("PASS   : ChildBoxes::" + function), qPrintable(out));
        // Start-up included; a box waiting for a click would wait for the ctest timeout.
        QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "--child") == 0) {
        ChildBoxes child;
        // Without the debugger's stack dump, which takes seconds of its own on a loaded machine.
        return QTest::qExec(&child, QStringList{QString::fromLocal8Bit(argv[0]), QStringLiteral("-nocrashhandler"),
                                                QString::fromLocal8Bit(argv[2])});
    }
    TstUnexpectedBoxes t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_unexpected_boxes.moc"
