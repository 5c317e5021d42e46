// SPDX-License-Identifier: MIT

#include "taskbar/taskbarsettings.h"

#include "platform/win32.h"

namespace {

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

TaskbarSettings TaskbarSettings::read()
{
    TaskbarSettings settings;
    const DWORD glom = explorerNumber(L"TaskbarGlomLevel", 0);
    settings.combined = glom != 1 && glom != 2;
    settings.smallButtons = explorerNumber(L"TaskbarSmallIcons", 0) == 1;
    settings.badgesOff = explorerNumber(L"TaskbarBadges", 1) == 0;
    return settings;
}
