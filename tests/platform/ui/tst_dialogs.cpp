/*
 * Tests the dialog layer in three groups: message and file dialogs, the guarded exception
 * boundary, and the event-processing wait. Most cases create a ScriptedDialogs, which while alive
 * becomes the dialog provider, answers boxes from queues and records every box shown. Widget cases
 * use RealBoxes instead and drive the real modal box through a polling timer that is started just
 * before the blocking call. Guard cases check how an exception's text becomes one error box, and
 * wait cases check time-outs, stop conditions, processor use and that user key input stays queued
 * until processMessages.
 */
#include "platform/ui/Dialogs.h"
#include "support/ScriptedDialogs.h"
#include "support/UnexpectedBoxes.h"
#include "platform/Guard.h"
#include "platform/ui/ErrorBox.h"
#include "platform/Locale.h"
#include "platform/Wait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <ctime>
#include <stdexcept>

using namespace plat;

// Real keyboard and mouse input reaches Qt through the window-system queue, which a device wait
// must leave alone. QtGui exports the call that feeds that queue but declares it only in its
// platform headers (a separate Debian package), so the test declares it here.
class QWindowSystemInterface {
public:
    struct AsynchronousDelivery;
    // The AsynchronousDelivery argument queues the event in the window-system queue instead of
    // delivering it at once, just as real key input arrives.
    template <typename Delivery>
    static bool handleKeyEvent(QWindow* window, QEvent::Type type, int key,
                               Qt::KeyboardModifiers modifiers, const QString& text, bool autorepeat,
                               ushort count);
};

namespace {
// Runs `action` on the next modal box that appears (the widget provider's own boxes).
void onNextModal(std::function<void(QWidget*)> action)
{
    // MessageDlg blocks in its own modal loop, so the action must come from a timer that fires
    // inside that loop; it polls every 10 ms because the box appears only after the call starts.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // The timer is stopped before the action runs, so an action that closes the box or
            // spins events cannot trigger it a second time.
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}

QStringList buttonTexts(QMessageBox* box)
{
    QStringList texts;
    for (QAbstractButton* b : box->buttons())
        texts << b->text();
    // Sorting makes the comparison independent of the order in which the box lays out its buttons.
    texts.sort();
    return texts;
}
} // namespace

class TstDialogs : public QObject {
    Q_OBJECT
private slots:
    void normalise_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // Each CR LF pair, LF CR pair or lone CR becomes one LF; a pair counts once, so
        // "a\n\r\n\rb" holds two pairs and gives "a\n\nb".
        QTest::newRow("crlf") << "a\r\nb" << "a\nb";
        QTest::newRow("lfcr") << "a\n\rb" << "a\nb";
        QTest::newRow("cr") << "a\rb" << "a\nb";
        QTest::newRow("lf") << "a\nb" << "a\nb";
        QTest::newRow("two lfcr") << "a\n\r\n\rb" << "a\n\nb";
        QTest::newRow("crlf then cr") << "a\r\n\rb" << "a\n\nb";
        QTest::newRow("none") << "abc" << "abc";
        QTest::newRow("trailing") << "abc\r" << "abc\n";
    }
    void normalise()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(normaliseLineBreaks(in), out);
    }

    void buttons_data()
    {
        QTest::addColumn<unsigned>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        // Captions are French and carry & accelerator marks; each button also maps to its own
        // modal result.
        QTest::newRow("yes") << unsigned(mbYes) << "&Oui" << int(mrYes);
        QTest::newRow("no") << unsigned(mbNo) << "&Non" << int(mrNo);
        QTest::newRow("ok") << unsigned(mbOK) << "OK" << int(mrOk);
        QTest::newRow("cancel") << unsigned(mbCancel) << "Annuler" << int(mrCancel);
        QTest::newRow("abort") << unsigned(mbAbort) << "&Abandonner" << int(mrAbort);
        QTest::newRow("retry") << unsigned(mbRetry) << "&R\u00E9essayer" << int(mrRetry);
        QTest::newRow("ignore") << unsigned(mbIgnore) << "&Ignorer" << int(mrIgnore);
        QTest::newRow("all") << unsigned(mbAll) << "&Tous" << int(mrAll);
        QTest::newRow("no to all") << unsigned(mbNoToAll) << "N&on \u00E0 tout" << int(mrNoToAll);
        QTest::newRow("yes to all") << unsigned(mbYesToAll) << "Oui \u00E0 &tout" << int(mrYesToAll);
    }
    void buttons()
    {
        QFETCH(unsigned, button);
        QFETCH(QString, text);
        QFETCH(int, result);
        QCOMPARE(buttonText(MsgButton(button)), text);
        QCOMPARE(buttonResult(MsgButton(button)), result);
    }

    void firstButton_data()
    {
        QTest::addColumn<unsigned>("buttons");
        QTest::addColumn<int>("result");
        // The expected default is the result of the first button the set holds, as in No|Cancel
        // giving No and Abort|Retry|Ignore giving Abort.
        QTest::newRow("yes no") << unsigned(mbYesNo) << int(mrYes);
        QTest::newRow("yes no cancel") << unsigned(mbYesNoCancel) << int(mrYes);
        QTest::newRow("ok") << unsigned(mbOK) << int(mrOk);
        QTest::newRow("ok cancel") << unsigned(mbOKCancel) << int(mrOk);
        QTest::newRow("no cancel") << unsigned(mbNo | mbCancel) << int(mrNo);
        QTest::newRow("abort retry ignore") << unsigned(mbAbort | mbRetry | mbIgnore) << int(mrAbort);
    }
    void firstButton()
    {
        QFETCH(unsigned, buttons);
        QFETCH(int, result);
        QCOMPARE(firstButtonResult(buttons), result);
        // With nothing queued, the script answers a box with that same first-button result.
        ScriptedDialogs script;
        QCOMPARE(MessageDlg(QStringLiteral("?"), MsgType::Confirmation, buttons), result);
    }

    void scriptedQueueAndRecord()
    {
        ScriptedDialogs script;
        // Queued answers are consumed one per box, in order.
        script.answer(mrNo);
        script.answer(mrCancel);
        // The text contains "\n\r", which the record shows normalised to a single LF.
        QCOMPARE(MessageDlg(QStringLiteral("Enregistrer ?\n\rOui"), MsgType::Confirmation, mbYesNoCancel,
                            QStringLiteral("Titre")),
                 int(mrNo));
        QCOMPARE(MessageDlg(QStringLiteral("b"), MsgType::Warning, mbOKCancel), int(mrCancel));
        // The queue is empty by now, so the box gets its first-button answer, OK.
        QCOMPARE(MessageDlg(QStringLiteral("c"), MsgType::Error, mbOK), int(mrOk));   // queue empty
        ShowMessage(QStringLiteral("info"));
        // ShowMessage is recorded too, as a box with only OK, which makes four entries.
        QCOMPARE(script.shown().size(), std::size_t(4));
        QCOMPARE(script.shown()[0].text, QStringLiteral("Enregistrer ?\nOui"));   // normalised
        QCOMPARE(script.shown()[0].caption, QStringLiteral("Titre"));
        QCOMPARE(script.shown()[0].buttons, mbYesNoCancel);
        QVERIFY(script.shown()[1].type == MsgType::Warning);
        QVERIFY(script.shown()[2].type == MsgType::Error);
        QCOMPARE(script.shown()[3].text, QStringLiteral("info"));
        QCOMPARE(script.shown()[3].buttons, MsgButtons(mbOK));
        script.clear();
        QVERIFY(script.shown().empty());
    }

    void scriptedOnMessage()
    {
        ScriptedDialogs script;
        script.answer(mrCancel);
        // A non-None answer from onMessage wins and leaves the queue untouched; on mrNone the
        // queue answers, so the queued Cancel is still there for the second box.
        script.onMessage = [](const ScriptedDialogs::Shown& s) {
            return s.text.contains(QStringLiteral("supprimer")) ? int(mrYes) : int(mrNone);
        };
        QCOMPARE(MessageDlg(QStringLiteral("Voulez-vous supprimer ?"), MsgType::Confirmation, mbYesNo), int(mrYes));
        QCOMPARE(MessageDlg(QStringLiteral("autre"), MsgType::Confirmation, mbYesNo), int(mrCancel));
    }

    void scriptedFilesAndInput()
    {
        ScriptedDialogs script;
        FileDialogResult r;
        r.accepted = true;
        r.files = {QStringLiteral("/tmp/a.KLD")};
        // File answers have their own queue; once it is empty, a request comes back not accepted.
        script.answerFile(r);
        FileDialogRequest req;
        req.kind = FileDialogRequest::Save;
        req.title = QStringLiteral("Enregistrer sous");
        req.defaultExt = QStringLiteral("KLD");
        const FileDialogResult got = FileDialog(req);
        QVERIFY(got.accepted);
        QCOMPARE(got.file(), QStringLiteral("/tmp/a.KLD"));
        QVERIFY(!FileDialog(req).accepted);   // queue empty: cancelled
        // Every request is recorded, answered or not, so both calls appear.
        QCOMPARE(script.fileRequests().size(), std::size_t(2));
        QCOMPARE(script.fileRequests()[0].title, QStringLiteral("Enregistrer sous"));
        QVERIFY(script.fileRequests()[0].kind == FileDialogRequest::Save);
    }

    void scriptedNesting()
    {
        // Each ScriptedDialogs installs itself as the provider when created and restores the
        // previous one when destroyed, so nested scripts unwind like a stack.
        DialogProvider* before = &dialogProvider();
        {
            ScriptedDialogs outer;
            QCOMPARE(&dialogProvider(), static_cast<DialogProvider*>(&outer));
            {
                ScriptedDialogs inner;
                QCOMPARE(&dialogProvider(), static_cast<DialogProvider*>(&inner));
            }
            QCOMPARE(&dialogProvider(), static_cast<DialogProvider*>(&outer));
        }
        QCOMPARE(&dialogProvider(), before);
    }

    // The widget provider: French buttons, the answer of the button pressed.
    void widgetMessageBox()
    {
        // While RealBoxes is alive, MessageDlg shows an actual QMessageBox, which the callback
        // below inspects and clicks.
        testsupport::RealBoxes real;
        QStringList texts;
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString defaultText;
        // The callback runs inside MessageDlg's modal loop, before the call returns, so the
        // captured locals are filled by the time they are compared; a modal that is not a message
        // box is closed so the call cannot hang.
        onNextModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return w->close(), void();
            texts = buttonTexts(box);
            title = box->windowTitle();
            icon = box->icon();
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("&Non"))
                    b->click();
        });
        const int r = MessageDlg(QStringLiteral("Enregistrer les modifications ?"), MsgType::Confirmation,
                                 mbYesNoCancel);
        QCOMPARE(r, int(mrNo));
        QCOMPARE(texts, (QStringList{"&Non", "&Oui", "Annuler"}));
        QCOMPARE(title, QStringLiteral("Confirmation"));
        QCOMPARE(icon, QMessageBox::Question);
        // Yes is expected to be the default button, so Enter answers Yes.
        QCOMPARE(defaultText, QStringLiteral("&Oui"));
    }

    void widgetMessageBoxEscape()
    {
        testsupport::RealBoxes real;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        onNextModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return w->close(), void();
            icon = box->icon();
            title = box->windowTitle();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        // Escape on a Yes/No box with no Cancel is expected to give No, and the Error type gives
        // the Critical icon and the title "Erreur".
        QCOMPARE(MessageDlg(QStringLiteral("x"), MsgType::Error, mbYesNo), int(mrNo));   // escape = No
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(title, QStringLiteral("Erreur"));
    }

    // Texts of their own in place of the standard ones, with the standard answers; Escape and the
    // box's close box give Cancel.
    void widgetMessageBoxOwnTexts()
    {
        testsupport::RealBoxes real;
        // Each button keeps its standard result but shows the given caption; because Cancel is
        // present, Escape and closing the box both give Cancel.
        const ButtonTexts own{{mbYes, QStringLiteral("&Terminer")},
                              {mbNo, QStringLiteral("A&bandonner")},
                              {mbCancel, QStringLiteral("&Revenir")}};
        QStringList texts;
        onNextModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return w->close(), void();
            texts = buttonTexts(box);
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("A&bandonner"))
                    b->click();
        });
        QCOMPARE(MessageDlg(QStringLiteral("?"), MsgType::Confirmation, mbYesNoCancel, {}, own), int(mrNo));
        QCOMPARE(texts, (QStringList{"&Revenir", "&Terminer", "A&bandonner"}));
        onNextModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        QCOMPARE(MessageDlg(QStringLiteral("?"), MsgType::Confirmation, mbYesNoCancel, {}, own), int(mrCancel));
        onNextModal([](QWidget* w) { w->close(); });
        QCOMPARE(MessageDlg(QStringLiteral("?"), MsgType::Confirmation, mbYesNoCancel, {}, own), int(mrCancel));
    }

    // Qt's file dialog on a system in another language: French sizes, dates and folder type, and
    // a last-modified column wide enough for its header.
    void widgetFileDialogInFrench()
    {
        // The French Qt translations must be loaded before the dialog opens, so that its sizes,
        // dates and type names come out in French.
        LoadQtFrenchTexts(*qApp);   // as the program does at its start
        testsupport::RealBoxes real;
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Chantiers")));
        QFile job(dir.filePath(QStringLiteral("a.KLD")));
        QVERIFY(job.open(QIODevice::WriteOnly));
        // 5000 bytes show as "4,88 Kio": 5000 / 1024 is about 4.88, written with a French decimal
        // comma and a binary unit.
        job.write(QByteArray(5000, 'x'));
        // Bytes still buffered when the file closes would move the modification time, so the
        // buffer is flushed before the time is set.
        QVERIFY(job.flush());   // the time is set last, after every write
        QVERIFY(job.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(14, 7)), QFileDevice::FileModificationTime));
        job.close();

        QStringList jobRow, folderRow, headers;
        int modifiedWidth = 0, modifiedEnd = 0, viewportWidth = 0;
        bool loaded = false;
        onNextModal([&](QWidget* w) {
            // The dialog's file list is found by its object name; if there is no such view the
            // dialog is closed so FileDialog can return.
            auto* view = w->findChild<QTreeView*>(QStringLiteral("treeView"));
            if (!view)
                return w->close(), void();
            QAbstractItemModel* model = view->model();
            auto row = [&](const QString& name) {
                QStringList cells;
                // The search starts at the first row under the shown folder and matches the
                // display name exactly; the four columns are name, size, type and date.
                const QModelIndexList found = model->match(model->index(0, 0, view->rootIndex()), Qt::DisplayRole,
                                                           name, 1, Qt::MatchExactly);
                for (int c = 0; !found.isEmpty() && c < 4; ++c)
                    cells << found[0].siblingAtColumn(c).data().toString();
                return cells;
            };
            // The file model fills its rows in the background, so this waits up to 5 seconds for
            // the file's row to have all four cells.
            loaded = QTest::qWaitFor([&] { return row(QStringLiteral("a.KLD")).size() == 4; }, 5000);
            jobRow = row(QStringLiteral("a.KLD"));
            folderRow = row(QStringLiteral("Chantiers"));
            const QHeaderView* header = view->header();
            for (int c = 0; c < 4; ++c)
                headers << model->headerData(c, Qt::Horizontal).toString();
            // Section size minus size hint is negative when the header's text is wider than its
            // column.
            modifiedWidth = header->sectionSize(3) - header->sectionSizeHint(3);
            // The last column's right edge in viewport coordinates must not pass the viewport's
            // width, so the column is visible without scrolling.
            modifiedEnd = header->sectionViewportPosition(3) + header->sectionSize(3);
            viewportWidth = view->viewport()->width();
            w->close();
        });
        FileDialogRequest r;
        r.kind = FileDialogRequest::Open;
        r.folder = dir.path();
        r.filter = QStringLiteral("Rapports de pénétrométries (*.KLD *.kld)");
        // The callback closes the dialog, so the result is not accepted.
        QVERIFY(!FileDialog(r).accepted);
        QVERIFY(loaded);
        QCOMPARE(jobRow.mid(1, 1), QStringList{"4,88 Kio"});
        QCOMPARE(jobRow.value(3), QStringLiteral("05/03/2026 14:07"));
        // A folder has an empty size and the type "Dossier"; its date is compared with itself
        // because only its form is checked, by the slash below.
        QCOMPARE(folderRow.mid(1), QStringList({"", "Dossier", folderRow.value(3)}));
        QVERIFY2(folderRow.value(3).contains(u'/'), qPrintable(folderRow.join(u'|')));
        QCOMPARE(headers.last(), QStringLiteral("Dernière modification"));
        // The header's text fits its column, and the column fits the list.
        QVERIFY2(modifiedWidth >= 0, qPrintable(QString::number(modifiedWidth)));
        QVERIFY2(modifiedEnd <= viewportWidth, qPrintable(QStringLiteral("%1 > %2").arg(modifiedEnd).arg(viewportWidth)));
    }

    // ---- Guard ----
    void guard_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // The shown text gets a final period unless it already ends in a period or '!'; a '?'
        // still gets one, and an empty text stays empty.
        QTest::newRow("period added") << "Fichier introuvable" << "Fichier introuvable.";
        QTest::newRow("period kept") << "Fichier introuvable." << "Fichier introuvable.";
        QTest::newRow("exclamation") << "Erreur !" << "Erreur !";
        QTest::newRow("question mark gets a period") << "Pourquoi ?" << "Pourquoi ?.";
        QTest::newRow("accent") << "Donn\u00E9e incorrecte : \u00E9" << "Donn\u00E9e incorrecte : \u00E9.";
        QTest::newRow("empty") << "" << "";
    }
    void guard()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        ScriptedDialogs script;
        // guarded returns false when the callable throws and shows exactly one Error box with only
        // OK.
        const bool ok = guarded([&] { throw std::runtime_error(message.toStdString()); });
        QVERIFY(!ok);
        QCOMPARE(script.shown().size(), std::size_t(1));
        QCOMPARE(script.shown()[0].text, shown);
        QVERIFY(script.shown()[0].type == MsgType::Error);
        QCOMPARE(script.shown()[0].buttons, MsgButtons(mbOK));
    }
    void guardNoException()
    {
        ScriptedDialogs script;
        int calls = 0;
        QVERIFY(guarded([&] { ++calls; }));
        QCOMPARE(calls, 1);
        QVERIFY(script.shown().empty());
    }
    void guardUnknownException()
    {
        ScriptedDialogs script;
        // Exceptions that are not std::exception are caught as well, and the box then has a text
        // of its own that is not empty.
        QVERIFY(!guarded([] { throw 42; }));
        QCOMPARE(script.shown().size(), std::size_t(1));
        QVERIFY(script.shown()[0].type == MsgType::Error);
        QVERIFY(!script.shown()[0].text.isEmpty());
    }

    // A paint handler that throws: no box inside the paint, one box after it, the message drawn.
    void paintErrorReportedAfterThePaint()
    {
        ScriptedDialogs script;
        struct Failing : QWidget {
            ScriptedDialogs* script = nullptr;
            bool boxInsidePaint = false;
            void paintEvent(QPaintEvent*) override
            {
                // paintGuarded catches the exception during the paint and defers the box, since a
                // modal box inside paintEvent would run a nested loop mid-paint.
                paintGuarded(this, [] { throw std::runtime_error("Axe invalide"); });
                // Records whether any box was shown while the paint was still running.
                boxInsidePaint = boxInsidePaint || !script->shown().empty();
            }
        } w;
        w.script = &script;
        w.resize(240, 120);
        // grab renders the widget off screen, which calls paintEvent synchronously without showing
        // the window.
        const QImage drawn = w.grab().toImage();
        QVERIFY(!w.boxInsidePaint);
        QVERIFY(script.shown().empty());
        // The deferred box arrives through the event loop, so QTRY_COMPARE keeps processing events
        // until it appears.
        QTRY_COMPARE(script.shown().size(), std::size_t(1));
        QCOMPARE(script.shown()[0].text, QStringLiteral("Axe invalide."));
        QVERIFY(script.shown()[0].type == MsgType::Error);
        // Painted again with the same failure: not shown again.
        w.grab();
        // A second paint with the same failure, with its events processed, must not add a box: one
        // failure is reported once.
        QCoreApplication::processEvents();
        QCOMPARE(script.shown().size(), std::size_t(1));
        // The message is in the widget instead of a half-drawn chart.
        bool red = false;
        for (int y = 0; y < drawn.height() && !red; ++y)
            for (int x = 0; x < drawn.width() && !red; ++x)
                red = drawn.pixelColor(x, y) == QColor(Qt::red);
        QVERIFY(red);
    }

    // ---- Wait ----
    void waitDuration_data()
    {
        QTest::addColumn<int>("ms");
        QTest::newRow("0") << 0;
        QTest::newRow("20") << 20;
        QTest::newRow("200") << 200;
        QTest::newRow("500") << 500;
    }
    void waitDuration()
    {
        QFETCH(int, ms);
        QElapsedTimer t;
        t.start();
        // waitProcessingEvents returns false when it runs its full time and true when its stop
        // condition ends it early.
        QVERIFY(!waitProcessingEvents(ms));
        const qint64 took = t.elapsed();
        QVERIFY2(took >= ms, qPrintable(QString::number(took)));
        // The 150 ms upper margin allows for slow instrumented runs, while still failing a wait
        // that overshoots badly.
        QVERIFY2(took < ms + 150, qPrintable(QString::number(took)));   // generous for sanitizer runs
    }

    void waitRunsEventsAndStops()
    {
        bool flag = false;
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        // The flag turns true at 60 ms, so a 2000 ms wait must end soon after that, with the 10 ms
        // ticker firing during it.
        QTimer::singleShot(60, [&] { flag = true; });
        QElapsedTimer t;
        t.start();
        QVERIFY(waitProcessingEvents(2000, [&] { return flag; }));
        const qint64 took = t.elapsed();
        // The 55 ms floor allows for timer coarseness around the 60 ms single shot.
        QVERIFY2(took >= 55 && took < 500, qPrintable(QString::number(took)));
        QVERIFY(ticks >= 2);   // messages kept running
    }

    void waitStopAlreadyTrue()
    {
        QElapsedTimer t;
        t.start();
        // When the stop condition already holds, the wait returns at once instead of first
        // sleeping or waiting for an event.
        QVERIFY(waitProcessingEvents(1000, [] { return true; }));
        QVERIFY(t.elapsed() < 100);
    }

    void waitNoBusySpin()
    {
        // A 300 ms wait uses little processor time: the loop sleeps between events.
        const std::clock_t c0 = std::clock();
        waitProcessingEvents(300);
        // std::clock measures the process's processor time, converted here to milliseconds; a busy
        // loop would use close to the full 300.
        const double cpuMs = double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC;
        QVERIFY2(cpuMs < 100, qPrintable(QString::number(cpuMs)));
    }

    // Keys typed before and during a wait reach the edit only after it, in order, none lost,
    // whether the wait ends by its time-out or by its stop condition.
    void waitLeavesUserInputForLater_data()
    {
        QTest::addColumn<bool>("stopEarly");
        QTest::newRow("time-out") << false;
        QTest::newRow("stopped") << true;
    }
    void waitLeavesUserInputForLater()
    {
        QFETCH(bool, stopEarly);
        QLineEdit edit;
        edit.show();
        edit.activateWindow();
        edit.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        QWindow* window = edit.windowHandle();
        QVERIFY(window);
        // Keys are posted to the window-system queue instead of sent with QTest::keyClick, so they
        // travel the same path as real typing.
        auto type = [&](int key, const QString& text) {
            using Queue = QWindowSystemInterface;
            Queue::handleKeyEvent<Queue::AsynchronousDelivery>(window, QEvent::KeyPress, key,
                                                               Qt::NoModifier, text, false, 1);
            Queue::handleKeyEvent<Queue::AsynchronousDelivery>(window, QEvent::KeyRelease, key,
                                                               Qt::NoModifier, text, false, 1);
        };
        // 'a' is queued before the wait starts, and 'b' is queued from the second tick, during the
        // wait.
        type(Qt::Key_A, QStringLiteral("a"));
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (++ticks == 2)
                type(Qt::Key_B, QStringLiteral("b"));
        });
        ticker.start(10);
        QString seenDuringWait;
        // With stopEarly the wait ends at the sixth tick, well before its 5000 ms limit; otherwise
        // it runs out after 120 ms. Each check also records the edit's text, which must stay empty
        // while waiting.
        const bool stopped = waitProcessingEvents(stopEarly ? 5000 : 120, [&] {
            seenDuringWait += edit.text();
            return stopEarly && ticks >= 6;
        });
        ticker.stop();
        QCOMPARE(stopped, stopEarly);
        QVERIFY(ticks >= 2);   // other events did run
        QCOMPARE(seenDuringWait, QString());
        QCOMPARE(edit.text(), QString());
        // Only processMessages delivers the queued keys, in the order they were typed.
        processMessages();
        QCOMPARE(edit.text(), QStringLiteral("ab"));
    }

    void processMessagesRunsPosted()
    {
        bool ran = false;
        // A queued invocation sits in the event queue until events are processed, so
        // processMessages alone must run it.
        QMetaObject::invokeMethod(this, [&] { ran = true; }, Qt::QueuedConnection);
        processMessages();
        QVERIFY(ran);
    }
};

QTEST_MAIN(TstDialogs)
#include "tst_dialogs.moc"
