#include "ui/qt/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

// A blue tile with a white plug: a device on the wire, waiting for its address.
QImage DrawApplicationIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = size / 32.0;

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1F, 0x5F, 0xA8));
    painter.drawRoundedRect(QRectF(1 * unit, 1 * unit, 30 * unit, 30 * unit), 5 * unit, 5 * unit);

    painter.setBrush(Qt::white);
    // The connector's body and its two pins.
    painter.drawRoundedRect(QRectF(9 * unit, 12 * unit, 14 * unit, 11 * unit), 2 * unit, 2 * unit);
    painter.drawRect(QRectF(12 * unit, 6 * unit, 2.5 * unit, 6 * unit));
    painter.drawRect(QRectF(17.5 * unit, 6 * unit, 2.5 * unit, 6 * unit));
    // The cable.
    painter.drawRect(QRectF(14.5 * unit, 23 * unit, 3 * unit, 7 * unit));
    painter.end();
    return image;
}

QIcon ApplicationIcon() {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(DrawApplicationIcon(32)));
    icon.addPixmap(QPixmap::fromImage(DrawApplicationIcon(16)));
    return icon;
}
