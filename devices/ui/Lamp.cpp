/*
 * Paints the lamp. setColor repaints only on a real change. paintEvent draws a circle whose
 * diameter is the shorter side less both margins; for example, 16×16 with a margin of 1.5 gives
 * 13.
 */
#include "devices/ui/Lamp.h"

#include <QPainter>

Lamp::Lamp(const QColor& color, qreal margin, QSize hint, QWidget* parent)
    : QWidget(parent), m_color(color), m_margin(margin), m_hint(hint)
{
}

void Lamp::setColor(const QColor& c)
{
    if (c == m_color)
        return;
    m_color = c;
    update();
}

void Lamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal d = qMin(width(), height()) - 2 * m_margin;
    p.setPen(QPen(Qt::darkGray, 1));
    p.setBrush(m_color);
    p.drawEllipse(QRectF((width() - d) / 2.0, (height() - d) / 2.0, d, d));
}
