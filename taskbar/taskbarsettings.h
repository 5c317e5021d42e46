// SPDX-License-Identifier: MIT

#pragma once

// The user's taskbar settings that change what dokk's badges must say, as
// Explorer keeps them in the user's registry, in the key
// Software\Microsoft\Windows\CurrentVersion\Explorer\Advanced, and as the
// running Windows reads them. Explorer broadcasts WM_SETTINGCHANGE when the
// user changes them, and reads them anew when it starts.
struct TaskbarSettings
{
    // The main taskbar's TaskbarGlomLevel 0 or absent (the default from
    // Windows 7 to 11): always combine; 1: when the taskbar is full; 2:
    // never. dokk cannot tell when the taskbar is full, and then each window
    // keeps its own count. Windows 11 before 23H2 has no such choice: always
    // combined.
    bool combined = true;
    // The other monitors' taskbars (Windows 8 and later): MMTaskbarGlomLevel,
    // read as TaskbarGlomLevel is.
    bool otherTaskbarsCombined = true;
    // A window's button shows only on its own monitor's taskbar: taskbars on
    // every monitor (MMTaskbarEnabled 1, or absent) and MMTaskbarMode 2.
    // Otherwise the main taskbar shows every button (one taskbar; or mode 0,
    // every taskbar; or 1, the main one and the window's own). Windows 7 has
    // one taskbar.
    bool ownTaskbarOnly = false;
    // TaskbarSmallIcons 1: overlays are ignored (Windows 7 to 10; Windows 11's
    // taskbar does not read it, and its own smaller buttons show overlays).
    bool smallButtons = false;
    bool badgesOff = false; // TaskbarBadges 0 (Windows 10 and 11; none before)

    // What the registry says now, as the Windows of that build reads it (the
    // build tells the version: 7601 Windows 7, 9200 8, 9600 8.1, from 10240
    // 10, from 22000 11). A value of another type, or a number Windows does
    // not know, is Windows' default.
    static TaskbarSettings read(unsigned long windowsBuild);

    bool hidesBadges() const { return smallButtons || badgesOff; }
    // Whether the taskbar that decides a window's one overlay combines: the
    // main one wherever it shows the window's button, else the window's own.
    bool combinedFor(bool onMainMonitor) const
    {
        return ownTaskbarOnly && !onMainMonitor ? otherTaskbarsCombined : combined;
    }
    // Whether a window's monitor can change what it must carry.
    bool monitorDecides() const { return ownTaskbarOnly && combined != otherTaskbarsCombined; }
};
