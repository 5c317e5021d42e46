// SPDX-License-Identifier: MIT

#pragma once

#include "platform/handles.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVarLengthArray>

#include <tuple>

namespace kavor_sdk_0_2 {
struct TabItem;
}

// What the host has told dokk of its windows and tabs: the window of each
// kind, and the tabs with unseen alerts that each kind holds. No Windows in
// here: what the taskbar must show is derived from these books (badgeplan.h).
class BadgeBooks
{
public:
    // A tab as the host names it: its item type and its three texts, exactly.
    struct Tab
    {
        quint8 type;
        QString text1;
        QString text2;
        QString text3;
        static Tab of(const kavor_sdk_0_2::TabItem& item);
        // What makes the key, for equality and the hash alike.
        auto fields() const { return std::tie(type, text1, text2, text3); }
        bool operator==(const Tab& other) const { return fields() == other.fields(); }
    };

    // The window of a kind; null: the kind has none now, and its tabs go with
    // the window that had them.
    void setWindow(int kind, HWND handle);
    HWND window(int kind) const { return windows.value(kind, nullptr); }
    // Whether the window is one of a kind's.
    bool knows(HWND handle) const;
    // The kinds that have a window now, in the order of kinds.
    QVarLengthArray<int, 4> kindsWithWindows() const;

    // Books an alerted tab in the window that takes it now: the kind it went
    // to, or 0 when no open window can hold it, which books nothing.
    int alert(const kavor_sdk_0_2::TabItem& item);
    // The tab was seen or closed: it leaves every kind that holds it. Whether
    // any held it.
    bool seenOrClosed(const kavor_sdk_0_2::TabItem& item);

    // Tabs of every kind, each once however many kinds hold it. Kept as tabs
    // come and go: an alert costs the same at three tabs or three thousand.
    int total() const { return int(bookings.size()); }
    // The tabs of the window: of every kind it is the window of, each once.
    int unreadIn(HWND handle) const;
    // Whether any kind with that window holds tabs.
    bool holdsAlerts(HWND handle) const;

private:
    // The kind a new alert of this item goes to, or 0.
    int chooseKind(const kavor_sdk_0_2::TabItem& item) const;
    void unbook(const QSet<Tab>& tabs);

    QHash<int, HWND> windows;
    QHash<int, QSet<Tab>> alertedTabs;
    QHash<Tab, int> bookings; // every alerted tab, and how many kinds hold it
};

uint qHash(const BadgeBooks::Tab& tab, uint seed = 0);
