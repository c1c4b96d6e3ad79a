// A recorded page drawn again gives the very pixels of the page drawn directly, on its own
// (whatever the painter drew before) and on another thread.
#include "report/PageRecording.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QThread>
#include <QtTest>

namespace {

constexpr QSize PageSize(400, 300);

QImage blank()
{
    QImage image(PageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// Everything the report pages use: texts in several fonts (one underlined, one laid out, one
// turned), clips under a transform, pictures, paths, shapes, dashes, patterns and opacity.
void drawScene(QPainter& p, const QImage& picture)
{
    QFont serif(QStringLiteral("Liberation Serif"));
    serif.setPixelSize(14);
    QFont bold(QStringLiteral("Liberation Sans"));
    bold.setPixelSize(12);
    bold.setBold(true);
    bold.setUnderline(true);
    p.setFont(serif);
    p.drawText(10, 20, QStringLiteral("Résultat conforme, Ec = 12,345 MPa"));
    p.setFont(bold);
    p.drawText(10, 40, QStringLiteral("PENETROGRAMME G23"));
    QTextLayout layout(QStringLiteral("Nombre de coups pour 0,10 m"), serif);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    layout.draw(&p, QPointF(10, 50));

    p.save();
    p.translate(200, 150);
    p.rotate(-30);
    p.setClipRect(QRect(-60, -40, 120, 60));
    p.setPen(QPen(Qt::darkGreen, 3, Qt::DashLine));
    p.setBrush(QBrush(Qt::blue, Qt::Dense4Pattern));
    p.drawEllipse(QRectF(-80, -30, 160, 60));
    p.setFont(serif);
    p.drawText(-50, 0, QStringLiteral("Tourné"));
    p.restore();

    p.drawImage(QRectF(260, 10, 120, 90), picture);
    QPainterPath curve;
    curve.moveTo(10, 250);
    curve.cubicTo(80, 150, 160, 290, 250, 200);
    p.setPen(QPen(Qt::red, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    p.setOpacity(0.5);
    p.setBrush(Qt::yellow);
    p.drawPolygon(QPolygonF({QPointF(300, 200), QPointF(380, 280), QPointF(300, 280)}));
    p.setOpacity(1);
    p.drawPolyline(QPolygonF({QPointF(10, 280), QPointF(100, 260), QPointF(200, 290)}));
    p.drawPoints(QPolygonF({QPointF(350, 150), QPointF(355, 150)}));
    p.drawLines(QList<QLineF>{QLineF(0, 120, 400, 120), QLineF(0, 125, 400, 125)});
    p.drawRects(QList<QRectF>{QRectF(5, 130, 50, 20)});
}

// A picture of varied pixels: one of a single colour could hide a misplaced source rectangle.
QImage picture()
{
    QImage image(80, 60, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(3 * x, 4 * y, (x * y) % 256));
    return image;
}

} // namespace

class TestPageRecording : public QObject {
    Q_OBJECT
private slots:
    void sameAsDrawnDirectly();
    void pageStandsAlone();
    void drawnOnAnotherThread();
};

void TestPageRecording::sameAsDrawnDirectly()
{
    const QImage photo = picture();
    QImage direct = blank();
    {
        QPainter p(&direct);
        drawScene(p, photo);
    }
    const QImage like = blank();
    report::PageRecorder recorder(like);
    {
        QPainter p(&recorder);
        drawScene(p, photo);
    }
    const auto page = recorder.takePage();
    QImage replayed = blank();
    {
        QPainter p(&replayed);
        report::replayPage(p, *page);
    }
    QCOMPARE(replayed, direct);
}

void TestPageRecording::pageStandsAlone()
{
    // The second page draws with the state the first left: pen, font, transform, clip.
    const QImage like = blank();
    report::PageRecorder recorder(like);
    QImage direct = blank(), second = blank();
    QPainter d(&direct);
    QPainter p(&recorder);
    for (QPainter* each : {&d, &p}) {
        each->setPen(QPen(Qt::magenta, 4));
        QFont big(QStringLiteral("Liberation Sans"));
        big.setPixelSize(30);
        each->setFont(big);
        each->translate(30, 40);
        each->setClipRect(QRect(0, 0, 200, 100));
    }
    p.drawLine(0, 0, 10, 10);
    recorder.takePage();
    // What direct drawing shows on a fresh page: the same state, the page cleared.
    direct.fill(Qt::white);
    for (QPainter* each : {&d, &p}) {
        each->drawLine(0, 50, 300, 50);
        each->drawText(10, 30, QStringLiteral("Essai P1"));
    }
    p.end();
    d.end();
    const auto page = recorder.takePage();
    QPainter r(&second);
    r.setPen(Qt::black);
    r.rotate(45);   // left by whatever came before
    report::replayPage(r, *page);
    r.end();
    QCOMPARE(second, direct);
}

void TestPageRecording::drawnOnAnotherThread()
{
    const QImage photo = picture();
    const QImage like = blank();
    report::PageRecorder recorder(like);
    QImage direct = blank();
    {
        QPainter p(&recorder);
        drawScene(p, photo);
        QPainter d(&direct);
        drawScene(d, photo);
    }
    auto page = recorder.takePage();
    QImage replayed = blank();
    QThread* thread = QThread::create([&] {
        QPainter p(&replayed);
        report::replayPage(p, *page);
        p.end();
        page.reset();
    });
    thread->start();
    QVERIFY(thread->wait(30000));
    delete thread;
    QCOMPARE(replayed, direct);
}

QTEST_MAIN(TestPageRecording)
#include "tst_page_recording.moc"
