#include "model/TextNumbers.h"

#include "platform/Numbers.h"

#include <cmath>
#include <limits>

double StrToFloatDot(const QString& text)
{
    QString s = text;
    s.replace(u',', u'.');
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
    return StrToFloatDot(p < 0 ? QString() : line.left(p));
}

double ValueAsFloat(const QString& line)
{
    const qsizetype p = line.indexOf(u'=');
    return StrToFloatDot(p < 0 ? line : line.mid(p + 1));
}

void SplitZoneLine(const QString& line, QString& objective, QString& depth, QString& material,
                   QString& soilClass, QString& curveKey)
{
    QString rest = line;
    QString* fields[4] = {&objective, &depth, &material, &soilClass};
    for (QString* field : fields) {
        const qsizetype p = rest.indexOf(u';');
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
    return StrToFloatDot(depth);
}
