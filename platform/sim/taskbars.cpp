// SPDX-License-Identifier: MIT

// The taskbars of the simulated Windows as the user sees them: which
// taskbars there are, which buttons each shows on the desktop in use, how
// each combines, and the overlay each button shows.

#include "platform/sim/machine.h"

#include <algorithm>

namespace winsim {
namespace {

// Works out the taskbars afresh on each call from the machine's windows, monitors and overlay
// order and from the settings Explorer has applied, and keeps no state of its own. Queries that
// take a monitor name turn it into an index, 0 being the main taskbar, and buttonsOf builds that
// taskbar's buttons from the windows showsButtonOf lets through. The overlay queries look for the
// button holding the window, so under combining they give the group's overlay, not the window's
// own. A registry write shows here only once it has been copied into machine().explorer.
constexpr int kWindows10 = 0xc0;

// Whether there is a taskbar on that monitor, by Explorer's settings.
bool taskbarOn(std::size_t monitor)
{
    // The main taskbar exists whatever the setting. The index is not compared with the monitor
    // list, so callers bring a valid one.
    return monitor == 0 || machine().explorer.taskbarOnEveryMonitor;
}

// Whether the taskbar on that monitor shows a button for the window.
bool showsButtonOf(std::size_t taskbar, const Window& window)
{
    const Machine& m = machine();
    const ExplorerSettings& explorer = m.explorer;
    if (!window.button || !taskbarOn(taskbar))
        return false;
    // Before Windows 10 desktops are not compared, so a window's desktop number has no effect
    // there.
    if (m.version >= kWindows10 && !explorer.everyDesktop && window.desktop != m.desktopInUse)
        return false;
    if (!explorer.taskbarOnEveryMonitor)
        return true; // the one taskbar shows every button
    // For a window on monitor 2, mode 1 gives it a button on taskbars 0 and 2, mode 2 on taskbar 2
    // alone, and mode 0 on each one. explorerReads has already turned numbers above 2 into 0.
    switch (explorer.otherTaskbarsShow) {
    case 1: // the main taskbar and the window's own
        return taskbar == 0 || window.monitor == taskbar;
    case 2: // the window's own only
        return window.monitor == taskbar;
    default: // every taskbar
        return true;
    }
}

bool combines(std::size_t taskbar)
{
    const ExplorerSettings& explorer = machine().explorer;
    return taskbar == 0 ? explorer.combined : explorer.otherTaskbarsCombined;
}

std::vector<Button> buttonsOf(std::size_t taskbar)
{
    const Machine& m = machine();
    const bool hidden = m.explorer.smallButtons || m.explorer.badgesOff;
    std::vector<Button> buttons;
    Button group;
    for (const auto& [handle, window] : m.windows) {
        if (!showsButtonOf(taskbar, window))
            continue;
        // The answer is the same for each window of one call, so a taskbar ends up with either one
        // group or separate buttons, never a mix.
        if (combines(taskbar)) {
            group.windows.push_back(handle);
            continue;
        }
        Button own;
        own.windows.push_back(handle);
        if (!hidden && window.overlay) {
            own.overlay = window.overlay;
            own.overlayDescription = window.overlayDescription;
        }
        buttons.push_back(own);
    }
    if (group.windows.empty())
        return buttons;
    // The last overlay received, of the windows this button stands for, that
    // its window has not cleared since.
    const auto top = std::find_if(m.overlayOrder.rbegin(), m.overlayOrder.rend(), [&group](HWND window) {
        return std::find(group.windows.begin(), group.windows.end(), window) != group.windows.end();
    });
    // With overlays set in the order A, B, C and C not shown on this taskbar, the backward search
    // passes over C and the group shows B's.
    if (!hidden && top != m.overlayOrder.rend()) {
        // The handle is also in group.windows, which was filled from m.windows, so it names a
        // window the machine holds.
        const Window* shown = machine().window(*top);
        group.overlay = shown->overlay;
        group.overlayDescription = shown->overlayDescription;
    }
    buttons.push_back(group);
    return buttons;
}

std::optional<std::size_t> monitorIndex(const std::string& name)
{
    const Machine& m = machine();
    for (std::size_t i = 0; i < m.monitors.size(); ++i)
        if (m.monitors[i].name == name)
            return i;
    return std::nullopt;
}

std::optional<Button> buttonOf(HWND handle, std::size_t taskbar)
{
    for (const Button& button : buttonsOf(taskbar))
        if (std::find(button.windows.begin(), button.windows.end(), handle) != button.windows.end())
            return button;
    return std::nullopt;
}

std::optional<Button> buttonOf(HWND handle, const std::string& monitor)
{
    const auto index = monitorIndex(monitor);
    return index ? buttonOf(handle, *index) : std::nullopt;
}

} // namespace

// The list holds either each monitor's taskbar or the first one's alone, so a position in it is
// also the monitor's index.
std::vector<Taskbar> taskbars()
{
    std::vector<Taskbar> all;
    const Machine& m = machine();
    for (std::size_t i = 0; i < m.monitors.size(); ++i)
        if (taskbarOn(i))
            all.push_back(Taskbar{m.monitors[i].name, combines(i), buttonsOf(i)});
    return all;
}

std::vector<Button> taskbarButtons()
{
    return buttonsOf(0);
}

std::vector<Button> taskbarButtons(const std::string& monitor)
{
    const auto index = monitorIndex(monitor);
    return index && taskbarOn(*index) ? buttonsOf(*index) : std::vector<Button>();
}

bool hasTaskbar(const std::string& monitor)
{
    const auto index = monitorIndex(monitor);
    return index && taskbarOn(*index);
}

// Asks the main taskbar only: in mode 2 a window on another monitor has no button there, and the
// answer is empty.
std::optional<IconImage> shownOverlay(HWND handle)
{
    const auto button = buttonOf(handle, 0);
    return button ? button->overlay : std::nullopt;
}

std::optional<std::wstring> shownOverlayDescription(HWND handle)
{
    const auto button = buttonOf(handle, 0);
    return button && button->overlay ? button->overlayDescription : std::nullopt;
}

std::optional<IconImage> shownOverlay(HWND handle, const std::string& monitor)
{
    const auto button = buttonOf(handle, monitor);
    return button ? button->overlay : std::nullopt;
}

std::optional<std::wstring> shownOverlayDescription(HWND handle, const std::string& monitor)
{
    const auto button = buttonOf(handle, monitor);
    return button && button->overlay ? button->overlayDescription : std::nullopt;
}

bool shownOn(HWND handle, const std::string& monitor)
{
    return buttonOf(handle, monitor).has_value();
}

bool buttonsCombined()
{
    return combines(0);
}

bool taskbarCombined(const std::string& monitor)
{
    const auto index = monitorIndex(monitor);
    // False also when the monitor is unknown or has no taskbar; hasTaskbar tells these cases
    // apart.
    return index && taskbarOn(*index) && combines(*index);
}

bool taskbarOnEveryMonitor()
{
    return machine().explorer.taskbarOnEveryMonitor;
}

DWORD otherTaskbarsShow()
{
    return machine().explorer.otherTaskbarsShow;
}

bool everyDesktopShown()
{
    return machine().explorer.everyDesktop;
}

} // namespace winsim
