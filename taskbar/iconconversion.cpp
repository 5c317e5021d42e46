#include "iconconversion.h"

#include <QBitmap>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstring>
#include <vector>

HICON iconToHicon(const QIcon& icon, int width, int height)
{
    if (icon.isNull())
        return nullptr;
    const QSize size = icon.actualSize(QSize(width, height), QIcon::Normal, QIcon::Off);
    const QPixmap pixmap = icon.pixmap(size, QIcon::Normal, QIcon::Off);
    if (pixmap.isNull())
        return nullptr;

    QBitmap mask = pixmap.mask();
    if (mask.isNull()) {
        // Every pixel covered. Made from an image filled whole, padding included:
        // a filled QBitmap leaves its rows' padding unwritten, and Qt's own
        // conversion to Format_Mono reads it.
        QImage covered(pixmap.size(), QImage::Format_MonoLSB);
        covered.setColorCount(2);
        covered.setColor(0, qRgb(255, 255, 255)); // Qt::color0
        covered.setColor(1, qRgb(0, 0, 0));       // Qt::color1
        std::memset(covered.bits(), 0xff, static_cast<std::size_t>(covered.sizeInBytes()));
        mask = QBitmap::fromImage(covered);
    }

    HBITMAP hbmMask = createIconMask(mask);
    const QImage argb = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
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

HBITMAP createIconMask(const QBitmap& mask)
{
    QImage image = mask.toImage().convertToFormat(QImage::Format_Mono);
    const int w = image.width();
    const int h = image.height();
    // Windows wants rows padded to 16 bits, Qt pads its rows to 32.
    const int bpl = ((w + 15) / 16) * 2;
    std::vector<uchar> bits(static_cast<std::size_t>(bpl) * h);
    image.invertPixels(QImage::InvertRgb);
    // Past the width Qt never wrote its row; those bits mean nothing to Windows,
    // but they are set (transparent) so that the mask is the same every time.
    const int usedBytes = (w + 7) / 8;
    const uchar lastByteMask = w % 8 ? uchar(0xff00u >> (w % 8)) : uchar(0xff);
    for (int y = 0; y < h; ++y) {
        uchar* row = bits.data() + static_cast<std::size_t>(y) * bpl;
        if (usedBytes == 0)
            continue;
        std::memcpy(row, image.constScanLine(y), usedBytes);
        row[usedBytes - 1] = uchar(row[usedBytes - 1] | ~lastByteMask);
        std::memset(row + usedBytes, 0xff, bpl - usedBytes);
    }
    return CreateBitmap(w, h, 1, 1, bits.data());
}
