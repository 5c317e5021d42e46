// SPDX-License-Identifier: MIT

#pragma once

#include "sdk/eventnames.h"
#include "sdk/hostevent.h"

// The key of a host window in the taskbar controller. There is no kind 0.
enum WindowKind : int {
    ContactListWindow = -1,
    CommonWindow = 1, // the common tabbed window, which takes tabs of every item type
    ChatsWindow = 2,
    ConfsWindow = 3,
};

// The host's tabbed windows as dokk keys them: the events that tell of each
// one (the host's, from sdk/eventnames.h) and the tabs it takes when the host
// has no common window. A new kind is a new row here.
struct TabbedWindowKind : hostevents::TabbedWindowEvents
{
    WindowKind kind;
    quint8 itemType; // the tabs it takes; kAnyItemType: every tab
};

inline constexpr quint8 kAnyItemType = 0;

inline constexpr TabbedWindowKind tabbedWindowKinds[] = {
    {hostevents::tabbedWindow(hostevents::TabbedWindow::Common), CommonWindow, kAnyItemType},
    {hostevents::tabbedWindow(hostevents::TabbedWindow::Chats), ChatsWindow,
     kavor_sdk_0_2::TabItem::ChatItem},
    {hostevents::tabbedWindow(hostevents::TabbedWindow::Confs), ConfsWindow,
     kavor_sdk_0_2::TabItem::ConferenceItem},
};

// Each of the host's tabbed windows once, each under a kind of its own.
constexpr bool everyTabbedWindowHasOneKind()
{
    for (const hostevents::TabbedWindowEvents& window : hostevents::tabbedWindows) {
        int rows = 0;
        for (const TabbedWindowKind& kind : tabbedWindowKinds)
            rows += kind.window == window.window ? 1 : 0;
        if (rows != 1)
            return false;
    }
    for (const TabbedWindowKind& one : tabbedWindowKinds)
        for (const TabbedWindowKind& other : tabbedWindowKinds)
            if (&one != &other && one.kind == other.kind)
                return false;
    return true;
}
static_assert(everyTabbedWindowHasOneKind(),
              "every row of hostevents::tabbedWindows (sdk/eventnames.h) needs one row of its own in "
              "tabbedWindowKinds (taskbar/windowkind.h), under a WindowKind no other row has");
