// SPDX-License-Identifier: MIT

// The running Windows version in QSysInfo::WinVersion terms. GetVersionEx lies
// to programs without a manifest, so ask ntdll's RtlGetVersion instead.

#include "platform/win32.h"

namespace {
using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
}

int dokkWindowsVersion()
{
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto rtlGetVersion = ntdll ? reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void (*)()>(
                                     GetProcAddress(ntdll, "RtlGetVersion"))) // says it means it
                               : nullptr;
    if (!rtlGetVersion || rtlGetVersion(&info) != 0)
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
