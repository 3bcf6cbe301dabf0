#include "gui/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const QRectF sheet(s * 0.08, s * 0.06, s * 0.70, s * 0.84);
    p.setPen(QPen(QColor(0x1d, 0x6f, 0x42), qMax(1.0, s / 32)));
    p.setBrush(QColor(0xf4, 0xfb, 0xf6));
    p.drawRoundedRect(sheet, s * 0.05, s * 0.05);
    p.setPen(QPen(QColor(0x6d, 0xa8, 0x84), qMax(1.0, s / 64)));
    for (int i = 1; i < 4; ++i) {
        const qreal y = sheet.top() + sheet.height() * i / 4;
        p.drawLine(QPointF(sheet.left(), y), QPointF(sheet.right(), y));
        const qreal x = sheet.left() + sheet.width() * i / 3;
        p.drawLine(QPointF(x, sheet.top()), QPointF(x, sheet.bottom()));
    }
    // The arrow: from the new format down to the old one.
    QPainterPath arrow;
    arrow.moveTo(s * 0.66, s * 0.40);
    arrow.lineTo(s * 0.86, s * 0.40);
    arrow.lineTo(s * 0.86, s * 0.66);
    arrow.lineTo(s * 0.98, s * 0.66);
    arrow.lineTo(s * 0.76, s * 0.96);
    arrow.lineTo(s * 0.54, s * 0.66);
    arrow.lineTo(s * 0.66, s * 0.66);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1d, 0x6f, 0x42));
    p.drawPath(arrow);
    return pixmap;
}

} // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 256})
        icon.addPixmap(drawIcon(size));
    return icon;
}
