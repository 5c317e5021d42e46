// SPDX-License-Identifier: MIT

#pragma once

#include "platform/handles.h"

#include <memory>

// Answers the size in pixels at which the shell draws an overlay on a window's
// button: the small-icon size at the DPI of the window's monitor (the sizes at
// each scaling are in platform/displayscales.h). Windows 10 (1607) answers it
// for the window itself; from Windows 8.1 each monitor has its DPI, and the
// system's small icon is brought to it; before 8.1 there is one DPI, and the
// size is the system's small icon.
class OverlaySizer
{
public:
    // Finds the functions that Windows may lack: those of Windows 10 (1607)
    // in user32.dll, or else shcore.dll's of Windows 8.1.
    static OverlaySizer lookUp();
    OverlaySizer(OverlaySizer&&) noexcept;
    OverlaySizer& operator=(OverlaySizer&&) noexcept;
    ~OverlaySizer();

    // Asked when the window's badge is drawn: it follows the window to the
    // monitor it is on now.
    int forWindow(HWND window) const;
    // Whether the size follows nothing but the window's DPI (Windows 10
    // 1607): otherwise the system's small icon counts too, and a change of
    // the system's settings or displays changes every window's.
    bool perWindow() const;

private:
    struct Functions; // overlaysizer.cpp: each found function by its own type
    OverlaySizer();
    std::unique_ptr<Functions> found;
};
