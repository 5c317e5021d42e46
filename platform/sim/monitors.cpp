// SPDX-License-Identifier: MIT

// The simulated Windows' monitors: each known by its name, with its scaling,
// its place on the virtual screen and its handle; the windows on each, their
// moves and the messages a move sends; MonitorFromWindow, GetMonitorInfoW
// and shcore's GetDpiForMonitor.

#include "platform/sim/machine.h"

#include "platform/displayscales.h"

#include <cwchar>

namespace winsim {
namespace {

constexpr int kWindows81 = 0xb0;
// A monitor's handle holds its place in Machine::monitors.
constexpr std::uintptr_t kFirstMonitor = 0x7d000000;
// Every monitor is a 1920 x 1080 panel, laid out left to right in the order
// added; the main one at the origin, as Windows places the main monitor.
constexpr LONG kPanelWidth = 1920;
constexpr LONG kPanelHeight = 1080;
constexpr LONG kTaskbarHeight = 40; // at 100 %, as Windows' default taskbar
// Where a window is placed on its monitor, and its size at 100 %.
constexpr LONG kWindowInset = 100;
constexpr LONG kWindowWidth = 800;
constexpr LONG kWindowHeight = 600;

HMONITOR handleOf(std::size_t index)
{
    return reinterpret_cast<HMONITOR>(kFirstMonitor + 4 * std::uintptr_t(index));
}

// The monitor's index, or none for a handle that is no monitor.
std::optional<std::size_t> indexOf(HMONITOR monitor)
{
    const auto value = reinterpret_cast<std::uintptr_t>(monitor);
    if (value < kFirstMonitor || (value - kFirstMonitor) % 4)
        return std::nullopt;
    const std::size_t index = (value - kFirstMonitor) / 4;
    return index < machine().monitors.size() ? std::optional<std::size_t>(index) : std::nullopt;
}

std::optional<std::size_t> named(const std::string& name)
{
    const Machine& m = machine();
    for (std::size_t i = 0; i < m.monitors.size(); ++i)
        if (m.monitors[i].name == name)
            return i;
    return std::nullopt;
}

// The scaling its windows have: before Windows 8.1 the system's, everywhere.
int effectiveScale(std::size_t index)
{
    const Machine& m = machine();
    return m.version >= kWindows81 ? m.monitors[index].scalePercent : m.systemScale();
}

RECT monitorArea(std::size_t index)
{
    const LONG left = kPanelWidth * LONG(index);
    return RECT{left, 0, left + kPanelWidth, kPanelHeight};
}

// A window's rectangle on its monitor, at its scaling.
RECT windowArea(const Window& window)
{
    const RECT monitor = monitorArea(window.monitor);
    return RECT{monitor.left + kWindowInset, monitor.top + kWindowInset,
                monitor.left + kWindowInset + kWindowWidth * window.scalePercent / 100,
                monitor.top + kWindowInset + kWindowHeight * window.scalePercent / 100};
}

// Every window takes its monitor's scaling as it is now (before 8.1 the
// system's).
void rescaleWindows(std::vector<HWND>* changed)
{
    Machine& m = machine();
    for (auto& [handle, window] : m.windows) {
        const int now = effectiveScale(window.monitor);
        if (window.scalePercent == now)
            continue;
        window.scalePercent = now;
        // WM_DPICHANGED came with Windows 8.1; before it a new scaling
        // took a new sign-in, and no window heard of it.
        if (changed && m.version >= kWindows81)
            changed->push_back(handle);
    }
}

void send(const Deliver& deliver, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const SentMessage sent{window, message, wParam, lParam};
    machine().sentMessages.push_back(sent);
    if (deliver)
        deliver(sent);
}

} // namespace

bool isDisplayScale(int percent)
{
    return displayScaleOf(percent) != nullptr;
}

bool setMonitor(const std::string& name, int percent, std::vector<HWND>* changed, bool* added)
{
    if (added)
        *added = false;
    if (name.empty() || !isDisplayScale(percent))
        return false;
    Machine& m = machine();
    std::optional<std::size_t> index = named(name);
    if (!index) {
        m.monitors.push_back(Monitor{name, percent});
        if (added)
            *added = true;
        return true; // no window is on it yet
    }
    m.monitors[*index].scalePercent = percent;
    rescaleWindows(changed);
    return true;
}

bool setDisplayScale(int percent, std::vector<HWND>* changed)
{
    if (!isDisplayScale(percent))
        return false;
    Machine& m = machine();
    for (Monitor& monitor : m.monitors)
        monitor.scalePercent = percent;
    rescaleWindows(changed);
    return true;
}

int displayScale()
{
    return machine().systemScale();
}

std::vector<std::string> monitors()
{
    std::vector<std::string> names;
    for (const Monitor& monitor : machine().monitors)
        names.push_back(monitor.name);
    return names;
}

bool isMonitor(const std::string& name)
{
    return named(name).has_value();
}

int monitorScale(const std::string& name)
{
    const auto index = named(name);
    return index ? effectiveScale(*index) : 0;
}

std::string monitorOf(HWND handle)
{
    const Window* window = machine().window(handle);
    return window ? machine().monitors[window->monitor].name : std::string();
}

bool moveWindowTo(HWND handle, const std::string& monitor, const Deliver& deliver, bool* rescaled)
{
    if (rescaled)
        *rescaled = false;
    Machine& m = machine();
    const auto index = named(monitor);
    if (!m.window(handle) || !index)
        return false;
    if (m.window(handle)->monitor == *index)
        return true; // where it is: nothing moves, nothing is sent
    // Still on the old monitor as it hears that it is about to move.
    const RECT from = windowArea(*m.window(handle));
    const RECT to = monitorArea(*index);
    WINDOWPOS position{handle,
                       nullptr,
                       int(to.left + kWindowInset),
                       int(to.top + kWindowInset),
                       int(from.right - from.left),
                       int(from.bottom - from.top),
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE};
    send(deliver, handle, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
    Window* window = m.window(handle); // a delivery may have destroyed it
    if (!window)
        return true;
    window->monitor = *index;
    const int before = window->scalePercent;
    window->scalePercent = effectiveScale(*index);
    // WM_DPICHANGED came with Windows 8.1: before it a window's scaling is
    // the system's, and no move tells of it.
    const bool changed = window->scalePercent != before && m.version >= kWindows81;
    if (rescaled)
        *rescaled = changed;
    send(deliver, handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
    send(deliver, handle, WM_MOVE, 0, LPARAM(MAKEWPARAM(position.x, position.y)));
    if (changed && m.window(handle)) {
        // The rectangle Windows suggests at the new scaling: its place on
        // the new monitor, its size brought to the new DPI.
        const int after = m.window(handle)->scalePercent;
        RECT suggested{position.x, position.y, position.x + position.cx * after / before,
                       position.y + position.cy * after / before};
        const UINT dpi = UINT(dpiAtPercent(after));
        send(deliver, handle, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    }
    return true;
}

bool moveWindow(HWND handle, int percent, bool* changed, const Deliver& deliver)
{
    if (changed)
        *changed = false;
    Machine& m = machine();
    Window* window = m.window(handle);
    if (!window || !isDisplayScale(percent))
        return false;
    // Before Windows 8.1 every monitor has the system's one scaling: none has
    // another.
    if (m.version < kWindows81 || effectiveScale(window->monitor) == percent)
        return true;
    std::string target;
    for (const Monitor& monitor : m.monitors)
        if (monitor.scalePercent == percent) {
            target = monitor.name;
            break;
        }
    // "at-PERCENT", or, where that one was rescaled since, "at-PERCENT-2", ...
    for (int taken = 1; target.empty(); ++taken) {
        const std::string name =
            "at-" + std::to_string(percent) + (taken > 1 ? "-" + std::to_string(taken) : "");
        if (!isMonitor(name)) {
            m.monitors.push_back(Monitor{name, percent});
            target = name;
        }
    }
    return moveWindowTo(handle, target, deliver, changed);
}

int windowScale(HWND handle)
{
    Window* window = machine().window(handle);
    return window ? window->scalePercent : 0;
}

} // namespace winsim

using namespace winsim;

extern "C" {

HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags)
{
    Machine& m = machine();
    // The MonitorFromWindow page says what a window off every monitor gets,
    // not what a handle that is no window gets: here, no monitor.
    const Window* window = m.window(hwnd);
    const HMONITOR monitor = window ? handleOf(window->monitor) : nullptr;
    return reinterpret_cast<HMONITOR>(m.record("MonitorFromWindow",
                                               {reinterpret_cast<std::uintptr_t>(hwnd), dwFlags},
                                               reinterpret_cast<std::intptr_t>(monitor)));
}

BOOL GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi)
{
    Machine& m = machine();
    // The GetMonitorInfoW page: cbSize must say which of the two structures
    // it is, set before the call; anything else fails, as Wine makes it.
    const std::optional<std::size_t> index = indexOf(hMonitor);
    const bool sized =
        lpmi && (lpmi->cbSize == sizeof(MONITORINFO) || lpmi->cbSize == sizeof(MONITORINFOEXW));
    if (!index || !sized)
        return static_cast<BOOL>(
            m.record("GetMonitorInfoW", {reinterpret_cast<std::uintptr_t>(hMonitor)}, FALSE));
    lpmi->rcMonitor = monitorArea(*index);
    lpmi->rcWork = lpmi->rcMonitor;
    // The work area leaves out the taskbar at its foot, where it has one.
    if (*index == 0 || m.explorer.taskbarOnEveryMonitor)
        lpmi->rcWork.bottom -= kTaskbarHeight * effectiveScale(*index) / 100;
    lpmi->dwFlags = *index == 0 ? MONITORINFOF_PRIMARY : 0;
    if (lpmi->cbSize == sizeof(MONITORINFOEXW)) {
        auto* extended = static_cast<MONITORINFOEXW*>(lpmi);
        std::swprintf(extended->szDevice, CCHDEVICENAME, L"\\\\.\\DISPLAY%u", unsigned(*index + 1));
    }
    return static_cast<BOOL>(m.record("GetMonitorInfoW", {reinterpret_cast<std::uintptr_t>(hMonitor)}, TRUE));
}

HRESULT GetDpiForMonitor(HMONITOR hmonitor, MONITOR_DPI_TYPE dpiType, UINT* dpiX, UINT* dpiY)
{
    Machine& m = machine();
    // The GetDpiForMonitor page: the same value on both axes, for a process
    // aware of each monitor's DPI the monitor's own (Qt 5 makes it so).
    // Raw DPI, the panel's physical one, is not modelled: the effective one.
    const std::optional<std::size_t> index = indexOf(hmonitor);
    const bool known = dpiType == MDT_EFFECTIVE_DPI || dpiType == MDT_ANGULAR_DPI || dpiType == MDT_RAW_DPI;
    HRESULT result = E_INVALIDARG;
    if (index && known && dpiX && dpiY) {
        *dpiX = *dpiY = static_cast<UINT>(dpiAtPercent(effectiveScale(*index)));
        result = S_OK;
    }
    return static_cast<HRESULT>(m.record(
        "GetDpiForMonitor", {reinterpret_cast<std::uintptr_t>(hmonitor), std::uintptr_t(dpiType)}, result));
}

} // extern "C"
