// The key filter of the numeric edit boxes: the characters it lets through, alone and on an edit.
#include "model/ui/NumericKeyFilter.h"

#include <QLineEdit>
#include <QTest>

// Checks FilterNumericKey in both forms: on a single character, and installed on a QLineEdit where
// typed keys are filtered.
class TstNumericKeyFilter : public QObject {
    Q_OBJECT
private slots:
    void filterNumericKey_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("accepted");
        for (char c = '0'; c <= '9'; ++c)
            QTest::newRow(QByteArray(1, c).constData()) << int(c) << true;
        // Backspace (8) and Enter (13) pass as control characters, while Tab (9) and Escape (27)
        // are refused.
        QTest::newRow("backspace") << 8 << true;
        QTest::newRow("enter") << 13 << true;
        QTest::newRow("comma") << int(',') << true;
        QTest::newRow("minus") << int('-') << true;
        QTest::newRow("point") << int('.') << true;
        QTest::newRow("plus") << int('+') << false;
        QTest::newRow("space") << int(' ') << false;
        QTest::newRow("a") << int('a') << false;
        // Upper-case E is refused, so exponent notation cannot be typed.
        QTest::newRow("E") << int('E') << false;
        QTest::newRow("tab") << 9 << false;
        QTest::newRow("escape") << 27 << false;
        QTest::newRow("e acute") << 0xE9 << false;
        QTest::newRow("euro") << 0x20AC << false;
    }
    void filterNumericKey()
    {
        QFETCH(int, code);
        QFETCH(bool, accepted);
        // Built from char16_t, so codes above 255 such as the euro sign reach the character form
        // intact.
        QCOMPARE(FilterNumericKey(QChar(char16_t(code))), accepted);
    }

    void filterOnLineEdit()
    {
        QLineEdit edit;
        FilterNumericKey(&edit);
        QTest::keyClicks(&edit, QStringLiteral("1a2 ,5-x.E+9"));
        // The letters, the space and the plus sign are dropped; digits, comma, minus and point
        // stay in typed order.
        QCOMPARE(edit.text(), QStringLiteral("12,5-.9"));
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), QStringLiteral("12,5-."));
        QTest::keyClick(&edit, Qt::Key_Home);
        QTest::keyClick(&edit, Qt::Key_Delete);
        QCOMPARE(edit.text(), QStringLiteral("2,5-."));
        QTest::keyClick(&edit, Qt::Key_End);
        QTest::keyClick(&edit, Qt::Key_Left);
        // Left moved the cursor before the final point, so the 7 is inserted there.
        QTest::keyClicks(&edit, QStringLiteral("7"));
        QCOMPARE(edit.text(), QStringLiteral("2,5-7."));
        // Shortcuts pass: select all, then typing replaces.
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(edit.selectedText(), QStringLiteral("2,5-7."));
        QTest::keyClicks(&edit, QStringLiteral("3"));
        QCOMPARE(edit.text(), QStringLiteral("3"));
        // Paste is not filtered: only typed characters are.
        edit.clear();
        // insert() adds text without key events, so nothing filters it.
        edit.insert(QStringLiteral("abc"));
        QCOMPARE(edit.text(), QStringLiteral("abc"));
    }
};

QTEST_MAIN(TstNumericKeyFilter)
#include "tst_numeric_key_filter.moc"
