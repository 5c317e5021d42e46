// SPDX-License-Identifier: MIT

// What the recording taskbar keeps of each call, shared by the recording COM
// server and the tests that read it. Plain C data: the two sides are separate
// modules with runtimes of their own.
#pragma once

#include "platform/displayscales.h"

#include <windows.h>

#include <cstdint>

// The largest picture a call keeps: the overlay at the largest scaling. A
// larger one is recorded with its size and no pixels, and reading it fails.
constexpr int kRecordedSide = largestSmallIcon;

struct RecordedCall
{
    char function[24];
    HWND window;
    int isWindow; // whether IsWindow said yes at the time of the call
    HRESULT result;
    ULONG referencesLeft; // Release
    HICON icon;           // SetOverlayIcon: the handle given, null for a clear
    int iconWidth;        // read back through GetIconInfo and GetObject at call time
    int iconHeight;
    std::uint32_t colour[kRecordedSide * kRecordedSide]; // 0xAARRGGBB, top row first
    std::uint8_t mask[kRecordedSide * 4];                // rows of ((width + 15) / 16) * 2 bytes
    int hasDescription;
    wchar_t description[64];
};

// FailOverlay: the next SetOverlayIcon answers E_FAIL, as a shell that
// refuses it; the call is recorded with that result.
enum RecorderFailure { FailClassFactory = 1, FailHrInit = 2, FailOverlay = 3 };

extern "C" {
typedef int (*RecorderCountFunction)();
typedef const RecordedCall* (*RecorderCallFunction)(int index);
typedef void (*RecorderResetFunction)();
typedef void (*RecorderFailNextFunction)(int failure);
typedef int (*RecorderLiveObjectsFunction)();
}
