// SPDX-License-Identifier: MIT

#include "taskbar/taskbarsettings.h"

#include "platform/win32.h"

namespace {

// Windows 8 brought a taskbar on every monitor.
constexpr unsigned long kFirstWindows8Build = 9200;
constexpr unsigned long kFirstWindows10Build = 10240;
constexpr unsigned long kFirstWindows11Build = 22000;
// 23H2 brought back "never" and "when the taskbar is full".
constexpr unsigned long kWindows11WithCombineChoice = 22631;

const wchar_t* const kExplorerAdvanced = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";

// The DWORD of that name, or `fallback` when it is absent, of another type,
// or a REG_DWORD of another length than four bytes: RegGetValueW hands over
// such a value's bytes and their count, and Explorer takes it for no number.
DWORD explorerNumber(const wchar_t* name, DWORD fallback)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, kExplorerAdvanced, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return status == ERROR_SUCCESS && size == sizeof value ? value : fallback;
}

// A combine level: 1 (when full) and 2 (never) keep each window's button;
// 0, an absent value and every number Windows does not know combine.
bool combines(const wchar_t* name)
{
    const DWORD level = explorerNumber(name, 0);
    return level != 1 && level != 2;
}

} // namespace

TaskbarSettings TaskbarSettings::read(unsigned long windowsBuild)
{
    const bool windows8 = windowsBuild >= kFirstWindows8Build;
    const bool windows10 = windowsBuild >= kFirstWindows10Build;
    const bool windows11 = windowsBuild >= kFirstWindows11Build;
    const bool alwaysCombined = windows11 && windowsBuild < kWindows11WithCombineChoice;
    TaskbarSettings settings;
    settings.combined = alwaysCombined || combines(L"TaskbarGlomLevel");
    if (windows8) {
        settings.otherTaskbarsCombined = alwaysCombined || combines(L"MMTaskbarGlomLevel");
        // MMTaskbarEnabled 0 is one taskbar; 1, absent or a number Windows
        // does not know, one on every monitor. MMTaskbarMode 0 and 1 show
        // every button on the main taskbar, and so does a number it does
        // not know (its default is 0).
        settings.ownTaskbarOnly =
            explorerNumber(L"MMTaskbarEnabled", 1) != 0 && explorerNumber(L"MMTaskbarMode", 0) == 2;
    }
    settings.smallButtons = !windows11 && explorerNumber(L"TaskbarSmallIcons", 0) == 1;
    settings.badgesOff = windows10 && explorerNumber(L"TaskbarBadges", 1) == 0;
    return settings;
}
