#pragma once
// Every benchmark prints its figures in one format, one line each, so ./scripts/bench reads as
// one table:
//   figure | program <value> | <baseline> <value> | ratio <program / baseline> | goal <= <g> | PASS
// (FAIL when the ratio is above the goal; "goal none | INFO" for a figure shown for reference).
// A value measured several times is the median, followed by the spread (lowest-highest) and the
// number of timed runs. A figure held to a fixed limit has the limit as its baseline.
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace bench {

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
    int runs = 0;   // 0: a fixed value, not a measure
};

inline Spread spread(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back(), int(n)};
}

inline Spread once(double value) { return {value, value, value, 1}; }
inline Spread limit(double value) { return {value, value, value, 0}; }

// Three significant digits or more, never an exponent.
inline QString number(double v)
{
    const double a = std::fabs(v);
    return QString::number(v, 'f', a >= 100 ? 0 : a >= 10 ? 1 : a >= 1 ? 2 : 3);
}

// Two decimals, or two significant digits for a ratio far below 1.
inline QString ratioText(double r)
{
    if (!std::isfinite(r) || r >= 0.01 || r <= 0)
        return QString::number(r, 'f', 2);
    return QString::number(r, 'f', 1 - int(std::floor(std::log10(r))));
}

inline QString value(const Spread& s, const QString& unit)
{
    QString text = number(s.median) + QLatin1Char(' ') + unit;
    if (s.runs > 1)
        text += QStringLiteral(" (%1-%2, %3 runs)").arg(number(s.min), number(s.max)).arg(s.runs);
    return text;
}

struct Figure {
    QString name;       // what is measured, on what
    QString unit;       // of both values
    Spread program;
    QString baseline;   // what the program is compared with
    Spread base;
    double goal = 1.0;  // the highest ratio that passes; 0 for a figure without a goal
    QString note;       // printed after the verdict when set
};

// Prints the figure's line; whether it met its goal.
inline bool print(const Figure& f)
{
    const double ratio = f.base.median > 0 ? f.program.median / f.base.median : INFINITY;
    const bool pass = f.program.runs > 0 && (f.goal <= 0 || ratio <= f.goal);
    const QString verdict = f.goal <= 0 ? QStringLiteral("goal none | INFO")
                                        : QStringLiteral("goal <= %1 | %2")
                                              .arg(QString::number(f.goal, 'f', 2),
                                                   pass ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
    QString line = QStringLiteral("%1 | program %2 | %3 %4 | ratio %5 | %6")
                       .arg(f.name, value(f.program, f.unit), f.baseline, value(f.base, f.unit),
                            ratioText(ratio), verdict);
    if (!f.note.isEmpty())
        line += QStringLiteral(" | ") + f.note;
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
    return pass;
}

// Times two kinds of run that take turns, each going first every other round, so that other
// work on the machine weighs on both alike; one round of each warms the caches first and is
// not kept. A run gives its time, or a negative value when it failed, which ends the rounds:
// false then.
template <class A, class B>
bool inTurns(int rounds, A&& first, B&& second, std::vector<double>& firstTimes, std::vector<double>& secondTimes)
{
    for (int round = 0; round <= rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool isFirst = (round + turn) % 2 == 0;
            const double time = isFirst ? first() : second();
            if (time < 0)
                return false;
            if (round > 0)
                (isFirst ? firstTimes : secondTimes).push_back(time);
        }
    }
    return true;
}

// A figure that could not be measured: it counts as failed.
inline void printFailure(const QString& name, const QString& why)
{
    std::printf("%s | not measured: %s | FAIL\n", name.toUtf8().constData(), why.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace bench
