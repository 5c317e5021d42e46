// SPDX-License-Identifier: MIT

// The simulated Windows' machine: its state, the environment it boots from,
// and what tests and the host stand-in may see and change of it.

#include "platform/sim/machine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>

namespace winsim {
namespace {

// The versions by name, with the build each answers unless told another:
// the last of each.
struct NamedVersion
{
    const char* name;
    // Compared with >= in buildOf, so a larger number must mean a later Windows.
    int version;
    DWORD build;
};
// Rows must stay in ascending version order, because buildOf keeps the last one that matches. "10"
// and "11" share 0xc0 and differ only in build.
constexpr NamedVersion kNamedVersions[] = {{"vista", 0x80, 6002},
                                           {"7", 0x90, 7601},
                                           {"8", 0xa0, 9200},
                                           {"8.1", 0xb0, 9600},
                                           {"10", 0xc0, kWindows10Build},
                                           {"11", 0xc0, kWindows11Build}};

// The build a version answers by itself: its last.
DWORD buildOf(int version)
{
    // Answered before the loop, which would otherwise run on to the "11" row, also 0xc0, and give
    // Windows 11's build.
    if (version >= 0xc0)
        return kWindows10Build;
    DWORD build = 2600; // Windows XP's
    // A number between two rows takes the lower row's build: 0xa5 passes vista, 7 and 8 but not
    // 8.1, so it gets 9200. Below 0x80 no row matches and 2600 stands.
    for (const NamedVersion& entry : kNamedVersions)
        if (version >= entry.version)
            build = entry.build;
    return build;
}

// An unset, empty or unreadable variable leaves 0xc0 with build 0, which buildOf turns into
// Windows 10's build.
void versionFromEnvironment(Machine& m)
{
    int version = 0xc0;
    DWORD build = 0;
    const char* text = std::getenv("DOKK_SIM_WINVER");
    if (text && *text && !parseWindowsVersion(text, &version, &build))
        std::fprintf(
            stderr,
            "simulated Windows: DOKK_SIM_WINVER=%s is not a version (vista, 7, 8, 8.1, 10, 11 or 0xNN); "
            "running as Windows 10\n",
            text);
    m.version = version;
    m.build = build ? build : buildOf(version);
}

// Only ever switches failures on; a caller that wants a fresh start clears the array first, as
// reset does.
void failuresFromEnvironment(bool* permanent)
{
    const char* text = std::getenv("DOKK_SIM_FAIL");
    if (!text)
        return;
    std::stringstream list(text);
    std::string name;
    // Names are matched untrimmed: "taskbar,,icon" sets two failures and skips the empty name
    // silently, while " icon" with its space is reported and ignored.
    while (std::getline(list, name, ',')) {
        Failure kind;
        if (parseFailure(name, &kind))
            permanent[static_cast<int>(kind)] = true;
        else if (!name.empty())
            std::fprintf(stderr,
                         "simulated Windows: DOKK_SIM_FAIL names '%s', which is none of taskbar, hrinit, "
                         "bitmap, icon; ignored\n",
                         name.c_str());
    }
}

} // namespace

Machine& machine()
{
    // Built on the first call. The helpers get *m as an argument because calling machine() again
    // while this static is being initialised would be undefined.
    static Machine* instance = [] {
        auto* m = new Machine; // never freed: modules may still call in at exit
        versionFromEnvironment(*m);
        failuresFromEnvironment(m->permanentFailures);
        return m;
    }();
    return *instance;
}

// One bit per pixel, the leftmost in the byte's highest bit: x = 10 reads byte 1 of the row,
// shifted right by 5. Coordinates are not checked, so the caller keeps them inside the bitmap.
bool Bitmap::maskBit(int x, int y) const
{
    std::uint8_t byte = bits[static_cast<std::size_t>(y) * widthBytes + x / 8];
    return (byte >> (7 - x % 8)) & 1;
}

// Four bytes per pixel, blue first and alpha last: 10 20 30 ff in memory gives 0xff302010. As in
// maskBit, the caller keeps x and y in range.
std::uint32_t Bitmap::argb(int x, int y) const
{
    const std::uint8_t* p = &bits[static_cast<std::size_t>(y) * widthBytes + x * 4];
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// Returns the machine to its starting state, except that nextHandle carries on: handles from
// before the reset are still recognised as freed and cannot name a new object.
void reset()
{
    Machine& m = machine();
    // The list's end is read afresh on each pass, since the loop relies on retire to take the
    // object off taskbarObjects.
    while (!m.taskbarObjects.empty())
        m.retire(m.taskbarObjects.back());
    m.bitmaps.clear();
    m.icons.clear();
    m.iconsGivenToTheShell.clear();
    m.windows.clear();
    m.overlayOrder.clear();
    m.registry.clear();
    m.calls.clear();
    m.sentMessages.clear();
    m.staleUses = 0;
    m.registeredMessages.clear();
    // The list must never be empty, as systemScale reads its front. Windows hold indexes into it,
    // and they are already gone by now.
    m.monitors = {Monitor{"primary", 100}};
    m.desktopInUse = 1;
    m.elevated = false;
    m.hiddenFunctions.clear();
    m.shcoreLoads = 0;
    m.screenContexts.clear();
    std::fill(std::begin(m.pendingFailures), std::end(m.pendingFailures), 0);
    std::fill(std::begin(m.permanentFailures), std::end(m.permanentFailures), false);
    std::fill(std::begin(m.failuresMade), std::end(m.failuresMade), 0);
    versionFromEnvironment(m);
    failuresFromEnvironment(m.permanentFailures);
    // Must follow the registry's clearing and the version's reading, because what Explorer reads
    // depends on both.
    m.explorer = explorerReads(); // of an empty registry: Windows' defaults
}

// The reference is to the live log: calls recorded later appear in it, and clearCalls or reset
// empties it under the holder.
const std::vector<Call>& calls()
{
    return machine().calls;
}
// Empties both logs only; failuresMade and staleUses keep counting until reset.
void clearCalls()
{
    machine().calls.clear();
    machine().sentMessages.clear();
}

const std::vector<SentMessage>& sentMessages()
{
    return machine().sentMessages;
}

// Requests add up: 2 and then 1 make the next three attempts fail. While failAlways is on for the
// same kind, shouldFail answers from that and uses none of these up.
void failNext(Failure kind, int times)
{
    machine().pendingFailures[static_cast<int>(kind)] += times;
}
// Switching off also cancels a failure set by DOKK_SIM_FAIL, until reset reads the variable again.
// Failures still pending from failNext remain.
void failAlways(Failure kind, bool on)
{
    machine().permanentFailures[static_cast<int>(kind)] = on;
}

// The match is exact, in lower case; on false *kind is left unset, so callers must not read it.
bool parseFailure(const std::string& name, Failure* kind)
{
    static const std::pair<const char*, Failure> names[] = {{"taskbar", Failure::Taskbar},
                                                            {"hrinit", Failure::HrInit},
                                                            {"bitmap", Failure::Bitmap},
                                                            {"icon", Failure::Icon}};
    for (const auto& entry : names)
        if (name == entry.first) {
            *kind = entry.second;
            return true;
        }
    return false;
}

// A build of 0 asks for the version's own, from buildOf. The version is stored before Explorer's
// settings are taken, since they are read according to it.
void setWindowsVersion(int version, DWORD build)
{
    Machine& m = machine();
    m.version = version;
    m.build = build ? build : buildOf(version);
    takeExplorerSettings(); // as at a boot
}

int windowsVersion()
{
    return machine().version;
}

DWORD windowsBuild()
{
    return machine().build;
}

int failuresMade(Failure kind)
{
    return machine().failuresMade[static_cast<int>(kind)];
}

void hideFunction(const std::string& name)
{
    machine().hiddenFunctions.insert(name);
}

// Tries the names first, then a hex number. On failure *version keeps the caller's value, which
// versionFromEnvironment uses as its default, but *build is already 0.
bool parseWindowsVersion(const std::string& text, int* version, DWORD* build)
{
    for (const NamedVersion& entry : kNamedVersions)
        if (text == entry.name) {
            *version = entry.version;
            if (build)
                *build = entry.build;
            return true;
        }
    // A hex version names no build; 0 tells the caller to ask buildOf.
    if (build)
        *build = 0;
    // 0x and one to four hex digits, nothing else: strtol alone would take
    // "0x0x90" or "0x 10".
    if (text.size() < 3 || text.size() > 6 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return false;
    // The cast matters: isxdigit is undefined for a negative char. With at most four digits the
    // value cannot pass 0xffff, so it fits an int.
    for (std::size_t i = 2; i < text.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    *version = static_cast<int>(std::strtol(text.c_str() + 2, nullptr, 16));
    return true;
}

int liveBitmaps()
{
    return static_cast<int>(machine().bitmaps.size());
}
int liveIcons()
{
    return static_cast<int>(machine().icons.size());
}
int liveIconsGivenToTheShell()
{
    const Machine& m = machine();
    // The set keeps icons after they are destroyed, so only those still in m.icons count. Handles
    // are never reused, so a dead one cannot match a newer icon.
    return static_cast<int>(std::count_if(m.iconsGivenToTheShell.begin(), m.iconsGivenToTheShell.end(),
                                          [&m](std::uintptr_t icon) { return m.icons.count(icon) != 0; }));
}
int loadedLibraries()
{
    return machine().shcoreLoads;
}

int liveScreenContexts()
{
    return int(machine().screenContexts.size());
}

int liveTaskbarObjects()
{
    return static_cast<int>(machine().taskbarObjects.size());
}
int staleHandleUses()
{
    return machine().staleUses;
}

// Hands out a copy, which stays valid after the bitmap is deleted; an unknown or freed handle
// gives nullopt.
std::optional<Bitmap> bitmap(HBITMAP handle)
{
    auto found = machine().bitmaps.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == machine().bitmaps.end())
        return std::nullopt;
    return found->second;
}

std::optional<IconImage> icon(HICON handle)
{
    auto found = machine().icons.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == machine().icons.end())
        return std::nullopt;
    return found->second;
}

// A handle already in use is started over: title, overlay, message filter and minimised state are
// all replaced.
void createWindow(HWND handle, const std::string& title, bool shown)
{
    Machine& m = machine();
    Window made;
    made.title = title;
    made.shown = shown;
    made.button = shown;
    made.scalePercent = m.systemScale(); // new windows appear on the main monitor
    // 0 marks a window never shown; setVisibility gives it a desktop when it first appears.
    made.desktop = shown ? m.desktopInUse : 0;
    // Overwriting the window would clear its overlay but leave the handle in overlayOrder, so it
    // is taken out here first.
    m.dropOverlay(handle);
    // Assigned in place, so the window keeps its position in the list that windows() returns.
    if (Window* existing = m.window(handle))
        *existing = made;
    else
        m.windows.emplace_back(handle, made);
}

void destroyWindow(HWND handle)
{
    Machine& m = machine();
    m.dropOverlay(handle);
    auto& list = m.windows;
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == handle; }),
        list.end());
}

bool isWindow(HWND handle)
{
    return machine().window(handle) != nullptr;
}

bool isShown(HWND handle)
{
    Window* window = machine().window(handle);
    return window && window->shown;
}

bool isMinimized(HWND handle)
{
    Window* window = machine().window(handle);
    // Hiding leaves the minimised flag set, so a hidden window must be ruled out by shown.
    return window && window->shown && window->minimized;
}

bool Machine::setVisibility(HWND handle, int command)
{
    Window* entry = window(handle);
    if (!entry)
        return false;
    // Kept for the comparison after the switch: minimising a visible window changes its state but
    // not its visibility, so it returns false and sends no WM_SHOWWINDOW.
    const bool wasShown = entry->shown;
    switch (command) {
    case SW_HIDE:
        entry->shown = false;
        entry->button = false; // and the entry leaves the group's stack with it
        dropOverlay(handle);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        // Minimising a hidden window also makes it visible, so it gets a button and the message
        // below.
        entry->shown = entry->minimized = true;
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWMAXIMIZED:
    case SW_SHOWDEFAULT:
        entry->shown = true;
        entry->minimized = false;
        break;
    default: // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE: as it was, minimised or not
        entry->shown = true;
        break;
    }
    // Showing a window that is already visible stops here, so a button removed earlier does not
    // come back that way.
    if (wasShown == entry->shown)
        return false;
    // A new button, whatever DeleteTab said of the one before: reports differ
    // on whether Windows remembers, and forgetting is the harder case. A
    // window shown for the first time opens on the desktop in use; one shown
    // again comes back on the desktop it was on.
    if (entry->shown) {
        entry->button = true;
        if (!entry->desktop)
            entry->desktop = desktopInUse;
    }
    sentMessages.push_back(SentMessage{handle, WM_SHOWWINDOW, WPARAM(entry->shown ? TRUE : FALSE), 0});
    return true;
}

// An unknown handle or an already visible window gives a default ButtonMade and no
// TaskbarButtonCreated, though a minimised window is still restored.
ButtonMade showWindow(HWND handle)
{
    Machine& m = machine();
    ButtonMade made;
    if (!m.window(handle))
        return made;
    made.showMessageSent = m.setVisibility(handle, SW_SHOWNORMAL);
    if (!made.showMessageSent)
        return made;
    made.buttonCreatedMessage = RegisterWindowMessageW(L"TaskbarButtonCreated");
    // Removes just the last entry, so nothing else may be recorded between the registration and
    // this line.
    m.calls.pop_back(); // the shell's own call, not the process's
    made.reached = messageReaches(handle, made.buttonCreatedMessage);
    return made;
}

// False means either no such window or one already hidden.
bool hideWindow(HWND handle)
{
    return machine().setVisibility(handle, SW_HIDE);
}

// Unlike hideWindow, true says only that the window exists, even if it was minimised already.
bool minimizeWindow(HWND handle)
{
    Machine& m = machine();
    if (!m.window(handle))
        return false;
    m.setVisibility(handle, SW_MINIMIZE);
    return true;
}

bool hasButton(HWND handle)
{
    Window* window = machine().window(handle);
    return window && window->button;
}

std::string windowTitle(HWND handle)
{
    Window* window = machine().window(handle);
    return window ? window->title : std::string();
}

// A copy in list order, so a caller may create or destroy windows while going through it.
std::vector<HWND> windows()
{
    std::vector<HWND> result;
    for (const auto& entry : machine().windows)
        result.push_back(entry.first);
    return result;
}

// What was last set on this window, whether or not the group is showing it; the one shown is the
// last in overlayOrder.
std::optional<IconImage> overlay(HWND handle)
{
    Window* window = machine().window(handle);
    return window ? window->overlay : std::nullopt;
}

std::optional<std::wstring> overlayDescription(HWND handle)
{
    Window* window = machine().window(handle);
    return window && window->overlay ? window->overlayDescription : std::nullopt;
}

bool overlaysHidden()
{
    const ExplorerSettings& explorer = machine().explorer;
    // iconSizePreference is left out on purpose: Windows 11's smaller buttons still show overlays.
    return explorer.smallButtons || explorer.badgesOff;
}

std::optional<DWORD> iconSizePreference()
{
    return machine().explorer.iconSizePreference;
}

} // namespace winsim
