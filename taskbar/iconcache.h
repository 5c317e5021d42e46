// SPDX-License-Identifier: MIT

#pragma once

#include "platform/handles.h"

#include <QImage>
#include <QtGlobal>

#include <vector>

class QIcon;

// The native overlay icons already made, so that a repeated alert hands the
// shell the same icon again instead of making and destroying one (the shell
// keeps its own copy of an overlay, so a kept icon may be passed again).
// An icon is known by what it shows: the size in device pixels and the form,
// the count 1 to 10 and above, or the host's picture at that size, pixel for
// pixel. The host's icon is asked for its picture at every request, since a
// host may hand a new QIcon of the same picture each time, or change the
// picture behind the same QIcon and key; the pixmap's own cacheKey, which Qt
// changes with its pixels, spares the comparison of pixels when the engine
// hands the same pixmap again. At most kCapacity icons are kept, the least
// recently used dropped first; every one is destroyed when it is dropped and
// when the cache goes.
class IconCache
{
public:
    static constexpr int kCapacity = 32;

    IconCache() = default;
    ~IconCache();
    IconCache(const IconCache&) = delete;
    IconCache& operator=(const IconCache&) = delete;

    // The host's icon at size x size device pixels, or null when it gives no
    // picture (or Windows cannot make the icon). The cache owns it.
    HICON hostIcon(const QIcon& icon, int size);
    // The counted badge of `count` unread chats at that size, or null. The
    // cache owns it.
    HICON countedBadge(int count, int size);

    int size() const { return int(entries.size()); }
    // How often a host's pixmap was not known by its key, so that its picture
    // was drawn and compared pixel for pixel: the slow look.
    int pictureLooks() const { return looks; }

private:
    struct Entry
    {
        int size;
        int form;         // 0: the host's picture; 1 to 10: the count, 10 for "9+"
        QImage picture;   // the host's picture the icon was made of; null for a count
        qint64 pixmapKey; // the cacheKey of the pixmap it was last seen in; 0 for a count
        HICON icon;
    };

    // The first kept icon that `matches`, now the most recently used, or null.
    template <class Match> Entry* find(const Match& matches);
    // Keeps a new icon (null is not kept), dropping the least recently used
    // beyond the capacity.
    HICON keep(Entry entry);

    std::vector<Entry> entries; // the most recently used first
    int looks = 0;
};
