/*
 * Draws a value between zero and a maximum as Bars segments, lighting a count rounded to the
 * nearest bar; the lit bars are coloured by index from red to yellow to green, and the unlit ones
 * are grey.
 */
#include "devices/ui/BufferGauge.h"

#include <QPainter>

BufferGauge::BufferGauge(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(14);
}

void BufferGauge::setMaximum(int max)
{
    // A zero or negative maximum becomes 1, which keeps litBars from dividing by zero.
    m_max = max > 0 ? max : 1;
    update();
}

void BufferGauge::setValue(int value)
{
    const int v = qBound(0, value, m_max);
    if (v == m_value)
        return;
    m_value = v;
    update();
}

int BufferGauge::litBars() const
{
    // Rounds to the nearest bar: 50 of 100 gives (1100 + 50) / 100 = 11 bars.
    return int((qint64(m_value) * Bars + m_max / 2) / m_max);
}

QColor BufferGauge::barColor(int index)
{
    if (index <= 3)
        return QColor(255, 0, 0);
    if (index <= 7)
        return QColor(255, 255, 0);
    return QColor(0, 217, 0);
}

void BufferGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const double w = double(width()) / Bars;
    const int lit = litBars();
    for (int i = 0; i < Bars; ++i) {
        const QRectF r(i * w + 1, 1, w - 2, height() - 2);
        p.fillRect(r, i < lit ? barColor(i) : QColor(224, 224, 224));
    }
}
