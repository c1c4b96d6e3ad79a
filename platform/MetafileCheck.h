#pragma once
// Record walkers for the logo metafiles. The converters (libemf2svg, libwmf) trust the sizes,
// counts and offsets a file states; these walkers check every one the converters read against
// the bytes that hold it, so that a damaged or hostile file is refused before a converter sees it.
#include <QByteArrayView>

namespace plat {

// The part of an EMF that may be handed to the converter: the header record up to and including
// the end record (EMR_EOF). Empty when any record does not hold what it claims: record sizes
// and counts outside the file, header fields out of range, text, points or bitmaps beyond their
// record, bitmaps whose pixels or colour tables do not fit.
QByteArrayView checkedEmf(QByteArrayView bytes);

// The same for a WMF (with or without the placeable header): up to and including the end record
// (size 3, function 0); empty when inconsistent, including a largest-record size that claims
// more than the file holds (the player allocates from it).
QByteArrayView checkedWmf(QByteArrayView bytes);

} // namespace plat
