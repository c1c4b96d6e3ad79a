#pragma once
// The acquisition form's "Buffer transmission" gauge: the free room of the measures link's
// receive buffer as 22 bars, red when almost full, then yellow, then green.
#include <QColor>
#include <QWidget>

class BufferGauge : public QWidget {
    Q_OBJECT
public:
    static constexpr int Bars = 22;
    explicit BufferGauge(QWidget* parent = nullptr);
    void setMaximum(int max);
    void setValue(int value);
    int maximum() const { return m_max; }
    int value() const { return m_value; }
    // Bars lit for the current value.
    int litBars() const;
    static QColor barColor(int index);
    QSize sizeHint() const override { return {22 * 8, 18}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_max = 100;
    int m_value = 0;
};
