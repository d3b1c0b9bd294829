/*
 * Supplies a generic program icon drawn as vectors by a custom icon engine. The engine paints on a
 * 16-unit grid scaled to the requested square, and pixmap renders through paint onto a transparent
 * image; the disabled mode switches to grey colours.
 */
#include "drawn_executable_icon.h"

#include <QIconEngine>
#include <QPainter>

namespace {

// Drawn rather than shipped as a picture so it stays crisp at 16 pixels and at 32 alike.
class ExecutableIconEngine final : public QIconEngine {
  public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Only the shorter side is used, and the translate centres that square: a 32 by 16 rect
        // gives side 16, offset 8 across and 0 down.
        const qreal side = qMin(rect.width(), rect.height());
        if (side <= 0) {
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.x() + (rect.width() - side) / 2.0,
                           rect.y() + (rect.height() - side) / 2.0);
        // All coordinates below are in a 16 by 16 design space; at side 32 each unit becomes 2
        // pixels.
        painter->scale(side / 16.0, side / 16.0);

        const bool disabled = mode == QIcon::Disabled;
        const QColor frame = disabled ? QColor(0x9a, 0x9a, 0x9a) : QColor(0x3c, 0x4a, 0x5c);
        const QColor title = disabled ? QColor(0xb8, 0xb8, 0xb8) : QColor(0x35, 0x84, 0xe4);
        // A small window: a title bar over a pale body with a prompt in it.
        const QRectF window(1.0, 2.0, 14.0, 12.0);
        painter->setPen(QPen(frame, 1.0));
        painter->setBrush(QColor(0xf6, 0xf5, 0xf4));
        // Inset by half the 1-unit pen, so the stroke falls inside the window rectangle instead of
        // half outside it.
        painter->drawRoundedRect(window.adjusted(0.5, 0.5, -0.5, -0.5), 1.5, 1.5);
        painter->setPen(Qt::NoPen);
        painter->setBrush(title);
        painter->drawRect(QRectF(1.5, 2.5, 13.0, 3.0));
        painter->setPen(QPen(frame, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawPolyline(
            QPolygonF({QPointF(4.0, 8.0), QPointF(6.0, 9.75), QPointF(4.0, 11.5)}));
        painter->drawLine(QPointF(7.5, 11.5), QPointF(11.0, 11.5));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap image(size);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return image;
    }

    QIconEngine* clone() const override { return new ExecutableIconEngine; }
    QString key() const override { return QStringLiteral("linkscope-executable"); }
};

}  // namespace

QIcon DrawnExecutableIcon() {
    // QIcon takes ownership of the engine.
    return QIcon(new ExecutableIconEngine);
}
