// SPDX-License-Identifier: MIT

#include "taskbar/badgeplan.h"

#include "taskbar/badgebooks.h"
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

// The window that carries a combined button's badge: the one that did while
// it has a button, else the first with a button that holds tabs, else the
// first with a button at all (the contact list's among them).
HWND chooseCarrier(const BadgeBooks& books, const BadgeRules& rules, const QVarLengthArray<HWND, 4>& handles,
                   HWND current)
{
    const auto hasButton = [&rules](HWND handle) { return !rules.hasButton || rules.hasButton(handle); };
    if (current && std::find(handles.cbegin(), handles.cend(), current) != handles.cend() &&
        hasButton(current))
        return current;
    for (HWND handle : handles)
        if (books.holdsAlerts(handle) && hasButton(handle))
            return handle;
    for (HWND handle : handles)
        if (hasButton(handle))
            return handle;
    return nullptr;
}

} // namespace

QVarLengthArray<PlannedBadge, 4> planBadges(const BadgeBooks& books, const BadgeRules& rules, HWND* carrier)
{
    const QVarLengthArray<HWND, 4> handles = windowsOf(books);
    QVarLengthArray<PlannedBadge, 4> plan;
    const auto badgeFor = [&rules](int unread) {
        return unread <= 0 ? Badge::none() : rules.countShown ? Badge::counted(unread) : Badge::hostIcon();
    };

    if (rules.combined) {
        // One button for the group, which shows the last overlay set that no
        // window has cleared: one window carries the badge, the others none.
        const Badge badge = badgeFor(books.total());
        *carrier = badge.shows() ? chooseCarrier(books, rules, handles, *carrier) : nullptr;
        for (HWND handle : handles)
            plan.append({handle, handle == *carrier ? badge : Badge::none()});
        return plan;
    }

    *carrier = nullptr;
    for (HWND handle : handles) {
        const bool button = !rules.hasButton || rules.hasButton(handle);
        plan.append({handle, button ? badgeFor(books.unreadIn(handle)) : Badge::none()});
    }
    return plan;
}
