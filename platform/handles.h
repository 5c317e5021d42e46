// SPDX-License-Identifier: MIT

// The Windows types that dokk's headers name, declared as the Windows SDK and
// the simulated Windows declare them, so that a header can hold a window or an
// icon without including the Windows API: only the .cpp files that call
// Windows include platform/win32.h.
#pragma once

struct HWND__;
struct HICON__;
struct HBITMAP__;
typedef HWND__* HWND;
typedef HICON__* HICON;
typedef HBITMAP__* HBITMAP;
typedef unsigned int UINT;

struct ITaskbarList3;
