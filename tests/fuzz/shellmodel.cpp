// SPDX-License-Identifier: MIT

#include "tests/fuzz/shellmodel.h"

#include <algorithm>

// Records what each call does to a window, then works out from that record which taskbar buttons
// exist and whose overlay each shows. Calls about windows, monitors, desktops and settings change
// the shared state; buttonsOn() computes the buttons afresh at each query, so nothing has to be
// refreshed after a change. A window's entry flag is set exactly when its handle is in the stack,
// once, and drop() clears both. The creation order and the state map hold the same handles, which
// lets loops over the order look each one up without a check.
void ShellModel::windowMade(HWND window, bool shown)
{
    drop(window);
    Window made;
    made.shown = made.button = shown;
    made.scale = primaryScale();
    made.desktop = shown ? desktopInUse : 0;
    state[window] = made;
    if (std::find(order.begin(), order.end(), window) == order.end())
        order.push_back(window);
}

void ShellModel::windowDestroyed(HWND window)
{
    // Before the erase, as drop() finds the entry flag through the map; a handle left in the stack
    // would outlive its window.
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
    // Only 0, never placed, is filled in: a window hidden on desktop 2 and shown while desktop 1
    // is in use stays on 2.
    if (!found->second.desktop)
        found->second.desktop = desktopInUse; // back on its own when shown again
    return true;
}

void ShellModel::hide(HWND window)
{
    auto found = state.find(window);
    if (found == state.end())
        return;
    // The desktop, monitor and scaling stay as they are, so a later show() brings back the button
    // there but not the overlay.
    found->second.shown = found->second.button = false;
    drop(window);
}

bool ShellModel::isShown(HWND window) const
{
    auto found = state.find(window);
    return found != state.end() && found->second.shown;
}

// Takes the window's entry out of both records; harmless for an unknown window or one without an
// entry, so callers need not ask first.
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
    // Dropping first keeps one entry a window and moves a repeated set to the top: with A then B
    // in the stack, setting A again leaves B, A.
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
    // A button taken away and given back comes without its overlay, since the entry went with it.
    found->second.button = present;
    if (!present)
        drop(window);
}

void ShellModel::explorerRestarted(const ExplorerValues& values)
{
    applySettings(values);
    for (auto& [window, each] : state) {
        // A shown window whose button was taken away by setButton() gets it back here.
        each.button = each.shown;
        each.entry = false;
    }
    stack.clear();
}

void ShellModel::applySettings(const ExplorerValues& values)
{
    // Taken before read() overwrites the flags: only the change from showing to hiding drops
    // entries, and turning overlays on again brings none back.
    const bool hidingBefore = overlaysHidden();
    read(values);
    if (overlaysHidden() && !hidingBefore)
        for (HWND window : order)
            drop(window);
}

void ShellModel::versionChanged(int version, unsigned long build, const ExplorerValues& values)
{
    // The version goes in first, because read() decides by it which values count.
    setWindowsVersion(version, build);
    applySettings(values); // read as at a boot
}

void ShellModel::read(const ExplorerValues& values)
{
    // Level 1 combines only when the taskbar is full, which it never is here;
    // a level Explorer does not know is its default, always.
    const bool windows8 = windowsVersion >= 0xa0;
    const bool windows10 = windowsVersion >= 0xc0;
    const bool windows11 = windows10 && windowsBuild >= 22000;
    const bool alwaysCombined = windows11 && windowsBuild < 22631;
    // An absent value, -1, is neither 1 nor 2 and so combines. On build 22000 a level of 2
    // combines as well; on 22631 the same 2 gives separate buttons.
    combinedNow = alwaysCombined || (values.glomLevel != 1 && values.glomLevel != 2);
    otherCombined = alwaysCombined || (values.otherGlomLevel != 1 && values.otherGlomLevel != 2);
    everyMonitor = windows8 && values.everyMonitor != 0;
    // A mode outside 0 to 2, absent included, counts as 0: every taskbar shows the button.
    mode = values.mode >= 0 && values.mode <= 2 ? values.mode : 0;
    everyDesktop = windows10 && values.desktopFilter == 0;
    smallButtons = !windows11 && values.smallIcons == 1;
    badgesOff = windows10 && values.badges == 0;
}

// Below 0xb0 the monitor's own scaling is passed over for the main one's, whatever setMonitor()
// stored for it.
int ShellModel::effectiveScale(std::size_t monitor) const
{
    return windowsVersion >= 0xb0 ? monitors.at(monitor).second : primaryScale();
}

std::size_t ShellModel::indexOf(const std::string& monitor) const
{
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].first == monitor)
            return i;
    return monitors.size();
}

std::vector<HWND> ShellModel::setDisplayScale(int percent)
{
    // All monitors change before any window is compared, so each window meets the final scaling.
    for (auto& monitor : monitors)
        monitor.second = percent;
    std::vector<HWND> changed;
    for (HWND window : order)
        if (Window& each = state[window]; each.scale != effectiveScale(each.monitor)) {
            // Stored on every version, though below 0xb0 no window is reported as told.
            each.scale = effectiveScale(each.monitor);
            if (windowsVersion >= 0xb0)
                changed.push_back(window);
        }
    return changed;
}

std::vector<HWND> ShellModel::setMonitor(const std::string& name, int percent)
{
    const std::size_t index = indexOf(name);
    if (index == monitors.size()) {
        monitors.emplace_back(name, percent); // no window on it yet
        return {};
    }
    monitors[index].second = percent;
    std::vector<HWND> changed;
    // Every window is compared, not just those on the named monitor: below 0xb0 rescaling the main
    // one changes them all.
    for (HWND window : order)
        if (Window& each = state[window]; each.scale != effectiveScale(each.monitor)) {
            each.scale = effectiveScale(each.monitor);
            if (windowsVersion >= 0xb0)
                changed.push_back(window);
        }
    return changed;
}

bool ShellModel::moveWindowTo(HWND window, const std::string& monitor)
{
    auto found = state.find(window);
    const std::size_t index = indexOf(monitor);
    if (found == state.end() || index == monitors.size() || found->second.monitor == index)
        return false; // where it is: nothing moves
    // The new monitor is kept even when the result is false, since it decides which taskbars show
    // the button.
    found->second.monitor = index;
    const int before = found->second.scale;
    found->second.scale = effectiveScale(index);
    return found->second.scale != before && windowsVersion >= 0xb0;
}

bool ShellModel::moveWindow(HWND window, int percent)
{
    auto found = state.find(window);
    if (found == state.end() || windowsVersion < 0xb0 || effectiveScale(found->second.monitor) == percent)
        return false;
    std::string target;
    // The first monitor of that scaling wins; the window's own cannot match, having been ruled out
    // above.
    for (const auto& monitor : monitors)
        if (monitor.second == percent) {
            target = monitor.first;
            break;
        }
    // "at-PERCENT", or, where that one was rescaled since, "at-PERCENT-2", ...
    for (int taken = 1; target.empty(); ++taken) {
        // If "at-150" now stands at 200 and no monitor is at 150, the first name is taken and the
        // second pass adds "at-150-2".
        const std::string name =
            "at-" + std::to_string(percent) + (taken > 1 ? "-" + std::to_string(taken) : "");
        if (indexOf(name) == monitors.size()) {
            monitors.emplace_back(name, percent);
            target = name;
        }
    }
    return moveWindowTo(window, target);
}

int ShellModel::scaleOf(HWND window) const
{
    auto found = state.find(window);
    return found != state.end() ? found->second.scale : primaryScale();
}

void ShellModel::moveToDesktop(HWND window, int desktop)
{
    auto found = state.find(window);
    // A window moved before its first show keeps this desktop, as show() fills in only 0.
    if (found != state.end() && windowsVersion >= 0xc0)
        found->second.desktop = desktop;
}

void ShellModel::switchDesktop(int desktop)
{
    if (windowsVersion >= 0xc0)
        desktopInUse = desktop;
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

std::vector<std::string> ShellModel::taskbars() const
{
    std::vector<std::string> names{monitors.front().first};
    if (everyMonitor)
        for (std::size_t i = 1; i < monitors.size(); ++i)
            names.push_back(monitors[i].first);
    return names;
}

// Taskbars are numbered as their monitors, 0 being the main one.
bool ShellModel::shows(std::size_t taskbar, const Window& window) const
{
    if (!window.button || (taskbar != 0 && !everyMonitor))
        return false;
    if (windowsVersion >= 0xc0 && !everyDesktop && window.desktop != desktopInUse)
        return false;
    // With a single taskbar the window's monitor does not matter, as only taskbar 0 gets this far.
    if (!everyMonitor || mode == 0)
        return true;
    // For a window on monitor 1 of three, mode 1 gives taskbars 0 and 1, mode 2 only taskbar 1.
    return window.monitor == taskbar || (mode == 1 && taskbar == 0);
}

std::vector<ShellModel::Button> ShellModel::buttonsOn(const std::string& monitor) const
{
    const std::size_t taskbar = indexOf(monitor);
    std::vector<Button> result;
    if (taskbar == monitors.size())
        return result;
    const bool combines = taskbar == 0 ? combinedNow : otherCombined;
    Button group;
    for (HWND window : order) {
        if (!shows(taskbar, state.at(window)))
            continue;
        if (combines) {
            // Gathered into the one group button, which is added after the loop and only if some
            // window is in it.
            group.windows.push_back(window);
            continue;
        }
        Button own;
        own.windows.push_back(window);
        if (!overlaysHidden() && hasEntry(window))
            own.shows = window;
        result.push_back(own);
    }
    // Entries of windows this taskbar does not show are passed over: with A then B in the stack
    // and only A in the group, the button shows A.
    if (!group.windows.empty()) {
        // The top of the stack among the group's own windows.
        for (auto it = stack.rbegin(); !overlaysHidden() && it != stack.rend() && !group.shows; ++it)
            if (std::find(group.windows.begin(), group.windows.end(), *it) != group.windows.end())
                group.shows = *it;
        result.push_back(group);
    }
    return result;
}

std::optional<ShellModel::Button> ShellModel::buttonOf(HWND window, const std::string& monitor) const
{
    // A window is in at most one button of a taskbar, so the first match is the answer; an unknown
    // monitor has no buttons and gives none.
    for (const Button& button : buttonsOn(monitor))
        if (std::find(button.windows.begin(), button.windows.end(), window) != button.windows.end())
            return button;
    return std::nullopt;
}
