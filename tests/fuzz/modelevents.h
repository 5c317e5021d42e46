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

struct Event
{
    const char* name;
    Takes takes;
    Does does;
};

inline constexpr Event events[] = {
    {"Core/Layers/Initialized", Takes::Nothing, Does::Layers},
    {"Core/ChatWindow/TabbedCommonWindowCreated", Takes::Widget, Does::Created},
    {"Core/ChatWindow/TabbedCommonWindowDeleted", Takes::Nothing, Does::Deleted},
    {"Core/ChatWindow/TabbedChatsWindowCreated", Takes::Widget, Does::Created},
    {"Core/ChatWindow/TabbedChatsWindowDeleted", Takes::Nothing, Does::Deleted},
    {"Core/ChatWindow/TabbedConfsWindowCreated", Takes::Widget, Does::Created},
    {"Core/ChatWindow/TabbedConfsWindowDeleted", Takes::Nothing, Does::Deleted},
    {"Core/ChatWindow/TabAlert", Takes::Tab, Does::TabAlert},
    {"Core/ChatWindow/TabActivatedByUser", Takes::Tab, Does::TabRead},
    {"Core/ChatWindow/TabClosed", Takes::Tab, Does::TabRead},
    {"Core/ContactList/Loaded", Takes::Handle, Does::ContactList},
};

inline constexpr int eventCount = int(std::size(events));

} // namespace model
