// SPDX-License-Identifier: MIT

#include "taskbar/overlaysizer.h"

#include "platform/win32.h"

namespace {

constexpr int kDefaultSmallIcon = 16;

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);

} // namespace

OverlaySizer OverlaySizer::lookUp()
{
    // Both came with Windows 10 (1607); a module that imported them would not
    // load on Windows 7.
    OverlaySizer size;
    if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
        // Through a generic function pointer, as GetProcAddress's callers must.
        size.dpiForWindow = reinterpret_cast<FoundFunction>(GetProcAddress(user32, "GetDpiForWindow"));
        size.metricsForDpi =
            reinterpret_cast<FoundFunction>(GetProcAddress(user32, "GetSystemMetricsForDpi"));
    }
    if (!size.dpiForWindow || !size.metricsForDpi)
        size.dpiForWindow = nullptr, size.metricsForDpi = nullptr;
    return size;
}

int OverlaySizer::forWindow(HWND window) const
{
    int size = 0;
    if (dpiForWindow) {
        if (const UINT dpi = reinterpret_cast<GetDpiForWindowFunction>(dpiForWindow)(window))
            size = reinterpret_cast<GetSystemMetricsForDpiFunction>(metricsForDpi)(SM_CXSMICON, dpi);
    }
    if (size <= 0)
        size = GetSystemMetrics(SM_CXSMICON);
    return size > 0 ? size : kDefaultSmallIcon;
}
