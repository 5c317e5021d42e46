// SPDX-License-Identifier: MIT

// Draws the project's pictures: the plugin's logo and the host stand-in's
// "message" icon at the small-icon size of every display scaling
// (platform/displayscales.h): MESSAGE.png at 16 px, MESSAGE-20.png and so on
// beside it for the larger ones.
// Run it from the source root when they should change:
//   dokk-drawicons resources/icons/logo.png host/icons/message.png

#include "platform/displayscales.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

QImage drawLogo()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A taskbar strip with three buttons, the last carrying an overlay badge.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x3a, 0x5f));
    p.drawRoundedRect(QRectF(1, 8, 30, 16), 4, 4);
    p.setBrush(QColor(0x9c, 0xc4, 0xf0));
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(4 + i * 9, 11, 7, 10), 1.5, 1.5);
    p.setBrush(QColor(0xf5, 0x8a, 0x1f));
    p.drawEllipse(QRectF(21, 16, 9, 9));
    return image;
}

// Drawn on a 16-unit grid, scaled to the size: each size is sharp, not a
// blown-up 16 px picture.
QImage drawMessage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    // A speech bubble: round body, a tail at the lower left, three dots.
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(0.5, 1.5, 15, 10), 4, 4);
    QPainterPath tail;
    tail.moveTo(3, 10);
    tail.lineTo(2.5, 15);
    tail.lineTo(8, 10);
    tail.closeSubpath();
    p.setPen(QPen(QColor(0x8a, 0x4b, 0x00), 1));
    p.setBrush(QColor(0xff, 0xc2, 0x33));
    p.drawPath(bubble.united(tail));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5a, 0x30, 0x00));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QRectF(3.5 + i * 3.5, 5.5, 2, 2));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LOGO.png MESSAGE.png\n", argv[0]);
        return 2;
    }
    const QString message = QString::fromLocal8Bit(argv[2]);
    bool ok = drawLogo().save(QString::fromLocal8Bit(argv[1]), "PNG");
    for (const DisplayScale& scale : displayScales) {
        QString name = message;
        if (scale.smallIcon != 16)
            name.insert(name.lastIndexOf(QLatin1Char('.')), QStringLiteral("-%1").arg(scale.smallIcon));
        ok = ok && drawMessage(scale.smallIcon).save(name, "PNG");
    }
    return ok ? 0 : 1;
}
