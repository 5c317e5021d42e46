#pragma once

#include <windows_api.h>

#include <cstdint>

// The native calls every badge costs the system, from buffers made once: the
// mask and colour bitmaps, the icon from them, the bitmaps freed, the icon
// handed to the shell and destroyed. The same calls, in the same order, as an
// alert's; the benchmarks' floors end with it.
inline void badgeFromBuffers(ITaskbarList3* taskbar, HWND window, int size, const std::uint8_t* mask,
                             const std::uint32_t* colour)
{
    ICONINFO info{TRUE, 0, 0, CreateBitmap(size, size, 1, 1, mask), dokkCreateArgbBitmap(size, size, colour)};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    taskbar->SetOverlayIcon(window, icon, L"Unread messages");
    DestroyIcon(icon);
}
