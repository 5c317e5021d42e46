// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>

// The counted badge: the number of unread chats on a filled disc, 1 to 9 as
// the digit and anything above as "9+", size x size pixels (ARGB32). Drawn
// from glyph outlines held here with Qt's raster painter, so that it is the
// same picture on every machine whatever fonts it has. Null for a count
// below 1 or a size below 1.
QImage countBadge(int count, int size);
