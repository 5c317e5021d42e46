// SPDX-License-Identifier: MIT

// What the simulated Windows offers beyond the Windows API itself: a look at
// its state and its call log, and a way to make it fail. For tests and the host
// stand-in only; the plugin never includes this.
#pragma once

#include "platform/win32.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace winsim {

enum class Failure { Taskbar, HrInit, Bitmap, Icon };

// One call that reached the simulated Windows, in the order made. Handles and
// numbers are kept as their values; `result` is the HRESULT, handle or BOOL.
struct Call
{
    std::string function;
    std::vector<std::uintptr_t> args;
    std::intptr_t result = 0;
    std::string text; // a string argument, such as a registered message's name, in UTF-8
};

struct DOKK_PLATFORM_API Bitmap
{
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int widthBytes = 0; // rows padded to 16 bits, as GetBitmapBits hands them out
    std::vector<std::uint8_t> bits;

    bool maskBit(int x, int y) const;       // 1-bit bitmaps: the pixel's bit
    std::uint32_t argb(int x, int y) const; // 32-bit bitmaps: 0xAARRGGBB
};

struct IconImage
{
    int width = 0;
    int height = 0;
    Bitmap mask;
    std::optional<Bitmap> color; // absent for a monochrome icon
    // The ICONINFO it was made from, as the caller filled it in.
    bool madeAsIcon = true;
    std::uint32_t xHotspot = 0;
    std::uint32_t yHotspot = 0;
};

// Back to a freshly booted machine: no objects, windows, calls, messages or
// pending failures; version and permanent failures read again from
// DOKK_SIM_WINVER and DOKK_SIM_FAIL.
DOKK_PLATFORM_API void reset();

DOKK_PLATFORM_API const std::vector<Call>& calls();
DOKK_PLATFORM_API void clearCalls(); // and the messages sent

// The next `times` calls of that kind fail; failAlways makes every one fail.
DOKK_PLATFORM_API void failNext(Failure kind, int times = 1);
DOKK_PLATFORM_API void failAlways(Failure kind, bool on);
DOKK_PLATFORM_API bool parseFailure(const std::string& name, Failure* kind);
// How many calls of that kind were made to fail since the last reset.
DOKK_PLATFORM_API int failuresMade(Failure kind);

// The machine runs this version (QSysInfo::WinVersion terms) and build, as
// RtlGetVersion answers them: Vista 6.0.6002, 7 6.1.7601, 8 6.2.9200, 8.1
// 6.3.9600, 10 and 11 10.0.BUILD (Windows 11's builds start at 22000). Build
// 0 is the version's own: 19045 (Windows 10 22H2) for 0xc0. Explorer then
// reads its settings as that version does, as at a boot.
DOKK_PLATFORM_API void setWindowsVersion(int version, DWORD build = 0);
DOKK_PLATFORM_API int windowsVersion(); // 0x90 for Windows 7, ..., 0xc0 for Windows 10 and 11
DOKK_PLATFORM_API DWORD windowsBuild();
// Windows 10's builds run to 21999, Windows 11's from 22000 (22000 21H2,
// 22621 22H2, 22631 23H2, 26100 24H2).
constexpr DWORD kFirstWindows11Build = 22000;
constexpr DWORD kWindows10Build = 19045; // 22H2, the last
constexpr DWORD kWindows11Build = 26100; // 24H2
// GetProcAddress finds no function of this name from now on (until reset),
// as on a system that lacks it.
DOKK_PLATFORM_API void hideFunction(const std::string& name);
// "vista", "7", "8", "8.1", "10", "11", or a number such as "0x80"; `build`
// (when asked) is the version's own build, 0 for a number.
DOKK_PLATFORM_API bool parseWindowsVersion(const std::string& text, int* version, DWORD* build = nullptr);

DOKK_PLATFORM_API int liveBitmaps();
DOKK_PLATFORM_API int liveIcons();
// Of those, the ones ever handed to SetOverlayIcon, whatever it answered: a
// program's badges, which it may keep to hand over again. Any other live icon
// is one no badge showed.
DOKK_PLATFORM_API int liveIconsGivenToTheShell();
DOKK_PLATFORM_API int liveTaskbarObjects();
DOKK_PLATFORM_API int loadedLibraries();    // loaded by LoadLibraryExW and not yet freed
DOKK_PLATFORM_API int liveScreenContexts(); // got by GetDC and not yet released
// Calls that named a bitmap, icon or taskbar object after it had been freed.
DOKK_PLATFORM_API int staleHandleUses();

DOKK_PLATFORM_API std::optional<Bitmap> bitmap(HBITMAP handle);
DOKK_PLATFORM_API std::optional<IconImage> icon(HICON handle);

// Top-level windows: whoever makes one registers it here. A window's taskbar
// button lives while the window is visible: the taskbar makes one when a
// window that belongs on it becomes visible and takes it away when the window
// is hidden (The Old New Thing, 2003-12-29, on blank taskbar buttons; the
// ITaskbarList3 page: "TaskbarButtonCreated" comes each time a button is
// made). A window made hidden has none until showWindow; one made shown has
// its button at once. A minimised window stays visible and keeps its button.
DOKK_PLATFORM_API void createWindow(HWND handle, const std::string& title, bool shown = true);
DOKK_PLATFORM_API void destroyWindow(HWND handle);
DOKK_PLATFORM_API bool isWindow(HWND handle);
DOKK_PLATFORM_API bool isShown(HWND handle); // visible, minimised or not
DOKK_PLATFORM_API bool isMinimized(HWND handle);

// A message Windows sent to a window of the process, in the order sent.
struct SentMessage
{
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
// What ShowWindow sent (WM_SHOWWINDOW, wParam TRUE when the window is shown,
// FALSE when hidden; the WM_SHOWWINDOW page: sent when the window is about to
// be shown or hidden, so never when its visibility stays), whoever called it.
DOKK_PLATFORM_API const std::vector<SentMessage>& sentMessages();

// The host's toolkit shows the window (ShowWindow SW_SHOW; a minimised one
// is restored). A hidden window gets WM_SHOWWINDOW and a new button, with no
// overlay and whatever DeleteTab said before; once the button is in place the
// shell sends the window its registered "TaskbarButtonCreated" message, at
// every show. Delivering both is the caller's (the host's message loop). The
// message is 0 when the window was visible already or is none.
struct ButtonMade
{
    bool showMessageSent = false; // WM_SHOWWINDOW (wParam TRUE) sent: the window was hidden
    UINT buttonCreatedMessage = 0;
    bool reached = false; // whether "TaskbarButtonCreated" gets through to the window
};
DOKK_PLATFORM_API ButtonMade showWindow(HWND handle);
// The host's toolkit hides the window (ShowWindow SW_HIDE, as a messenger
// goes to the tray): its button goes, and its overlay entry leaves the
// group's stack with it. True when it was visible, and so was sent
// WM_SHOWWINDOW (wParam FALSE); delivering it is the caller's.
DOKK_PLATFORM_API bool hideWindow(HWND handle);
// ShowWindow SW_MINIMIZE: the window stays visible, its button and overlay
// stay. True when it is a window.
DOKK_PLATFORM_API bool minimizeWindow(HWND handle);
DOKK_PLATFORM_API bool hasButton(HWND handle);
DOKK_PLATFORM_API std::string windowTitle(HWND handle);
DOKK_PLATFORM_API std::vector<HWND> windows(); // in the order they were made

// The overlay the shell keeps for this window: what was last set on it and
// not yet cleared, taken from it when its button goes. Whether the user sees
// it is shownOverlay's question.
DOKK_PLATFORM_API std::optional<IconImage> overlay(HWND handle);
// The overlay's text for screen readers, as given with it; none when it was
// given without one (or there is no overlay).
DOKK_PLATFORM_API std::optional<std::wstring> overlayDescription(HWND handle);

// The taskbars as the user sees them, on the desktop in use. All windows of
// the process form one group. Each taskbar combines by its own setting: the
// main one by TaskbarGlomLevel, the others by MMTaskbarGlomLevel (Windows 11
// before 23H2 always); while one combines, the group's windows it shows are
// one button, otherwise each window it shows has its own. After the
// SetOverlayIcon page: a window has one overlay entry, shown on every
// taskbar that shows its button; a combined button shows whichever of its
// windows' entries reached the shell most recently, with no waiting line,
// and a window that clears its own brings back the newest earlier one of
// those windows. No overlay shows while small buttons are on or badges are
// off.
struct Button
{
    std::vector<HWND> windows; // the windows it stands for, in the order they were made
    std::optional<IconImage> overlay;
    std::optional<std::wstring> overlayDescription;
};
// Which taskbars there are and which buttons each shows: with
// MMTaskbarEnabled 0, and on Windows 7 (the multiple-displays settings came
// with Windows 8), one taskbar, on the main monitor, showing every button;
// otherwise one on every monitor, showing (MMTaskbarMode) 0 every button, 1
// on the main taskbar every button and on the others their monitor's
// windows', 2 on each its monitor's windows' only. On Windows 10 and later,
// with VirtualDesktopTaskbarFilter 1 (its default) only the buttons of
// windows on the desktop in use show.
struct Taskbar
{
    std::string monitor;
    bool combined = true;
    std::vector<Button> buttons;
};
DOKK_PLATFORM_API std::vector<Taskbar> taskbars(); // the main one first, then the monitors' order
// The main taskbar's buttons.
DOKK_PLATFORM_API std::vector<Button> taskbarButtons();
// That monitor's taskbar's; none where it has no taskbar.
DOKK_PLATFORM_API std::vector<Button> taskbarButtons(const std::string& monitor);
DOKK_PLATFORM_API bool hasTaskbar(const std::string& monitor);
// What the button that carries the window on the main taskbar (or that
// monitor's) shows; none when that taskbar shows no button for it.
DOKK_PLATFORM_API std::optional<IconImage> shownOverlay(HWND handle);
DOKK_PLATFORM_API std::optional<std::wstring> shownOverlayDescription(HWND handle);
DOKK_PLATFORM_API std::optional<IconImage> shownOverlay(HWND handle, const std::string& monitor);
DOKK_PLATFORM_API std::optional<std::wstring> shownOverlayDescription(HWND handle,
                                                                      const std::string& monitor);
// Whether that monitor's taskbar shows a button for the window.
DOKK_PLATFORM_API bool shownOn(HWND handle, const std::string& monitor);

// Monitors, each known by its name: the main one is "primary", others are
// added by name (or, for a move to a scaling no monitor has, as "at-PERCENT").
// Each has a scaling: 100, 125, 150, 175 or 200 % (96, 120, 144, 168 or 192
// dots per inch). A window is on one monitor; a new one on the main monitor.
// GetDpiForWindow answers the window's monitor; GetSystemMetrics the main
// one's, the system's. Windows 7 and 8 have no per-monitor DPI and no
// WM_DPICHANGED: there every monitor has the system's scaling, a move changes
// no window's, and a new scaling is told to nobody. MonitorFromWindow gives
// the window's monitor, GetMonitorInfoW its place and whether it is the main
// one, shcore's GetDpiForMonitor (Windows 8.1 on) its DPI.
DOKK_PLATFORM_API bool isDisplayScale(int percent);
// Every monitor takes this scaling, the main one too, and with it every
// window. `changed`: the windows whose scaling changed, each of
// which Windows sends WM_DPICHANGED (the WM_DPICHANGED page); delivering it
// is the caller's.
DOKK_PLATFORM_API bool setDisplayScale(int percent, std::vector<HWND>* changed = nullptr);
DOKK_PLATFORM_API int displayScale();
// A monitor of that name is added at that scaling, or the one there is
// rescaled (`primary`: as setDisplayScale). `changed` as for
// setDisplayScale; `added` whether it is new, which Windows tells every
// top-level window with WM_DISPLAYCHANGE (the WM_DISPLAYCHANGE page: sent
// to all windows when the display's resolution changes; a new monitor
// changes the desktop's). False for an empty name or a scaling Windows does
// not offer.
DOKK_PLATFORM_API bool setMonitor(const std::string& name, int percent, std::vector<HWND>* changed = nullptr,
                                  bool* added = nullptr);
DOKK_PLATFORM_API std::vector<std::string> monitors(); // the main one first, then as added
DOKK_PLATFORM_API bool isMonitor(const std::string& name);
// The monitor's scaling as its windows have it (before 8.1 the system's); 0 for none.
DOKK_PLATFORM_API int monitorScale(const std::string& name);
DOKK_PLATFORM_API std::string monitorOf(HWND handle); // empty for no window

// What a move sends, in order, whoever moves the window (the user dragging
// it, or a program through SetWindowPos): WM_WINDOWPOSCHANGING while it is
// still where it was (the WM_WINDOWPOSCHANGING page: its size, position or
// place is about to change), WM_WINDOWPOSCHANGED once it is on the new
// monitor (the WM_WINDOWPOSCHANGED page: has changed), then WM_MOVE, which
// DefWindowProc sends from it (the same page), and WM_DPICHANGED last when
// the new monitor's scaling differs (the WM_DPICHANGED page), never between
// monitors of the same scaling. lParam points to the WINDOWPOS, or for
// WM_DPICHANGED to the suggested RECT, for the duration of the delivery.
// Each goes to `deliver` as it is sent (a host's message loop) and to
// sentMessages().
using Deliver = std::function<void(const SentMessage& message)>;
// The window moves to that monitor; false when either is none. `rescaled`
// tells whether its scaling changed, and so whether it was sent WM_DPICHANGED.
DOKK_PLATFORM_API bool moveWindowTo(HWND handle, const std::string& monitor, const Deliver& deliver = {},
                                    bool* rescaled = nullptr);
// The window moves to a monitor of that scaling: its own when it has it,
// else the first that does, else a monitor "at-PERCENT" added for it (as if
// it had been there all along: nothing is told of it; "at-PERCENT-2" where
// that name is a monitor rescaled since). Before 8.1 every
// monitor has the system's scaling, and the window stays where it is.
DOKK_PLATFORM_API bool moveWindow(HWND handle, int percent, bool* changed = nullptr,
                                  const Deliver& deliver = {});
DOKK_PLATFORM_API int windowScale(HWND handle);

// Virtual desktops (Windows 10 and later; earlier versions have one desktop
// and take these without effect), numbered from 1. A run starts on desktop
// 1. A window is placed on the desktop in use when it is first shown, and a
// window hidden and shown again comes back on the desktop it was on. Windows
// tells programs of no switch and of no move between desktops (no message on
// the IVirtualDesktopManager page or elsewhere), and a window keeps its button
// and its overlay entry on another desktop: the taskbar only stops showing
// them, by VirtualDesktopTaskbarFilter.
constexpr int kDesktops = 9;
DOKK_PLATFORM_API bool moveToDesktop(HWND handle, int desktop); // false when it took no effect
DOKK_PLATFORM_API bool switchDesktop(int desktop);
DOKK_PLATFORM_API int desktopInUse();
DOKK_PLATFORM_API int desktopOf(HWND handle); // 0 for a window never shown

// The registry of the current user, as RegGetValueW reads it.
DOKK_PLATFORM_API void setRegistryDword(const std::wstring& key, const std::wstring& name, DWORD value);
DOKK_PLATFORM_API void setRegistryString(const std::wstring& key, const std::wstring& name,
                                         const std::wstring& value);
// A value of any type with these bytes, as regedit or another program may
// leave one: REG_BINARY 02 00 00 00 is no DWORD, whatever its bytes say.
DOKK_PLATFORM_API void setRegistryValue(const std::wstring& key, const std::wstring& name, DWORD type,
                                        const std::vector<std::uint8_t>& bytes);
DOKK_PLATFORM_API void deleteRegistryValue(const std::wstring& key, const std::wstring& name);
// The value when it is a DWORD, as the registry holds it now (no call made).
DOKK_PLATFORM_API std::optional<DWORD> registryDword(const std::wstring& key, const std::wstring& name);
// Where Explorer keeps the user's taskbar settings, each a DWORD, read as the
// running version reads them:
// - TaskbarGlomLevel: 0 or absent always combine, 1 combine when the taskbar
//   is full, 2 never. Windows 11 before 23H2 (builds below 22631) has no such
//   choice and always combines, whatever the value says; 23H2 brought back
//   "never" and "when the taskbar is full".
// - TaskbarSmallIcons: 1 small buttons, which take no overlay (Windows 7 to
//   10). Windows 11's taskbar does not read it: a 1 left from Windows 10
//   changes nothing there.
// - IconSizePreference: Windows 11's own smaller buttons (24H2 builds). Read
//   there; whether overlays show on them is not documented, and they are
//   taken as shown.
// - TaskbarBadges: 0 ("Show badges on taskbar apps" off) hides every overlay
//   on Windows 10 and 11; earlier versions have no such setting.
// - MMTaskbarEnabled: 0 one taskbar, on the main monitor; absent or another
//   number a taskbar on every monitor. MMTaskbarMode: 0 (absent, or a number
//   Explorer does not know) every button on every taskbar, 1 on the main one
//   and the window's own, 2 on the window's own only. MMTaskbarGlomLevel:
//   the other taskbars' TaskbarGlomLevel, read as it is. Windows 8 and later
//   (Windows 7 has one taskbar and reads none of them).
// - VirtualDesktopTaskbarFilter: 0 the buttons of every desktop, absent or
//   another number only the desktop in use's (Windows 10 and later).
extern DOKK_PLATFORM_API const wchar_t* const kTaskbarSettingsKey;
// Explorer applies what the registry says, as after the user changed a
// setting, and broadcasts WM_SETTINGCHANGE with "TraySettings" to every
// top-level window: those are returned, and delivering is the caller's.
// Windows does not say what becomes of overlays when small buttons or badges
// are switched on and off; the simulation takes the case that is harder for
// a program: overlays set before are gone, and calls while either hides
// them are ignored. A value written without this (a registry editor, a
// tweak script) changes nothing until Explorer restarts.
DOKK_PLATFORM_API std::vector<HWND> applyTaskbarSettings();
// Explorer's settings as it applied them last: whether the main taskbar
// combines, whether that monitor's does (false where it has none).
DOKK_PLATFORM_API bool buttonsCombined();
DOKK_PLATFORM_API bool taskbarCombined(const std::string& monitor);
// Whether there is a taskbar on every monitor (MMTaskbarEnabled, from
// Windows 8), which of them show a window's button (MMTaskbarMode: 0 every
// one, 1 the main one and the window's own, 2 the window's own), and
// whether they show the buttons of every desktop (VirtualDesktopTaskbarFilter
// 0, from Windows 10), as Explorer applied them.
DOKK_PLATFORM_API bool taskbarOnEveryMonitor();
DOKK_PLATFORM_API DWORD otherTaskbarsShow();
DOKK_PLATFORM_API bool everyDesktopShown();
// The registry holds a taskbar value that would change what Explorer shows
// and that it has not read: written without a broadcast, it waits for
// Explorer's restart.
DOKK_PLATFORM_API bool taskbarSettingsWaitForExplorer();
DOKK_PLATFORM_API bool overlaysHidden(); // small buttons, or badges off
// Windows 11's IconSizePreference as Explorer read it; none elsewhere or absent.
DOKK_PLATFORM_API std::optional<DWORD> iconSizePreference();

// A process running elevated gets a message from a non-elevated Explorer only
// when its window allows it (ChangeWindowMessageFilterEx).
DOKK_PLATFORM_API void setElevated(bool elevated);
// What ChangeWindowMessageFilterEx last said for this window and message:
// MSGFLT_ALLOW, MSGFLT_DISALLOW, or MSGFLT_RESET when it said nothing.
DOKK_PLATFORM_API DWORD messageFilter(HWND handle, UINT message);
// Whether a message sent from outside the process (Explorer) reaches the window.
DOKK_PLATFORM_API bool messageReaches(HWND handle, UINT message);

// Explorer restarts: every taskbar button is made anew, so every overlay is
// gone and every shown top-level window has its button again, whatever
// DeleteTab said. Explorer reads its settings as it starts: whatever the
// registry holds then, values written since without a broadcast included.
// The shell then sends each shown window its registered "TaskbarButtonCreated"
// message, and no WM_SETTINGCHANGE; delivering it is the caller's (the host's
// message loop).
struct ExplorerRestart
{
    UINT buttonCreatedMessage = 0;
    std::vector<HWND> reached; // the windows the message gets through to, in the order they were made
};
DOKK_PLATFORM_API ExplorerRestart restartExplorer();

} // namespace winsim
