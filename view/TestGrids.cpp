/*
 * Computes the text rows of the test view's grids from a TTestPenetro. For each blow line, the row
 * gives rods, cumulative depth, Xc, corrected penetration and drop height. For each torque line,
 * the row gives band and value. For the zones, it gives their fields plus the backfill gauge
 * settings. Depth accumulates from row to row as formatted text and is read back for the next row.
 */
#include "view/TestGrids.h"

#include "model/TextNumbers.h"
#include "model/RapportPenetro.h"
#include "platform/Locale.h"
#include "platform/Numbers.h"
#include "platform/Strings.h"
#include "view/penetro/PenetroCalc.h"


namespace penetro {

QString MeasureDepthText(double metres)
{
    QLocale locale = plat::UserLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // With a comma locale 1.5 gives "1,5000". The text is padded on the left to six characters and
    // is never cut.
    return locale.toString(metres, 'f', 4).rightJustified(6, u' ');
}

void FillMeasuresRows(const TTestPenetro& test, QVector<QStringList>& rows)
{
    QString depth = QStringLiteral("0");
    for (int k = 0; k < test.Mesures.count(); ++k) {
        const QString& line = test.Mesures[k];
        const double xc = NameAsFloat(line);
        const QString rods = FloatToStrDot(ValueAsFloat(line));
        // Xc is in millimetres and is divided by 1000 to give metres; starting from "0", an Xc of
        // 25 gives 0.025.
        depth = MeasureDepthText(StrToFloatDot(plat::Trim(depth)) + xc / 1000);
        const QString ec = CorrectedPenetration(test, FloatToStrDot(xc), rods);
        const QString drop = FormatFloatDot(QStringLiteral("0.000"), StrToFloatDot(test.HauteursChute.at(k)) / 1000);
        rows.append({rods, depth, FormatFloatDot(QStringLiteral("0.0"), xc), ec, drop});
    }
}

QVector<QStringList> TorqueRows(const TTestPenetro& test)
{
    QVector<QStringList> rows;
    for (int i = 0; i < test.Couples.count(); ++i) {
        QString value;
        try {
            value = FloatToStrDot(ValueAsFloat(test.Couples[i]));
        } catch (const plat::ConvertError&) {
        }
        rows.append({test.Couples.name(i), value});
    }
    return rows;
}

ZonesGrid ZoneRows(const TTestPenetro& test)
{
    ZonesGrid g;
    const int z = test.Zones.count();
    if (z == 0) {
        g.rows.append(QStringList(5, QString()));
        g.gaugeMaximum = -1;
        return g;
    }
    for (const QString& line : test.Zones.items()) {
        QStringList f(5);
        SplitZoneLine(line, f[0], f[1], f[2], f[3], f[4]);
        g.rows.append(f);
    }
    // Three zones give a gauge maximum of 4 and a height of 4 * 21 = 84 pixels.
    g.gaugeMaximum = z + 1;
    g.gaugeHeight = GaugeRowHeight * (z + 1);
    g.gaugeValue = test.LimiteRemblai;
    return g;
}

} // namespace penetro
