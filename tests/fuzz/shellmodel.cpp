// SPDX-License-Identifier: MIT

#include "tests/fuzz/shellmodel.h"

#include <algorithm>

void ShellModel::windowMade(HWND window, bool shown)
{
    drop(window);
    Window made;
    made.shown = made.button = shown;
    made.scale = primary;
    state[window] = made;
    if (std::find(order.begin(), order.end(), window) == order.end())
        order.push_back(window);
}

void ShellModel::windowDestroyed(HWND window)
{
    drop(window);
    state.erase(window);
    order.erase(std::remove(order.begin(), order.end(), window), order.end());
}

bool ShellModel::show(HWND window)
{
    auto found = state.find(window);
    if (found == state.end() || found->second.shown)
        return false;
    found->second.shown = found->second.button = true;
    return true;
}

void ShellModel::hide(HWND window)
{
    auto found = state.find(window);
    if (found == state.end())
        return;
    found->second.shown = found->second.button = false;
    drop(window);
}

bool ShellModel::isShown(HWND window) const
{
    auto found = state.find(window);
    return found != state.end() && found->second.shown;
}

void ShellModel::drop(HWND window)
{
    if (auto found = state.find(window); found != state.end())
        found->second.entry = false;
    stack.erase(std::remove(stack.begin(), stack.end(), window), stack.end());
}

void ShellModel::setOverlay(HWND window, bool set)
{
    auto found = state.find(window);
    if (found == state.end() || !found->second.button || overlaysHidden())
        return; // no such window, no button, or ignored while overlays are hidden
    drop(window);
    if (set) {
        found->second.entry = true;
        stack.push_back(window);
    }
}

void ShellModel::setButton(HWND window, bool present)
{
    auto found = state.find(window);
    if (found == state.end() || !found->second.shown)
        return; // it gets its button when first shown, whatever was asked
    found->second.button = present;
    if (!present)
        drop(window);
}

void ShellModel::explorerRestarted(long glomLevel, long smallIcons, long badges)
{
    applySettings(glomLevel, smallIcons, badges);
    for (auto& [window, each] : state) {
        each.button = each.shown;
        each.entry = false;
    }
    stack.clear();
}

void ShellModel::applySettings(long glomLevel, long smallIcons, long badges)
{
    const bool hidingBefore = overlaysHidden();
    read(glomLevel, smallIcons, badges);
    if (overlaysHidden() && !hidingBefore)
        for (HWND window : order)
            drop(window);
}

void ShellModel::versionChanged(int version, unsigned long build, long glomLevel, long smallIcons,
                                long badges)
{
    setWindowsVersion(version, build);
    applySettings(glomLevel, smallIcons, badges); // read as at a boot
}

void ShellModel::read(long glomLevel, long smallIcons, long badges)
{
    // Level 1 combines only when the taskbar is full, which it never is here;
    // a level Explorer does not know is its default, always.
    const bool windows10 = windowsVersion >= 0xc0;
    const bool windows11 = windows10 && windowsBuild >= 22000;
    combinedNow = (windows11 && windowsBuild < 22631) || (glomLevel != 1 && glomLevel != 2);
    smallButtons = !windows11 && smallIcons == 1;
    badgesOff = windows10 && badges == 0;
}

std::vector<HWND> ShellModel::setDisplayScale(int percent)
{
    primary = percent;
    std::vector<HWND> changed;
    for (HWND window : order)
        if (Window& each = state[window]; each.scale != percent) {
            each.scale = percent;
            if (windowsVersion >= 0xb0)
                changed.push_back(window);
        }
    return changed;
}

bool ShellModel::moveWindow(HWND window, int percent)
{
    auto found = state.find(window);
    const int now = windowsVersion >= 0xb0 ? percent : primary;
    if (found == state.end() || found->second.scale == now)
        return false;
    found->second.scale = now;
    return true;
}

int ShellModel::scaleOf(HWND window) const
{
    auto found = state.find(window);
    return found != state.end() ? found->second.scale : primary;
}

bool ShellModel::hasEntry(HWND window) const
{
    auto found = state.find(window);
    return found != state.end() && found->second.entry;
}

bool ShellModel::hasButton(HWND window) const
{
    auto found = state.find(window);
    return found != state.end() && found->second.button;
}

std::vector<ShellModel::Button> ShellModel::buttons() const
{
    std::vector<Button> result;
    Button group;
    for (HWND window : order) {
        if (!hasButton(window))
            continue;
        if (combinedNow) {
            group.windows.push_back(window);
            continue;
        }
        Button own;
        own.windows.push_back(window);
        if (!overlaysHidden() && hasEntry(window))
            own.shows = window;
        result.push_back(own);
    }
    if (!group.windows.empty()) {
        if (!overlaysHidden() && !stack.empty())
            group.shows = stack.back();
        result.push_back(group);
    }
    return result;
}

std::optional<ShellModel::Button> ShellModel::buttonOf(HWND window) const
{
    for (const Button& button : buttons())
        if (std::find(button.windows.begin(), button.windows.end(), window) != button.windows.end())
            return button;
    return std::nullopt;
}
