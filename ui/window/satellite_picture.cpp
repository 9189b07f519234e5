/*
 * Paints a greyscale scene with QPainter: a sky gradient, a fixed field of stars, the Earth's limb
 * and a satellite, plus an icon of the satellite alone. Both use DrawSatellite, which draws in its
 * own coordinates around the origin, so the picture places it at full size and the icon at 0.3 of
 * it. The picture is drawn in colour format and only turned grey at the end.
 */
#include "ui/window/satellite_picture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace tarvolin {
namespace {

// A body of two cube units seen from a corner, with a solar wing on each side.
void DrawSatellite(QPainter& p, QPointF centre, double scale) {
    // Saved and restored so that this function's translate, scale, rotate, pens and brushes do not
    // reach the caller's later drawing.
    p.save();
    p.translate(centre);
    p.scale(scale, scale);
    p.rotate(-12);

    // Solar wings: dark cells in a light frame.
    for (const double side : {-1.0, 1.0}) {
        // The left wing spans x from -112 to -28 and the right from 28 to 112; the body is drawn
        // afterwards, over their inner ends.
        const QRectF wing(side < 0 ? -112 : 28, -14, 84, 30);
        p.setPen(QPen(QColor(200, 200, 200), 1.2));
        p.setBrush(QColor(45, 45, 60));
        p.drawRect(wing);
        p.setPen(QPen(QColor(110, 110, 130), 0.6));
        for (int i = 1; i < 6; ++i) {
            // Five dividers make six cells: with a width of 84 each cell is 14 wide, the lines at
            // left + 14, 28, ... 70.
            const double x = wing.left() + wing.width() * i / 6;
            p.drawLine(QPointF(x, wing.top()), QPointF(x, wing.bottom()));
        }
        p.drawLine(QPointF(wing.left(), wing.center().y()),
                   QPointF(wing.right(), wing.center().y()));
        p.setPen(QPen(QColor(170, 170, 170), 2));
        // A short strut from x 20 to 28 (or -20 to -28) joins the wing to the body.
        p.drawLine(QPointF(side * 20, 1), QPointF(side * 28, 1));
    }

    // The body: front face, side face and top in three shades.
    const QPolygonF front({QPointF(-20, -34), QPointF(14, -34), QPointF(14, 36), QPointF(-20, 36)});
    // The side face shares the front's right edge at x 14 and is shifted by 12 right and 8 up for
    // depth; the top closes the gap between them.
    const QPolygonF side({QPointF(14, -34), QPointF(26, -42), QPointF(26, 28), QPointF(14, 36)});
    const QPolygonF top({QPointF(-20, -34), QPointF(-8, -42), QPointF(26, -42), QPointF(14, -34)});
    p.setPen(QPen(QColor(30, 30, 30), 0.8));
    p.setBrush(QColor(185, 185, 185));
    p.drawPolygon(front);
    p.setBrush(QColor(120, 120, 120));
    p.drawPolygon(side);
    p.setBrush(QColor(225, 225, 225));
    p.drawPolygon(top);
    p.setBrush(QColor(60, 60, 75));
    for (int row = 0; row < 2; ++row) {
        // Two panels on the front face, at y -29 and y 5, each 28 high.
        p.drawRect(QRectF(-16, -29 + row * 34, 26, 28));
    }

    // Antennas: four thin whips from the top.
    p.setPen(QPen(QColor(235, 235, 235), 0.9));
    p.drawLine(QPointF(-8, -42), QPointF(-40, -78));
    p.drawLine(QPointF(26, -42), QPointF(58, -80));
    p.drawLine(QPointF(-20, 36), QPointF(-52, 70));
    p.drawLine(QPointF(14, 36), QPointF(40, 74));
    p.restore();
}

} // namespace

QImage SatellitePicture() {
    QImage image(285, 204, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 204);
    sky.setColorAt(0, QColor(5, 5, 8));
    sky.setColorAt(1, QColor(35, 35, 45));
    p.fillRect(image.rect(), sky);

    // Stars at fixed places.
    p.setPen(Qt::NoPen);
    // A fixed seed gives the same 70 stars on every call.
    unsigned seed = 7;
    for (int i = 0; i < 70; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double x = (seed >> 8) % 285;
        seed = seed * 1103515245u + 12345u;
        // Stars lie in y 0..149: the Earth's circle, centre y 620 and radius 470, reaches up to y
        // 150.
        const double y = (seed >> 8) % 150;
        // Brightness runs from 120 to 255.
        const int light = 120 + static_cast<int>((seed >> 4) % 136);
        p.setBrush(QColor(light, light, light));
        p.drawEllipse(QPointF(x, y), 0.6, 0.6);
    }

    // The Earth's limb with a thin bright atmosphere.
    QRadialGradient earth(QPointF(142, 620), 470);
    // The disk is grey up to 0.90 of the radius, darker towards 0.985, then bright at the edge;
    // the last 0.015 of 470 is about 7 pixels of atmosphere.
    earth.setColorAt(0.90, QColor(150, 150, 150));
    earth.setColorAt(0.985, QColor(95, 95, 100));
    earth.setColorAt(1.0, QColor(230, 230, 235));
    p.setBrush(earth);
    p.drawEllipse(QPointF(142, 620), 470, 470);

    DrawSatellite(p, QPointF(150, 86), 1.0);
    p.end();
    return image.convertToFormat(QImage::Format_Grayscale8);
}

QIcon SatelliteIcon() {
    // Left transparent so the icon shows only the satellite.
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawSatellite(p, QPointF(32, 34), 0.3);
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace tarvolin
