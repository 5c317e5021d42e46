// SPDX-License-Identifier: MIT

#include "taskbar/countbadge.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

// Glyphs in a box 6 units wide and 10 tall, y downwards, drawn as strokes: a
// stroke font stays legible down to 9 pixels, where filled outlines close up.
constexpr qreal kGlyphWidth = 6;
constexpr qreal kGlyphHeight = 10;

QPainterPath glyph(char c)
{
    QPainterPath p;
    switch (c) {
    case '1':
        p.moveTo(1.2, 2.2);
        p.lineTo(3.6, 0);
        p.lineTo(3.6, 10);
        break;
    case '2':
        p.moveTo(0.3, 2.6);
        p.cubicTo(0.6, -0.8, 5.9, -0.8, 5.7, 2.8);
        p.cubicTo(5.5, 5.0, 2.4, 6.9, 0.2, 10);
        p.lineTo(6, 10);
        break;
    case '3':
        p.moveTo(0.4, 1.4);
        p.cubicTo(1.6, -0.6, 5.8, -0.4, 5.6, 2.5);
        p.cubicTo(5.5, 4.4, 3.8, 4.9, 2.3, 4.9);
        p.cubicTo(4.3, 4.9, 6.1, 5.7, 6, 7.6);
        p.cubicTo(5.9, 10.7, 1.1, 10.8, 0.1, 8.5);
        break;
    case '4':
        p.moveTo(4.4, 10);
        p.lineTo(4.4, 0);
        p.lineTo(0, 7);
        p.lineTo(6, 7);
        break;
    case '5':
        p.moveTo(5.6, 0);
        p.lineTo(1.0, 0);
        p.lineTo(0.6, 4.5);
        p.cubicTo(3.4, 3.2, 6.2, 4.6, 6, 7.2);
        p.cubicTo(5.8, 10.7, 1.1, 10.8, 0.1, 8.7);
        break;
    case '6':
        p.moveTo(5.2, 0.9);
        p.cubicTo(3.4, -0.5, 0.1, 0.2, 0.1, 6.6);
        p.addEllipse(QRectF(0.1, 4.2, 5.9, 5.8));
        break;
    case '7':
        p.moveTo(0, 0);
        p.lineTo(6, 0);
        p.lineTo(2.1, 10);
        break;
    case '8':
        p.addEllipse(QRectF(0.6, 0, 4.8, 4.6));
        p.addEllipse(QRectF(0, 4.6, 6, 5.4));
        break;
    case '9':
        p.addEllipse(QRectF(0, 0, 5.9, 5.8));
        p.moveTo(5.9, 3.4);
        p.cubicTo(5.9, 9.8, 2.6, 10.5, 0.8, 9.1);
        break;
    case '+':
        p.moveTo(3, 2);
        p.lineTo(3, 8);
        p.moveTo(0, 5);
        p.lineTo(6, 5);
        break;
    }
    return p; // '1' to '9' and '+': a count shows no other
}

QImage draw(int count, int size)
{
    const QByteArray text = count > 9 ? QByteArrayLiteral("9+") : QByteArray::number(count);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // A red disc (a pill for two glyphs) with a darker rim: it reads on a light
    // taskbar and on a dark one, where white digits alone would not.
    const qreal rim = qMax<qreal>(1, size / 16.0);
    const QRectF badge = QRectF(0, 0, size, size).adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2);
    painter.setPen(QPen(QColor(0x8c, 0x1d, 0x18), rim));
    painter.setBrush(QColor(0xd9, 0x30, 0x25));
    if (text.size() == 1)
        painter.drawEllipse(badge);
    else
        painter.drawRoundedRect(badge, size * 0.3, size * 0.3);

    // A digit 10 px tall at 16 px, two of them 9 px: legible on the button.
    const qreal height = text.size() == 1 ? size * 0.625 : size * 0.5625;
    const qreal scale = height / kGlyphHeight;
    const qreal stroke = height * 0.17;
    const qreal gap = text.size() == 1 ? 0 : 1.5;
    const qreal width = text.size() * kGlyphWidth + (text.size() - 1) * gap;
    painter.setPen(QPen(Qt::white, stroke / scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.translate((size - width * scale) / 2, (size - height) / 2);
    painter.scale(scale, scale);
    for (int i = 0; i < text.size(); ++i) {
        painter.drawPath(glyph(text.at(i)));
        painter.translate(kGlyphWidth + gap, 0);
    }
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

QImage countBadge(int count, int size)
{
    if (count < 1 || size < 1)
        return QImage();
    // The picture depends on nothing but these two, so each is drawn once:
    // an alert then costs no painting.
    static QHash<quint64, QImage> drawn;
    const quint64 key = (quint64(qMin(count, 10)) << 32) | quint32(size);
    auto found = drawn.constFind(key);
    if (found != drawn.constEnd())
        return found.value();
    const QImage image = draw(qMin(count, 10), size);
    if (drawn.size() < 256) // a few sizes in practice; a bound all the same
        drawn.insert(key, image);
    return image;
}
