/*
 * Draws round coloured badges with a white glyph into an icon. BadgeIcon paints a filled circle at
 * 16, 24 and 32 pixels, each scaled from a 16-unit grid. It then hands the painter, already set to
 * a white round pen 2 units wide and no brush, to DrawGlyph, which adds the lines of one glyph in
 * the same grid.
 */
#include "platform/BadgeIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace platform {

namespace {

void DrawGlyph(QPainter& painter, Glyph glyph)
{
    switch (glyph) {
    case Glyph::Plus:
        painter.drawLine(QPointF(8, 4), QPointF(8, 12));
        painter.drawLine(QPointF(4, 8), QPointF(12, 8));
        break;
    case Glyph::Pencil:
        painter.drawLine(QPointF(5, 11), QPointF(11, 5));
        // A thinner pen for the short base line under the pencil stroke; the change lasts only for
        // this pixmap's painter.
        painter.setPen(QPen(Qt::white, 1.2));
        painter.drawLine(QPointF(4, 12), QPointF(6.5, 12));
        break;
    case Glyph::Key:
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawEllipse(QPointF(5.8, 8), 2.2, 2.2);
        painter.drawLine(QPointF(8, 8), QPointF(12.5, 8));
        painter.drawLine(QPointF(11, 8), QPointF(11, 10.5));
        break;
    case Glyph::Cross:
        painter.drawLine(QPointF(5, 5), QPointF(11, 11));
        painter.drawLine(QPointF(11, 5), QPointF(5, 11));
        break;
    case Glyph::Exit: {
        QPainterPath arrow;
        arrow.moveTo(12, 8);
        arrow.lineTo(4.5, 8);
        arrow.moveTo(7.5, 5);
        arrow.lineTo(4.5, 8);
        arrow.lineTo(7.5, 11);
        painter.drawPath(arrow);
        break;
    }
    case Glyph::Paperclip:
        painter.setPen(QPen(Qt::white, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawRoundedRect(QRectF(5.2, 3, 5.6, 10), 2.8, 2.8);
        painter.drawLine(QPointF(8, 5.2), QPointF(8, 10.5));
        break;
    }
}

} // namespace

QIcon BadgeIcon(const QColor& color, Glyph glyph)
{
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scaled so that glyph coordinates stay in 16 units: at size 24 each unit is 1.5 pixels,
        // and the circle's 0.5 to 15.5 spans 0.75 to 23.25 pixels.
        painter.scale(size / 16.0, size / 16.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        DrawGlyph(painter, glyph);
        // Painting ends before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace platform
