// SPDX-License-Identifier: MIT

#include "taskbar/iconcache.h"
#include "platform/win32.h"

#include "taskbar/countbadge.h"
#include "taskbar/iconconversion.h"

#include <QIcon>

#include <algorithm>

IconCache::~IconCache()
{
    for (const Entry& entry : entries)
        DestroyIcon(entry.icon);
}

HICON IconCache::hostIcon(const QIcon& icon, int size)
{
    if (icon.isNull())
        return nullptr; // no picture, nothing to keep
    const Key key{icon.cacheKey(), size, 0};
    if (HICON kept = find(key))
        return kept;
    return keep(key, iconToHicon(icon, size, size));
}

HICON IconCache::countedBadge(int count, int size)
{
    if (count < 1)
        return nullptr;
    // Every count above 9 shows "9+": one picture.
    const Key key{0, size, qMin(count, 10)};
    if (HICON kept = find(key))
        return kept;
    return keep(key, imageToHicon(countBadge(count, size)));
}

HICON IconCache::find(const Key& key)
{
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&key](const Entry& entry) { return entry.key == key; });
    if (found == entries.end())
        return nullptr;
    const HICON icon = found->icon;
    std::rotate(entries.begin(), found, found + 1); // now the most recently used
    return icon;
}

HICON IconCache::keep(const Key& key, HICON icon)
{
    if (!icon)
        return nullptr; // asked again next time: Windows may manage then
    if (entries.size() >= std::size_t(kCapacity)) {
        DestroyIcon(entries.back().icon);
        entries.pop_back();
    }
    entries.insert(entries.begin(), Entry{key, icon});
    return icon;
}
