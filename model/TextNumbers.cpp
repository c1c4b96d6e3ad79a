/*
 * Converts numbers stored as text with "." or "," as the decimal mark to double, and reads them
 * out of "name=value" lines and ";"-separated zone lines. Reading first tries plainDecimal, which
 * handles digits with at most one mark without copying. Any other text goes as a normalised copy
 * to plat::TextToFloat. Formatting always goes through plat with "." as the mark.
 */
#include "model/TextNumbers.h"

#include "platform/Numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Most numbers of a job file (a blow's penetration, a depth) are plain digits with at most one
// decimal mark: read straight from the text, without the copies the general reading makes.
// False for anything else, which the general reading then decides.
bool plainDecimal(QStringView text, double& value)
{
    // "0" in front, as the general reading puts it; sixty digits read exactly the same and
    // stay far within a double's range.
    char buf[64];
    // The limit keeps n inside buf: sixty characters plus the leading "0" use 61 of the 64 bytes.
    if (text.size() > 60)
        return false;
    std::size_t n = 0;
    buf[n++] = '0';
    bool mark = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            buf[n++] = char(c.unicode());
        } else if ((c == u',' || c == u'.') && !mark) {
            mark = true;
            buf[n++] = '.';
        } else {
            return false;
        }
    }
    double v = 0;
    const auto res = std::from_chars(buf, buf + n, v, std::chars_format::fixed);
    // The whole buffer must be consumed, so any character from_chars leaves behind rejects the
    // fast path.
    if (res.ptr != buf + n || res.ec != std::errc())
        return false;
    value = v;
    return true;
}

double readDot(QStringView text)
{
    double v = 0;
    return plainDecimal(text, v) ? v : StrToFloatDot(text.toString());
}

} // namespace

double StrToFloatDot(const QString& text)
{
    if (double v = 0; plainDecimal(text, v))
        return v;
    QString s = text;
    s.replace(u',', u'.');
    // A "-" anywhere stops the prefix: "-2,5" is read as "-2.5", while ",5" becomes "0.5".
    if (!s.contains(u'-'))
        s.prepend(u'0');
    double v = 0;
    if (!plat::TextToFloat(s, u'.', v))
        throw plat::ConvertError(plat::FloatConvertMessage(s).toStdString());
    return v;
}

double StrToFloatDotDef(const QString& text, double defaultValue)
{
    try {
        return StrToFloatDot(text);
    } catch (const plat::ConvertError&) {
        return defaultValue;
    }
}

bool TryStrToFloatDot(const QString& text, float& value)
{
    QString s = text;
    s.replace(u',', u'.');
    double v = 0;
    if (!plat::TextToFloat(s, u'.', v))
        return false;
    // Infinity and NaN pass this test and are stored as they are. 1E39 is finite but above the
    // float maximum, so it returns false and leaves value untouched.
    if (std::isfinite(v) && std::fabs(v) > double(std::numeric_limits<float>::max()))
        return false;
    value = float(v);
    return true;
}

QString FloatToStrDot(double value)
{
    return plat::FloatToStr(value, u'.');
}

QString FormatFloatDot(const QString& pattern, double value)
{
    return plat::FormatFloat(pattern, value, u'.', u' ');
}

QString FormatThousandths(const QString& text)
{
    return FormatFloatDot(QStringLiteral("0.000"), StrToFloatDot(text) / 1000);
}

QString FormatThousands(const QString& text)
{
    return FormatFloatDot(QStringLiteral("0.000"), StrToFloatDot(text) * 1000);
}

double NameAsFloat(const QString& line)
{
    const qsizetype p = line.indexOf(u'=');
    // Without "=" the view is empty, and plainDecimal reads that as 0.
    return readDot(p < 0 ? QStringView() : QStringView(line).left(p));
}

double ValueAsFloat(const QString& line)
{
    const qsizetype p = line.indexOf(u'=');
    // For "x=3,5" the view is "3,5", giving 3.5.
    return readDot(p < 0 ? QStringView(line) : QStringView(line).mid(p + 1));
}

void SplitZoneLine(const QString& line, QString& objective, QString& depth, QString& material,
                   QString& soilClass, QString& curveKey)
{
    QString rest = line;
    QString* fields[4] = {&objective, &depth, &material, &soilClass};
    for (QString* field : fields) {
        const qsizetype p = rest.indexOf(u';');
        // Once a ";" is missing, this field and every later one are cleared, and all the remaining
        // text goes to curveKey.
        if (p < 0) {
            field->clear();
        } else {
            *field = rest.left(p);
            rest.remove(0, p + 1);
        }
    }
    curveKey = rest;
}

double ZoneDepth(const QString& line)
{
    QString objective, depth, material, soilClass, curveKey;
    SplitZoneLine(line, objective, depth, material, soilClass, curveKey);
    // A line with fewer than two ";" has an empty depth, which reads as 0.
    return StrToFloatDot(depth);
}
