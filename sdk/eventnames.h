// SPDX-License-Identifier: MIT

#pragma once

// The messenger's events that dokk subscribes, by the names the messenger
// raises them under, in the order dokk subscribes them (and so looks an id up
// in when two events share one), with what each one's first argument is. The
// plugin, the host stand-in and the tests all take the names from here.
namespace hostevents {

enum Event {
    LayersInitialized,
    CommonWindowCreated,
    CommonWindowDeleted,
    ChatsWindowCreated,
    ChatsWindowDeleted,
    ConfsWindowCreated,
    ConfsWindowDeleted,
    TabAlert,
    TabActivatedByUser,
    TabClosed,
    ContactListLoaded,
    Count
};

// What an event's first argument points at.
enum class Argument {
    None,         // nothing is read
    Widget,       // the window's QWidget
    Tab,          // the tab's TabItem
    NativeHandle, // the window's native handle itself, which may be zero
};

struct EventInfo
{
    Event event;
    const char* name;
    Argument argument;
};

inline constexpr EventInfo events[Count] = {
    {LayersInitialized, "Core/Layers/Initialized", Argument::None},
    {CommonWindowCreated, "Core/ChatWindow/TabbedCommonWindowCreated", Argument::Widget},
    {CommonWindowDeleted, "Core/ChatWindow/TabbedCommonWindowDeleted", Argument::None},
    {ChatsWindowCreated, "Core/ChatWindow/TabbedChatsWindowCreated", Argument::Widget},
    {ChatsWindowDeleted, "Core/ChatWindow/TabbedChatsWindowDeleted", Argument::None},
    {ConfsWindowCreated, "Core/ChatWindow/TabbedConfsWindowCreated", Argument::Widget},
    {ConfsWindowDeleted, "Core/ChatWindow/TabbedConfsWindowDeleted", Argument::None},
    {TabAlert, "Core/ChatWindow/TabAlert", Argument::Tab},
    {TabActivatedByUser, "Core/ChatWindow/TabActivatedByUser", Argument::Tab},
    {TabClosed, "Core/ChatWindow/TabClosed", Argument::Tab},
    {ContactListLoaded, "Core/ContactList/Loaded", Argument::NativeHandle},
};

// A row out of place would give one event another's name.
constexpr bool rowsFollowTheEnum()
{
    for (int row = 0; row < Count; ++row)
        if (events[row].event != row)
            return false;
    return true;
}
static_assert(rowsFollowTheEnum(), "every event's row sits at its own index");

// The host's tabbed windows, each told of by its own pair of events: the
// first one's argument is the window's widget, the second has none. A new
// tabbed window is a pair of events above and a row here; dokk's side
// (taskbar/windowkind.h) and the host stand-in's (host/hostwindows.h) each add
// what is their own to it, and fail to build until they have.
enum class TabbedWindow { Common, Chats, Confs, Count };

struct TabbedWindowEvents
{
    TabbedWindow window;
    Event created;
    Event deleted;
};

inline constexpr TabbedWindowEvents tabbedWindows[int(TabbedWindow::Count)] = {
    {TabbedWindow::Common, CommonWindowCreated, CommonWindowDeleted},
    {TabbedWindow::Chats, ChatsWindowCreated, ChatsWindowDeleted},
    {TabbedWindow::Confs, ConfsWindowCreated, ConfsWindowDeleted},
};

constexpr const TabbedWindowEvents& tabbedWindow(TabbedWindow window)
{
    return tabbedWindows[int(window)];
}

constexpr bool tabbedRowsFollowTheirEnum()
{
    for (int row = 0; row < int(TabbedWindow::Count); ++row)
        if (int(tabbedWindows[row].window) != row ||
            events[tabbedWindows[row].created].argument != Argument::Widget ||
            events[tabbedWindows[row].deleted].argument != Argument::None)
            return false;
    return true;
}
static_assert(tabbedRowsFollowTheirEnum(),
              "hostevents::tabbedWindows (sdk/eventnames.h): every row at its own index, created by an event "
              "of the window's widget, deleted by one without an argument");

// An event of a window's widget that no tabbed window is created by would
// reach dokk and do nothing.
constexpr bool everyWidgetEventMakesATabbedWindow()
{
    for (const EventInfo& info : events) {
        if (info.argument != Argument::Widget)
            continue;
        bool found = false;
        for (const TabbedWindowEvents& window : tabbedWindows)
            found = found || window.created == info.event;
        if (!found)
            return false;
    }
    return true;
}
static_assert(everyWidgetEventMakesATabbedWindow(),
              "an event of a window's widget has no row in hostevents::tabbedWindows (sdk/eventnames.h)");

inline const char* name(Event event)
{
    return events[event].name;
}

inline Argument argument(Event event)
{
    return events[event].argument;
}

} // namespace hostevents
