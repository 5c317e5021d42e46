// SPDX-License-Identifier: MIT

#pragma once

#include "platform/handles.h"

#include <QtGlobal>

#include <vector>

class QIcon;

// The native overlay icons already made, so that a repeated alert hands the
// shell the same icon again instead of making and destroying one (the shell
// keeps its own copy of an overlay, so a kept icon may be passed again).
// An icon is known by what its picture depends on: the host icon's cacheKey
// (a new key, a new icon), the size in device pixels, and the form (the
// host's picture, or the count 1 to 10 and above). A host icon engine that
// repaints without changing its key keeps its first picture here until the
// size changes or the cache goes. At most kCapacity icons are kept, the least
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

private:
    struct Key
    {
        qint64 picture; // the host icon's cacheKey; 0 for a counted badge
        int size;
        int form; // 0: the host's picture; 1 to 10: the count, 10 for "9+"
        bool operator==(const Key& other) const
        {
            return picture == other.picture && size == other.size && form == other.form;
        }
    };
    struct Entry
    {
        Key key;
        HICON icon;
    };

    // The kept icon of that key, now the most recently used, or null.
    HICON find(const Key& key);
    // Keeps a new icon (null is not kept), dropping the least recently used
    // beyond the capacity.
    HICON keep(const Key& key, HICON icon);

    std::vector<Entry> entries; // the most recently used first
};
