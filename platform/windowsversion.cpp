// SPDX-License-Identifier: MIT

// The running Windows version in QSysInfo::WinVersion terms, and its build.
// GetVersionEx lies to programs without a manifest that names Windows 8.1 or
// 10 (it answers 6.2, the GetVersionEx page), and a plugin cannot choose its
// host's manifest: ask ntdll's RtlGetVersion, which tells the truth. Built
// against the real API and the simulated one alike.

#include "platform/win32.h"

namespace {

using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);

bool askNtdll(OSVERSIONINFOW* info)
{
    *info = {};
    info->dwOSVersionInfoSize = sizeof *info;
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto rtlGetVersion = ntdll ? reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void (*)()>(
                                     GetProcAddress(ntdll, "RtlGetVersion"))) // says it means it
                               : nullptr;
    return rtlGetVersion && rtlGetVersion(info) == 0;
}

} // namespace

int dokkWindowsVersion()
{
    OSVERSIONINFOW info;
    if (!askNtdll(&info))
        return 0;
    const DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion;
    if (major >= 10)
        return 0xc0;
    if (major == 6 && minor >= 3)
        return 0xb0;
    if (major == 6 && minor == 2)
        return 0xa0;
    if (major == 6 && minor == 1)
        return 0x90;
    if (major == 6)
        return 0x80;
    return 0x30; // Windows XP and older: far below anything dokk accepts
}

unsigned long dokkWindowsBuild()
{
    OSVERSIONINFOW info;
    return askNtdll(&info) ? info.dwBuildNumber : 0;
}
