#pragma once
// A lamp of the devices' forms: a filled circle with a grey rim, centred in the widget.
#include <QColor>
#include <QWidget>

class Lamp : public QWidget {
    Q_OBJECT
public:
    // margin: room left between the rim and the widget's shorter side, each side.
    Lamp(const QColor& color, qreal margin, QSize hint, QWidget* parent = nullptr);
    void setColor(const QColor& c);
    QColor color() const { return m_color; }
    QSize sizeHint() const override { return m_hint; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_color;
    qreal m_margin;
    QSize m_hint;
};
