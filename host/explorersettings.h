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
    // A choice that writes another value than its row's: "taskbar displays
    // primary" is MMTaskbarEnabled 0, whatever MMTaskbarMode says.
    const wchar_t* otherName = nullptr;
};

struct TaskbarSetting
{
    const char* word;                // "taskbar combine ..."
    const wchar_t* name;             // the registry value
    std::uint32_t absent;            // what Explorer takes when the value is absent: Windows' default
    TaskbarSettingChoice choices[4]; // unused ones have a null word
    // A value the row's own choices set to 1 besides: "taskbar displays all"
    // is a taskbar on every monitor (MMTaskbarEnabled 1) showing every button.
    const wchar_t* switchedOn = nullptr;
};

inline constexpr TaskbarSetting taskbarSettings[] = {
    // TaskbarGlomLevel: always combine, combine when the taskbar is full, never.
    {"combine", L"TaskbarGlomLevel", 0, {{"always", 0}, {"full", 1}, {"never", 2}}},
    // TaskbarSmallIcons: 1 is small buttons.
    {"buttons", L"TaskbarSmallIcons", 0, {{"small", 1}, {"large", 0}, {nullptr, 0}}},
    // TaskbarBadges (Windows 10 and 11): 0 is badges off.
    {"badges", L"TaskbarBadges", 1, {{"on", 1}, {"off", 0}, {nullptr, 0}}},
    // Taskbars on several monitors (Windows 8 and later): one on the main
    // monitor (MMTaskbarEnabled 0), or one on every monitor showing a button
    // on every taskbar, on the main one and the window's own, or on the
    // window's own only (MMTaskbarMode 0, 1, 2).
    {"displays",
     L"MMTaskbarMode",
     0,
     {{"primary", 0, L"MMTaskbarEnabled"}, {"all", 0}, {"main", 1}, {"own", 2}},
     L"MMTaskbarEnabled"},
    // MMTaskbarGlomLevel: the other taskbars' combining, as TaskbarGlomLevel.
    {"other-combine", L"MMTaskbarGlomLevel", 0, {{"always", 0}, {"full", 1}, {"never", 2}}},
    // VirtualDesktopTaskbarFilter (Windows 10 and later): 1 the desktop in use's buttons, 0 every desktop's.
    {"desktops", L"VirtualDesktopTaskbarFilter", 1, {{"current", 1}, {"all", 0}}},
};

// Explorer's values under winsim::kTaskbarSettingsKey that a scenario may
// write as a registry editor or a tweak script does, without a broadcast
// (`regedit NAME VALUE|absent`): those above, Windows 11's own smaller
// buttons, IconSizePreference, and whether there is a taskbar on every
// monitor, MMTaskbarEnabled.
inline constexpr const char* explorerValues[] = {
    "TaskbarGlomLevel", "TaskbarSmallIcons", "TaskbarBadges",      "IconSizePreference",
    "MMTaskbarEnabled", "MMTaskbarMode",     "MMTaskbarGlomLevel", "VirtualDesktopTaskbarFilter"};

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
