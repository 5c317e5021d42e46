// SPDX-License-Identifier: MIT

// The simulated Windows: the part of the Win32 API that dokk calls, under the
// real names, types and documented behaviour. Include platform/win32.h,
// never this header directly.
#pragma once

#include "platform/handles.h"

#include <cstdarg>
#include <cstdint>

#define DOKK_PLATFORM_API __attribute__((visibility("default")))
#define WINAPI

typedef int BOOL;
typedef std::int32_t HRESULT;
typedef std::int32_t LONG;
typedef std::uint32_t DWORD;
typedef std::uint16_t WORD;
typedef void* HGDIOBJ;

typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;
typedef const wchar_t* LPCWSTR;
typedef wchar_t* LPWSTR;
typedef const void* LPCVOID;
typedef const char* LPCSTR;

struct HINSTANCE__;
typedef HINSTANCE__* HMODULE;
typedef void* HANDLE;
struct HMONITOR__;
typedef HMONITOR__* HMONITOR;
struct HDC__;
typedef HDC__* HDC;
typedef std::intptr_t (*FARPROC)();

#define TRUE 1
#define FALSE 0

#define S_OK ((HRESULT)0)
#define E_FAIL ((HRESULT)0x80004005u)
#define E_INVALIDARG ((HRESULT)0x80070057u)
#define E_NOINTERFACE ((HRESULT)0x80004002u)
#define E_OUTOFMEMORY ((HRESULT)0x8007000Eu)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154u)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110u)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define CLSCTX_INPROC_SERVER 0x1

struct GUID
{
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
typedef GUID CLSID;
typedef GUID IID;
typedef const GUID& REFCLSID;
typedef const GUID& REFIID;

inline bool operator==(const GUID& a, const GUID& b)
{
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3;
}

extern DOKK_PLATFORM_API const CLSID CLSID_TaskbarList;
extern DOKK_PLATFORM_API const IID IID_ITaskbarList3;

struct IUnknown;

// The shell's taskbar object, reduced to the operations dokk calls.
struct ITaskbarList3
{
    virtual HRESULT HrInit() = 0;
    virtual HRESULT AddTab(HWND hwnd) = 0;
    virtual HRESULT DeleteTab(HWND hwnd) = 0;
    virtual HRESULT SetOverlayIcon(HWND hwnd, HICON hIcon, const wchar_t* pszDescription) = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~ITaskbarList3() = default;
};

struct ICONINFO
{
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};
typedef ICONINFO* PICONINFO;

struct BITMAP
{
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};

struct POINT
{
    LONG x;
    LONG y;
};

// A window message as the message loop hands it out.
struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct CHANGEFILTERSTRUCT
{
    DWORD cbSize;
    DWORD ExtStatus;
};
typedef CHANGEFILTERSTRUCT* PCHANGEFILTERSTRUCT;

#define MSGFLT_RESET 0
#define MSGFLT_ALLOW 1
#define MSGFLT_DISALLOW 2

// Window messages that dokk watches for, and those a move sends.
#define WM_MOVE 0x0003
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_DISPLAYCHANGE 0x007E
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_DPICHANGED 0x02E0

#define LOWORD(l) ((WORD)(((std::uintptr_t)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((std::uintptr_t)(l)) >> 16) & 0xffff))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)(((WORD)(l)) | ((DWORD)((WORD)(h))) << 16))

struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// What WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED point to.
struct WINDOWPOS
{
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010

// A monitor's place and work area on the virtual screen, and whether it is
// the main one; the EX form adds its device's name.
struct MONITORINFO
{
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
typedef MONITORINFO* LPMONITORINFO;
#define CCHDEVICENAME 32
struct MONITORINFOEXW : MONITORINFO
{
    wchar_t szDevice[CCHDEVICENAME];
};
#define MONITORINFOF_PRIMARY 0x00000001

// The registry, as far as RegGetValueW reads a value of the current user.
struct HKEY__;
typedef HKEY__* HKEY;
typedef LONG LSTATUS;
typedef DWORD* LPDWORD;
#define HKEY_CURRENT_USER ((HKEY)(std::uintptr_t)0x80000001u)
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MORE_DATA 234L
#define ERROR_DATATYPE_MISMATCH 1629L
#define ERROR_UNSUPPORTED_TYPE 1630L
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_MULTI_SZ 7
#define REG_QWORD 11
#define RRF_RT_REG_NONE 0x00000001
#define RRF_RT_REG_SZ 0x00000002
#define RRF_RT_REG_EXPAND_SZ 0x00000004
#define RRF_RT_REG_BINARY 0x00000008
#define RRF_RT_REG_DWORD 0x00000010
#define RRF_RT_REG_MULTI_SZ 0x00000020
#define RRF_RT_REG_QWORD 0x00000040
#define RRF_RT_DWORD 0x00000018 // REG_BINARY or REG_DWORD, of 32 bits
#define RRF_RT_QWORD 0x00000048 // REG_BINARY or REG_QWORD, of 64 bits
#define RRF_RT_ANY 0x0000ffff

// ShowWindow's commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
// WM_SHOWWINDOW's lParam when ShowWindow is not the sender (0): the window's
// owner is being minimised or restored.
#define SW_PARENTCLOSING 1
#define SW_PARENTOPENING 3
#define SW_SHOWDEFAULT 10

// What RtlGetVersion answers.
struct OSVERSIONINFOW
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    wchar_t szCSDVersion[128];
};
#define VER_PLATFORM_WIN32_NT 2

// Monitors and their DPI (Windows 8.1 and later).
#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002
typedef enum MONITOR_DPI_TYPE {
    MDT_EFFECTIVE_DPI = 0,
    MDT_ANGULAR_DPI = 1,
    MDT_RAW_DPI = 2,
    MDT_DEFAULT = MDT_EFFECTIVE_DPI
} MONITOR_DPI_TYPE;
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800

#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define USER_DEFAULT_SCREEN_DPI 96

#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000

extern "C" {
// user32. GetDpiForWindow and GetSystemMetricsForDpi came with Windows 10
// (1607): GetProcAddress finds them only when the machine is Windows 10 of
// build 14393 or later, or Windows 11.
DOKK_PLATFORM_API UINT RegisterWindowMessageW(LPCWSTR lpString);
DOKK_PLATFORM_API BOOL ChangeWindowMessageFilterEx(HWND hwnd, UINT message, DWORD action,
                                                   PCHANGEFILTERSTRUCT pChangeFilterStruct);
DOKK_PLATFORM_API int GetSystemMetrics(int nIndex);
DOKK_PLATFORM_API UINT GetDpiForWindow(HWND hwnd);
DOKK_PLATFORM_API int GetSystemMetricsForDpi(int nIndex, UINT dpi);
// The window's visibility, as ShowWindow sets it: a window hidden with SW_HIDE
// is not visible; a minimised one is, and is iconic.
DOKK_PLATFORM_API BOOL ShowWindow(HWND hWnd, int nCmdShow);
DOKK_PLATFORM_API BOOL IsWindowVisible(HWND hWnd);
// Whether the handle names a window that exists: false once it is destroyed.
DOKK_PLATFORM_API BOOL IsWindow(HWND hWnd);
DOKK_PLATFORM_API BOOL IsIconic(HWND hWnd);
// The monitor a window is on (every Windows dokk runs on), and the screen's
// device context, whose LOGPIXELSX is the system's DPI.
DOKK_PLATFORM_API HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags);
DOKK_PLATFORM_API BOOL GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi);
DOKK_PLATFORM_API HDC GetDC(HWND hWnd);
DOKK_PLATFORM_API int ReleaseDC(HWND hWnd, HDC hDC);
DOKK_PLATFORM_API int GetDeviceCaps(HDC hdc, int index);
// shcore.dll, from Windows 8.1: LoadLibraryExW loads it and GetProcAddress
// finds this there only then.
DOKK_PLATFORM_API HRESULT GetDpiForMonitor(HMONITOR hmonitor, MONITOR_DPI_TYPE dpiType, UINT* dpiX,
                                           UINT* dpiY);
// kernel32: user32.dll and ntdll.dll are loaded in the simulated process;
// shcore.dll is there once loaded, on a Windows that has it. ntdll's
// RtlGetVersion is found with GetProcAddress only, as its header is the
// driver kit's.
DOKK_PLATFORM_API HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
DOKK_PLATFORM_API HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
DOKK_PLATFORM_API BOOL FreeLibrary(HMODULE hLibModule);
DOKK_PLATFORM_API FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// The system's text of the errors the simulated Windows returns, into the
// caller's buffer (FORMAT_MESSAGE_FROM_SYSTEM); 0 for a code it has none for.
DOKK_PLATFORM_API DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                       LPWSTR lpBuffer, DWORD nSize, va_list* Arguments);

// advapi32.
DOKK_PLATFORM_API LSTATUS RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags,
                                       LPDWORD pdwType, void* pvData, LPDWORD pcbData);

DOKK_PLATFORM_API HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext,
                                           REFIID riid, void** ppv);
DOKK_PLATFORM_API HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount,
                                       const void* lpBits);
DOKK_PLATFORM_API HICON CreateIconIndirect(PICONINFO piconinfo);
DOKK_PLATFORM_API BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo);
DOKK_PLATFORM_API BOOL DeleteObject(HGDIOBJ ho);
DOKK_PLATFORM_API BOOL DestroyIcon(HICON hIcon);
DOKK_PLATFORM_API int GetObject(HGDIOBJ h, int c, void* pv);
DOKK_PLATFORM_API LONG GetBitmapBits(HBITMAP hbit, LONG cb, void* lpvBits);
}
