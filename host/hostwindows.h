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
    // The events that tell of a tabbed window (its widget goes with the first
    // one); none for the contact list, which is told of when it is loaded.
    const hostevents::TabbedWindowEvents* tabbed;
};

inline constexpr HostWindow hostWindows[] = {
    {HostWindowName::Common, "common", "Chats and conferences",
     &hostevents::tabbedWindow(hostevents::TabbedWindow::Common)},
    {HostWindowName::Chats, "chats", "Chats", &hostevents::tabbedWindow(hostevents::TabbedWindow::Chats)},
    {HostWindowName::Confs, "confs", "Conferences",
     &hostevents::tabbedWindow(hostevents::TabbedWindow::Confs)},
    {HostWindowName::ContactList, "contactlist", "kavor", nullptr},
};

// Each of the host's tabbed windows once, so that a scenario can open it.
constexpr bool everyTabbedWindowIsNamed()
{
    for (const hostevents::TabbedWindowEvents& window : hostevents::tabbedWindows) {
        int rows = 0;
        for (const HostWindow& named : hostWindows)
            rows += named.tabbed && named.tabbed->window == window.window ? 1 : 0;
        if (rows != 1)
            return false;
    }
    return true;
}
// UndefinedBehaviorSanitizer's null checks keep GCC from folding a pointer's
// test against null, so the sanitized build leaves the check to the others.
#ifndef __SANITIZE_ADDRESS__
static_assert(
    everyTabbedWindowIsNamed(),
    "every row of hostevents::tabbedWindows (sdk/eventnames.h) needs one row of its own in hostWindows "
    "(host/hostwindows.h): a HostWindowName, the word a scenario names it by, its title");
#endif

inline const HostWindow& hostWindow(HostWindowName name)
{
    for (const HostWindow& window : hostWindows)
        if (window.name == name)
            return window;
    return hostWindows[0]; // every name has its row
}
