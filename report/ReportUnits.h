#pragma once
// Report units (tenths of a millimetre on A4, x from the left margin, y from the top margin)
// to device units. Plain arithmetic, testable without any paint device.
#include <cmath>
#include <cstdint>

namespace report {

// Nearest integer, halves to the even neighbour (default rounding mode).
inline int roundEven(double v) { return int(std::nearbyint(v)); }
// Fraction dropped, towards zero.
inline int truncate(double v) { return int(std::trunc(v)); }

// The eight metrics of a target, in device units, plus the scale factor.
struct DeviceMetrics {
    std::int32_t LogPixelsX = 0;
    std::int32_t LogPixelsY = 0;
    std::int32_t PhysicalOffsetX = 0;
    std::int32_t PhysicalOffsetY = 0;
    std::int32_t HorzRes = 0;
    std::int32_t VertRes = 0;
    std::int32_t PhysicalWidth = 0;
    std::int32_t PhysicalHeight = 0;
};

// The sum times the resolution is formed in integers, the rest in floating point, left to
// right as the formulas read.
inline int toDeviceX(int x, int leftMarginMm, int logPixelsX, int offsetX, double zoom)
{
    const std::int64_t n = (std::int64_t(x) + 10 * std::int64_t(leftMarginMm)) * logPixelsX;
    return roundEven((double(n) / 254 - offsetX) * zoom);
}
inline int toDeviceY(int y, int topMarginMm, int logPixelsY, int offsetY, double zoom)
{
    const std::int64_t n = (std::int64_t(y) + 10 * std::int64_t(topMarginMm)) * logPixelsY;
    return roundEven((double(n) / 254 - offsetY) * zoom);
}
inline int toDeviceLength(int v, int logPixels, double zoom)
{
    return roundEven(double(std::int64_t(v) * logPixels) / 254 * zoom);
}
inline int toFontHeight(int h, int logPixelsY, double zoom, int percent)
{
    return truncate(double(std::int64_t(h) * logPixelsY) / 254 * zoom * percent / 100);
}
inline int toPenWidth(int w, int logPixelsX, double zoom)
{
    const int r = toDeviceLength(w, logPixelsX, zoom);
    return r < 1 ? 1 : r;
}
// The character height (em, without internal leading) a font height gets: R(0.83 x h), and at
// least 1 pixel: a size of 0 would be ignored by the font engine and keep the previous size.
inline int fontPixelSize(int deviceHeight)
{
    const int r = roundEven(deviceHeight * 0.83);
    return r < 1 ? 1 : r;
}

// Device text alignment flags (left/top 0, right 2, centre 6, bottom 8).
enum : int { TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8 };
constexpr int TA_HORZ_MASK = 6;
constexpr int TA_VERT_MASK = 8 | 16;

// horizontal 0 left, 1 right, 2 centre; vertical 0 top, 1 bottom, 2 centre (same as top).
// Returns false for any other combination (the alignment stays as it was).
inline bool textAlignFlags(int horizontal, int vertical, int& flags)
{
    int h, v;
    switch (horizontal) {
    case 0: h = TA_LEFT; break;
    case 1: h = TA_RIGHT; break;
    case 2: h = TA_CENTER; break;
    default: return false;
    }
    switch (vertical) {
    case 0: case 2: v = TA_TOP; break;
    case 1: v = TA_BOTTOM; break;
    default: return false;
    }
    flags = h | v;
    return true;
}

// A4 in inches, for the PDF page size at a given resolution.
constexpr double A4WidthInches = 8.26771653543307;
constexpr double A4HeightInches = 11.6929133858268;

} // namespace report
