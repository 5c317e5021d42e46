#pragma once

// The key of a host window in the taskbar controller. There is no kind 0.
enum WindowKind : int {
    ContactListWindow = -1,
    CommonWindow = 1, // the common tabbed window, which takes tabs of every item type
    ChatsWindow = 2,
    ConfsWindow = 3,
};
