/*
 * Paints the window's pictures in code and returns each pixmap by value. Every picture starts from
 * a Blank pixmap, a QPainter draws fixed shapes in fixed colours on it, and the painter is done
 * once the function returns. ManagePicture gives an opaque white picture, while ButtonGlyph gives
 * a transparent, antialiased 16 x 16 picture and picks its shapes by the Glyph value.
 */
#include "glyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Opaque fills white, otherwise fully transparent, so a button's own background shows around the
// glyph.
QPixmap Blank(int width, int height, bool opaque) {
    QPixmap pixmap(width, height);
    pixmap.fill(opaque ? Qt::white : Qt::transparent);
    return pixmap;
}

}  // namespace

QPixmap ManagePicture() {
    QPixmap picture = Blank(19, 18, true);  // drawn without transparency, as the cell expects
    QPainter p(&picture);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(1, 1, 14, 12);
    p.fillRect(2, 2, 13, 3, QColor(255, 140, 0));
    p.setPen(QColor(200, 200, 200));
    p.drawLine(4, 7, 11, 7);
    p.drawLine(4, 9, 9, 9);
    // The plus sign on a green disc in the lower right corner.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 150, 40));
    // The disc spans 10.5 to 18.5 across and 9.5 to 17.5 down, overlapping the window's corner and
    // reaching the picture's right and bottom edges; its centre (14.5, 13.5) is where the plus
    // sign's strokes cross.
    p.drawEllipse(QRectF(10.5, 9.5, 8, 8));
    p.setPen(QPen(Qt::white, 1.6));
    p.drawLine(QPointF(14.5, 11.5), QPointF(14.5, 15.5));
    p.drawLine(QPointF(12.5, 13.5), QPointF(16.5, 13.5));
    return picture;
}

QPixmap ButtonGlyph(Glyph glyph) {
    QPixmap pixmap = Blank(16, 16, false);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (glyph) {
        case Glyph::Help: {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 110, 210));
            p.drawEllipse(QRectF(1, 1, 14, 14));
            p.setPen(Qt::white);
            QFont font = p.font();
            font.setBold(true);
            font.setPixelSize(11);
            p.setFont(font);
            p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
            break;
        }
        case Glyph::Update: {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 150, 40));
            QPainterPath arrow;
            // One closed outline: the point at the bottom centre, the head from x 2 to 14 at y 8,
            // and the shaft from x 6 to 10 up to y 1.
            arrow.moveTo(8, 15);
            arrow.lineTo(2, 8);
            arrow.lineTo(6, 8);
            arrow.lineTo(6, 1);
            arrow.lineTo(10, 1);
            arrow.lineTo(10, 8);
            arrow.lineTo(14, 8);
            arrow.closeSubpath();
            p.drawPath(arrow);
            break;
        }
        case Glyph::HomePage: {
            p.setPen(QPen(QColor(150, 70, 20), 1.2));
            p.setBrush(QColor(245, 200, 120));
            p.drawRect(QRectF(3.5, 7.5, 9, 7));
            // The roof is drawn after the wall so it covers the wall's top edge, which overlaps it
            // at y 7.5 to 8.
            p.setBrush(QColor(200, 60, 40));
            QPainterPath roof;
            roof.moveTo(1, 8);
            roof.lineTo(8, 1.5);
            roof.lineTo(15, 8);
            roof.closeSubpath();
            p.drawPath(roof);
            break;
        }
        case Glyph::Refresh: {
            p.setPen(QPen(QColor(30, 120, 200), 2));
            p.setBrush(Qt::NoBrush);
            // Angles are in sixteenths of a degree: starting at the top and running 270 degrees
            // counterclockwise leaves the upper right quarter open, and the arrowhead drawn next
            // sits at the arc's top.
            p.drawArc(QRectF(2.5, 2.5, 11, 11), 90 * 16, 270 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 120, 200));
            QPainterPath head;
            head.moveTo(8, 0);
            head.lineTo(12, 3);
            head.lineTo(8, 6);
            head.closeSubpath();
            p.drawPath(head);
            break;
        }
        case Glyph::EndProcess: {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(210, 40, 40));
            p.drawEllipse(QRectF(1, 1, 14, 14));
            p.setPen(QPen(Qt::white, 2));
            p.drawLine(QPointF(5, 5), QPointF(11, 11));
            p.drawLine(QPointF(11, 5), QPointF(5, 11));
            break;
        }
    }
    return pixmap;
}
