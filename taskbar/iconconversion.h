#pragma once

#include <windows_api.h>

class QBitmap;
class QIcon;

// A new native icon of the icon at (or, when it has nothing that large, below)
// the requested size, or null when the icon gives no picture. The caller owns it.
HICON iconToHicon(const QIcon& icon, int width, int height);

// A new 1-bit native mask: bit 0 where the Qt mask covers a pixel, 1 elsewhere,
// rows padded to 16 bits. The caller owns it.
HBITMAP createIconMask(const QBitmap& mask);
