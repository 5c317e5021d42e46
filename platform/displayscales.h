// SPDX-License-Identifier: MIT

// The display scalings a user can pick in Windows' settings, with their dots
// per inch and the small-icon size at which the shell draws overlays there.
// The one list of them: the simulated Windows, the host stand-in, its
// scenario language and pictures, and the tools read it. Tests that check a
// size write the expected one out themselves.
#pragma once

#include <iterator>

struct DisplayScale
{
    int percent;
    int dpi;
    int smallIcon; // SM_CXSMICON at that DPI
};

inline constexpr DisplayScale displayScales[] = {
    {100, 96, 16}, {125, 120, 20}, {150, 144, 24}, {175, 168, 28}, {200, 192, 32},
};

inline constexpr int largestSmallIcon = displayScales[std::size(displayScales) - 1].smallIcon;

inline constexpr const DisplayScale* displayScaleOf(int percent)
{
    for (const DisplayScale& scale : displayScales)
        if (scale.percent == percent)
            return &scale;
    return nullptr;
}

inline constexpr bool isOverlaySize(int size)
{
    for (const DisplayScale& scale : displayScales)
        if (scale.smallIcon == size)
            return true;
    return false;
}
