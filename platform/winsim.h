// What the simulated Windows offers beyond the Windows API itself: a look at
// its state and its call log, and a way to make it fail. For tests and the host
// stand-in only; the plugin never includes this.
#pragma once

#include "platform/win32.h"

#include <cstdint>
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

// Back to a freshly booted machine: no objects, windows, calls or pending
// failures; version and permanent failures read again from DOKK_SIM_WINVER and
// DOKK_SIM_FAIL.
DOKK_PLATFORM_API void reset();

DOKK_PLATFORM_API const std::vector<Call>& calls();
DOKK_PLATFORM_API void clearCalls();

// The next `times` calls of that kind fail; failAlways makes every one fail.
DOKK_PLATFORM_API void failNext(Failure kind, int times = 1);
DOKK_PLATFORM_API void failAlways(Failure kind, bool on);
DOKK_PLATFORM_API bool parseFailure(const std::string& name, Failure* kind);

DOKK_PLATFORM_API void setWindowsVersion(int version);
// GetProcAddress finds no function of this name from now on (until reset),
// as on a system that lacks it.
DOKK_PLATFORM_API void hideFunction(const std::string& name);
// "vista", "7", "8", "8.1", "10", or a number such as "0x80".
DOKK_PLATFORM_API bool parseWindowsVersion(const std::string& text, int* version);

DOKK_PLATFORM_API int liveBitmaps();
DOKK_PLATFORM_API int liveIcons();
DOKK_PLATFORM_API int liveTaskbarObjects();
// Calls that named a bitmap, icon or taskbar object after it had been freed.
DOKK_PLATFORM_API int staleHandleUses();

DOKK_PLATFORM_API std::optional<Bitmap> bitmap(HBITMAP handle);
DOKK_PLATFORM_API std::optional<IconImage> icon(HICON handle);

// Top-level windows: whoever makes one registers it here, and like every new
// top-level window on Windows it gets a taskbar button.
DOKK_PLATFORM_API void createWindow(HWND handle, const std::string& title);
DOKK_PLATFORM_API void destroyWindow(HWND handle);
DOKK_PLATFORM_API bool isWindow(HWND handle);
DOKK_PLATFORM_API bool hasButton(HWND handle);
DOKK_PLATFORM_API std::string windowTitle(HWND handle);
DOKK_PLATFORM_API std::vector<HWND> windows(); // in the order they were made
// The shell's own copy of a window's overlay icon, if it has one.
DOKK_PLATFORM_API std::optional<IconImage> overlay(HWND handle);
// The overlay's text for screen readers, as given with it; none when it was
// given without one (or there is no overlay).
DOKK_PLATFORM_API std::optional<std::wstring> overlayDescription(HWND handle);

// Display scaling for every window, from now on: 100, 125, 150, 175 or 200 %
// (96, 120, 144, 168 or 192 dots per inch). Windows 7 and 8 have one setting
// for the whole system; Windows 10 answers it per window.
DOKK_PLATFORM_API bool setDisplayScale(int percent);
DOKK_PLATFORM_API int displayScale();

// A process running elevated gets a message from a non-elevated Explorer only
// when its window allows it (ChangeWindowMessageFilterEx).
DOKK_PLATFORM_API void setElevated(bool elevated);
// What ChangeWindowMessageFilterEx last said for this window and message:
// MSGFLT_ALLOW, MSGFLT_DISALLOW, or MSGFLT_RESET when it said nothing.
DOKK_PLATFORM_API DWORD messageFilter(HWND handle, UINT message);
// Whether a message sent from outside the process (Explorer) reaches the window.
DOKK_PLATFORM_API bool messageReaches(HWND handle, UINT message);

// Explorer restarts: every taskbar button is made anew, so every overlay is
// gone and every top-level window has its button again. The shell then sends
// each its registered "TaskbarButtonCreated" message; delivering it is the
// caller's (the host's message loop).
struct ExplorerRestart
{
    UINT buttonCreatedMessage = 0;
    std::vector<HWND> reached; // the windows the message gets through to, in the order they were made
};
DOKK_PLATFORM_API ExplorerRestart restartExplorer();

} // namespace winsim
