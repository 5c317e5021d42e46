// SPDX-License-Identifier: MIT

#include "taskbar/overlaysizer.h"

#include "platform/win32.h"

#include <cstdint>

namespace {

constexpr int kDefaultSmallIcon = 16;

// A function GetProcAddress found, as the type it has: the one cast from the
// generic pointer it hands out (FARPROC) is here, as Qt's Windows platform
// code resolves its own.
template <typename Function> Function resolve(HMODULE module, const char* name)
{
    return module ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)))
                  : nullptr;
}

} // namespace

struct OverlaySizer::Functions
{
    // user32.dll, Windows 10 (1607): a module that imported them would not
    // load on Windows 7. One is no use without the other.
    UINT(WINAPI* dpiForWindow)(HWND) = nullptr;
    int(WINAPI* metricsForDpi)(int, UINT) = nullptr;
    // shcore.dll, Windows 8.1; loaded for it, and freed with it.
    HMODULE shcore = nullptr;
    HRESULT(WINAPI* dpiForMonitor)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*) = nullptr;

    Functions() = default;
    Functions(const Functions&) = delete;
    Functions& operator=(const Functions&) = delete;
    ~Functions()
    {
        if (shcore)
            FreeLibrary(shcore);
    }

    // The system's small icon brought to the DPI of the window's monitor,
    // rounded as MulDiv rounds; 0 when Windows cannot tell one of them.
    int atMonitorOf(HWND window) const
    {
        UINT dpi = 0, dpiY = 0;
        const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
        if (!monitor || FAILED(dpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi, &dpiY)) || !dpi)
            return 0;
        // GetSystemMetrics answers at the system's DPI, the screen's LOGPIXELSX.
        int systemDpi = 0;
        if (HDC screen = GetDC(nullptr)) {
            systemDpi = GetDeviceCaps(screen, LOGPIXELSX);
            ReleaseDC(nullptr, screen);
        }
        const int systemSize = GetSystemMetrics(SM_CXSMICON);
        if (systemDpi <= 0 || systemSize <= 0)
            return 0;
        return int((std::int64_t(systemSize) * dpi + systemDpi / 2) / systemDpi);
    }
};

OverlaySizer::OverlaySizer() : found(std::make_unique<Functions>()) {}
OverlaySizer::OverlaySizer(OverlaySizer&&) noexcept = default;
OverlaySizer& OverlaySizer::operator=(OverlaySizer&&) noexcept = default;
OverlaySizer::~OverlaySizer() = default;

OverlaySizer OverlaySizer::lookUp()
{
    OverlaySizer sizer;
    Functions& f = *sizer.found;
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    f.dpiForWindow = resolve<decltype(f.dpiForWindow)>(user32, "GetDpiForWindow");
    f.metricsForDpi = resolve<decltype(f.metricsForDpi)>(user32, "GetSystemMetricsForDpi");
    if (!f.dpiForWindow || !f.metricsForDpi)
        f.dpiForWindow = nullptr, f.metricsForDpi = nullptr;
    if (f.dpiForWindow)
        return sizer;
    // From the system's own folder only, as any system library is loaded.
    f.shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    f.dpiForMonitor = resolve<decltype(f.dpiForMonitor)>(f.shcore, "GetDpiForMonitor");
    if (!f.dpiForMonitor && f.shcore) {
        FreeLibrary(f.shcore);
        f.shcore = nullptr;
    }
    return sizer;
}

bool OverlaySizer::perWindow() const
{
    return found && found->dpiForWindow;
}

int OverlaySizer::forWindow(HWND window) const
{
    int size = 0;
    if (found && found->dpiForWindow) {
        if (const UINT dpi = found->dpiForWindow(window))
            size = found->metricsForDpi(SM_CXSMICON, dpi);
    } else if (found && found->dpiForMonitor) {
        size = found->atMonitorOf(window);
    }
    if (size <= 0)
        size = GetSystemMetrics(SM_CXSMICON);
    return size > 0 ? size : kDefaultSmallIcon;
}
