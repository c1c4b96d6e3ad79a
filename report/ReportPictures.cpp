/*
 * Paints illustrations with QPainter: four anomaly diagrams of a penetrogram against its DL and DR
 * limit lines, and two placeholder images, a dashed logo frame and a crossed-out camera. Each
 * anomaly diagram uses a fixed 850 by 705 drawing space. DrawAnomalyPicture maps that space onto
 * the page rectangle by translating and scaling, so every helper works in those fixed coordinates.
 * The placeholders are painted into white images by render. WriteDefaultPictures encodes them in
 * memory as BMP and JPEG and saves each file, stopping at the first failure with a message in
 * error.
 */
#include "report/ReportPictures.h"

#include "model/Pictures.h"
#include "platform/Files.h"

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace report {

namespace {

// Drawing space of an anomaly picture: the proportions of its rectangle on the page.
constexpr int ArtWidth = 850;
constexpr int ArtHeight = 705;

// The vertical extent of the curve area, the x of the DL and DR limit lines and the x of the Z
// axis, all in the art space above.
constexpr double PlotTop = 80;
constexpr double PlotBottom = 590;
constexpr double DL = 300;
constexpr double DR = 420;
constexpr double ZAxis = 760;

// Sizes are pixels of the art space, so text scales with the painter's transform just as the lines
// do.
QFont artFont(int pixels, bool bold = false, bool italic = false)
{
    // The font database is asked once for the process.
    static const QString family = QFontDatabase::hasFamily(QStringLiteral("Liberation Sans"))
                                      ? QStringLiteral("Liberation Sans")
                                      : QStringLiteral("Sans Serif");
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// A filled triangle with its point at tip, 14 units long and 12 wide. direction is normalised, so
// only its angle matters.
void arrowHead(QPainter& p, QPointF tip, QPointF direction)
{
    const double len = std::hypot(direction.x(), direction.y());
    const QPointF u = direction / len;
    const QPointF n(-u.y(), u.x());
    QPolygonF head;
    head << tip << tip - u * 14 + n * 6 << tip - u * 14 - n * 6;
    // Save and restore keep the black fill from reaching later shapes.
    p.save();
    p.setBrush(Qt::black);
    p.drawPolygon(head);
    p.restore();
}

// A dimension line with arrows at both ends.
void dimension(QPainter& p, QPointF a, QPointF b)
{
    p.drawLine(a, b);
    // Each arrow points away from the other end, so both heads face outward.
    arrowHead(p, a, a - b);
    arrowHead(p, b, b - a);
}

// A bracket beside a depth band, opening towards the curve on the left.
void bandMark(QPainter& p, double x, double top, double bottom, const QString& label)
{
    p.drawLine(QPointF(x, top), QPointF(x, bottom));
    p.drawLine(QPointF(x - 10, top), QPointF(x, top));
    p.drawLine(QPointF(x - 10, bottom), QPointF(x, bottom));
    p.setFont(artFont(24, true));
    // The label box starts 8 units right of the bracket and is centred on the band's middle depth.
    p.drawText(QRectF(x + 8, (top + bottom) / 2 - 16, 200, 32), Qt::AlignLeft | Qt::AlignVCenter, label);
}

void axes(QPainter& p)
{
    // ec runs along y 60 with its arrow at the right. Z runs down at ZAxis, with the h dimension
    // spanning PlotTop to PlotBottom beside it. DL and DR drop from the top to 20 below the plot.
    p.setFont(artFont(26, true, true));
    // ec along the top.
    p.drawLine(QPointF(40, 60), QPointF(ZAxis + 40, 60));
    arrowHead(p, QPointF(ZAxis + 40, 60), QPointF(1, 0));
    p.drawText(QRectF(ZAxis - 10, 20, 60, 34), Qt::AlignCenter, QStringLiteral("ec"));
    // Z on the right, with the controlled depth h beside it.
    p.drawLine(QPointF(ZAxis, 60), QPointF(ZAxis, PlotBottom + 40));
    arrowHead(p, QPointF(ZAxis, PlotBottom + 40), QPointF(0, 1));
    p.drawText(QRectF(ZAxis - 44, PlotBottom + 12, 36, 34), Qt::AlignCenter, QStringLiteral("Z"));
    dimension(p, QPointF(ZAxis + 30, PlotTop), QPointF(ZAxis + 30, PlotBottom));
    p.drawText(QRectF(ZAxis + 36, (PlotTop + PlotBottom) / 2 - 17, 40, 34), Qt::AlignCenter, QStringLiteral("h"));
    // The limit lines.
    for (const auto& [x, name] : {std::pair{DL, QStringLiteral("DL")}, std::pair{DR, QStringLiteral("DR")}}) {
        p.drawLine(QPointF(x, 60), QPointF(x, PlotBottom + 20));
        p.drawText(QRectF(x - 40, 66, 80, 30), Qt::AlignCenter, name);
    }
}

// The penetrogram: a wavy line around a centre that follows the control points (depth, x).
void curve(QPainter& p, const std::vector<QPointF>& centre)
{
    // Control points store depth in x() and horizontal position in y(). The centre is interpolated
    // linearly between the two points around depth y and held at the last point's value beyond it.
    // Example: y 245 between {230, 370} and {260, 470} gives t 0.5 and 420.
    auto centreAt = [&](double y) {
        for (size_t i = 1; i < centre.size(); ++i)
            if (y <= centre[i].x()) {
                const QPointF a = centre[i - 1], b = centre[i];
                const double t = (y - a.x()) / (b.x() - a.x());
                return a.y() + t * (b.y() - a.y());
            }
        return centre.back().y();
    };
    QPainterPath path;
    // Starts 70 below PlotTop in steps of 4. The sine and cosine product keeps the wobble within
    // 14 units of the centre.
    for (double y = PlotTop + 70; y <= PlotBottom; y += 4) {
        const QPointF point(centreAt(y) + 14 * std::sin(y / 7.0) * std::cos(y / 23.0), y);
        // The exact comparison holds on the first pass because y starts at that very value.
        if (y == PlotTop + 70)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    p.save();
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

void footnote(QPainter& p, const QString& text)
{
    p.setFont(artFont(22, false, true));
    // The footnote sits 60 below the plot and wraps within 20 units of each side.
    p.drawText(QRectF(20, PlotBottom + 60, ArtWidth - 40, 50), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
}

void paintAnomaly(QPainter& p, int n)
{
    // Axes are drawn for every n, and values outside 1 to 4 add nothing to them.
    p.setPen(QPen(Qt::black, 2));
    axes(p);
    switch (n) {
    case 1:
        // The curve sits at x 360 to 370 between DL (300) and DR (420), and between depths 260 and
        // 400 it swings out to about 470, past DR.
        curve(p, {{0, 360}, {230, 370}, {260, 470}, {400, 475}, {430, 365}, {700, 360}});
        bandMark(p, 540, 255, 435, QStringLiteral("> 20 %"));
        break;
    case 2:
        dimension(p, QPointF(DL, 110), QPointF(DR, 110));
        p.setFont(artFont(24, true, true));
        p.drawText(QRectF(DL, 112, DR - DL, 30), Qt::AlignCenter, QStringLiteral("b"));
        // Two short dips to x 262 and 272, left of DL at 300, each marked by a bracket on the
        // right.
        curve(p, {{0, 380}, {190, 380}, {215, 262}, {265, 262}, {290, 380}, {410, 380}, {430, 272}, {480, 272},
                  {500, 380}, {700, 380}});
        dimension(p, QPointF(248, 240), QPointF(DL, 240));
        p.drawText(QRectF(30, 222, 210, 36), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("a < DL - DR"));
        bandMark(p, 540, 200, 280, QStringLiteral("(*)"));
        bandMark(p, 540, 420, 490, QStringLiteral("(*)"));
        footnote(p, QStringLiteral("(*) Somme des dépassements < 30 % de la profondeur contrôlée h"));
        break;
    case 3:
        dimension(p, QPointF(DL, 110), QPointF(DR, 110));
        p.setFont(artFont(24, true, true));
        p.drawText(QRectF(DL, 112, DR - DL, 30), Qt::AlignCenter, QStringLiteral("b"));
        curve(p, {{0, 380}, {150, 380}, {165, 272}, {195, 272}, {210, 380}, {240, 380}, {255, 272}, {285, 272},
                  {300, 380}, {370, 380}, {400, 150}, {470, 150}, {500, 380}, {700, 380}});
        bandMark(p, 540, 155, 205, QStringLiteral("(*)"));
        bandMark(p, 540, 245, 295, QStringLiteral("(*)"));
        p.setFont(artFont(26, true, true));
        p.drawText(QRectF(540, 320, 120, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ou"));
        dimension(p, QPointF(138, 435), QPointF(DL, 435));
        p.setFont(artFont(24, true, true));
        p.drawText(QRectF(20, 470, 280, 36), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("a > DL - DR"));
        p.drawText(QRectF(200, 398, 60, 34), Qt::AlignCenter, QStringLiteral("a"));
        footnote(p, QStringLiteral("(*) Somme des dépassements >30 % à 50 % de la profondeur contrôlée h"));
        break;
    case 4:
        // One long dip to x 215 between depths 180 and 500, bracketed as a whole.
        curve(p, {{0, 370}, {150, 370}, {180, 215}, {500, 215}, {530, 365}, {700, 365}});
        bandMark(p, 540, 175, 520, QStringLiteral("> 50 %"));
        break;
    default: break;
    }
}

QImage render(int width, int height, double scale, const std::function<void(QPainter&)>& draw)
{
    // The image is scaled by scale while the painter is scaled back, so draw works in unscaled
    // units. It is filled white first because a new RGB32 image holds undefined pixels.
    QImage image(int(width * scale), int(height * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    draw(p);
    // Ending the painter finishes painting before the image is returned.
    p.end();
    return image;
}

} // namespace

void DrawAnomalyPicture(int n, QPainter& painter, const QRect& rect)
{
    if (n < 1 || n > 4)
        return;
    // target is what FitPictureRect gives for the art's proportions inside rect, and an empty
    // result draws nothing.
    const QRect target = FitPictureRect(ArtWidth, ArtHeight, rect, true);
    if (target.width() <= 0 || target.height() <= 0)
        return;
    // Save and restore keep the clip, transform, hints and brush from reaching the caller's
    // painter.
    painter.save();
    painter.fillRect(target, Qt::white);
    // IntersectClip keeps any clip the caller already set.
    painter.setClipRect(target, Qt::IntersectClip);
    painter.translate(target.topLeft());
    // Maps the 850 by 705 art space onto the target.
    painter.scale(double(target.width()) / ArtWidth, double(target.height()) / ArtHeight);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setBrush(Qt::NoBrush);
    paintAnomaly(painter, n);
    painter.restore();
}

QImage DefaultLogoPicture()
{
    // A neutral placeholder the user replaces with the company's logo.
    return render(400, 190, 1, [](QPainter& p) {
        p.setPen(QPen(QColor(150, 150, 150), 3, Qt::DashLine));
        p.drawRect(QRectF(6, 6, 388, 178));
        p.setPen(QColor(120, 120, 120));
        p.setFont(artFont(54, true));
        p.drawText(QRectF(0, 20, 400, 90), Qt::AlignCenter, QStringLiteral("LOGO"));
        p.setFont(artFont(20));
        p.drawText(QRectF(0, 110, 400, 50), Qt::AlignCenter, QStringLiteral("Logo de la société"));
    });
}

QImage LostPhotoPicture()
{
    return render(640, 480, 1, [](QPainter& p) {
        p.fillRect(QRectF(0, 0, 640, 480), QColor(235, 235, 235));
        p.setPen(QPen(QColor(130, 130, 130), 8));
        p.setBrush(Qt::NoBrush);
        // A camera outline with a stroke across it.
        p.drawRoundedRect(QRectF(190, 150, 260, 170), 20, 20);
        p.drawRect(QRectF(270, 122, 100, 28));
        p.drawEllipse(QPointF(320, 235), 55, 55);
        p.setPen(QPen(QColor(190, 40, 40), 10));
        p.drawLine(QPointF(170, 340), QPointF(470, 130));
        p.setPen(QColor(90, 90, 90));
        p.setFont(artFont(34, true));
        p.drawText(QRectF(0, 370, 640, 60), Qt::AlignCenter, QStringLiteral("Photo non disponible"));
    });
}

bool WriteDefaultPictures(const QString& folder, QString& error)
{
    const struct {
        const char* name;
        const char* format;
        QImage image;
    } files[] = {{"LOGODEF.BMP", "BMP", DefaultLogoPicture()}, {"PHOTPERD.JPG", "JPEG", LostPhotoPicture()}};
    for (const auto& f : files) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // Encoding into memory first means a failed encode never creates a file.
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, f.format);
        if (!writer.write(f.image)) {
            error = writer.errorString();
            return false;
        }
        const QString path = QDir(folder).filePath(QString::fromLatin1(f.name));
        // Files are written in order, so a failure on the second leaves the first already saved.
        if (!plat::saveWholeFile(path, bytes)) {
            error = QStringLiteral("Impossible d'écrire dans %1").arg(path);
            return false;
        }
    }
    return true;
}

} // namespace report
