#pragma once
// Pictures of our own: the four anomaly drawings of the acceptance-criteria page, the neutral
// default logo (LOGODEF.BMP) and the picture shown for a lost photo (PHOTPERD.JPG), both of
// which the build puts beside the program.
#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

namespace report {

// ANOMALIE1 .. ANOMALIE4 (n = 1..4), line drawings black on white, drawn as lines and text
// fitted into rect with their proportions kept and centred, so they print sharp at any
// resolution and take no memory between pages. Any other n draws nothing.
void DrawAnomalyPicture(int n, QPainter& painter, const QRect& rect);

QImage DefaultLogoPicture();
QImage LostPhotoPicture();

// Writes LOGODEF.BMP and PHOTPERD.JPG into folder; false with error set on failure.
bool WriteDefaultPictures(const QString& folder, QString& error);

} // namespace report
