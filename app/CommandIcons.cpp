/*
 * Draws the pictures of the commands and tree nodes with QPainter on a 32 by 32 grid and hands
 * them out through a QIcon engine. CommandIcon wraps a PictureEngine that holds only the picture's
 * enum value. When Qt asks for a pixmap at some size, the engine scales a painter to that size and
 * calls draw. For the disabled mode it greys the result through the application style. It keeps
 * each pixmap in QPixmapCache under a key built from the picture, width, height and disabled flag.
 * The helpers draw shared parts and leave their pen and brush on the painter.
 */
#include "app/CommandIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>

namespace {

// Every picture is drawn on a 32 x 32 grid.
const QColor Ink(60, 64, 72);

// Outlines a white sheet from x 6 to right and from y 3 to bottom, with the top-right corner cut 6
// units each way, then fills that fold grey; e.g. right 26 cuts from (20,3) to (26,9).
void page(QPainter& p, qreal right, qreal bottom)
{
    QPainterPath sheet;
    sheet.moveTo(6, 3);
    sheet.lineTo(right - 6, 3);
    sheet.lineTo(right, 9);
    sheet.lineTo(right, bottom);
    sheet.lineTo(6, bottom);
    sheet.closeSubpath();
    p.setPen(QPen(Ink, 1.5));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setBrush(QColor(210, 214, 222));
    p.drawPolygon(QPolygonF({QPointF(right - 6, 3), QPointF(right - 6, 9), QPointF(right, 9)}));
}

// Lines are 4 units apart from top down; e.g. top 14 and count 3 draws them at y 14, 18 and 22,
// from left to right.
void textLines(QPainter& p, qreal left, qreal right, qreal top, int count)
{
    p.setPen(QPen(QColor(150, 158, 172), 1.5));
    for (int i = 0; i < count; ++i) p.drawLine(QPointF(left, top + 4 * i), QPointF(right, top + 4 * i));
}

// The shaft is taken from the tip back towards from, and two copies turned 40 degrees either way
// and cut to 6 units give the head's ends. This way the head follows any direction of the shaft.
void arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour)
{
    p.setPen(QPen(colour, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QLineF shaft(to, from);
    QLineF left = shaft, right = shaft;
    left.setAngle(shaft.angle() + 40);
    right.setAngle(shaft.angle() - 40);
    left.setLength(6);
    right.setLength(6);
    p.drawLine(from, to);
    p.drawPolyline(QPolygonF({left.p2(), to, right.p2()}));
}

// Fills a circle covering nearly the whole grid, with a border that darker(130) shades from the
// fill. It then leaves a white, round-capped 4-unit pen with no brush, which the node cases use
// for their marks.
void node(QPainter& p, const QColor& fill)
{
    p.setPen(QPen(fill.darker(130), 2));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

// Works in grid units on a painter the caller has already scaled. A case sets its own pen and
// brush after calling a helper, since each helper leaves its own settings behind.
void draw(QPainter& p, CommandPicture picture)
{
    switch (picture) {
    case CommandPicture::New:
        page(p, 26, 29);
        textLines(p, 10, 22, 14, 3);
        break;
    case CommandPicture::Open:
        p.setPen(QPen(QColor(156, 116, 32), 1.5));
        p.setBrush(QColor(232, 184, 74));
        p.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(12, 8), QPointF(14, 11), QPointF(27, 11), QPointF(27, 27),
                                 QPointF(3, 27)}));
        p.setBrush(QColor(247, 210, 110));
        p.drawPolygon(QPolygonF({QPointF(3, 27), QPointF(8, 15), QPointF(31, 15), QPointF(27, 27)}));
        break;
    case CommandPicture::Save:
        p.setPen(QPen(QColor(28, 52, 110), 1.5));
        p.setBrush(QColor(47, 95, 179));
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2.5, 2.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(217, 226, 242));
        p.drawRect(QRectF(9, 5, 14, 8));
        p.setBrush(QColor(47, 95, 179));
        p.drawRect(QRectF(18, 6, 3, 6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 17, 16, 10));
        textLines(p, 10, 22, 20, 2);
        break;
    case CommandPicture::Print:
        p.setPen(QPen(Ink, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 3, 14, 9));
        p.setBrush(QColor(107, 115, 128));
        p.drawRoundedRect(QRectF(3, 11, 26, 12), 2.5, 2.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 18, 16, 11));
        textLines(p, 11, 21, 22, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(80, 200, 90));
        p.drawEllipse(QRectF(24, 14, 3, 3));
        break;
    case CommandPicture::Preview:
        page(p, 23, 28);
        textLines(p, 9, 19, 9, 2);
        p.setPen(QPen(QColor(42, 77, 143), 2.5));
        p.setBrush(QColor(190, 215, 250, 200));
        p.drawEllipse(QPointF(19, 19), 6, 6);
        p.setPen(QPen(QColor(90, 60, 30), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(23.5, 23.5), QPointF(29, 29));
        break;
    case CommandPicture::ExportPdf: {
        page(p, 26, 29);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(198, 40, 40));
        p.drawRect(QRectF(3, 15, 21, 10));
        // The pixel size is in grid units, so the painter's scale makes the label grow and shrink
        // with the icon.
        QFont f = QApplication::font();
        f.setBold(true);
        f.setPixelSize(8);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(3, 15, 21, 10), Qt::AlignCenter, QStringLiteral("PDF"));
        break;
    }
    case CommandPicture::Archive:
        // A USB stick with an arrow going into it.
        p.setPen(QPen(Ink, 1.5));
        p.setBrush(QColor(192, 198, 207));
        p.drawRect(QRectF(17, 4, 8, 7));
        p.setBrush(QColor(61, 79, 107));
        p.drawRoundedRect(QRectF(15, 11, 12, 18), 2, 2);
        arrow(p, QPointF(7, 4), QPointF(7, 22), QColor(46, 139, 60));
        break;
    case CommandPicture::Acquisition:
        // A penetrometer rod driven into the ground.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(196, 160, 110));
        p.drawRect(QRectF(2, 20, 28, 10));
        p.setPen(QPen(Ink, 3));
        p.drawLine(QPointF(16, 4), QPointF(16, 26));
        p.setPen(QPen(Ink, 1.5));
        p.setBrush(Ink);
        p.drawPolygon(QPolygonF({QPointF(13, 26), QPointF(19, 26), QPointF(16, 30)}));
        p.setBrush(QColor(28, 63, 148));
        p.drawRoundedRect(QRectF(9, 3, 14, 7), 1.5, 1.5);
        break;
    case CommandPicture::Exit:
        p.setPen(QPen(QColor(110, 72, 34), 1.5));
        p.setBrush(QColor(176, 120, 62));
        p.drawRect(QRectF(4, 3, 14, 26));
        p.setBrush(QColor(240, 220, 120));
        p.drawEllipse(QRectF(13, 15, 3, 3));
        arrow(p, QPointF(14, 16), QPointF(29, 16), QColor(198, 40, 40));
        break;
    case CommandPicture::ExtractImpulses:
        p.setPen(QPen(Ink, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(5, 19), QPointF(5, 28), QPointF(27, 28), QPointF(27, 19)}));
        arrow(p, QPointF(16, 3), QPointF(16, 22), QColor(47, 95, 179));
        break;
    case CommandPicture::UpdateOsd: {
        p.setPen(QPen(QColor(46, 139, 60), 3.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Arc angles are in sixteenths of a degree. Starting at 60 degrees and sweeping 280 leaves
        // an 80-degree gap at the upper right, where the triangle below forms the arrow head.
        p.drawArc(QRectF(5, 5, 22, 22), 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(46, 139, 60));
        p.drawPolygon(QPolygonF({QPointF(17, 2), QPointF(26, 6), QPointF(18, 12)}));
        break;
    }
    case CommandPicture::NodeUndetermined: {
        node(p, QColor(140, 140, 140));
        QFont f = QApplication::font();
        f.setBold(true);
        // Like the PDF label, this size is in grid units and scales with the icon.
        f.setPixelSize(22);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case CommandPicture::NodeRejected:
        node(p, QColor(196, 40, 40));
        p.drawLine(QPointF(10, 10), QPointF(22, 22));
        p.drawLine(QPointF(22, 10), QPointF(10, 22));
        break;
    case CommandPicture::NodeAccepted:
        node(p, QColor(46, 139, 60));
        p.drawPolyline(QPolygonF({QPointF(9, 17), QPointF(14, 22), QPointF(23, 10)}));
        break;
    }
}

class PictureEngine : public QIconEngine {
public:
    explicit PictureEngine(CommandPicture picture) : m_picture(picture) {}
    // The enum value is the engine's only state, so a clone needs nothing more.
    QIconEngine* clone() const override { return new PictureEngine(m_picture); }
    QString key() const override { return QStringLiteral("strativore-picture"); }
    // Any requested size is honoured exactly, since the picture is redrawn for it.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Painting goes through pixmap so that it shares the same cache entries.
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const bool disabled = mode == QIcon::Disabled;
        // The icon state is not part of the key, so on and off share one pixmap; e.g. Save at 24 x
        // 24 while enabled gives "strativore-picture-2-24x24-0".
        const QString key = QStringLiteral("strativore-picture-%1-%2x%3-%4")
                                .arg(int(m_picture))
                                .arg(size.width())
                                .arg(size.height())
                                .arg(disabled ? 1 : 0);
        QPixmap pm;
        if (QPixmapCache::find(key, &pm)) return pm;
        pm = QPixmap(size);
        // The transparent fill lets the background show wherever draw leaves no paint.
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            // A 24 x 24 request scales by 0.75, so the 32-unit grid fills 24 pixels. A size that
            // is not square stretches the picture.
            p.scale(size.width() / 32.0, size.height() / 32.0);
            draw(p, m_picture);
        }
        if (disabled) {
            QStyleOption option;
            // The disabled look is made from the finished enabled drawing, after the painter above
            // has ended.
            pm = QApplication::style()->generatedIconPixmap(QIcon::Disabled, pm, &option);
        }
        // The cache may evict this entry later; the next request then draws it again.
        QPixmapCache::insert(key, pm);
        return pm;
    }

private:
    CommandPicture m_picture;
};

} // namespace

QIcon CommandIcon(CommandPicture picture)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new PictureEngine(picture));
}
