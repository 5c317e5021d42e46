// SPDX-License-Identifier: MIT

#pragma once

#include "platform/handles.h"

// Answers the size in pixels at which the shell draws an overlay on a window's
// button: the small-icon size at the window's DPI (16 at 100 % scaling, 20 at 125 %,
// 24 at 150 %, 32 at 200 %). Windows before 10 have no per-window DPI; there it
// is the system's small-icon size.
class OverlaySizer
{
public:
    // Finds the per-window functions of Windows 10, when the system has them.
    static OverlaySizer lookUp();

    int forWindow(HWND window) const;
    // Whether the size is the window's own (Windows 10), not the system's.
    bool perWindow() const { return dpiForWindow != nullptr; }

private:
    // GetDpiForWindow and GetSystemMetricsForDpi, as GetProcAddress hands
    // them out; overlaysizer.cpp knows their types.
    using FoundFunction = void (*)();

    FoundFunction dpiForWindow = nullptr;
    FoundFunction metricsForDpi = nullptr;
};
