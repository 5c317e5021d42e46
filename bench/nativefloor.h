// SPDX-License-Identifier: MIT

#pragma once

#include "platform/win32.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <string>

// The badge's text for screen readers, as the plugin's rule has it: looked up
// for translation, and wide as the shell takes it (where wchar_t is UTF-16,
// the QString's own buffer; elsewhere converted once, here).
struct BadgeDescription
{
    QString text = QCoreApplication::translate("dokk", "Unread messages");
    std::wstring wide = sizeof(wchar_t) == sizeof(char16_t) ? std::wstring() : text.toStdWString();
    const wchar_t* get() const
    {
        if constexpr (sizeof(wchar_t) == sizeof(char16_t))
            return reinterpret_cast<const wchar_t*>(text.utf16());
        else
            return wide.c_str();
    }
};

// The native calls every badge costs the system, from buffers made once: the
// mask and colour bitmaps, the icon from them, the bitmaps freed, the icon
// handed to the shell with its text for screen readers and destroyed. The same
// calls, in the same order, as an alert's; the benchmarks' floors end with it.
inline void badgeFromBuffers(ITaskbarList3* taskbar, HWND window, int size, const std::uint8_t* mask,
                             const std::uint32_t* colour)
{
    BadgeDescription description;
    ICONINFO info{TRUE, 0, 0, CreateBitmap(size, size, 1, 1, mask), dokkCreateArgbBitmap(size, size, colour)};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    taskbar->SetOverlayIcon(window, icon, description.get());
    DestroyIcon(icon);
}

// What a repeated alert cannot do without: the kept icon handed to the shell
// again with its text for screen readers, both made before (the shell keeps
// its own copy of an overlay, and the text changes only with the language and
// the count).
inline void badgeWithKeptIcon(ITaskbarList3* taskbar, HWND window, HICON icon, const wchar_t* text)
{
    taskbar->SetOverlayIcon(window, icon, text);
}
