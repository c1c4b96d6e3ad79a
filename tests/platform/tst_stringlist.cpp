/*
 * Checks StringList's comma text, its line text, its name=value access and its bounds-checked list
 * operations. The write tests format items and then parse the result back to the same items, and
 * the read tests parse hand-written text into a list that starts non-empty. One memo test runs
 * line text through comma text and back, and the list test checks both the exception type and its
 * French message.
 */
#include "platform/StringList.h"

#include <QTest>
#include <stdexcept>

using namespace plat;

class TstStringList : public QObject {
    Q_OBJECT
private slots:
    // An item is quoted when it holds a blank, comma, quote or tab, and its quotes are doubled. An
    // empty item among others is written bare, but a lone empty item needs quotes, because empty
    // text reads back as an empty list.
    void commaTextWrite_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringList{"a", "b", "c"} << "a,b,c";
        QTest::newRow("empty list") << QStringList{} << "";
        QTest::newRow("lone empty") << QStringList{""} << "\"\"";
        QTest::newRow("empty middle") << QStringList{"a", "", "b"} << "a,,b";
        QTest::newRow("empty last") << QStringList{"a", ""} << "a,";
        QTest::newRow("blank") << QStringList{"a b"} << "\"a b\"";
        QTest::newRow("comma") << QStringList{"a,b"} << "\"a,b\"";
        QTest::newRow("quote") << QStringList{"say \"hi\""} << "\"say \"\"hi\"\"\"";
        QTest::newRow("quote inside") << QStringList{"a\"b"} << "\"a\"\"b\"";
        QTest::newRow("tab") << QStringList{"a\tb"} << "\"a\tb\"";
        QTest::newRow("accents") << QStringList{"\u00E9t\u00E9", "\u0153uvre"} << "\u00E9t\u00E9,\u0153uvre";
        QTest::newRow("equals") << QStringList{"x=1", "y=2"} << "x=1,y=2";
    }
    void commaTextWrite()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        StringList l;
        // items() hands out a modifiable list, which fills the StringList directly.
        l.items() = items;
        QCOMPARE(l.commaText(), text);
        // Round trip.
        StringList back;
        back.setCommaText(text);
        QCOMPARE(back.items(), items);
    }

    // When reading, blanks and line breaks separate items like commas, blanks around a comma are
    // absorbed, and a trailing comma adds an empty item. A closing quote ends the item even when
    // text follows it.
    void commaTextRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("a,,b three items") << "a,,b" << QStringList{"a", "", "b"};
        QTest::newRow("leading blanks") << "   a,b" << QStringList{"a", "b"};
        QTest::newRow("blank separates") << "a b" << QStringList{"a", "b"};
        QTest::newRow("blanks around comma") << "a , b" << QStringList{"a", "b"};
        QTest::newRow("trailing comma") << "a," << QStringList{"a", ""};
        QTest::newRow("quoted with blank") << "\"a b\",c" << QStringList{"a b", "c"};
        QTest::newRow("doubled quotes") << "\"d\"\"e\"" << QStringList{"d\"e"};
        QTest::newRow("text after closing quote") << "\"a\"b,c" << QStringList{"a", "b", "c"};
        QTest::newRow("unterminated quote") << "\"abc" << QStringList{"ab"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("blanks only") << "   " << QStringList{};
        QTest::newRow("quoted empty") << "\"\"" << QStringList{""};
        QTest::newRow("line breaks are blanks") << "a\r\nb" << QStringList{"a", "b"};
    }
    void commaTextRead()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        // The list starts with an item, so these rows also show that setCommaText replaces the old
        // contents; empty text leaves no items.
        StringList l{"old"};
        l.setCommaText(text);
        QCOMPARE(l.items(), items);
    }

    void commaTextMemoLines()
    {
        // Observations: the lines of a memo as one comma text, and back.
        StringList memo;
        // The CRLF breaks give four lines, one of them empty.
        memo.setText(QStringLiteral("Première ligne, avec virgule\r\n\r\n\"Citée\"\r\nfin"));
        QCOMPARE(memo.count(), 4);
        const QString ct = memo.commaText();
        // The first line is quoted for its comma and blanks, the empty line is written bare
        // between two commas, and the quoted line has its quotes doubled.
        QCOMPARE(ct, QStringLiteral("\"Première ligne, avec virgule\",,\"\"\"Citée\"\"\",fin"));
        StringList back;
        back.setCommaText(ct);
        QCOMPARE(back, memo);
    }

    // CRLF, LF and CR each end a line. LF followed by CR counts as two breaks, which gives an
    // empty line, and a final break adds no item.
    void text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("crlf") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("lf") << "a\nb" << QStringList{"a", "b"};
        QTest::newRow("cr") << "a\rb" << QStringList{"a", "b"};
        QTest::newRow("lf cr gives empty line") << "a\n\rb" << QStringList{"a", "", "b"};
        QTest::newRow("empty lines") << "\r\n\r\n" << QStringList{"", ""};
        QTest::newRow("empty") << "" << QStringList{};
        // A NUL is kept as a character; the lines after it are not dropped.
        const auto nul = [](QString s) { return s.replace(u'~', QChar(0)); };
        QTest::newRow("leading NUL") << nul("~a\r\nb") << QStringList{nul("~a"), "b"};
        QTest::newRow("NUL inside") << nul("a\r\nb~c\r\nd") << QStringList{"a", nul("b~c"), "d"};
        QTest::newRow("NUL line") << nul("a\r~\rb") << QStringList{"a", nul("~"), "b"};
    }
    // text() writes CRLF after every item, the last one included, so the "lf" and "cr" rows do not
    // round-trip to their input text.
    void text()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        StringList l;
        l.setText(text);
        QCOMPARE(l.items(), items);
        StringList w;
        w.items() = items;
        QString expected;
        for (const QString& s : items)
            expected += s + QStringLiteral("\r\n");
        QCOMPARE(w.text(), expected);
    }

    // The name is the text before the first '=', and the value is everything after it. A line
    // without '=' has an empty name, lookups ignore case, and setValue adds a line at the end when
    // the name is absent but removes the line when the value is empty. Count goes 4, then 5 after
    // the add, then 4 after the removal.
    void nameValue()
    {
        StringList l{"0.5=3", "Key=Va=lue", "noequals", "=empty name"};
        QCOMPARE(l.name(0), QStringLiteral("0.5"));
        QCOMPARE(l.valueFromIndex(0), QStringLiteral("3"));
        QCOMPARE(l.name(1), QStringLiteral("Key"));
        QCOMPARE(l.valueFromIndex(1), QStringLiteral("Va=lue"));
        QCOMPARE(l.name(2), QString());
        QCOMPARE(l.valueFromIndex(2), QString());
        QCOMPARE(l.name(3), QString());
        QCOMPARE(l.indexOfName(QStringLiteral("key")), 1);   // case-insensitive
        QCOMPARE(l.value(QStringLiteral("KEY")), QStringLiteral("Va=lue"));
        QCOMPARE(l.value(QStringLiteral("absent")), QString());
        QCOMPARE(l.indexOfName(QStringLiteral("noequals")), -1);
        l.setValue(QStringLiteral("key"), QStringLiteral("new"));
        QCOMPARE(l[1], QStringLiteral("key=new"));
        l.setValue(QStringLiteral("added"), QStringLiteral("1"));
        QCOMPARE(l[l.count() - 1], QStringLiteral("added=1"));
        l.setValue(QStringLiteral("KEY"), QString());   // empty value removes the line
        QCOMPARE(l.indexOfName(QStringLiteral("key")), -1);
        QCOMPARE(l.count(), 4);
        // indexOf also ignores case; after "key" was removed, "noequals" sits at index 1.
        QCOMPARE(l.indexOf(QStringLiteral("NOEQUALS")), 1);
        QCOMPARE(l.indexOf(QStringLiteral("x")), -1);
    }

    // at, insert past the count, remove, name and both forms of operator[] throw
    // std::out_of_range. Insert at the count itself (3) is allowed further down.
    void listChecks()
    {
        StringList l{"a", "b", "c"};
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, l.at(3));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, l.at(-1));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, l.insert(4, QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, l.remove(3));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, l.name(5));
        const StringList& constList = l;
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, constList[3]);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, l[-1]);
        try {
            l[7] = QStringLiteral("x");
            QFAIL("no index error");
        } catch (const std::out_of_range& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Index de liste hors limites (7)"));
        }
        l[2] = QStringLiteral("C");
        QCOMPARE(constList[2], QStringLiteral("C"));
        l[2] = QStringLiteral("c");
        l.insert(3, QStringLiteral("d"));
        // move(from, to) takes the item out and puts it back at the target index: moving "a" from
        // 0 to 3 gives b,c,d,a.
        l.move(0, 3);
        QCOMPARE(l.items(), (QStringList{"b", "c", "d", "a"}));
        l.move(3, 1);
        QCOMPARE(l.items(), (QStringList{"b", "a", "c", "d"}));
        l.remove(0);
        QCOMPARE(l.items(), (QStringList{"a", "c", "d"}));
    }
};

// The moc include is needed for the Q_OBJECT class in this .cpp file.
QTEST_GUILESS_MAIN(TstStringList)
#include "tst_stringlist.moc"
