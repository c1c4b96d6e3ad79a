#pragma once
// Jobs for the report's page checks: a realistic one, one whose every field holds what its form
// lets a user type (50 characters where the form limits it, long texts where it does not), one
// whose free texts run past what their places can hold, and a test as crowded as real ones get.
#include <QByteArray>
#include <QColor>
#include <QString>

class TRapportPenetro;
class TTestPenetro;

namespace reportjobs {

// A small JPEG of one colour.
QByteArray jpeg(int width, int height, QColor color);

// Every section of the report on, the default logo, the page header's usual values.
void realisticJob(TRapportPenetro& job);
// Every field of the cover form, the options dialog, the test view and the new-test form at
// the length its form allows; accredited and confidential.
void limitJob(TRapportPenetro& job);
// The limit job with free texts longer than their places hold even at the smallest size. Two
// of them end with the word HiddenEnd, which no page has room for.
void overlongJob(TRapportPenetro& job);
extern const QString HiddenEnd;
// A function B test as full as real ones get: ten zones whose materials wrap, eight torque
// readings, accreditation lines, observations and a photo.
TTestPenetro& addCrowdedTest(TRapportPenetro& job, const QString& number);

// A calibration statement of the length the options field takes in practice (about three
// hundred characters), and the one of the realistic job.
QString longCalibrationStatement();
QString calibrationStatement();

} // namespace reportjobs
