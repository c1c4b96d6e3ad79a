#pragma once
// What a new test is made of: the values asked in the new-test form (prefilled from the job's
// last test) and the test built from them, the device's configuration block, the GPS position
// and the acquisition's lists. Pure functions, so tests drive them with tables.
#include "devices/ConfigBlock.h"
#include "devices/Gps.h"
#include "devices/ImpulseDecoder.h"
#include "model/RapportPenetro.h"

#include <QChar>
#include <QString>
#include <QStringList>

// The values of the new-test form. Depths and distances in metres, the diameter in mm, as the
// single-precision numbers the form reads.
struct TNouveauTestValues {
    QString NumEssai;
    QString Operateur;
    plat::TDateTime DateEssai = 0;
    float ProfVisee = 0;
    float ProfPreTrou = 0;
    float Distance = 0;
    QString RegardAmont;
    QString RegardAval;
    float Diametre = 0;
    float ProfCanalisation = 0;
    std::uint8_t PositionTest = 1;   // 0 left of the pipe, 1 above, 2 right
    TMaStringList Zones{true};      // "objective;depth;material;soil class;curve key", by depth
    std::int32_t LimiteRemblai = 0;
};

// Test number = count + 1, date = now; from the last test: operator, target and pre-hole depths
// (mm to m), manholes, pipe diameter and depth, position, zones and limit. A number of the last
// test that is not readable gives 0 for that field instead of stopping the command.
TNouveauTestValues PrefillNewTest(const TRapportPenetro& job, plat::TDateTime now);

// What the acquisition hands back.
struct TAcquisitionResult {
    QVector<DecodedBlow> blows;      // in order
    TListeImpulsions ListeImpulsions;
};

// Fills a freshly created test; its measure lines are written from the blows. previous is the test that was last before it (nullptr in an
// empty job, whose title block then gives the address); dec is the user's decimal separator.
void FillNewTest(TTestPenetro& test, const TNouveauTestValues& form, const TConfigAppareil& config,
                 const TPositionGPS& gps, const TAcquisitionResult& acquisition, const TTestPenetro* previous,
                 const TCartouche& cartouche, plat::TDateTime now, QChar dec);

// A metre value as a whole number of millimetres, halves to even: 1.6f -> "1600", 0.2f -> "200".
QString MillimetresText(float metres);
