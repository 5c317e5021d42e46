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

inline const char* name(Event event)
{
    return events[event].name;
}

inline Argument argument(Event event)
{
    return events[event].argument;
}

} // namespace hostevents
