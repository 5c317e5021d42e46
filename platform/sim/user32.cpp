// SPDX-License-Identifier: MIT

// The simulated Windows' window messages and the shell's restart: registered
// messages, the message filter of an elevated process, per-window DPI and
// small-icon metrics, windows shown and hidden, finding user32's and
// shcore's newer functions, and ntdll's answer of the version. Monitors are
// in monitors.cpp.

#include "platform/sim/machine.h"

#include "platform/displayscales.h"

#include <cwctype>

namespace winsim {
namespace {

// Answers the Windows calls a program makes about messages, windows, DPI and modules from the one
// Machine, and records each call with its result. Some calls prepare others: LoadLibraryExW must
// have loaded shcore before GetModuleHandleW or GetProcAddress finds it, and GetDeviceCaps answers
// only for a context GetDC made and ReleaseDC has not taken back. The filters set through
// ChangeWindowMessageFilterEx decide, by way of messageReaches, which windows restartExplorer
// reports as reached by the shell's message.
constexpr int kWindows81 = 0xb0;
constexpr int kWindows10 = 0xc0;
// Made-up handles that are compared and never followed. The three must differ, because
// GetProcAddress chooses its functions by them.
const HMODULE kUser32 = reinterpret_cast<HMODULE>(std::uintptr_t(0x7ff00000));
const HMODULE kNtdll = reinterpret_cast<HMODULE>(std::uintptr_t(0x7ff10000));
const HMODULE kShcore = reinterpret_cast<HMODULE>(std::uintptr_t(0x7fe00000));
constexpr std::uintptr_t kFirstScreenContext = 0x7c000000;
// GetDpiForWindow and GetSystemMetricsForDpi came with Windows 10 1607.
constexpr DWORD kWindows10Build1607 = 14393;

// Major and minor version of a QSysInfo::WinVersion code.
std::pair<DWORD, DWORD> versionNumbers(int version)
{
    // Tested from the newest down: 0xc0 would otherwise fall into the next case and come out as
    // 6.4.
    if (version >= kWindows10)
        return {10, 0}; // Windows 11 too: its builds tell it
    // Each step of 0x10 is one minor version: 0x90 gives (0x90 - 0x80) >> 4 = 1, so 6.1, and 0xb0
    // gives 6.3.
    if (version >= 0x80)
        return {6, DWORD((version - 0x80) >> 4)}; // Vista 6.0 to 8.1 6.3
    return {5, 1};                                // Windows XP
}

// The RtlGetVersion page: fills in the version of the running system, whatever
// the program's manifest says, and always succeeds (STATUS_SUCCESS).
LONG WINAPI rtlGetVersion(OSVERSIONINFOW* info)
{
    Machine& m = machine();
    const auto [major, minor] = versionNumbers(m.version);
    // The caller's structure is filled in place, so info must point to one; its size field is not
    // consulted.
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = m.build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->szCSDVersion[0] = 0;
    return static_cast<LONG>(
        m.record("RtlGetVersion", {}, 0,
                 std::to_string(major) + '.' + std::to_string(minor) + ", build " + std::to_string(m.build)));
}

// Compares character by character in upper case; b must not be null, which the callers test first.
bool sameNameIgnoringCase(const std::wstring& a, const wchar_t* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::towupper(a[i]) != std::towupper(b[i]))
            return false;
    // Both names must end together: "shcore" against "shcore.dll" matches for six characters, but
    // b still has its dot, so they differ.
    return i == a.size() && !b[i];
}

} // namespace

void setElevated(bool elevated)
{
    machine().elevated = elevated;
}

// An unknown window and a message with no entry both read as MSGFLT_RESET, so the answer does not
// tell whether the window exists.
DWORD messageFilter(HWND handle, UINT message)
{
    Window* window = machine().window(handle);
    if (!window)
        return MSGFLT_RESET;
    auto found = window->messageFilter.find(message);
    return found == window->messageFilter.end() ? MSGFLT_RESET : found->second;
}

// In an elevated process only an explicit MSGFLT_ALLOW lets the message through; MSGFLT_RESET
// blocks as MSGFLT_DISALLOW does. Without elevation the filter is not consulted at all, and even a
// disallowed message arrives.
bool messageReaches(HWND handle, UINT message)
{
    Machine& m = machine();
    if (!m.window(handle))
        return false;
    // Registered messages are above WM_USER, where the filter blocks by default.
    return !m.elevated || messageFilter(handle, message) == MSGFLT_ALLOW;
}

ExplorerRestart restartExplorer()
{
    Machine& m = machine();
    // Read before the buttons are rebuilt. The overlays need no separate dropping as in
    // takeExplorerSettings, since the loop below clears them whatever the settings say.
    m.explorer = explorerReads();
    for (auto& entry : m.windows) {
        // The new taskbar knows nothing of earlier AddTab or DeleteTab calls: a shown window
        // regains a button that was deleted, and a hidden one has none.
        entry.second.button = entry.second.shown;
        entry.second.overlay.reset();
        entry.second.overlayDescription.reset();
    }
    // Must be emptied along with the overlays, or buttonsOf would pick a handle from the old order
    // whose window no longer has one.
    m.overlayOrder.clear();
    // Goes through the same table as the process's own registration, so both get the same id
    // whichever asks first.
    const UINT created = RegisterWindowMessageW(L"TaskbarButtonCreated");
    // RegisterWindowMessageW records exactly one call on each of its paths, so a single pop takes
    // out that call and no other.
    m.calls.pop_back(); // Explorer's own call, not the process's
    ExplorerRestart restart;
    restart.buttonCreatedMessage = created;
    for (const auto& entry : m.windows)
        if (entry.second.shown && messageReaches(entry.first, created))
            restart.reached.push_back(entry.first);
    return restart;
}

} // namespace winsim

using namespace winsim;

extern "C" {

UINT RegisterWindowMessageW(LPCWSTR lpString)
{
    Machine& m = machine();
    const std::string shown = narrow(lpString);
    if (!lpString || !*lpString)
        return static_cast<UINT>(m.record("RegisterWindowMessageW", {}, 0, shown));
    // One id per name, whatever its case, for the life of the session.
    for (std::size_t i = 0; i < m.registeredMessages.size(); ++i)
        if (sameNameIgnoringCase(m.registeredMessages[i], lpString))
            return static_cast<UINT>(
                m.record("RegisterWindowMessageW", {}, kFirstRegisteredMessage + i, shown));
    // With n names registered the next id is kFirstRegisteredMessage + n, which may be 0xFFFF at
    // most. The test comes after the search, so names already known keep their ids when the table
    // is full.
    if (m.registeredMessages.size() > 0xFFFF - kFirstRegisteredMessage)
        return static_cast<UINT>(m.record("RegisterWindowMessageW", {}, 0, shown));
    m.registeredMessages.emplace_back(lpString);
    // An id is the first id plus the name's position, so entries must not be removed or reordered.
    // The size already counts the new name, hence the - 1.
    return static_cast<UINT>(m.record("RegisterWindowMessageW", {},
                                      kFirstRegisteredMessage + m.registeredMessages.size() - 1, shown));
}

BOOL ChangeWindowMessageFilterEx(HWND hwnd, UINT message, DWORD action,
                                 PCHANGEFILTERSTRUCT pChangeFilterStruct)
{
    Machine& m = machine();
    std::vector<std::uintptr_t> args{reinterpret_cast<std::uintptr_t>(hwnd), message, action};
    Window* window = m.window(hwnd);
    const bool validAction = action == MSGFLT_RESET || action == MSGFLT_ALLOW || action == MSGFLT_DISALLOW;
    const bool validStruct =
        !pChangeFilterStruct || pChangeFilterStruct->cbSize == sizeof(CHANGEFILTERSTRUCT);
    // A refused call leaves both the filter and the caller's structure untouched. Elevation plays
    // no part here: a filter is stored either way and counts once messageReaches is asked in an
    // elevated process.
    if (!window || !validAction || !validStruct)
        return static_cast<BOOL>(m.record("ChangeWindowMessageFilterEx", args, FALSE));
    // The default is stored as the absence of an entry, which messageFilter reads back as
    // MSGFLT_RESET.
    if (action == MSGFLT_RESET)
        window->messageFilter.erase(message);
    else
        window->messageFilter[message] = action;
    if (pChangeFilterStruct)
        pChangeFilterStruct->ExtStatus = 0; // MSGFLTINFO_NONE
    return static_cast<BOOL>(m.record("ChangeWindowMessageFilterEx", args, TRUE));
}

// Answers only the small icon's width and height; another index gets 0.
int GetSystemMetrics(int nIndex)
{
    Machine& m = machine();
    // The system's DPI: the primary monitor's (the process is DPI aware).
    const int value =
        nIndex == SM_CXSMICON || nIndex == SM_CYSMICON ? smallIconAtDpi(dpiAtPercent(m.systemScale())) : 0;
    return static_cast<int>(m.record("GetSystemMetrics", {static_cast<std::uintptr_t>(nIndex)}, value));
}

UINT GetDpiForWindow(HWND hwnd)
{
    Machine& m = machine();
    // The window's own monitor (the GetDpiForWindow page, for a process that
    // is aware of each monitor's DPI, as Qt 5 makes it).
    const Window* window = m.window(hwnd);
    // An unknown window gives 0, not a default DPI, so callers can tell that the question failed.
    const UINT dpi = window ? static_cast<UINT>(dpiAtPercent(window->scalePercent)) : 0;
    return static_cast<UINT>(m.record("GetDpiForWindow", {reinterpret_cast<std::uintptr_t>(hwnd)}, dpi));
}

// Works from the DPI passed in, with no window or monitor involved; a DPI of 0 gives 0.
int GetSystemMetricsForDpi(int nIndex, UINT dpi)
{
    Machine& m = machine();
    const int value =
        (nIndex == SM_CXSMICON || nIndex == SM_CYSMICON) && dpi ? smallIconAtDpi(static_cast<int>(dpi)) : 0;
    return static_cast<int>(
        m.record("GetSystemMetricsForDpi", {static_cast<std::uintptr_t>(nIndex), dpi}, value));
}

BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    Machine& m = machine();
    // Must be read before setVisibility, which may change the very state the return value reports.
    const bool wasShown = isShown(hWnd);
    // A command outside SW_HIDE to SW_SHOWDEFAULT, 0 to 10, changes nothing but is still recorded;
    // SW_FORCEMINIMIZE, 11, is one such.
    if (nCmdShow >= SW_HIDE && nCmdShow <= SW_SHOWDEFAULT)
        m.setVisibility(hWnd, nCmdShow);
    // The ShowWindow page: nonzero when the window was visible before.
    return static_cast<BOOL>(m.record(
        "ShowWindow", {reinterpret_cast<std::uintptr_t>(hWnd), static_cast<std::uintptr_t>(nCmdShow)},
        wasShown ? TRUE : FALSE));
}

BOOL IsWindowVisible(HWND hWnd)
{
    return static_cast<BOOL>(
        machine().record("IsWindowVisible", {reinterpret_cast<std::uintptr_t>(hWnd)}, isShown(hWnd)));
}

BOOL IsWindow(HWND hWnd)
{
    return static_cast<BOOL>(
        machine().record("IsWindow", {reinterpret_cast<std::uintptr_t>(hWnd)}, winsim::isWindow(hWnd)));
}

BOOL IsIconic(HWND hWnd)
{
    return static_cast<BOOL>(
        machine().record("IsIconic", {reinterpret_cast<std::uintptr_t>(hWnd)}, isMinimized(hWnd)));
}

HDC GetDC(HWND hWnd)
{
    Machine& m = machine();
    // Only the screen's, which is all dokk asks for.
    HDC context = nullptr;
    if (!hWnd) {
        // The count is raised before use, so from 0 the first handle is 0x7c000004 and the next
        // 0x7c000008. ReleaseDC does not lower it, so a released handle's value is not given out
        // again and late use of it can be recognised.
        context = reinterpret_cast<HDC>(kFirstScreenContext + 4 * ++m.screenContextsMade);
        m.screenContexts.insert(reinterpret_cast<std::uintptr_t>(context));
    }
    return reinterpret_cast<HDC>(m.record("GetDC", {reinterpret_cast<std::uintptr_t>(hWnd)},
                                          reinterpret_cast<std::intptr_t>(context)));
}

int ReleaseDC(HWND hWnd, HDC hDC)
{
    Machine& m = machine();
    // The erase succeeds once per context, so a second release answers 0, as does one that names a
    // window, since only screen contexts are made.
    const bool released = !hWnd && m.screenContexts.erase(reinterpret_cast<std::uintptr_t>(hDC)) == 1;
    return static_cast<int>(m.record("ReleaseDC", {reinterpret_cast<std::uintptr_t>(hDC)}, released ? 1 : 0));
}

int GetDeviceCaps(HDC hdc, int index)
{
    Machine& m = machine();
    // LOGPIXELSX and LOGPIXELSY: the system's DPI, the same for every
    // monitor (the GetDeviceCaps page), which GetSystemMetrics answers at.
    const bool live = m.screenContexts.count(reinterpret_cast<std::uintptr_t>(hdc)) == 1;
    // A released or foreign context gets 0, and so does an index other than these two.
    const int value =
        live && (index == LOGPIXELSX || index == LOGPIXELSY) ? dpiAtPercent(m.systemScale()) : 0;
    return static_cast<int>(
        m.record("GetDeviceCaps", {reinterpret_cast<std::uintptr_t>(hdc), std::uintptr_t(index)}, value));
}

HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags)
{
    Machine& m = machine();
    // shcore.dll came with Windows 8.1; LOAD_LIBRARY_SEARCH_SYSTEM32 with 8
    // (on 7 only with an update): harder for dokk, 7 refuses it.
    const bool shcore = lpLibFileName && (sameNameIgnoringCase(L"shcore.dll", lpLibFileName) ||
                                          sameNameIgnoringCase(L"shcore", lpLibFileName));
    // Any other flag makes the load fail. A load without flags passes on each version, while the
    // system32 flag needs 0xa0 or later: on 0x90 it is refused.
    const bool flagsKnown =
        (dwFlags & ~DWORD(LOAD_LIBRARY_SEARCH_SYSTEM32)) == 0 && (dwFlags == 0 || m.version >= 0xa0);
    HMODULE module = nullptr;
    if (shcore && !hFile && flagsKnown && m.version >= kWindows81) {
        module = kShcore;
        // Loads are counted because repeated ones share a single handle; the module stays until
        // FreeLibrary has been called as often.
        ++m.shcoreLoads;
    }
    return reinterpret_cast<HMODULE>(m.record(
        "LoadLibraryExW", {dwFlags}, reinterpret_cast<std::intptr_t>(module), narrow(lpLibFileName)));
}

BOOL FreeLibrary(HMODULE hLibModule)
{
    Machine& m = machine();
    // user32 and ntdll cannot be freed, and neither can shcore once its count is down to 0, so the
    // count never drops below that.
    const bool freed = hLibModule == kShcore && m.shcoreLoads > 0;
    if (freed)
        --m.shcoreLoads;
    return static_cast<BOOL>(
        m.record("FreeLibrary", {reinterpret_cast<std::uintptr_t>(hLibModule)}, freed ? TRUE : FALSE));
}

HMODULE GetModuleHandleW(LPCWSTR lpModuleName)
{
    Machine& m = machine();
    auto named = [lpModuleName](const wchar_t* module, const wchar_t* file) {
        return lpModuleName &&
               (sameNameIgnoringCase(file, lpModuleName) || sameNameIgnoringCase(module, lpModuleName));
    };
    // user32 and ntdll are there from the start; shcore is found only while loaded. Finding it
    // does not raise the count, so the handle lasts no longer than the loads made elsewhere. The
    // name must match whole, with or without .dll; one with a path finds nothing.
    const HMODULE found = named(L"user32", L"user32.dll")                        ? kUser32
                          : named(L"ntdll", L"ntdll.dll")                        ? kNtdll
                          : named(L"shcore", L"shcore.dll") && m.shcoreLoads > 0 ? kShcore
                                                                                 : nullptr;
    return reinterpret_cast<HMODULE>(
        m.record("GetModuleHandleW", {}, reinterpret_cast<std::intptr_t>(found), narrow(lpModuleName)));
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    Machine& m = machine();
    FARPROC found = nullptr;
    const std::string name = lpProcName ? lpProcName : "";
    // The build matters only at 0xc0 itself: build 10240 lacks the two DPI functions, 14393 has
    // them, and a higher version has them whatever its build.
    const bool since1607 =
        m.version > kWindows10 || (m.version == kWindows10 && m.build >= kWindows10Build1607);
    // A name in hiddenFunctions is reported as missing even where the version has it, which makes
    // a program take its fallback path.
    if (hModule == kUser32 && since1607 && !m.hiddenFunctions.count(name)) {
        // The pointer is returned under a generic type, so the caller must cast it back to the
        // function's real signature before calling it.
        if (name == "GetDpiForWindow")
            found = reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetDpiForWindow));
        else if (name == "GetSystemMetricsForDpi")
            found = reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetSystemMetricsForDpi));
    }
    // Holding the handle is not enough: after the last FreeLibrary the same value finds nothing.
    if (hModule == kShcore && m.shcoreLoads > 0 && !m.hiddenFunctions.count(name) &&
        name == "GetDpiForMonitor")
        found = reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetDpiForMonitor));
    // No version is tested here, so a program can ask for the version on each simulated Windows,
    // unless the name is hidden.
    if (hModule == kNtdll && name == "RtlGetVersion" && !m.hiddenFunctions.count(name))
        found = reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&rtlGetVersion));
    m.record("GetProcAddress", {reinterpret_cast<std::uintptr_t>(hModule)},
             reinterpret_cast<std::intptr_t>(found), name);
    return found;
}

} // extern "C"
