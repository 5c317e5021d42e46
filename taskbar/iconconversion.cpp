// SPDX-License-Identifier: MIT

#include "taskbar/iconconversion.h"
#include "platform/win32.h"

#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <vector>

namespace {

// A host with Qt's high-DPI pixmaps on gets from QIcon::pixmap its picture at
// the requested size times the screen's device pixel ratio. The overlay's size
// is counted in device pixels already, so for this one fetch the icon is asked
// as in a host without them; the attribute is back as the host set it before
// any other code of the host runs again.
class DevicePixelIconFetch
{
public:
    DevicePixelIconFetch() : wasOn(QCoreApplication::testAttribute(Qt::AA_UseHighDpiPixmaps))
    {
        if (wasOn)
            QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, false);
    }
    ~DevicePixelIconFetch()
    {
        if (wasOn)
            QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    }
    DevicePixelIconFetch(const DevicePixelIconFetch&) = delete;
    DevicePixelIconFetch& operator=(const DevicePixelIconFetch&) = delete;

private:
    const bool wasOn;
};

} // namespace

QPixmap iconPixmap(const QIcon& icon, int width, int height)
{
    if (icon.isNull())
        return QPixmap();
    const DevicePixelIconFetch devicePixels;
    const QSize size = icon.actualSize(QSize(width, height), QIcon::Normal, QIcon::Off);
    return icon.pixmap(size, QIcon::Normal, QIcon::Off);
}

QImage iconPicture(const QPixmap& pixmap, int width, int height)
{
    if (pixmap.isNull())
        return QImage();
    QImage argb = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // An icon engine of the host's own may paint more than it was asked for;
    // the shell would crop or squeeze it, so it is brought down here.
    if (argb.width() > width || argb.height() > height)
        argb = argb.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_ARGB32);
    return argb;
}

HICON iconToHicon(const QIcon& icon, int width, int height)
{
    return imageToHicon(iconPicture(iconPixmap(icon, width, height), width, height));
}

HICON imageToHicon(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32); // no copy when it is already

    HBITMAP hbmMask = createIconMask(argb);
    HBITMAP hbmColor = dokkCreateArgbBitmap(argb.width(), argb.height(),
                                            reinterpret_cast<const std::uint32_t*>(argb.constBits()));

    ICONINFO info;
    info.fIcon = TRUE;
    info.xHotspot = 0;
    info.yHotspot = 0;
    info.hbmMask = hbmMask;
    info.hbmColor = hbmColor;
    HICON hicon = CreateIconIndirect(&info);

    // The icon holds copies of both bitmaps; ours go whether or not it was made.
    DeleteObject(hbmColor);
    DeleteObject(hbmMask);
    return hicon;
}

HBITMAP createIconMask(const QImage& picture)
{
    // Qt hands back the picture itself when it is ARGB32 already.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    // Qt's own mask of a pixmap (QPixmap::mask) covers exactly the pixels
    // whose alpha is not 0, and a pixmap without alpha is covered whole, as
    // its ARGB32 pixels are all opaque. Read from the pixels that the colour
    // bitmap needs anyway, in one pass, straight into Windows' rows: padded to
    // 16 bits, leftmost pixel in the top bit, 0 where the colour shows.
    const int w = image.width();
    const int h = image.height();
    const int bpl = ((w + 15) / 16) * 2;
    // Past the width the bits mean nothing to Windows; they are set
    // (transparent) so that the mask is the same every time.
    std::vector<uchar> bits(static_cast<std::size_t>(bpl) * h, 0xff);
    for (int y = 0; y < h; ++y) {
        const QRgb* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* row = bits.data() + static_cast<std::size_t>(y) * bpl;
        for (int x0 = 0; x0 < w; x0 += 8) {
            const int count = std::min(8, w - x0);
            uchar byte = 0xff;
            for (int i = 0; i < count; ++i)
                if (qAlpha(pixels[x0 + i]) != 0)
                    byte &= uchar(~(0x80u >> i));
            row[x0 / 8] = byte;
        }
    }
    return CreateBitmap(w, h, 1, 1, bits.data());
}
