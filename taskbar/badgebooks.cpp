// SPDX-License-Identifier: MIT

#include "taskbar/badgebooks.h"

#include "sdk/hostevent.h"

#include <algorithm>

using kavor_sdk_0_2::TabItem;

uint qHash(const BadgeBooks::Tab& tab, uint seed)
{
    auto combine = [&seed](const auto&... field) {
        ((seed ^= qHash(field) + 0x9e3779b9u + (seed << 6) + (seed >> 2)), ...);
    };
    std::apply(combine, tab.fields());
    return seed;
}

BadgeBooks::Tab BadgeBooks::Tab::of(const TabItem& item)
{
    return Tab{item.itemType, item.text1, item.text2, item.text3};
}

void BadgeBooks::setWindow(HWND handle, WindowKind kind)
{
    if (kind == ContactListWindow && handle && handle != window(kind))
        listButton = ContactListButton::Unsure;
    if (handle) {
        windows.insert(kind, handle);
        return;
    }
    windows.remove(kind);
    // A window that is gone takes its tabs with it: a tab read later in a new
    // window of that kind must not count against it.
    const auto tabs = alertedTabs.find(kind);
    if (tabs == alertedTabs.end())
        return;
    unbook(tabs.value());
    alertedTabs.erase(tabs);
}

bool BadgeBooks::knows(HWND handle) const
{
    return std::find(windows.cbegin(), windows.cend(), handle) != windows.cend();
}

QVarLengthArray<WindowKind, 4> BadgeBooks::kindsWithWindows() const
{
    QVarLengthArray<WindowKind, 4> kinds;
    for (auto it = windows.constBegin(); it != windows.constEnd(); ++it)
        kinds.append(it.key());
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

std::optional<WindowKind> BadgeBooks::chooseKind(const TabItem& item) const
{
    // A window that takes every tab takes them all while it is there.
    for (const TabbedWindowKind& window : tabbedWindowKinds)
        if (window.itemType == kAnyItemType && windows.contains(window.kind))
            return window.kind;
    for (const TabbedWindowKind& window : tabbedWindowKinds)
        if (window.itemType != kAnyItemType && window.itemType == item.itemType)
            return windows.contains(window.kind) ? std::optional(window.kind) : std::nullopt;
    return std::nullopt; // a tab of no known window, and no common window to take it
}

std::optional<WindowKind> BadgeBooks::alert(const TabItem& item)
{
    // A tab no open window holds could never be shown: the host would have
    // to open a window first, and that window starts with its own tabs.
    const std::optional<WindowKind> kind = chooseKind(item);
    if (!kind)
        return std::nullopt;
    const Tab tab = Tab::of(item);
    QSet<Tab>& tabs = alertedTabs[*kind];
    if (!tabs.contains(tab)) {
        tabs.insert(tab);
        ++bookings[tab];
    }
    return kind;
}

bool BadgeBooks::seenOrClosed(const TabItem& item)
{
    // Wherever it was booked: the kind chosen now may differ from the one
    // chosen at its alert. With nothing booked there is nothing to look for,
    // which is most readings.
    if (bookings.isEmpty())
        return false;
    const Tab tab = Tab::of(item);
    if (!bookings.remove(tab))
        return false;
    for (auto it = alertedTabs.begin(); it != alertedTabs.end();) {
        it.value().remove(tab);
        it = it.value().isEmpty() ? alertedTabs.erase(it) : std::next(it);
    }
    return true;
}

void BadgeBooks::unbook(const QSet<Tab>& tabs)
{
    for (const Tab& tab : tabs) {
        const auto booked = bookings.find(tab);
        if (booked != bookings.end() && --booked.value() <= 0)
            bookings.erase(booked);
    }
}

int BadgeBooks::unreadIn(HWND handle) const
{
    // Kinds that share a window (a host may hand the same one twice) show
    // their tabs together, each once. One kind, the usual case, costs nothing.
    const QSet<Tab>* first = nullptr;
    QSet<Tab> together;
    for (auto it = windows.constBegin(); it != windows.constEnd(); ++it) {
        if (it.value() != handle)
            continue;
        const auto tabs = alertedTabs.constFind(it.key());
        if (tabs == alertedTabs.constEnd())
            continue;
        if (!first) {
            first = &tabs.value();
        } else {
            if (together.isEmpty())
                together = *first;
            together.unite(tabs.value());
        }
    }
    return !together.isEmpty() ? int(together.size()) : first ? int(first->size()) : 0;
}

bool BadgeBooks::holdsAlerts(HWND handle) const
{
    for (auto it = windows.constBegin(); it != windows.constEnd(); ++it)
        if (it.value() == handle && alertedTabs.contains(it.key()))
            return true;
    return false;
}

int BadgeBooks::unreadNotIn(const std::function<bool(HWND)>& shows) const
{
    // The tabs those windows show, each once: one kind's alone, the usual
    // case, costs nothing to count.
    const QSet<Tab>* first = nullptr;
    QSet<Tab> together;
    for (auto it = alertedTabs.constBegin(); it != alertedTabs.constEnd(); ++it) {
        if (!shows(window(it.key())))
            continue;
        if (!first) {
            first = &it.value();
        } else {
            if (together.isEmpty())
                together = *first;
            together.unite(it.value());
        }
    }
    const int shown = !together.isEmpty() ? int(together.size()) : first ? int(first->size()) : 0;
    return total() - shown;
}

bool BadgeBooks::heldBy(const Tab& tab, const std::function<bool(HWND)>& holder) const
{
    for (auto it = alertedTabs.constBegin(); it != alertedTabs.constEnd(); ++it)
        if (it.value().contains(tab) && holder(window(it.key())))
            return true;
    return false;
}
