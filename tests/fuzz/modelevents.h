// SPDX-License-Identifier: MIT

// The messenger's events as the fuzzer writes them down for itself: a second
// writing, beside the product's, on purpose. `raw N` and `dupid A B` in the
// fuzzer's scenarios name events by their place here, which is the order in
// which a plugin must subscribe them.
#pragma once

#include <iterator>

namespace model {

enum class Takes {
    Nothing, // no argument read
    Widget,  // the window's widget
    Tab,     // the tab's item
    Handle,  // the native handle itself; may be zero
};

enum class Does { Layers, Created, Deleted, TabAlert, TabRead, ContactList };

// The kinds a window is kept under, as the rules number them.
enum Kind { ContactList = -1, Common = 1, Chats = 2, Confs = 3 };

struct Event
{
    const char* name;
    Takes takes;
    Does does;
    Kind kind; // the window the event tells of, for Created and Deleted
};

inline constexpr Event events[] = {
    {"Core/Layers/Initialized", Takes::Nothing, Does::Layers, ContactList},
    {"Core/ChatWindow/TabbedCommonWindowCreated", Takes::Widget, Does::Created, Common},
    {"Core/ChatWindow/TabbedCommonWindowDeleted", Takes::Nothing, Does::Deleted, Common},
    {"Core/ChatWindow/TabbedChatsWindowCreated", Takes::Widget, Does::Created, Chats},
    {"Core/ChatWindow/TabbedChatsWindowDeleted", Takes::Nothing, Does::Deleted, Chats},
    {"Core/ChatWindow/TabbedConfsWindowCreated", Takes::Widget, Does::Created, Confs},
    {"Core/ChatWindow/TabbedConfsWindowDeleted", Takes::Nothing, Does::Deleted, Confs},
    {"Core/ChatWindow/TabAlert", Takes::Tab, Does::TabAlert, ContactList},
    {"Core/ChatWindow/TabActivatedByUser", Takes::Tab, Does::TabRead, ContactList},
    {"Core/ChatWindow/TabClosed", Takes::Tab, Does::TabRead, ContactList},
    {"Core/ContactList/Loaded", Takes::Handle, Does::ContactList, ContactList},
};

inline constexpr int eventCount = int(std::size(events));

} // namespace model
