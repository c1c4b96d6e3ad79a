#pragma once
// Pictures of our own: the four anomaly drawings of the acceptance-criteria page, the neutral
// default logo (LOGODEF.BMP) and the picture shown for a lost photo (PHOTPERD.JPG), both of
// which the build puts beside the program.
#include <QImage>
#include <QString>

namespace report {

// ANOMALIE1 .. ANOMALIE4 (n = 1..4), line drawings black on white; a null image otherwise.
// Drawn once per run of the program.
QImage AnomalyPicture(int n);

QImage DefaultLogoPicture();
QImage LostPhotoPicture();

// Writes LOGODEF.BMP and PHOTPERD.JPG into folder; false with error set on failure.
bool WriteDefaultPictures(const QString& folder, QString& error);

} // namespace report
