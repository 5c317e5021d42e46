// SPDX-License-Identifier: MIT

// The simulated Windows' virtual desktops (Windows 10 and later): the
// desktop in use, and the one each window is on.

#include "platform/sim/machine.h"

namespace winsim {
namespace {

constexpr int kWindows10 = 0xc0;

bool isDesktop(int desktop)
{
    return desktop >= 1 && desktop <= kDesktops && machine().version >= kWindows10;
}

} // namespace

bool moveToDesktop(HWND handle, int desktop)
{
    Window* window = machine().window(handle);
    if (!window || !isDesktop(desktop))
        return false;
    // Moved by the user in Task View, or by a program through
    // IVirtualDesktopManager: no message tells the window.
    window->desktop = desktop;
    return true;
}

bool switchDesktop(int desktop)
{
    if (!isDesktop(desktop))
        return false;
    machine().desktopInUse = desktop; // announced to no program
    return true;
}

int desktopInUse()
{
    return machine().desktopInUse;
}

int desktopOf(HWND handle)
{
    const Window* window = machine().window(handle);
    return window ? window->desktop : 0;
}

} // namespace winsim
