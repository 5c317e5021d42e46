// SPDX-License-Identifier: MIT

// What dokk relies on from Windows, asserted once and checked twice: natively
// against the simulated Windows, and cross-built against the real API under
// Wine. Where the two disagree, the simulation is wrong. Free of Qt.

#include "platform/win32.h"

#include "platform/displayscales.h"

#ifndef _WIN32
#include "platform/winsim.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

int checks = 0;
int failures = 0;

void check(bool ok, const char* what, int line)
{
    ++checks;
    if (!ok) {
        ++failures;
        std::printf("FAIL line %d: %s\n", line, what);
    }
}
#define CHECK(condition) check((condition), #condition, __LINE__)

// A key of the current user's own to the test, which it removes at the end:
// run on Windows itself, the program must leave the user's taskbar settings
// alone. RegGetValueW reads every key alike.
const wchar_t kTestKey[] = L"Software\\dokk conformance";

// The only parts that differ: how the test gets a window, how it writes the
// user's registry, and COM, which a host initialises on its thread (the
// plugin never does).
#ifdef _WIN32
void startComAsAHostWould()
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}
void stopCom()
{
    CoUninitialize();
}
HWND makeTopLevelWindow()
{
    return CreateWindowExW(0, L"STATIC", L"dokk conformance", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}
void destroyTopLevelWindow(HWND window)
{
    DestroyWindow(window);
}
// WM_SHOWWINDOW as the window's procedure receives it: its wParam each time.
std::vector<WPARAM> showMessages;
WNDPROC staticProcedure = nullptr;
LRESULT CALLBACK recordShowMessages(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SHOWWINDOW)
        showMessages.push_back(wParam);
    return CallWindowProcW(staticProcedure, window, message, wParam, lParam);
}
void watchShowMessages(HWND window)
{
    showMessages.clear();
    staticProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&recordShowMessages)));
}
std::vector<WPARAM> showMessagesSince(HWND)
{
    return showMessages;
}
// As a user or an installer writes it: with reg.exe, in another process.
bool runReg(const std::wstring& arguments)
{
    std::wstring command = L"reg.exe " + arguments + L" /f";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        return false;
    DWORD status = 1;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status == 0;
}
std::wstring regValue(const wchar_t* name)
{
    return std::wstring(L"\"HKCU\\") + kTestKey + L"\" /v " + name;
}
bool writeRegistryDword(const wchar_t* name, DWORD value)
{
    return runReg(L"add " + regValue(name) + L" /t REG_DWORD /d " + std::to_wstring(value));
}
bool writeRegistryString(const wchar_t* name, const wchar_t* value)
{
    return runReg(L"add " + regValue(name) + L" /t REG_SZ /d " + value);
}
// Of another type, written as a program writes it: REG_QWORD is not one
// that every reg.exe takes.
bool writeRegistryValue(const wchar_t* name, DWORD type, const std::vector<unsigned char>& bytes)
{
    return RegSetKeyValueW(HKEY_CURRENT_USER, kTestKey, name, type, bytes.data(), DWORD(bytes.size())) ==
           ERROR_SUCCESS;
}
bool deleteRegistryValue(const wchar_t* name)
{
    return runReg(L"delete " + regValue(name));
}
void removeTestKey()
{
    runReg(std::wstring(L"delete \"HKCU\\") + kTestKey + L"\"");
}
#else
void startComAsAHostWould() {}
void stopCom() {}
HWND makeTopLevelWindow()
{
    // Made without WS_VISIBLE, as the real one: hidden until shown.
    HWND window = reinterpret_cast<HWND>(std::uintptr_t(0x10010));
    winsim::createWindow(window, "dokk conformance", false);
    return window;
}
void destroyTopLevelWindow(HWND window)
{
    winsim::destroyWindow(window);
}
std::size_t showMark = 0;
void watchShowMessages(HWND)
{
    showMark = winsim::sentMessages().size();
}
std::vector<WPARAM> showMessagesSince(HWND window)
{
    std::vector<WPARAM> sent;
    const auto& messages = winsim::sentMessages();
    for (std::size_t i = showMark; i < messages.size(); ++i)
        if (messages[i].window == window && messages[i].message == WM_SHOWWINDOW)
            sent.push_back(messages[i].wParam);
    return sent;
}
bool writeRegistryDword(const wchar_t* name, DWORD value)
{
    winsim::setRegistryDword(kTestKey, name, value);
    return true;
}
bool writeRegistryString(const wchar_t* name, const wchar_t* value)
{
    winsim::setRegistryString(kTestKey, name, value);
    return true;
}
bool writeRegistryValue(const wchar_t* name, DWORD type, const std::vector<unsigned char>& bytes)
{
    winsim::setRegistryValue(kTestKey, name, type, bytes);
    return true;
}
bool deleteRegistryValue(const wchar_t* name)
{
    winsim::deleteRegistryValue(kTestKey, name);
    return true;
}
void removeTestKey() {} // the simulated registry keeps values, not keys
#endif

std::vector<unsigned char> bitsOf(HBITMAP bitmap)
{
    BITMAP info = {};
    if (GetObject(bitmap, sizeof info, &info) != sizeof info)
        return {};
    std::vector<unsigned char> bits(static_cast<std::size_t>(info.bmWidthBytes) * info.bmHeight);
    const LONG copied = GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data());
    bits.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return bits;
}

void taskbarObject()
{
    std::printf("taskbar object: CoCreateInstance, HrInit, AddTab, DeleteTab, SetOverlayIcon, Release\n");
    ITaskbarList3* taskbar = nullptr;
    HRESULT created = CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                       reinterpret_cast<void**>(&taskbar));
    CHECK(SUCCEEDED(created));
    CHECK(taskbar != nullptr);
    if (!taskbar)
        return;
    CHECK(SUCCEEDED(taskbar->HrInit()));

    HWND window = makeTopLevelWindow();
    CHECK(window != nullptr);
    CHECK(SUCCEEDED(taskbar->DeleteTab(window)));
    CHECK(SUCCEEDED(taskbar->AddTab(window)));

    // Wine's taskbar methods are stubs that answer S_OK, even for windows that
    // do not exist, and show nothing; Windows documents success on a real
    // window's button, with an icon and with null to remove it. That is all we assert.
    const unsigned char maskBits[32] = {};
    std::vector<std::uint32_t> pixels(16 * 16, 0xff3366ccu);
    ICONINFO info = {TRUE, 0, 0, CreateBitmap(16, 16, 1, 1, maskBits),
                     dokkCreateArgbBitmap(16, 16, pixels.data())};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    CHECK(icon != nullptr);
    CHECK(SUCCEEDED(taskbar->SetOverlayIcon(window, icon, nullptr)));
    CHECK(DestroyIcon(icon)); // the shell keeps its own copy
    CHECK(SUCCEEDED(taskbar->SetOverlayIcon(window, nullptr, nullptr)));

    CHECK(taskbar->Release() == 0);
    destroyTopLevelWindow(window);

    // Asked for an interface the object does not have, nothing is handed out.
    void* wrong = reinterpret_cast<void*>(1);
    CHECK(FAILED(
        CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, CLSID_TaskbarList, &wrong)));
    CHECK(wrong == nullptr);
}

void monochromeRows()
{
    std::printf("1-bit CreateBitmap: rows of 2, 4 and 6 bytes at 16, 17 and 33 pixels, read back\n");
    const int widths[3] = {16, 17, 33};
    const int rowBytes[3] = {2, 4, 6};
    for (int i = 0; i < 3; ++i) {
        const int height = 3;
        std::vector<unsigned char> bits(static_cast<std::size_t>(rowBytes[i]) * height);
        for (std::size_t b = 0; b < bits.size(); ++b)
            bits[b] = static_cast<unsigned char>(0x5a ^ (b * 37));
        HBITMAP bitmap = CreateBitmap(widths[i], height, 1, 1, bits.data());
        CHECK(bitmap != nullptr);
        BITMAP info = {};
        CHECK(GetObject(bitmap, sizeof info, &info) == sizeof info);
        CHECK(info.bmWidth == widths[i] && info.bmHeight == height);
        CHECK(info.bmWidthBytes == rowBytes[i]);
        CHECK(info.bmBitsPixel == 1 && info.bmPlanes == 1);
        // Bits past the width carry no meaning: compare the used ones only.
        const std::vector<unsigned char> back = bitsOf(bitmap);
        CHECK(back.size() == bits.size());
        bool same = back.size() == bits.size();
        for (int y = 0; same && y < height; ++y)
            for (int x = 0; x < widths[i]; ++x) {
                const std::size_t byte = static_cast<std::size_t>(y) * rowBytes[i] + x / 8;
                const int bit = 7 - x % 8;
                same = same && ((back[byte] >> bit) & 1) == ((bits[byte] >> bit) & 1);
            }
        CHECK(same);
        CHECK(DeleteObject(bitmap));
        CHECK(!DeleteObject(bitmap)); // a freed handle is refused
    }
    // A zero size gives a 1 x 1 monochrome bitmap, not a failure.
    HBITMAP empty = CreateBitmap(0, 4, 1, 1, nullptr);
    BITMAP info = {};
    CHECK(empty != nullptr && GetObject(empty, sizeof info, &info) == sizeof info);
    CHECK(info.bmWidth == 1 && info.bmHeight == 1 && info.bmBitsPixel == 1);
    DeleteObject(empty);
}

void colourBitmap()
{
    std::printf("colour bitmap: 32 bits, top row first, straight alpha kept\n");
    const std::uint32_t pixels[4] = {0x80ff0000u, 0x00000000u, 0xff00ff00u, 0x400000ffu}; // 2 x 2
    HBITMAP bitmap = dokkCreateArgbBitmap(2, 2, pixels);
    CHECK(bitmap != nullptr);
    BITMAP info = {};
    CHECK(GetObject(bitmap, sizeof info, &info) == sizeof info);
    CHECK(info.bmWidth == 2 && info.bmHeight == 2 && info.bmBitsPixel == 32 && info.bmWidthBytes == 8);
    const std::vector<unsigned char> bytes = bitsOf(bitmap);
    const unsigned char expected[16] = {0x00, 0x00, 0xff, 0x80, 0,    0,    0,    0,
                                        0x00, 0xff, 0x00, 0xff, 0xff, 0x00, 0x00, 0x40};
    CHECK(bytes.size() == 16 && std::memcmp(bytes.data(), expected, 16) == 0);
    CHECK(DeleteObject(bitmap));
}

void iconFromBitmaps()
{
    std::printf("CreateIconIndirect, bitmaps deleted at once, GetIconInfo, DestroyIcon\n");
    // A 16 x 16 icon: the mask's left column transparent, the rest covered.
    unsigned char maskBits[32];
    for (int y = 0; y < 16; ++y) {
        maskBits[y * 2] = 0x80;
        maskBits[y * 2 + 1] = 0x00;
    }
    std::vector<std::uint32_t> pixels(16 * 16, 0xc0204080u);
    ICONINFO info = {TRUE, 0, 0, CreateBitmap(16, 16, 1, 1, maskBits),
                     dokkCreateArgbBitmap(16, 16, pixels.data())};
    HICON icon = CreateIconIndirect(&info);
    CHECK(icon != nullptr);
    // The icon holds copies: ours can go right away.
    CHECK(DeleteObject(info.hbmColor));
    CHECK(DeleteObject(info.hbmMask));

    ICONINFO back = {};
    CHECK(GetIconInfo(icon, &back));
    CHECK(back.fIcon == TRUE);
    CHECK(back.hbmMask != nullptr && back.hbmColor != nullptr);
    BITMAP mask = {}, colour = {};
    CHECK(GetObject(back.hbmMask, sizeof mask, &mask) == sizeof mask);
    CHECK(GetObject(back.hbmColor, sizeof colour, &colour) == sizeof colour);
    CHECK(mask.bmWidth == 16 && mask.bmHeight == 16 && mask.bmBitsPixel == 1);
    CHECK(colour.bmWidth == 16 && colour.bmHeight == 16 && colour.bmBitsPixel == 32);
    const std::vector<unsigned char> maskBack = bitsOf(back.hbmMask);
    CHECK(maskBack.size() == 32 && std::memcmp(maskBack.data(), maskBits, 32) == 0);
    const std::vector<unsigned char> colourBack = bitsOf(back.hbmColor);
    const unsigned char pixel[4] = {0x80, 0x40, 0x20, 0xc0};
    CHECK(colourBack.size() == 16 * 16 * 4 && std::memcmp(colourBack.data() + 4 * 17, pixel, 4) == 0);
    // GetIconInfo's bitmaps belong to the caller.
    CHECK(DeleteObject(back.hbmMask));
    CHECK(DeleteObject(back.hbmColor));

    CHECK(DestroyIcon(icon));
    CHECK(!DestroyIcon(icon));
    CHECK(!GetIconInfo(icon, &back));
    CHECK(!DeleteObject(nullptr));

    // Without a mask there is no icon; without a colour bitmap it is monochrome,
    // its mask twice as high, and GetIconInfo hands out no colour bitmap.
    ICONINFO noMask = {TRUE, 0, 0, nullptr, nullptr};
    CHECK(CreateIconIndirect(&noMask) == nullptr);
    ICONINFO monochrome = {TRUE, 0, 0, CreateBitmap(16, 32, 1, 1, nullptr), nullptr};
    HICON mono = CreateIconIndirect(&monochrome);
    DeleteObject(monochrome.hbmMask);
    CHECK(mono != nullptr);
    ICONINFO monoBack = {};
    CHECK(GetIconInfo(mono, &monoBack) && monoBack.hbmColor == nullptr && monoBack.hbmMask != nullptr);
    DeleteObject(monoBack.hbmMask);
    DestroyIcon(mono);
}

void windowMessagesAndMetrics()
{
    std::printf("window messages and metrics: RegisterWindowMessageW, ChangeWindowMessageFilterEx, "
                "GetSystemMetrics, GetDpiForWindow, GetSystemMetricsForDpi\n");
    const UINT created = RegisterWindowMessageW(L"TaskbarButtonCreated");
    CHECK(created >= 0xC000 && created <= 0xFFFF);
    CHECK(RegisterWindowMessageW(L"TaskbarButtonCreated") == created);
    CHECK(RegisterWindowMessageW(L"TASKBARBUTTONCREATED") == created); // names ignore case
    CHECK(RegisterWindowMessageW(L"dokk conformance, another name") != created);

    HWND window = makeTopLevelWindow();
    CHECK(window != nullptr);
    CHECK(ChangeWindowMessageFilterEx(window, created, MSGFLT_ALLOW, nullptr));
    CHANGEFILTERSTRUCT status = {sizeof status, 0};
    CHECK(ChangeWindowMessageFilterEx(window, created, MSGFLT_ALLOW, &status));

    // A fresh session at 100 % scaling.
    CHECK(GetSystemMetrics(SM_CXSMICON) == 16);
    CHECK(GetSystemMetrics(SM_CYSMICON) == 16);
    using DpiForWindow = UINT(WINAPI*)(HWND);
    using MetricsForDpi = int(WINAPI*)(int, UINT);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    CHECK(user32 != nullptr);
    auto dpiForWindow = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetDpiForWindow")));
    auto metricsForDpi = reinterpret_cast<MetricsForDpi>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetSystemMetricsForDpi")));
    CHECK(dpiForWindow != nullptr); // Windows 10 has both
    CHECK(metricsForDpi != nullptr);
    CHECK(GetProcAddress(user32, "dokkNoSuchFunction") == nullptr);
    if (dpiForWindow && metricsForDpi) {
        CHECK(dpiForWindow(window) == 96);
        // The scalings and sizes the simulation, the host stand-in and the
        // tools take from displayscales.h: Windows must answer them so.
        for (const DisplayScale& scale : displayScales)
            CHECK(metricsForDpi(SM_CXSMICON, UINT(scale.dpi)) == scale.smallIcon);
    }
    destroyTopLevelWindow(window);
}

void showingAndHiding()
{
    std::printf("ShowWindow, IsWindowVisible, IsIconic, IsWindow: a window shown, hidden, shown again and "
                "minimised, then destroyed; "
                "WM_SHOWWINDOW each time its visibility changes\n");
    HWND window = makeTopLevelWindow();
    CHECK(window != nullptr);
    watchShowMessages(window);
    CHECK(!IsWindowVisible(window));     // made without WS_VISIBLE
    CHECK(!ShowWindow(window, SW_SHOW)); // the answer: it was not visible
    CHECK(IsWindowVisible(window));
    CHECK(ShowWindow(window, SW_HIDE)); // it was
    CHECK(!IsWindowVisible(window));
    CHECK(!ShowWindow(window, SW_HIDE));
    CHECK(!ShowWindow(window, SW_SHOWNORMAL)); // shown again
    CHECK(IsWindowVisible(window) && !IsIconic(window));
    // A minimised window stays visible: it keeps its taskbar button.
    CHECK(ShowWindow(window, SW_MINIMIZE));
    CHECK(IsWindowVisible(window) && IsIconic(window));
    CHECK(ShowWindow(window, SW_RESTORE));
    CHECK(IsWindowVisible(window) && !IsIconic(window));
    CHECK(ShowWindow(window, SW_HIDE));
    // Shown, hidden, shown, hidden: nothing for the calls that changed no visibility.
    const std::vector<WPARAM> sent = showMessagesSince(window);
    CHECK(sent.size() == 4);
    CHECK(sent.size() == 4 && sent[0] && !sent[1] && sent[2] && !sent[3]);
    // IsWindow: a window that exists, hidden or not, and none once destroyed.
    CHECK(IsWindow(window));
    destroyTopLevelWindow(window);
    CHECK(!IsWindow(window));
}

// The version query dokk makes: ntdll's RtlGetVersion, found by name, as the
// real answer whatever the program's manifest says.
void versionAnswer()
{
    std::printf("RtlGetVersion through GetModuleHandleW and GetProcAddress: 10.0 and a build for Windows 10 "
                "(and 11), read by dokk's own query\n");
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    CHECK(ntdll != nullptr);
    auto rtlGetVersion = ntdll ? reinterpret_cast<RtlGetVersionFunction>(
                                     reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")))
                               : nullptr;
    CHECK(rtlGetVersion != nullptr);
    if (!rtlGetVersion)
        return;
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    CHECK(rtlGetVersion(&info) == 0); // STATUS_SUCCESS
    // A fresh Wine prefix and the simulated machine both run Windows 10.
    CHECK(info.dwMajorVersion == 10 && info.dwMinorVersion == 0);
    CHECK(info.dwBuildNumber >= 10240); // Windows 10's first
    CHECK(info.dwPlatformId == VER_PLATFORM_WIN32_NT);
    CHECK(dokkWindowsVersion() == 0xc0);
    CHECK(dokkWindowsBuild() == info.dwBuildNumber);
    // Told which build to expect: the prefix, or the simulated machine, runs it.
    if (const char* expected = std::getenv("DOKK_EXPECT_BUILD"); expected && *expected)
        CHECK(info.dwBuildNumber == std::strtoul(expected, nullptr, 10));
    std::printf("  Windows %lu.%lu, build %lu\n", static_cast<unsigned long>(info.dwMajorVersion),
                static_cast<unsigned long>(info.dwMinorVersion),
                static_cast<unsigned long>(info.dwBuildNumber));
}

// What the overlay's size falls back on where Windows has no DPI of a
// window's own (8.1, and 10 before 1607): shcore's DPI of the window's
// monitor, and the system's DPI, at which GetSystemMetrics answers.
void monitorDpi()
{
    std::printf("monitors: LoadLibraryExW, GetDpiForMonitor, MonitorFromWindow, GetMonitorInfoW, GetDC, "
                "GetDeviceCaps, ReleaseDC, FreeLibrary\n");
    HWND window = makeTopLevelWindow();
    CHECK(window != nullptr);
    const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    CHECK(monitor != nullptr);
    // The window's monitor, the one there is, is the main one: at the
    // origin, its work area inside it; cbSize says which structure it is,
    // and another size is refused.
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    CHECK(GetMonitorInfoW(monitor, &info));
    CHECK(info.dwFlags & MONITORINFOF_PRIMARY);
    CHECK(info.rcMonitor.left == 0 && info.rcMonitor.top == 0);
    CHECK(info.rcWork.left >= info.rcMonitor.left && info.rcWork.right <= info.rcMonitor.right &&
          info.rcWork.top >= info.rcMonitor.top && info.rcWork.bottom <= info.rcMonitor.bottom);
    MONITORINFOEXW extended = {};
    extended.cbSize = sizeof extended;
    CHECK(GetMonitorInfoW(monitor, &extended));
    CHECK(extended.dwFlags & MONITORINFOF_PRIMARY);
    CHECK(extended.szDevice[0] != 0);
    info.cbSize = sizeof info - 1;
    CHECK(!GetMonitorInfoW(monitor, &info));
    HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    CHECK(shcore != nullptr); // Windows 10 has it
    using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
    auto dpiForMonitor = shcore ? reinterpret_cast<DpiForMonitor>(reinterpret_cast<void (*)()>(
                                      GetProcAddress(shcore, "GetDpiForMonitor")))
                                : nullptr;
    CHECK(dpiForMonitor != nullptr);
    if (dpiForMonitor && monitor) {
        // A fresh session at 100 % scaling: 96 on both axes.
        UINT x = 0, y = 0;
        CHECK(dpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y) == S_OK);
        CHECK(x == 96 && y == 96);
    }
    HDC screen = GetDC(nullptr);
    CHECK(screen != nullptr);
    CHECK(GetDeviceCaps(screen, LOGPIXELSX) == 96);
    CHECK(GetDeviceCaps(screen, LOGPIXELSY) == 96);
    CHECK(ReleaseDC(nullptr, screen) == 1);
    if (shcore)
        CHECK(FreeLibrary(shcore));
    destroyTopLevelWindow(window);
}

// One DWORD read as dokk reads the taskbar settings, with the type and size
// that RegGetValueW told of the value.
struct DwordRead
{
    LSTATUS status;
    DWORD value;
    DWORD type;
    DWORD size;
};
DwordRead readDword(const wchar_t* key, const wchar_t* name, DWORD flags = RRF_RT_REG_DWORD,
                    DWORD room = sizeof(DWORD))
{
    DwordRead read = {ERROR_SUCCESS, 0xfeedu, 0, room};
    read.status = RegGetValueW(HKEY_CURRENT_USER, key, name, flags, &read.type, &read.value, &read.size);
    return read;
}

void registryReads()
{
    std::printf(
        "RegGetValueW of the current user: a DWORD written with reg add, an absent value and key, a "
        "value of another type (text, bytes, a QWORD), a buffer too small, values of another length\n");
    CHECK(readDword(kTestKey, L"TaskbarGlomLevel").status == ERROR_FILE_NOT_FOUND); // no key yet

    CHECK(writeRegistryDword(L"TaskbarGlomLevel", 2));
    DwordRead read = readDword(kTestKey, L"TaskbarGlomLevel");
    CHECK(read.status == ERROR_SUCCESS);
    CHECK(read.value == 2 && read.type == REG_DWORD && read.size == sizeof(DWORD));
    CHECK(readDword(kTestKey, L"TASKBARGLOMLEVEL").value == 2); // names ignore case
    CHECK(readDword(kTestKey, L"TaskbarSmallIcons").status ==
          ERROR_FILE_NOT_FOUND);                       // the key is there, the value not
    CHECK(writeRegistryDword(L"TaskbarGlomLevel", 0)); // written over
    read = readDword(kTestKey, L"TaskbarGlomLevel");
    CHECK(read.status == ERROR_SUCCESS && read.value == 0);
    // Too small a buffer: refused, with the size it takes.
    read = readDword(kTestKey, L"TaskbarGlomLevel", RRF_RT_REG_DWORD, 2);
    CHECK(read.status == ERROR_MORE_DATA && read.size == sizeof(DWORD));
    // Asked for another type than the value has: refused, with the type it
    // has and its size told.
    read = readDword(kTestKey, L"TaskbarGlomLevel", RRF_RT_REG_SZ);
    CHECK(read.status == ERROR_UNSUPPORTED_TYPE && read.type == REG_DWORD && read.size == sizeof(DWORD));
    CHECK(deleteRegistryValue(L"TaskbarGlomLevel"));
    CHECK(readDword(kTestKey, L"TaskbarGlomLevel").status == ERROR_FILE_NOT_FOUND);

    // A number written as text is no DWORD, whether it fits the buffer or not.
    for (const wchar_t* text : {L"0", L"0123456789"}) {
        CHECK(writeRegistryString(L"TaskbarBadges", text));
        read = readDword(kTestKey, L"TaskbarBadges");
        CHECK(read.status == ERROR_UNSUPPORTED_TYPE);
        // UTF-16, with its terminating zero.
        CHECK(read.type == REG_SZ && read.size == (std::wcslen(text) + 1) * 2);
    }
    CHECK(deleteRegistryValue(L"TaskbarBadges"));

    // Values of another type whose bytes would read as 2 or 0: asked for a
    // DWORD, each is refused with its type and size told; asked for any
    // type, the bytes that fit are the value's.
    struct OtherType
    {
        DWORD type;
        std::vector<unsigned char> bytes;
        LSTATUS readAsAny; // with room for a DWORD
    };
    const OtherType others[] = {
        {REG_BINARY, {2, 0, 0, 0}, ERROR_SUCCESS},
        {REG_QWORD, {2, 0, 0, 0, 0, 0, 0, 0}, ERROR_MORE_DATA},
        {REG_SZ, {0, 0}, ERROR_SUCCESS}, // an empty text
    };
    for (const OtherType& other : others) {
        CHECK(writeRegistryValue(L"TaskbarGlomLevel", other.type, other.bytes));
        read = readDword(kTestKey, L"TaskbarGlomLevel");
        CHECK(read.status == ERROR_UNSUPPORTED_TYPE);
        CHECK(read.type == other.type && read.size == other.bytes.size());
        read = readDword(kTestKey, L"TaskbarGlomLevel", RRF_RT_ANY);
        CHECK(read.status == other.readAsAny && read.type == other.type && read.size == other.bytes.size());
        if (other.readAsAny == ERROR_SUCCESS && other.bytes.size() == sizeof(DWORD))
            CHECK(read.value == 2);
    }
    CHECK(deleteRegistryValue(L"TaskbarGlomLevel"));

    // A REG_DWORD is stored with whatever length it was written with: read
    // as a REG_DWORD, the bytes that fit are handed over with their count,
    // so a reader that looks at the status alone takes two bytes for a
    // number. RRF_RT_DWORD refuses a REG_BINARY that is not 32 bits.
    struct Length
    {
        DWORD type;
        std::vector<unsigned char> bytes;
        DWORD flags;
        LSTATUS status;
    };
    const Length lengths[] = {
        {REG_DWORD, {2, 0}, RRF_RT_REG_DWORD, ERROR_SUCCESS},
        {REG_DWORD, {}, RRF_RT_REG_DWORD, ERROR_SUCCESS},
        {REG_DWORD, {2, 0, 0, 0, 0, 0, 0, 0}, RRF_RT_REG_DWORD, ERROR_MORE_DATA},
        {REG_DWORD, {2, 0}, RRF_RT_DWORD, ERROR_SUCCESS},
        {REG_BINARY, {2, 0, 0, 0}, RRF_RT_DWORD, ERROR_SUCCESS},
        {REG_BINARY, {2, 0}, RRF_RT_DWORD, ERROR_DATATYPE_MISMATCH},
        {REG_BINARY, {2, 0, 0, 0, 0, 0, 0, 0}, RRF_RT_DWORD, ERROR_DATATYPE_MISMATCH},
    };
    for (const Length& length : lengths) {
        CHECK(writeRegistryValue(L"TaskbarBadges", length.type, length.bytes));
        read = readDword(kTestKey, L"TaskbarBadges", length.flags);
        CHECK(read.status == length.status);
        CHECK(read.type == length.type && read.size == length.bytes.size());
        if (length.status == ERROR_SUCCESS) // the bytes there are, over the buffer's 0xfeed
            CHECK(read.value == (length.bytes.empty() ? 0xfeedu : 2u));
    }
    CHECK(deleteRegistryValue(L"TaskbarBadges"));
    removeTestKey();
}

// The system's text of an HRESULT, which dokk's warnings quote.
void errorTexts()
{
    std::printf("FormatMessageW: the system's text of an HRESULT, none for an unknown code\n");
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    wchar_t text[256];
    const DWORD length = FormatMessageW(flags, nullptr, DWORD(E_INVALIDARG), 0, text, 256, nullptr);
    CHECK(length > 2 && length < 256);
    if (length > 2 && length < 256) {
        CHECK(text[length] == 0);
        CHECK(text[length - 2] == L'\r' && text[length - 1] == L'\n'); // a line of its own
    }
    wchar_t tooSmall[4];
    CHECK(FormatMessageW(flags, nullptr, DWORD(E_INVALIDARG), 0, tooSmall, 4, nullptr) == 0);
    CHECK(FormatMessageW(flags, nullptr, 0x8badf00du, 0, text, 256, nullptr) == 0);
}

} // namespace

int main()
{
#ifdef _WIN32
    std::printf("Windows API conformance, real API (here: under Wine)\n");
#else
    std::printf("Windows API conformance, simulated Windows\n");
#endif
    startComAsAHostWould();
    taskbarObject();
    monochromeRows();
    colourBitmap();
    iconFromBitmaps();
    windowMessagesAndMetrics();
    showingAndHiding();
    versionAnswer();
    monitorDpi();
    registryReads();
    errorTexts();
    stopCom();
    std::printf("%d checks, %d failed\n", checks, failures);
    return failures ? 1 : 0;
}
