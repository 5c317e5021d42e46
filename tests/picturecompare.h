// SPDX-License-Identifier: MIT

// One comparison of a native icon as Windows holds it with the picture it must
// show, for every test that reads an icon back (the simulated Windows' and the
// real one's alike), naming the first pixel that differs.
#pragma once

#include <QImage>
#include <QString>

// A native icon read back: its colour bitmap as ARGB32 with straight alpha,
// and its 1-bit mask as a Format_Mono image of the same size, index 1 where
// the mask says transparent.
struct NativePicture
{
    QImage colour;
    QImage mask;
};

// Empty when the icon shows exactly `wanted`: the same size, the same colour
// at every pixel (or both fully transparent there), and the mask transparent
// exactly where `wanted` is fully transparent. Otherwise what differs first,
// row by row, for the test's message.
inline QString pictureDifference(const NativePicture& found, const QImage& wanted)
{
    if (found.colour.size() != wanted.size() || found.mask.size() != wanted.size())
        return QStringLiteral("the icon is %1x%2 (its mask %3x%4), the picture %5x%6")
            .arg(found.colour.width())
            .arg(found.colour.height())
            .arg(found.mask.width())
            .arg(found.mask.height())
            .arg(wanted.width())
            .arg(wanted.height());
    const QImage picture = wanted.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = found.colour.pixel(x, y), want = picture.pixel(x, y);
            if (pixel != want && (qAlpha(pixel) != 0 || qAlpha(want) != 0))
                return QStringLiteral("pixel %1,%2: colour %3, the picture's %4")
                    .arg(x)
                    .arg(y)
                    .arg(pixel, 8, 16, QLatin1Char('0'))
                    .arg(want, 8, 16, QLatin1Char('0'));
            const bool transparent = found.mask.pixelIndex(x, y) == 1;
            if (transparent != (qAlpha(want) == 0))
                return QStringLiteral("pixel %1,%2: the mask says %3, the picture's alpha is %4")
                    .arg(x)
                    .arg(y)
                    .arg(transparent ? QStringLiteral("transparent") : QStringLiteral("shown"))
                    .arg(qAlpha(want));
        }
    return QString();
}

// A picture of one colour, as an icon engine that fills what it paints gives.
inline QImage plainPicture(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

#define DOKK_COMPARE_PICTURE(found, wanted)                                                                  \
    do {                                                                                                     \
        const QString difference = pictureDifference(found, wanted);                                         \
        QVERIFY2(difference.isEmpty(), qPrintable(difference));                                              \
    } while (false)
