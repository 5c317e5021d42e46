// SPDX-License-Identifier: MIT

// A native icon of the simulated Windows as the picture comparison reads it.
#pragma once

#include "platform/winsim.h"
#include "tests/picturecompare.h"

inline NativePicture pictureOf(const winsim::IconImage& icon)
{
    NativePicture picture{QImage(icon.width, icon.height, QImage::Format_ARGB32),
                          QImage(icon.width, icon.height, QImage::Format_Mono)};
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) {
            picture.colour.setPixel(x, y, icon.color ? icon.color->argb(x, y) : 0xff000000u);
            picture.mask.setPixel(x, y, icon.mask.maskBit(x, y) ? 1 : 0);
        }
    return picture;
}
