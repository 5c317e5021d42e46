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

// The host's tabbed windows: the events that tell of each one, and the tabs it
// takes when the host has no common window. A new kind is a new row here.
struct TabbedWindowKind
{
    WindowKind kind;
    hostevents::Event created; // its first argument is the window's widget
    hostevents::Event deleted;
    quint8 itemType; // the tabs it takes; kAnyItemType: every tab
};

inline constexpr quint8 kAnyItemType = 0;

inline constexpr TabbedWindowKind tabbedWindowKinds[] = {
    {CommonWindow, hostevents::CommonWindowCreated, hostevents::CommonWindowDeleted, kAnyItemType},
    {ChatsWindow, hostevents::ChatsWindowCreated, hostevents::ChatsWindowDeleted,
     kavor_sdk_0_2::TabItem::ChatItem},
    {ConfsWindow, hostevents::ConfsWindowCreated, hostevents::ConfsWindowDeleted,
     kavor_sdk_0_2::TabItem::ConferenceItem},
};
