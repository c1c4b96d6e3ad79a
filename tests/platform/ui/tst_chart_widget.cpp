// The chart widget: zooming with the mouse.
#include "platform/ui/ChartWidget.h"

#include <QtTest>
#include <cmath>

using namespace plat::chart;

namespace {
// Depth downwards, as the test view shows it.
ChartModel model()
{
    // The x axis runs from 0 to 10 and y from 0 to 2, with y inverted so larger values sit lower
    // on screen.
    ChartModel m;
    m.xAxis.setMinMax(0, 10);
    m.yAxis.setMinMax(0, 2);
    m.yAxis.inverted = true;
    return m;
}
} // namespace

class TestChartWidget : public QObject {
    Q_OBJECT
private slots:
    void rubberBandZoomAndUndo();
};

void TestChartWidget::rubberBandZoomAndUndo()
{
    ChartWidget w;
    w.resize(500, 600);
    w.setModel(model());
    w.show();
    // The geometry is read only once the window is exposed, so the pixel mapping reflects the
    // widget's real size.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const ChartGeometry g = w.geometryNow();
    // Because y is inverted, y 0.5 lies above y 1.5 on screen, so b is below and to the right of
    // a; a drag from a to b is a down-right zoom.
    const QPoint a(int(g.xToPixel(2)), int(g.yToPixel(0.5)));
    const QPoint b(int(g.xToPixel(6)), int(g.yToPixel(1.5)));
    QTest::mousePress(&w, Qt::LeftButton, {}, a);
    QTest::mouseMove(&w, b);
    QTest::mouseRelease(&w, Qt::LeftButton, {}, b);
    QVERIFY(w.isZoomed());
    // The bounds come from whole pixels, so they are compared with pixelToX of the rounded point
    // rather than with 2 itself.
    QVERIFY(std::abs(w.zoom()->xMin - g.pixelToX(a.x())) < 1e-9);
    QVERIFY(std::abs(w.zoom()->yMax - g.pixelToY(b.y())) < 1e-9);
    const ChartGeometry z = w.geometryNow();
    QVERIFY(std::abs(z.xMin() - w.zoom()->xMin) < 1e-9);
    // Dragging up and left undoes the zoom.
    QTest::mousePress(&w, Qt::LeftButton, {}, b);
    // Dragging from b back to a runs up and to the left.
    QTest::mouseMove(&w, a);
    QTest::mouseRelease(&w, Qt::LeftButton, {}, a);
    QVERIFY(!w.isZoomed());
    // After the undo, the geometry again spans the model's full x range, up to 10.
    QCOMPARE(w.geometryNow().xMax(), 10.0);
}

QTEST_MAIN(TestChartWidget)
#include "tst_chart_widget.moc"
