// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>

// The user's taskbar settings that a scenario can switch, as Explorer keeps
// them: a DWORD each under winsim::kTaskbarSettingsKey. A new setting is a new
// row; the scenario language and the messenger read this table.
struct TaskbarSettingChoice
{
    const char* word; // as a scenario says it
    std::uint32_t value;
};

struct TaskbarSetting
{
    const char* word;                // "taskbar combine ..."
    const wchar_t* name;             // the registry value
    std::uint32_t absent;            // what Explorer takes when the value is absent: Windows' default
    TaskbarSettingChoice choices[3]; // unused ones have a null word
};

inline constexpr TaskbarSetting taskbarSettings[] = {
    // TaskbarGlomLevel: always combine, combine when the taskbar is full, never.
    {"combine", L"TaskbarGlomLevel", 0, {{"always", 0}, {"full", 1}, {"never", 2}}},
    // TaskbarSmallIcons: 1 is small buttons.
    {"buttons", L"TaskbarSmallIcons", 0, {{"small", 1}, {"large", 0}, {nullptr, 0}}},
    // TaskbarBadges (Windows 10 and 11): 0 is badges off.
    {"badges", L"TaskbarBadges", 1, {{"on", 1}, {"off", 0}, {nullptr, 0}}},
};

// Explorer's values under winsim::kTaskbarSettingsKey that a scenario may
// write as a registry editor or a tweak script does, without a broadcast
// (`regedit NAME VALUE|absent`): the three above, and Windows 11's own
// smaller buttons, IconSizePreference.
inline constexpr const char* explorerValues[] = {"TaskbarGlomLevel", "TaskbarSmallIcons", "TaskbarBadges",
                                                 "IconSizePreference"};

// A setting a scenario switches is one it may write by hand too.
constexpr bool sameName(const wchar_t* wide, const char* narrow)
{
    for (; *wide && *narrow; ++wide, ++narrow)
        if (*wide != wchar_t(*narrow))
            return false;
    return !*wide && !*narrow;
}

constexpr bool everySettingIsAnExplorerValue()
{
    for (const TaskbarSetting& setting : taskbarSettings) {
        bool found = false;
        for (const char* value : explorerValues)
            found = found || sameName(setting.name, value);
        if (!found)
            return false;
    }
    return true;
}
static_assert(
    everySettingIsAnExplorerValue(),
    "every row of taskbarSettings needs its registry value in explorerValues (host/explorersettings.h)");
