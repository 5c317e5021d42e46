// SPDX-License-Identifier: MIT

#include "taskbar/badgeplan.h"

#include "taskbar/windowkind.h"

#include <algorithm>

namespace {

// The windows of the books, once each, tabbed windows first in the order of
// kinds, the contact list last.
QVarLengthArray<HWND, 4> windowsOf(const BadgeBooks& books)
{
    QVarLengthArray<HWND, 4> handles;
    QVarLengthArray<WindowKind, 4> kinds = books.kindsWithWindows();
    std::stable_partition(kinds.begin(), kinds.end(),
                          [](WindowKind kind) { return kind != ContactListWindow; });
    for (WindowKind kind : kinds) {
        const HWND handle = books.window(kind);
        if (std::find(handles.cbegin(), handles.cend(), handle) == handles.cend())
            handles.append(handle);
    }
    return handles;
}

} // namespace

QVarLengthArray<PlannedBadge, 4> planBadges(const BadgeBooks& books, const BadgeRules& rules,
                                            const BadgeBooks::Tab* alerted)
{
    const QVarLengthArray<HWND, 4> handles = windowsOf(books);
    const HWND contactList = books.window(ContactListWindow);
    const auto hasButton = [&rules](HWND handle) { return !rules.hasButton || rules.hasButton(handle); };
    const auto badgeFor = [&rules](int unread) {
        return unread <= 0 ? Badge::none() : rules.countShown ? Badge::counted(unread) : Badge::hostIcon();
    };
    // The windows other than the contact list that show their own tabs.
    const auto showsItsOwn = [&](HWND handle) { return handle != contactList && hasButton(handle); };

    QVarLengthArray<PlannedBadge, 4> plan;
    for (HWND handle : handles) {
        if (!hasButton(handle)) {
            plan.append({handle, Badge::none(), false}); // its overlay went with its button
            continue;
        }
        if (!rules.combinedFor || rules.combinedFor(handle)) {
            // One button for the group, which shows the last overlay set that
            // no window has cleared: each window carries all of kavor's tabs.
            const Badge badge = badgeFor(books.total());
            plan.append({handle, badge, alerted && badge.shows()});
            continue;
        }
        if (handle == contactList) {
            // Its own tabs, and those no other window's button shows.
            const Badge badge = badgeFor(books.unreadNotIn(showsItsOwn));
            plan.append({handle, badge, alerted && badge.shows() && !books.heldBy(*alerted, showsItsOwn)});
            continue;
        }
        plan.append({handle, badgeFor(books.unreadIn(handle)),
                     alerted && books.heldBy(*alerted, [handle](HWND holder) { return holder == handle; })});
    }
    return plan;
}
