#pragma once

// The messenger's events that dokk subscribes, by the names the messenger
// raises them under, in the order dokk subscribes them (and so looks an id up
// in when two events share one). The plugin, the host stand-in and the tests
// all take the names from here.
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

inline const char* name(Event event)
{
    static const char* const names[Count] = {
        "Core/Layers/Initialized",
        "Core/ChatWindow/TabbedCommonWindowCreated",
        "Core/ChatWindow/TabbedCommonWindowDeleted",
        "Core/ChatWindow/TabbedChatsWindowCreated",
        "Core/ChatWindow/TabbedChatsWindowDeleted",
        "Core/ChatWindow/TabbedConfsWindowCreated",
        "Core/ChatWindow/TabbedConfsWindowDeleted",
        "Core/ChatWindow/TabAlert",
        "Core/ChatWindow/TabActivatedByUser",
        "Core/ChatWindow/TabClosed",
        "Core/ContactList/Loaded",
    };
    return names[event];
}

} // namespace hostevents
