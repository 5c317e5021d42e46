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
// - Each window is on a monitor of some scaling; new ones on the main one,
//   "primary". WM_DPICHANGED came with Windows 8.1: before it every monitor
//   has the system's one scaling, and a new one is told to no window. A
//   move to a monitor of the same scaling is told by no WM_DPICHANGED.
// - Windows 8 and later have a taskbar on every monitor unless
//   MMTaskbarEnabled is 0; MMTaskbarMode says which show a window's button
//   (0 all, 1 the main one and the window's own, 2 the window's own), and
//   the taskbars other than the main one combine by MMTaskbarGlomLevel.
//   Windows 7 has one taskbar, on the main monitor.
// - Windows 10 and later have virtual desktops: a window is placed on the
//   desktop in use when first shown, keeps its desktop across hide and
//   show, and a taskbar shows only the desktop in use's buttons unless
//   VirtualDesktopTaskbarFilter is 0. A window keeps its button and its entry
//   on another desktop.
#pragma once

#include "platform/handles.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// Explorer's values as the registry holds them; -1 where absent.
struct ExplorerValues
{
    long glomLevel = -1, smallIcons = -1, badges = -1;
    long everyMonitor = -1, mode = -1, otherGlomLevel = -1, desktopFilter = -1;
};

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
    void explorerRestarted(const ExplorerValues& values);

    // Explorer applies what the registry says; every window is then told,
    // in the order they were made.
    void applySettings(const ExplorerValues& values);
    // The machine's Windows is another version: its Explorer reads the same
    // values as that version does, from the start, and drops nothing.
    void versionChanged(int version, unsigned long build, const ExplorerValues& values);
    bool combined() const { return combinedNow; }
    bool overlaysHidden() const { return smallButtons || badgesOff; }
    std::vector<HWND> windows() const { return order; }

    void setWindowsVersion(int version, unsigned long build)
    {
        windowsVersion = version;
        windowsBuild = build;
    }
    // Monitors: the windows whose scaling changed, each told WM_DPICHANGED.
    // Every monitor takes the scaling; a monitor added or rescaled.
    std::vector<HWND> setDisplayScale(int percent);
    std::vector<HWND> setMonitor(const std::string& name, int percent);
    // To a monitor of that scaling (its own, the first, or one added as
    // "at-PERCENT"), or to the named one: whether its scaling changed.
    bool moveWindow(HWND window, int percent);
    bool moveWindowTo(HWND window, const std::string& monitor);
    int scaleOf(HWND window) const;
    int primaryScale() const { return monitors.front().second; }
    // Virtual desktops, from Windows 10.
    void moveToDesktop(HWND window, int desktop);
    void switchDesktop(int desktop);

    // Whether the shell keeps an overlay for the window, and whose overlay
    // the button that carries it shows.
    bool hasEntry(HWND window) const;
    bool hasButton(HWND window) const;
    struct Button
    {
        std::vector<HWND> windows; // in the order they were made
        HWND shows = nullptr;      // the window whose entry it shows; none: no overlay
    };
    // The main taskbar's buttons, on the desktop in use.
    std::vector<Button> buttons() const { return buttonsOn(monitors.front().first); }
    std::optional<Button> buttonOf(HWND window) const { return buttonOf(window, monitors.front().first); }
    // Each taskbar's, the main one first; none where that monitor has none.
    std::vector<std::string> taskbars() const;
    std::vector<Button> buttonsOn(const std::string& monitor) const;
    std::optional<Button> buttonOf(HWND window, const std::string& monitor) const;

private:
    struct Window
    {
        bool shown = true;
        bool button = true;
        bool entry = false;
        int scale = 100;
        std::size_t monitor = 0;
        int desktop = 0; // none until first shown
    };
    void drop(HWND window);
    void read(const ExplorerValues& values);
    int effectiveScale(std::size_t monitor) const;
    bool shows(std::size_t taskbar, const Window& window) const;
    std::size_t indexOf(const std::string& monitor) const; // monitors.size() for none

    std::map<HWND, Window> state;
    std::vector<HWND> order; // as made
    std::vector<HWND> stack; // entries as set, the last on top
    bool combinedNow = true;
    bool otherCombined = true;
    bool everyMonitor = true;
    long mode = 0;
    bool everyDesktop = false;
    bool smallButtons = false;
    bool badgesOff = false;
    std::vector<std::pair<std::string, int>> monitors{{"primary", 100}};
    int desktopInUse = 1;
    int windowsVersion = 0xc0;
    unsigned long windowsBuild = 19045;
};
