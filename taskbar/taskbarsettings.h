// SPDX-License-Identifier: MIT

#pragma once

// The user's taskbar settings that change what dokk's badges must say, as
// Explorer keeps them in the user's registry, in the key
// Software\Microsoft\Windows\CurrentVersion\Explorer\Advanced.
// Explorer broadcasts WM_SETTINGCHANGE when they change.
struct TaskbarSettings
{
    // TaskbarGlomLevel 0 or absent (the default from Windows 7 to 11):
    // always combine; 1: when the taskbar is full; 2: never. dokk cannot tell
    // when the taskbar is full, and then each window keeps its own count.
    bool combined = true;
    bool smallButtons = false; // TaskbarSmallIcons 1: overlays are ignored
    bool badgesOff = false;    // TaskbarBadges 0 (Windows 10 and 11)

    // What the registry says now; a value of another type, or a number
    // Windows does not know, is Windows' default.
    static TaskbarSettings read();

    bool hidesBadges() const { return smallButtons || badgesOff; }
};
