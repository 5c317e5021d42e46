// SPDX-License-Identifier: MIT

// The simulated Windows' own state, shared by its parts: the machine, its
// windows, objects and call log. Internal to platform/sim.
#pragma once

#include "platform/winsim.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace winsim {

class TaskbarList;

constexpr int kFailureKinds = 4;
constexpr std::uintptr_t kFirstHandle = 0x1000;
constexpr UINT kFirstRegisteredMessage = 0xC000; // registered messages take 0xC000 to 0xFFFF

struct Window
{
    std::string title;
    bool shown = true;      // visible: IsWindowVisible
    bool minimized = false; // IsIconic; a minimised window is still visible, with its button
    bool button = true;
    // The window's entry in the group's overlays: what was last set on it.
    std::optional<IconImage> overlay;
    std::optional<std::wstring> overlayDescription;
    std::map<UINT, DWORD> messageFilter; // message -> MSGFLT_ALLOW or MSGFLT_DISALLOW
    int scalePercent = 100;              // as Windows last told it: of the monitor it is on
    std::size_t monitor = 0;             // an index into Machine::monitors; 0 the main one
    // The virtual desktop it is on, from 1; 0 for a window never shown, which
    // is placed on the desktop in use when it first is.
    int desktop = 0;
};

// A display, known by its name; the main one is the first.
struct Monitor
{
    std::string name;
    int scalePercent = 100; // as the user set it; before Windows 8.1 only the main one's counts
};

struct RegistryValue
{
    DWORD type = 0;
    std::vector<std::uint8_t> data;
};

// Explorer's taskbar settings, as it applied them last.
struct ExplorerSettings
{
    bool combined = true;
    bool smallButtons = false; // the small buttons that take no overlay (Windows 7 to 10)
    bool badgesOff = false;
    // Windows 11's own smaller buttons (IconSizePreference), which show overlays.
    std::optional<DWORD> iconSizePreference;
    // Taskbars on every monitor (MMTaskbarEnabled, Windows 8 and later), and
    // which buttons they show (MMTaskbarMode 0 every one on every taskbar, 1
    // on the main one and the window's own, 2 on the window's own only).
    bool taskbarOnEveryMonitor = true;
    DWORD otherTaskbarsShow = 0;
    bool otherTaskbarsCombined = true; // MMTaskbarGlomLevel
    // VirtualDesktopTaskbarFilter 0: buttons of every desktop (Windows 10 and later).
    bool everyDesktop = false;
};

// A wide text as the call log keeps it, in UTF-8: a badge's description may
// be in any language. What is no character (half a surrogate pair, past
// U+10FFFF) becomes U+FFFD.
inline std::string narrow(const wchar_t* text)
{
    std::string result;
    for (; text && *text; ++text) {
        auto c = static_cast<std::uint32_t>(*text);
        if (c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
            c = 0xfffd;
        if (c < 0x80) {
            result += static_cast<char>(c);
            continue;
        }
        const int tail = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3; // bytes after the first
        constexpr unsigned char kFirstByte[] = {0, 0xc0, 0xe0, 0xf0};
        result += static_cast<char>(kFirstByte[tail] | (c >> (6 * tail)));
        for (int shift = 6 * (tail - 1); shift >= 0; shift -= 6)
            result += static_cast<char>(0x80 | ((c >> shift) & 0x3f));
    }
    return result;
}

struct Machine
{
    int version = 0xc0;
    DWORD build = 19045; // RtlGetVersion's dwBuildNumber
    std::vector<Call> calls;
    std::vector<SentMessage> sentMessages;
    int pendingFailures[kFailureKinds] = {};
    bool permanentFailures[kFailureKinds] = {};
    int failuresMade[kFailureKinds] = {}; // since the last reset
    std::uintptr_t nextHandle = kFirstHandle;
    std::map<std::uintptr_t, Bitmap> bitmaps;
    std::map<std::uintptr_t, IconImage> icons;
    // Icons a program handed to SetOverlayIcon, whatever the shell answered:
    // its badges, which it may keep to hand over again.
    std::set<std::uintptr_t> iconsGivenToTheShell;
    std::vector<TaskbarList*> taskbarObjects;
    // Released objects are kept, never deleted, so that a late call is caught
    // and counted rather than undefined.
    std::vector<TaskbarList*> releasedTaskbarObjects;
    int staleUses = 0;
    std::vector<std::pair<HWND, Window>> windows;
    // The group's overlays in the order received: the last is the one shown.
    std::vector<HWND> overlayOrder;
    // The current user's registry: key and value names as given, compared
    // without regard to case, as Windows compares them.
    std::map<std::wstring, std::map<std::wstring, RegistryValue>> registry;
    ExplorerSettings explorer;
    std::vector<std::wstring> registeredMessages; // index k has the id kFirstRegisteredMessage + k
    std::vector<Monitor> monitors{Monitor{"primary", 100}};
    int desktopInUse = 1;
    bool elevated = false;
    std::set<std::string> hiddenFunctions;
    int shcoreLoads = 0;                     // LoadLibraryExW's not yet freed
    std::set<std::uintptr_t> screenContexts; // GetDC's not yet released
    std::uintptr_t screenContextsMade = 0;

    // The system's scaling: the main monitor's, at which GetSystemMetrics answers.
    int systemScale() const { return monitors.front().scalePercent; }

    Window* window(HWND handle)
    {
        for (auto& entry : windows)
            if (entry.first == handle)
                return &entry.second;
        return nullptr;
    }

    std::uintptr_t newHandle()
    {
        std::uintptr_t handle = nextHandle;
        nextHandle += 4; // never reused, so a freed handle stays recognisable
        return handle;
    }

    // Handles are handed out in steps of 4 from kFirstHandle and never reused, so
    // one that was handed out and is no longer alive has been freed.
    bool wasFreed(std::uintptr_t handle) const
    {
        bool issued = handle >= kFirstHandle && handle < nextHandle && (handle - kFirstHandle) % 4 == 0;
        return issued && !bitmaps.count(handle) && !icons.count(handle);
    }

    void noteBadHandle(std::uintptr_t handle)
    {
        if (wasFreed(handle))
            ++staleUses;
    }

    void retire(TaskbarList* object); // a released taskbar object

    // ShowWindow's work, whoever asks it: whether the window's visibility
    // changed, and so whether it was sent WM_SHOWWINDOW.
    bool setVisibility(HWND handle, int command);

    // The window's overlay entry goes, and so it leaves the group's order.
    void dropOverlay(HWND handle)
    {
        if (Window* entry = window(handle)) {
            entry->overlay.reset();
            entry->overlayDescription.reset();
        }
        overlayOrder.erase(std::remove(overlayOrder.begin(), overlayOrder.end(), handle), overlayOrder.end());
    }

    bool shouldFail(Failure kind)
    {
        int index = static_cast<int>(kind);
        if (permanentFailures[index]) {
            ++failuresMade[index];
            return true;
        }
        if (pendingFailures[index] > 0) {
            --pendingFailures[index];
            ++failuresMade[index];
            return true;
        }
        return false;
    }

    std::intptr_t record(const char* function, std::vector<std::uintptr_t> args, std::intptr_t result,
                         std::string text = std::string())
    {
        calls.push_back(Call{function, std::move(args), result, std::move(text)});
        return result;
    }
};

// What Explorer reads of its settings in the registry, as the machine's
// Windows version reads them.
ExplorerSettings explorerReads();
// Explorer takes what it reads as its settings; a switch that hides overlays
// takes those set before away.
void takeExplorerSettings();

// The one machine of the process; it lives until the process ends, after every
// module that uses it.
Machine& machine();

// The registry's way of comparing names: without regard to case.
std::wstring registryName(const std::wstring& name);

// Bytes in a row of a bitmap: rows are padded to 16 bits.
inline int rowBytes(int width, int bitsPerPixel)
{
    return ((width * bitsPerPixel + 15) / 16) * 2;
}

} // namespace winsim
