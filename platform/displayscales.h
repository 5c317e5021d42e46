// SPDX-License-Identifier: MIT

// The display scalings a user can pick in Windows' settings, with their dots
// per inch and the small-icon size at which the shell draws overlays there.
// The one list of them: the simulated Windows, the host stand-in, its
// scenario language and pictures, the recording taskbar and the tools read
// it, and the conformance program holds Windows to it. Tests that check a
// size write the expected one out themselves. A new scaling is a row here,
// and then the host's "message" icon at its size (host/icons) and the counted
// badges' reference pictures (tests/data/badges): tst_dokkhost's
// everyDisplayScaleHasItsPictures fails, naming them, until they are there.
#pragma once

#include <iterator>

// The DPI of a scaling: 96 at 100 %.
constexpr int dpiAtPercent(int percent)
{
    return 96 * percent / 100;
}

// Windows' small icon (SM_CXSMICON) at a DPI: 16 px at 96 dpi, grown with the
// DPI and rounded as MulDiv rounds.
constexpr int smallIconAtDpi(int dpi)
{
    return (16 * dpi + 48) / 96;
}

struct DisplayScale
{
    int percent;
    int dpi;
    int smallIcon; // SM_CXSMICON at that DPI
};

constexpr DisplayScale displayScaleAt(int percent)
{
    return {percent, dpiAtPercent(percent), smallIconAtDpi(dpiAtPercent(percent))};
}

inline constexpr DisplayScale displayScales[] = {
    displayScaleAt(100), displayScaleAt(125), displayScaleAt(150), displayScaleAt(175), displayScaleAt(200),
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

// The rows rise, so that the last one's small icon is the largest.
constexpr bool scalesRise()
{
    for (std::size_t i = 1; i < std::size(displayScales); ++i)
        if (displayScales[i].percent <= displayScales[i - 1].percent)
            return false;
    return true;
}
static_assert(scalesRise(),
              "displayScales (platform/displayscales.h) from the smallest scaling to the largest");
