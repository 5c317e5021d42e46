// SPDX-License-Identifier: MIT

// The simulated Windows' registry of the current user, read with RegGetValueW,
// and Explorer's taskbar settings, which live there.

#include "platform/sim/machine.h"

#include <cstring>
#include <cwctype>

namespace winsim {

const wchar_t* const kTaskbarSettingsKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";

std::wstring registryName(const std::wstring& name)
{
    std::wstring folded = name;
    for (wchar_t& c : folded)
        c = static_cast<wchar_t>(std::towlower(c));
    return folded;
}

namespace {

void setValue(const std::wstring& key, const std::wstring& name, DWORD type, const void* data,
              std::size_t size)
{
    RegistryValue value;
    value.type = type;
    value.data.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    machine().registry[registryName(key)][registryName(name)] = value;
}

const RegistryValue* findValue(const std::wstring& key, const std::wstring& name)
{
    Machine& m = machine();
    auto found = m.registry.find(registryName(key));
    if (found == m.registry.end())
        return nullptr;
    auto value = found->second.find(registryName(name));
    return value == found->second.end() ? nullptr : &value->second;
}

// Explorer's reading of one of its DWORDs; anything else is its default.
DWORD explorerDword(const wchar_t* name, DWORD fallback)
{
    return registryDword(kTaskbarSettingsKey, name).value_or(fallback);
}

} // namespace

void setRegistryDword(const std::wstring& key, const std::wstring& name, DWORD value)
{
    setValue(key, name, REG_DWORD, &value, sizeof value);
}

void setRegistryString(const std::wstring& key, const std::wstring& name, const std::wstring& value)
{
    // Stored as Windows stores REG_SZ: UTF-16 with its terminating zero.
    std::vector<std::uint16_t> units(value.begin(), value.end());
    units.push_back(0);
    setValue(key, name, REG_SZ, units.data(), units.size() * sizeof(std::uint16_t));
}

void setRegistryValue(const std::wstring& key, const std::wstring& name, DWORD type,
                      const std::vector<std::uint8_t>& bytes)
{
    setValue(key, name, type, bytes.data(), bytes.size());
}

void deleteRegistryValue(const std::wstring& key, const std::wstring& name)
{
    Machine& m = machine();
    auto found = m.registry.find(registryName(key));
    if (found != m.registry.end())
        found->second.erase(registryName(name));
}

ExplorerSettings explorerReads()
{
    const Machine& m = machine();
    const bool windows10 = m.version >= 0xc0;
    const bool windows11 = windows10 && m.build >= kFirstWindows11Build;
    ExplorerSettings now;
    // TaskbarGlomLevel 1 combines only when the taskbar is full, which the
    // simulated one never is; a level Explorer does not know is its default.
    // Windows 11 before 23H2 offers no choice: always combined.
    const DWORD glom = explorerDword(L"TaskbarGlomLevel", 0);
    now.combined = (windows11 && m.build < 22631) || (glom != 1 && glom != 2);
    // Windows 11's taskbar does not read TaskbarSmallIcons; its own smaller
    // buttons keep their overlays.
    now.smallButtons = !windows11 && explorerDword(L"TaskbarSmallIcons", 0) == 1;
    if (windows11)
        now.iconSizePreference = registryDword(kTaskbarSettingsKey, L"IconSizePreference");
    // "Show badges on taskbar buttons" came with Windows 10.
    now.badgesOff = windows10 && explorerDword(L"TaskbarBadges", 1) == 0;
    // Taskbars on several monitors came with Windows 8, virtual desktops with
    // Windows 10; a number Explorer does not know is its default.
    if (m.version >= 0xa0) {
        now.taskbarOnEveryMonitor = explorerDword(L"MMTaskbarEnabled", 1) != 0;
        const DWORD mode = explorerDword(L"MMTaskbarMode", 0);
        now.otherTaskbarsShow = mode <= 2 ? mode : 0;
        const DWORD otherGlom = explorerDword(L"MMTaskbarGlomLevel", 0);
        now.otherTaskbarsCombined = (windows11 && m.build < 22631) || (otherGlom != 1 && otherGlom != 2);
    } else {
        now.taskbarOnEveryMonitor = false;
    }
    now.everyDesktop = windows10 && explorerDword(L"VirtualDesktopTaskbarFilter", 1) == 0;
    return now;
}

std::optional<DWORD> registryDword(const std::wstring& key, const std::wstring& name)
{
    const RegistryValue* value = findValue(key, name);
    if (!value || value->type != REG_DWORD || value->data.size() != sizeof(DWORD))
        return std::nullopt;
    DWORD number;
    std::memcpy(&number, value->data.data(), sizeof number);
    return number;
}

bool taskbarSettingsWaitForExplorer()
{
    const ExplorerSettings written = explorerReads();
    const ExplorerSettings& applied = machine().explorer;
    return written.combined != applied.combined || written.smallButtons != applied.smallButtons ||
           written.badgesOff != applied.badgesOff ||
           written.taskbarOnEveryMonitor != applied.taskbarOnEveryMonitor ||
           written.otherTaskbarsShow != applied.otherTaskbarsShow ||
           written.otherTaskbarsCombined != applied.otherTaskbarsCombined ||
           written.everyDesktop != applied.everyDesktop;
}

void takeExplorerSettings()
{
    Machine& m = machine();
    const ExplorerSettings now = explorerReads();
    const bool hidingNow = now.smallButtons || now.badgesOff;
    const bool hidingBefore = m.explorer.smallButtons || m.explorer.badgesOff;
    // Undocumented, so the harder case: what was set before a switch that
    // hides overlays is gone for good.
    if (hidingNow && !hidingBefore)
        for (auto& entry : m.windows)
            m.dropOverlay(entry.first);
    m.explorer = now;
}

std::vector<HWND> applyTaskbarSettings()
{
    Machine& m = machine();
    takeExplorerSettings();
    std::vector<HWND> told;
    for (const auto& entry : m.windows)
        told.push_back(entry.first);
    return told;
}

} // namespace winsim

using namespace winsim;

extern "C" {

LSTATUS RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags, LPDWORD pdwType,
                     void* pvData, LPDWORD pcbData)
{
    Machine& m = machine();
    const std::string shown = narrow(lpSubKey) + "\\" + narrow(lpValue);
    auto done = [&](LSTATUS status) {
        return static_cast<LSTATUS>(
            m.record("RegGetValueW", {reinterpret_cast<std::uintptr_t>(hkey), dwFlags}, status, shown));
    };
    if (hkey != HKEY_CURRENT_USER || (pvData && !pcbData))
        return done(ERROR_INVALID_PARAMETER);
    const RegistryValue* value = findValue(lpSubKey ? lpSubKey : L"", lpValue ? lpValue : L"");
    if (!value)
        return done(ERROR_FILE_NOT_FOUND);
    // The value is read first and its type checked after, so a refused one
    // still tells its type and size, and the bytes that fit are written: the
    // RegGetValue page leaves the buffer undefined on failure, and Wine
    // writes them (the conformance program holds the type and the size to it).
    if (pdwType)
        *pdwType = value->type;
    const DWORD size = static_cast<DWORD>(value->data.size());
    LSTATUS status = ERROR_SUCCESS;
    if (pcbData) {
        const DWORD room = *pcbData;
        *pcbData = size;
        if (pvData && room < size)
            status = ERROR_MORE_DATA;
        else if (pvData && size) // an empty value has no bytes to copy
            std::memcpy(pvData, value->data.data(), size);
    }
    // The RegGetValue page: a value of a type the flags do not allow is
    // refused, whatever its bytes would read as; each type has its own flag,
    // and RRF_RT_ANY lifts the restriction. RRF_RT_REG_DWORD takes REG_DWORD
    // alone: not a REG_BINARY, REG_QWORD or REG_DWORD_BIG_ENDIAN.
    DWORD allowed = 0;
    switch (value->type) {
    case REG_NONE:
        allowed = RRF_RT_REG_NONE;
        break;
    case REG_SZ:
        allowed = RRF_RT_REG_SZ;
        break;
    case REG_EXPAND_SZ:
        allowed = RRF_RT_REG_EXPAND_SZ;
        break;
    case REG_BINARY:
        allowed = RRF_RT_REG_BINARY;
        break;
    case REG_DWORD:
        allowed = RRF_RT_REG_DWORD;
        break;
    case REG_MULTI_SZ:
        allowed = RRF_RT_REG_MULTI_SZ;
        break;
    case REG_QWORD:
        allowed = RRF_RT_REG_QWORD;
        break;
    default:
        break;
    }
    const DWORD restriction = dwFlags & RRF_RT_ANY;
    if (restriction != RRF_RT_ANY && !(dwFlags & allowed))
        status = ERROR_UNSUPPORTED_TYPE;
    // RRF_RT_DWORD and RRF_RT_QWORD restrict to values of 32 and 64 bits: a
    // REG_BINARY of another length is refused (Wine agrees). A REG_DWORD's
    // length is not checked, under any flag: the page restricts its type
    // alone, Wine hands over the bytes that fit with their count, and a
    // reader that takes two bytes for a number misreads it.
    const DWORD bits = restriction == RRF_RT_DWORD ? 4 : restriction == RRF_RT_QWORD ? 8 : 0;
    if (status != ERROR_UNSUPPORTED_TYPE && value->type == REG_BINARY && bits && size != bits)
        status = ERROR_DATATYPE_MISMATCH;
    return done(status);
}

} // extern "C"
