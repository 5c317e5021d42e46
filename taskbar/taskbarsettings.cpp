// SPDX-License-Identifier: MIT

#include "taskbar/taskbarsettings.h"

#include "platform/win32.h"

namespace {

constexpr unsigned long kFirstWindows10Build = 10240;
constexpr unsigned long kFirstWindows11Build = 22000;
// 23H2 brought back "never" and "when the taskbar is full".
constexpr unsigned long kWindows11WithCombineChoice = 22631;

const wchar_t* const kExplorerAdvanced = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";

// The DWORD of that name, or `fallback` when it is absent or of another type.
DWORD explorerNumber(const wchar_t* name, DWORD fallback)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, kExplorerAdvanced, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return status == ERROR_SUCCESS ? value : fallback;
}

} // namespace

TaskbarSettings TaskbarSettings::read(unsigned long windowsBuild)
{
    const bool windows10 = windowsBuild >= kFirstWindows10Build;
    const bool windows11 = windowsBuild >= kFirstWindows11Build;
    TaskbarSettings settings;
    const DWORD glom = explorerNumber(L"TaskbarGlomLevel", 0);
    settings.combined = (windows11 && windowsBuild < kWindows11WithCombineChoice) || (glom != 1 && glom != 2);
    settings.smallButtons = !windows11 && explorerNumber(L"TaskbarSmallIcons", 0) == 1;
    settings.badgesOff = windows10 && explorerNumber(L"TaskbarBadges", 1) == 0;
    return settings;
}
