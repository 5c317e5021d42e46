// SPDX-License-Identifier: MIT

#pragma once

#include "sdk/eventnames.h"

#include <QHashFunctions>

// The messenger's windows that a scenario can name: the tabbed ones, each told
// of with its own pair of events, and the contact list, told of when it is
// loaded. A new window is a new row of hostWindows.
enum class HostWindowName { Common, Chats, Confs, ContactList };
inline uint qHash(HostWindowName window, uint seed = 0)
{
    return ::qHash(static_cast<int>(window), seed);
}

struct HostWindow
{
    HostWindowName name;
    const char* word;  // as a scenario names it
    const char* title; // its title bar, and its taskbar button's
    bool tabbed;
    hostevents::Event created; // tabbed windows: its widget goes with it
    hostevents::Event deleted; // tabbed windows only
};

inline constexpr HostWindow hostWindows[] = {
    {HostWindowName::Common, "common", "Chats and conferences", true, hostevents::CommonWindowCreated,
     hostevents::CommonWindowDeleted},
    {HostWindowName::Chats, "chats", "Chats", true, hostevents::ChatsWindowCreated,
     hostevents::ChatsWindowDeleted},
    {HostWindowName::Confs, "confs", "Conferences", true, hostevents::ConfsWindowCreated,
     hostevents::ConfsWindowDeleted},
    {HostWindowName::ContactList, "contactlist", "kavor", false, hostevents::ContactListLoaded,
     hostevents::Count},
};

inline const HostWindow& hostWindow(HostWindowName name)
{
    for (const HostWindow& window : hostWindows)
        if (window.name == name)
            return window;
    return hostWindows[0]; // every name has its row
}
