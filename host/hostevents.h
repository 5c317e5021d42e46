/*
 * Lets code pick an event by a constant, which name() turns into the string that identifies it.
 */
#pragma once

// The events the messenger raises for its plugins.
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
    // Rows follow the enumerators' order: TabAlert is 7 and takes the eighth string. A new event
    // needs its row at the same place. Count only sizes the table and must not be passed in.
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
