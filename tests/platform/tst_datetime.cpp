/*
 * Checks conversion between day numbers and Qt dates, where 0 is midnight on 30 December 1899 and
 * the fraction is the time of day. It also checks formatting by picture strings with French day
 * and month names, clamping of damaged values, and parsing of day/month/year text. Each _data slot
 * fills a table that its same-named slot runs row by row through QFETCH.
 */
#include "platform/DateTime.h"
#include "platform/Numbers.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace plat;

class TstDateTime : public QObject {
    Q_OBJECT
private slots:
    void oleDates_data()
    {
        QTest::addColumn<double>("ole");
        QTest::addColumn<QDateTime>("dt");
        QTest::newRow("epoch") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        QTest::newRow("one") << 1.0 << QDateTime(QDate(1899, 12, 31), QTime(0, 0));
        // 14.5 / 24 is 0.6041666…, a fraction that binary cannot hold exactly, which is why
        // oleDates compares back only within a tolerance.
        QTest::newRow("2023-05-02 14:30") << 45048.0 + 14.5 / 24 << QDateTime(QDate(2023, 5, 2), QTime(14, 30));
        QTest::newRow("noon") << 45000.5 << QDateTime(QDate(2023, 3, 15), QTime(12, 0));
        // The whole part counts days and the fraction runs forward from that day. So -1.25 is
        // 06:00 on 29 December, not 18:00 on the 28th as plain subtraction from day -1 would give.
        QTest::newRow("negative with time") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
        QTest::newRow("16:07:03") << 45048.0 + (16 * 3600 + 7 * 60 + 3) / 86400.0
                                  << QDateTime(QDate(2023, 5, 2), QTime(16, 7, 3));
    }
    void oleDates()
    {
        QFETCH(double, ole);
        QFETCH(QDateTime, dt);
        QCOMPARE(oleToQDateTime(ole), dt);
        // 1e-9 of a day is under a tenth of a millisecond. That is loose enough for rounding of
        // fractions such as 14.5 / 24, and tight enough to catch a lost second.
        QVERIFY(std::fabs(qDateTimeToOle(dt) - ole) < 1e-9);
    }

    void qDateToOleWhole()
    {
        QCOMPARE(qDateToOle(QDate(1899, 12, 30)), 0.0);
        QCOMPARE(qDateToOle(QDate(2000, 1, 1)), 36526.0);
        // Date() is today's whole day number. Now() adds the time, so it lies from Date() up to
        // just under Date() + 1, with a little slack if midnight passes between the calls.
        QCOMPARE(Date(), qDateToOle(QDate::currentDate()));
        const double now = Now();
        QVERIFY(now >= Date() && now < Date() + 1.0001);
    }

    void formatDateTime_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // 14:05:09 is 50,709 seconds, or about 0.58691 of day 45048.
        const double t = 45048.0 + (14 * 3600 + 5 * 60 + 9) / 86400.0;   // Tue 02/05/2023 14:05:09
        QTest::newRow("dd/mm/yyyy") << "dd/mm/yyyy" << t << "02/05/2023";
        QTest::newRow("d/m/yy") << "d/m/yy" << t << "2/5/23";
        QTest::newRow("hh:nn:ss") << "hh:nn:ss" << t << "14:05:09";
        QTest::newRow("hh:nn") << "hh:nn" << t << "14:05";
        // mm right after an hour field gives minutes, not the month.
        QTest::newRow("hh:mm is minutes") << "hh:mm" << t << "14:05";
        QTest::newRow("h:n:s") << "h:n:s" << 45048.0 + (3 * 3600 + 4 * 60 + 5) / 86400.0 << "3:4:5";
        // Text in double quotes is copied as it stands, so the h is not read as an hour.
        QTest::newRow("quoted h") << "dd/mm/yyyy \u00E0 hh\"h\"nn" << t << "02/05/2023 \u00E0 14h05";
        QTest::newRow("single quotes") << "'le' d mmmm yyyy" << t << "le 2 mai 2023";
        QTest::newRow("day names") << "ddd dddd" << t << "mar. mardi";
        // Day 45000 falls in March, a month whose short and long French names are the same.
        QTest::newRow("month names") << "mmm mmmm" << 45000.0 << "mars mars";
        QTest::newRow("month names feb") << "mmm mmmm" << 44970.0 << "f\u00E9vr. f\u00E9vrier";
        QTest::newRow("ddddd") << "ddddd" << t << "02/05/2023";
        QTest::newRow("dddddd") << "dddddd" << t << "mardi 2 mai 2023";
        QTest::newRow("c with time") << "c" << t << "02/05/2023 14:05:09";
        // With no fraction of a day, c leaves out the time.
        QTest::newRow("c without time") << "c" << 45048.0 << "02/05/2023";
        // 1.5 / 86400 of a day is one and a half seconds, so the seconds print 01 and the
        // milliseconds 500.
        QTest::newRow("zzz") << "ss.zzz" << 45048.0 + 1.5 / 86400 << "01.500";
        QTest::newRow("am/pm") << "h:nn am/pm" << t << "2:05 pm";
        QTest::newRow("t tt") << "t|tt" << t << "14:05|14:05:09";
    }
    void formatDateTime()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatDateTime(format, value), text);
    }

    // Dates read from a damaged job file: clamped to the calendar, never undefined behaviour.
    void craftedDates_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Values past the calendar's end clamp to the last second of 31/12/9999.
        QTest::newRow("huge") << 1e300 << "31/12/9999 23:59:59";
        QTest::newRow("beyond int64") << 1e19 << "31/12/9999 23:59:59";
        QTest::newRow("just past 9999") << 2958466.5 << "31/12/9999 23:59:59";
        QTest::newRow("minus huge") << -1e300 << "01/01/0001";
        QTest::newRow("before year 1") << -700000.25 << "01/01/0001";
        QTest::newRow("last day") << 2958465.0 << "31/12/9999";
        // Values that are not finite fall to an all-zero date instead of a clamped one.
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "00/00/0000";
        QTest::newRow("minus infinite") << -std::numeric_limits<double>::infinity() << "00/00/0000";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "00/00/0000";
    }
    void craftedDates()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatDateTime(QStringLiteral("c"), value), text);
        // DateToStr gives the first ten characters of what c gives, the date without its time.
        QCOMPARE(DateToStr(value), text.left(10));
        // A format using every field must still give text for each of these values.
        QVERIFY(!FormatDateTime(QStringLiteral("dddd d mmmm yyyy hh:nn:ss.zzz"), value).isEmpty());
    }

    void dateStrings()
    {
        const double t = 45048.0 + (14 * 3600 + 5 * 60 + 9) / 86400.0;
        QCOMPARE(DateToStr(t), QStringLiteral("02/05/2023"));
        QCOMPARE(TimeToStr(t), QStringLiteral("14:05:09"));
        QCOMPARE(FormatDateTime(QStringLiteral("c"), t), QStringLiteral("02/05/2023 14:05:09"));
        QCOMPARE(FormatDateTime(QStringLiteral("c"), 45048.0), QStringLiteral("02/05/2023"));
    }

    void strToDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QDate>("date");
        QTest::newRow("full") << "02/05/2023" << true << QDate(2023, 5, 2);
        QTest::newRow("short numbers") << "2/5/2023" << true << QDate(2023, 5, 2);
        QTest::newRow("blanks") << " 02/05/2023 " << true << QDate(2023, 5, 2);
        QTest::newRow("two-digit year") << "02/05/23" << true << QDate(2023, 5, 2);
        // A missing year takes the current one, so this row's expected date is built when the
        // table runs.
        QTest::newRow("no year") << "02/05" << true << QDate(QDate::currentDate().year(), 5, 2);
        QTest::newRow("29 feb leap") << "29/02/2024" << true << QDate(2024, 2, 29);
        QTest::newRow("29 feb not leap") << "29/02/2023" << false << QDate();
        QTest::newRow("month 13") << "01/13/2023" << false << QDate();
        QTest::newRow("dashes") << "02-05-2023" << false << QDate();
        QTest::newRow("text") << "hier" << false << QDate();
        QTest::newRow("empty") << "" << false << QDate();
        QTest::newRow("with time") << "02/05/2023 10:00" << false << QDate();
    }
    void strToDate()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QDate, date);
        // v starts at -1 so that a failed parse must leave it unchanged, as the second comparison
        // requires.
        double v = -1;
        QCOMPARE(TryStrToDate(text, v), ok);
        QCOMPARE(v, ok ? qDateToOle(date) : -1.0);
    }
};

QTEST_GUILESS_MAIN(TstDateTime)
#include "tst_datetime.moc"
