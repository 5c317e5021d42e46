// SPDX-License-Identifier: MIT

// The fuzzer's own writing of what Windows does with the overlays a program
// asks for and what the user then sees, from what Windows documents and, where
// it documents nothing, the harder case the simulated Windows takes; never
// from the simulation's code, which it is held against.
//
// - A window's taskbar button is made when the window is shown, anew at
//   every show; hiding it takes the button and its overlay away. Calls for a
//   window without one are ignored.
// - All windows of the process form one group. While Explorer combines
//   buttons the group is one button showing the top of the group's stack:
//   each window holds at most one entry, setting one puts it on top, clearing
//   it or losing the button takes it out (the SetOverlayIcon page). Otherwise
//   each window with a button has its own.
// - While small buttons are on or badges are off no overlay shows and calls
//   are ignored; switching either on drops every entry (undocumented: the
//   harder case). Explorer reads its values when it starts and when a change
//   is broadcast, as its version reads them: Windows 11 (build 22000 on)
//   ignores TaskbarSmallIcons and combines always before 23H2 (22631);
//   TaskbarBadges came with Windows 10.
// - Each window is on a monitor of some scaling; new ones on the primary.
//   WM_DPICHANGED came with Windows 8.1: before it every monitor has the
//   system's one scaling, and a new one is told to no window.
#pragma once

#include "platform/handles.h"

#include <map>
#include <optional>
#include <vector>

class ShellModel
{
public:
    void reset() { *this = ShellModel(); }

    // Windows the host made (shown or not) or destroyed.
    void windowMade(HWND window, bool shown);
    void windowDestroyed(HWND window);
    // The window is shown: true when its button is made now (it was hidden).
    bool show(HWND window);
    void hide(HWND window);
    bool isShown(HWND window) const;

    // What the program asked of the taskbar: an overlay set or cleared,
    // AddTab or DeleteTab. Which picture it was is the rules oracle's to judge.
    void setOverlay(HWND window, bool set);
    void setButton(HWND window, bool present);
    // Explorer starts again: it reads the registry (as applySettings) and
    // makes every shown window's button anew, without its overlay.
    void explorerRestarted(long glomLevel, long smallIcons, long badges);

    // Explorer applies what the registry says (TaskbarGlomLevel,
    // TaskbarSmallIcons, TaskbarBadges; absent: -1); every window is then
    // told, in the order they were made.
    void applySettings(long glomLevel, long smallIcons, long badges);
    // The machine's Windows is another version: its Explorer reads the same
    // values as that version does, from the start, and drops nothing.
    void versionChanged(int version, unsigned long build, long glomLevel, long smallIcons, long badges);
    bool combined() const { return combinedNow; }
    bool overlaysHidden() const { return smallButtons || badgesOff; }
    std::vector<HWND> windows() const { return order; }

    void setWindowsVersion(int version, unsigned long build)
    {
        windowsVersion = version;
        windowsBuild = build;
    }
    // Monitors: the windows whose scaling changed, each told WM_DPICHANGED.
    std::vector<HWND> setDisplayScale(int percent);
    bool moveWindow(HWND window, int percent); // whether its scaling changed
    int scaleOf(HWND window) const;
    int primaryScale() const { return primary; }

    // Whether the shell keeps an overlay for the window, and whose overlay
    // the button that carries it shows.
    bool hasEntry(HWND window) const;
    bool hasButton(HWND window) const;
    struct Button
    {
        std::vector<HWND> windows; // in the order they were made
        HWND shows = nullptr;      // the window whose entry it shows; none: no overlay
    };
    std::vector<Button> buttons() const;
    std::optional<Button> buttonOf(HWND window) const;

private:
    struct Window
    {
        bool shown = true;
        bool button = true;
        bool entry = false;
        int scale = 100;
    };
    void drop(HWND window);
    void read(long glomLevel, long smallIcons, long badges);

    std::map<HWND, Window> state;
    std::vector<HWND> order; // as made
    std::vector<HWND> stack; // entries as set, the last on top
    bool combinedNow = true;
    bool smallButtons = false;
    bool badgesOff = false;
    int primary = 100;
    int windowsVersion = 0xc0;
    unsigned long windowsBuild = 19045;
};
