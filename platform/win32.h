// SPDX-License-Identifier: MIT

// The one place that decides what the Windows API is: the real SDK on Windows,
// the simulated Windows of platform/sim everywhere else. Code calls Windows by
// its real names and includes only this header.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellscalingapi.h> // after windows.h, on which they build
#include <shobjidl.h>
#define DOKK_PLATFORM_API
#else
#include "platform/sim/api.h"
#endif

#include <cstdint>

// Qt 5 no longer converts a pixmap to a native bitmap, so we do it ourselves:
// a new 32-bit top-down colour bitmap of width x height pixels, given as
// 0xAARRGGBB words with straight (not premultiplied) alpha. The caller owns it.
DOKK_PLATFORM_API HBITMAP dokkCreateArgbBitmap(int width, int height, const std::uint32_t* argbPixels);

// The Windows version in QSysInfo::WinVersion terms (0x80 Vista, 0x90 Windows 7,
// 0xa0 8, 0xb0 8.1, 0xc0 10 and 11), which Qt 5 only answers on Windows itself.
DOKK_PLATFORM_API int dokkWindowsVersion();
// The build of that version: 19045 for Windows 10 22H2; Windows 11 is
// version 10.0 too, told by its builds from 22000. 0 when it cannot be known.
DOKK_PLATFORM_API unsigned long dokkWindowsBuild();
