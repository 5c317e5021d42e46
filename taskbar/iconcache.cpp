// SPDX-License-Identifier: MIT

#include "taskbar/iconcache.h"
#include "platform/win32.h"

#include "taskbar/countbadge.h"
#include "taskbar/iconconversion.h"

#include <QIcon>
#include <QPixmap>

#include <algorithm>

IconCache::~IconCache()
{
    for (const Entry& entry : entries)
        DestroyIcon(entry.icon);
}

HICON IconCache::hostIcon(const QIcon& icon, int size)
{
    const QPixmap pixmap = iconPixmap(icon, size, size);
    if (pixmap.isNull())
        return nullptr; // no picture, nothing to keep
    // The same pixmap, unchanged, at the same size: the same picture. (An
    // engine may hand one large pixmap at every size, brought down to each.)
    const qint64 pixmapKey = pixmap.cacheKey();
    if (Entry* kept =
            find([&](const Entry& e) { return e.form == 0 && e.size == size && e.pixmapKey == pixmapKey; }))
        return kept->icon;
    ++looks;
    QImage picture = iconPicture(pixmap, size, size);
    if (Entry* kept =
            find([&](const Entry& e) { return e.form == 0 && e.size == size && e.picture == picture; })) {
        kept->pixmapKey = pixmapKey; // found at once next time
        return kept->icon;
    }
    const HICON made = imageToHicon(picture);
    return keep(Entry{size, 0, std::move(picture), pixmapKey, made});
}

HICON IconCache::countedBadge(int count, int size)
{
    if (count < 1)
        return nullptr;
    // Every count above 9 shows "9+": one picture.
    const int form = qMin(count, 10);
    if (Entry* kept = find([&](const Entry& e) { return e.form == form && e.size == size; }))
        return kept->icon;
    return keep(Entry{size, form, QImage(), 0, imageToHicon(countBadge(count, size))});
}

template <class Match> IconCache::Entry* IconCache::find(const Match& matches)
{
    auto found = std::find_if(entries.begin(), entries.end(), matches);
    if (found == entries.end())
        return nullptr;
    found = std::rotate(entries.begin(), found, found + 1) - 1; // to the front: the most recently used
    return &*found;
}

HICON IconCache::keep(Entry entry)
{
    if (!entry.icon)
        return nullptr; // asked again next time: Windows may manage then
    if (entries.size() >= std::size_t(kCapacity)) {
        DestroyIcon(entries.back().icon);
        entries.pop_back();
    }
    entries.insert(entries.begin(), std::move(entry));
    return entries.front().icon;
}
