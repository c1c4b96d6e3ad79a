#pragma once
// The reference-curve table: built-in curves first, then the user's own curves.
// Filled by view/penetro/CourbesRef.h (CurveTable); read by the chart, the zone dialog and the report.
#include <QString>
#include <array>
#include <cstdint>

// A value the curve does not have ("*" in the built-in rows) is stored as -1.0.
// User curves never hold a negative value, so "value < 0" means "missing" for every entry;
// test with CourbeRefMissing() rather than comparing to -1.0.
constexpr double CourbeRefValueMissing = -1.0;
constexpr bool CourbeRefMissing(double value) { return value < 0.0; }

struct TCourbeRef {
    QString Cle;      // Nature + Etat + Couche, no separator (e.g. "DC1q2", "A1thq3")
    QString Nature;   // soil class
    QString Etat;     // water state, empty when the class has none
    QString Couche;   // compaction objective q2..q5
    // Limit line: value at 0.2 m, at 0.6 m, constant value, depth (cm) where it turns constant.
    double eL20 = CourbeRefValueMissing;
    double eL60 = CourbeRefValueMissing;
    double eLpr = CourbeRefValueMissing;
    double zDL = CourbeRefValueMissing;
    // Reference line, same four values.
    double eR20 = CourbeRefValueMissing;
    double eR60 = CourbeRefValueMissing;
    double eRpr = CourbeRefValueMissing;
    double zDR = CourbeRefValueMissing;
};

constexpr int CourbesRefCapacity = 501;
constexpr int CourbesRefBuiltinCount = 221;
// Room left for the user's curves beside the built-in ones.
constexpr int CourbesRefUserCapacity = CourbesRefCapacity - CourbesRefBuiltinCount;

// Filled entries occupy indices 0 .. NbCourbesRef - 1; entries past the count are never read.
extern std::array<TCourbeRef, CourbesRefCapacity> CourbesRef;
extern std::int32_t NbCourbesRef;
