/*
 * Converts between day-count doubles (days since 30/12/1899, fraction as time of day) and Qt
 * dates. Formats them with the class library's format letters in French, and parses day/month/year
 * text. Every formatter first passes the value through decode, which clamps it and splits it into
 * a QDate and milliseconds of the day. formatInto then walks the format and may recurse for
 * composite letters such as c, t and ddddd. TryStrToDate builds a QDate and converts it back with
 * qDateToOle.
 */
#include "platform/DateTime.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace plat {

namespace {
// Day 0 of every TDateTime; qDateToOle and decode both count from it, so 1.0 is 31/12/1899.
const QDate kOleEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

// A TDateTime split for formatting: date stays invalid when decode gets a non-finite value, and
// msOfDay lies in 0..86399999.
struct DecodedDateTime {
    QDate date;
    int msOfDay = 0;
};

constexpr double kMinOleDate = -693593.0;          // 01/01/0001 00:00
constexpr double kMaxOleDate = 2958465.99999999;   // 31/12/9999 23:59:59.999

// Truncates toward zero for the day and takes the fraction's magnitude as the time of day, so
// negative values keep their time: -1.25 gives 29/12/1899 06:00.
DecodedDateTime decode(TDateTime value)
{
    DecodedDateTime r;
    if (!std::isfinite(value))
        return r;
    // A date read from a file may be anything: outside 01/01/0001 .. 31/12/9999 it is clamped
    // to that range before it becomes a day count.
    value = std::clamp(value, kMinOleDate, kMaxOleDate);
    double whole = std::trunc(value);
    double ms = std::nearbyint(std::fabs(value - whole) * double(kMsPerDay));
    // Rounding can reach a full day; 0.9999999999 rounds to 86400000 ms, so the carry moves one
    // day away from zero and resets the time, giving 31/12/1899 00:00.
    if (ms >= double(kMsPerDay)) {
        ms -= double(kMsPerDay);
        whole += value < 0 ? -1 : 1;
    }
    r.date = kOleEpoch.addDays(qint64(whole));
    r.msOfDay = int(ms);
    return r;
}

// Indexed by dow (0 = Sunday) and by month - 1; the texts are UTF-8 and go through
// QString::fromUtf8.
const char* const kLongDayNames[] = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
const char* const kShortDayNames[] = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
const char* const kLongMonthNames[] = {"janvier", "février", "mars", "avril", "mai", "juin", "juillet",
                                       "août", "septembre", "octobre", "novembre", "décembre"};
const char* const kShortMonthNames[] = {"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.",
                                        "août", "sept.", "oct.", "nov.", "déc."};

// Class library letters, not Qt ones: mm is the month and nn the minutes. formatInto expands these
// for the composite letters c, t, tt, ddddd and dddddd.
const QString kShortDateFormat = QStringLiteral("dd/mm/yyyy");
const QString kLongDateFormat = QStringLiteral("dddd d mmmm yyyy");
const QString kShortTimeFormat = QStringLiteral("hh:nn");
const QString kLongTimeFormat = QStringLiteral("hh:nn:ss");

// Pads 0..9 with a leading zero, so 7 gives 07.
QString twoDigits(int v)
{
    return v < 10 ? u'0' + QString::number(v) : QString::number(v);
}

// Appends the formatted text to out, copying unknown characters as they stand. depth counts
// recursions through composite letters, and any third nested level adds nothing.
void formatInto(QString& out, const QString& format, const DecodedDateTime& dt, int depth)
{
    if (depth > 2)
        return;
    const QDate& date = dt.date;
    // An invalid date, from a non-finite value, gives zero for every date field.
    const int year = date.isValid() ? date.year() : 0;
    const int month = date.isValid() ? date.month() : 0;
    const int day = date.isValid() ? date.day() : 0;
    // Qt numbers Monday 1 to Sunday 7; the modulo maps Sunday to 0 to match the name tables.
    const int dow = date.isValid() ? date.dayOfWeek() % 7 : 0;   // 0 = Sunday
    const int hour = dt.msOfDay / 3600000;
    const int minute = dt.msOfDay / 60000 % 60;
    const int second = dt.msOfDay / 1000 % 60;
    const int msec = dt.msOfDay % 1000;

    // Uses 12-hour clock when the format holds an am/pm token.
    const QString lower = format.toLower();
    // Checked over the whole format, so h and hh show 12-hour values wherever the token sits:
    // 00:30 shows 12 and 13:00 shows 01.
    const bool twelve = lower.contains(QLatin1String("am/pm")) || lower.contains(QLatin1String("a/p"))
                        || lower.contains(QLatin1String("ampm"));
    auto displayHour = [&] {
        if (!twelve)
            return hour;
        const int h = hour % 12;
        return h == 0 ? 12 : h;
    };

    // The last letter token seen. An M run after an H token, with only non-letters between them,
    // is read as minutes, so hh:mm gives hours and minutes.
    QChar lastToken;
    const qsizetype n = format.size();
    qsizetype i = 0;
    // Length of the run from i of characters equal to upper in either case.
    auto countRun = [&](QChar upper) {
        qsizetype k = i;
        while (k < n && format[k].toUpper() == upper)
            ++k;
        return int(k - i);
    };
    while (i < n) {
        const QChar c = format[i];
        QChar token = c.toUpper();
        if (token >= u'A' && token <= u'Z') {
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        // Quoted text is copied without its quotes; an unclosed quote copies to the end of the
        // format.
        if (c == u'"' || c == u'\'') {
            qsizetype k = i + 1;
            while (k < n && format[k] != c)
                out += format[k++];
            i = k < n ? k + 1 : k;
            continue;
        }
        // The case of the first letter picks the output case: am/pm gives am or pm, while AM/PM or
        // Am/Pm gives AM or PM.
        if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            const QString s = format.mid(i, 5);
            const bool pm = hour >= 12;
            if (s.startsWith(u'a') || s.startsWith(u'p'))
                out += pm ? QStringLiteral("pm") : QStringLiteral("am");
            else
                out += pm ? QStringLiteral("PM") : QStringLiteral("AM");
            i += 5;
            continue;
        }
        if (format.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            const bool pm = hour >= 12;
            out += format[i].isLower() ? (pm ? u'p' : u'a') : (pm ? u'P' : u'A');
            i += 3;
            continue;
        }
        // ampm always gives AM or PM, whatever its case.
        if (format.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
            out += hour >= 12 ? QStringLiteral("PM") : QStringLiteral("AM");
            i += 4;
            continue;
        }
        switch (token.unicode()) {
        case u'Y': {
            const int k = countRun(u'Y');
            // yy gives 24 for year 2024; three or more y give the full year, padded to four
            // digits.
            out += k <= 2 ? twoDigits(year % 100) : QString::number(year).rightJustified(4, u'0');
            i += k;
            continue;
        }
        case u'M': {
            // m and mm give 3 and 03; mmm and mmmm give the short or long French month name, which
            // is empty for month 0.
            const int k = countRun(u'M');
            if (k == 1)
                out += QString::number(month);
            else if (k == 2)
                out += twoDigits(month);
            else if (k == 3)
                out += month ? QString::fromUtf8(kShortMonthNames[month - 1]) : QString();
            else
                out += month ? QString::fromUtf8(kLongMonthNames[month - 1]) : QString();
            i += k;
            continue;
        }
        case u'D': {
            // Five d give the short date and six or more the long date, both by recursion.
            const int k = countRun(u'D');
            if (k == 1)
                out += QString::number(day);
            else if (k == 2)
                out += twoDigits(day);
            else if (k == 3)
                out += QString::fromUtf8(kShortDayNames[dow]);
            else if (k == 4)
                out += QString::fromUtf8(kLongDayNames[dow]);
            else if (k == 5)
                formatInto(out, kShortDateFormat, dt, depth + 1);
            else
                formatInto(out, kLongDateFormat, dt, depth + 1);
            i += k;
            continue;
        }
        case u'H': {
            // Runs longer than two are consumed two at a time, so hhh gives the hour twice.
            const int k = std::min(countRun(u'H'), 2);
            out += k == 2 ? twoDigits(displayHour()) : QString::number(displayHour());
            i += k;
            continue;
        }
        case u'N': {
            // Counts by c rather than token: when an M was remapped to N, the run is made of M
            // characters.
            const int k = std::min(countRun(c.toUpper()), 2);
            out += k == 2 ? twoDigits(minute) : QString::number(minute);
            i += k;
            continue;
        }
        case u'S': {
            const int k = std::min(countRun(u'S'), 2);
            out += k == 2 ? twoDigits(second) : QString::number(second);
            i += k;
            continue;
        }
        case u'Z': {
            const int k = countRun(u'Z');
            // Three or more z give zero-padded milliseconds (7 gives 007) but consume only three,
            // so a fourth z starts a new run.
            out += k >= 3 ? QString::number(msec).rightJustified(3, u'0') : QString::number(msec);
            i += std::min(k, 3);
            continue;
        }
        case u'T': {
            const int k = std::min(countRun(u'T'), 2);
            // tt gives the long time hh:nn:ss and t gives the short time hh:nn.
            formatInto(out, k == 2 ? kLongTimeFormat : kShortTimeFormat, dt, depth + 1);
            i += k;
            continue;
        }
        case u'C': {
            formatInto(out, kShortDateFormat, dt, depth + 1);
            // The time part is left out at exactly midnight.
            if (dt.msOfDay != 0) {
                out += u' ';
                formatInto(out, kLongTimeFormat, dt, depth + 1);
            }
            ++i;
            continue;
        }
        case u'/':
            out += u'/';   // the French date separator
            ++i;
            continue;
        case u':':
            out += u':';   // the French time separator
            ++i;
            continue;
        default:
            out += c;
            ++i;
            continue;
        }
    }
}

} // namespace

QDateTime oleToQDateTime(TDateTime value)
{
    const DecodedDateTime d = decode(value);
    // Qt local date-time built from the decoded day and time of day.
    return QDateTime(d.date, QTime::fromMSecsSinceStartOfDay(d.msOfDay));
}

TDateTime qDateToOle(const QDate& value)
{
    // Whole days from the epoch; dates before it give negative counts.
    return double(kOleEpoch.daysTo(value));
}

TDateTime qDateTimeToOle(const QDateTime& value)
{
    const double days = qDateToOle(value.date());
    const double time = double(value.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    // Negative days carry the time as a subtracted fraction, the inverse of decode: 29/12/1899
    // 06:00 gives -1.25.
    return days >= 0 ? days + time : days - time;
}

TDateTime Now()
{
    return qDateTimeToOle(QDateTime::currentDateTime());
}

TDateTime Date()
{
    // Today at 00:00, as a whole number.
    return qDateToOle(QDate::currentDate());
}

QString FormatDateTime(const QString& format, TDateTime value)
{
    QString out;
    const DecodedDateTime d = decode(value);
    // An empty format means c: the short date, plus the long time when the time is not midnight.
    if (format.isEmpty())
        formatInto(out, QStringLiteral("c"), d, 0);
    else
        formatInto(out, format, d, 0);
    return out;
}

QString DateToStr(TDateTime value)
{
    return FormatDateTime(kShortDateFormat, value);
}

QString TimeToStr(TDateTime value)
{
    return FormatDateTime(kLongTimeFormat, value);
}

// On failure value is left unchanged; on success it holds a whole day with no time.
bool TryStrToDate(const QString& text, TDateTime& value)
{
    // Day, month[, year] separated by "/", blanks allowed around the text and the numbers.
    int numbers[3] = {0, 0, 0};
    int digitsInYear = 0;
    int count = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        // Only the space character counts as a blank here, not tabs.
        while (i < n && text[i] == u' ')
            ++i;
    };
    skipBlanks();
    while (count < 3) {
        const qsizetype start = i;
        int v = 0;
        // Each number takes at most four digits; a fifth stays unread and then fails the end
        // check.
        while (i < n && text[i] >= u'0' && text[i] <= u'9' && i - start < 4) {
            v = v * 10 + (text[i].unicode() - u'0');
            ++i;
        }
        if (i == start)
            return false;
        numbers[count] = v;
        if (count == 2)
            digitsInYear = int(i - start);
        ++count;
        skipBlanks();
        // No slash is taken after the year, so 1/2/2024/ fails.
        if (count < 3 && i < n && text[i] == u'/') {
            ++i;
            skipBlanks();
            continue;
        }
        break;
    }
    // Only trailing spaces may follow the numbers, and a single number such as 12 fails.
    if (i != n || count < 2)
        return false;
    int year;
    const int currentYear = QDate::currentDate().year();
    if (count == 2) {
        // Day/month alone takes the current year.
        year = currentYear;
    } else {
        year = numbers[2];
        // One or two year digits are windowed; three or four are taken as written, so 0024 is year
        // 24.
        if (digitsInYear <= 2) {
            // Two-digit years within a window of 50 years before the current year.
            const int centuryBase = currentYear - 50;
            // With a current year of 2025 the base is 1975: 24 becomes 1924, below the base, so
            // 2024; 75 stays 1975.
            year += centuryBase / 100 * 100;
            if (year < centuryBase)
                year += 100;
        }
    }
    const QDate d(year, numbers[1], numbers[0]);
    // QDate rejects days such as 31/02; a year written as 000 or 0000 gives 0 and is refused.
    if (!d.isValid() || year < 1 || year > 9999)
        return false;
    value = qDateToOle(d);
    return true;
}

} // namespace plat
