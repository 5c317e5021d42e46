// SPDX-License-Identifier: MIT

#pragma once

#include "platform/handles.h"

class QIcon;
class QImage;
class QPixmap;

// The icon's picture at (or, when it has nothing that large, below) the
// requested size in device pixels, whatever the host's device pixel ratio, as
// its engine paints it: at most that size for Qt's own engines, perhaps larger
// for a host's. Null when the icon gives no picture.
QPixmap iconPixmap(const QIcon& icon, int width, int height);

// That picture as the native icon takes it: ARGB32, brought down to fit the
// size when the engine painted more. Null for a null pixmap.
QImage iconPicture(const QPixmap& pixmap, int width, int height);

// A new native icon of the icon's picture (iconPixmap, iconPicture), or null
// when the icon gives no picture. The caller owns it.
HICON iconToHicon(const QIcon& icon, int width, int height);

// A new native icon of exactly this picture, or null for a null image. The
// caller owns it.
HICON imageToHicon(const QImage& image);

// A new 1-bit native mask of an ARGB32 picture: bit 0 where Qt's mask of it
// covers a pixel (alpha above 0), 1 where it is fully transparent, rows padded
// to 16 bits. The caller owns it.
HBITMAP createIconMask(const QImage& image);
