// SPDX-License-Identifier: MIT

// The colour half of a native icon, as Qt 4's QPixmap::toWinHBITMAP(Alpha) made
// it: a top-down 32-bit DIB section holding the pixels with straight alpha.

#include "platform/win32.h"

#include <cstring>

HBITMAP dokkCreateArgbBitmap(int width, int height, const std::uint32_t* argbPixels)
{
    if (width <= 0 || height <= 0 || !argbPixels)
        return nullptr;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // negative: the first row is the top one
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits)
        return bitmap;
    // 0xAARRGGBB words lie in memory as the blue, green, red, alpha bytes of a DIB.
    std::memcpy(bits, argbPixels, static_cast<std::size_t>(width) * height * 4);
    return bitmap;
}
