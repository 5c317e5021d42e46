// SPDX-License-Identifier: MIT

// Counts the GDI and USER objects a module makes and frees, by the calls it
// makes: its import table is pointed at counting stand-ins of the functions
// that make and free bitmaps and icons. Wine answers GetGuiResources with 0
// whatever is alive, so the counts come from the calls themselves. An icon
// is one USER object and two GDI ones, its own copies of its bitmaps.
#pragma once

#include <windows.h>

#include <cstring>

namespace nativeobjects {

struct Counts
{
    int gdiMade = 0;
    int gdiFreed = 0;
    int userMade = 0;
    int userFreed = 0;
    int iconsToRefuse = 0; // the next icons asked for fail, as when Windows is out of resources
    int gdiAlive() const { return gdiMade - gdiFreed; }
    int userAlive() const { return userMade - userFreed; }
};

inline Counts& counts()
{
    static Counts all;
    return all;
}

namespace detail {

inline HBITMAP WINAPI createBitmap(int width, int height, UINT planes, UINT bits, const void* data)
{
    HBITMAP made = CreateBitmap(width, height, planes, bits, data);
    counts().gdiMade += made != nullptr;
    return made;
}
inline HBITMAP WINAPI createDibSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                       HANDLE section, DWORD offset)
{
    HBITMAP made = CreateDIBSection(dc, info, usage, bits, section, offset);
    counts().gdiMade += made != nullptr;
    return made;
}
inline HICON WINAPI createIconIndirect(PICONINFO info)
{
    if (counts().iconsToRefuse > 0) {
        --counts().iconsToRefuse;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HICON made = CreateIconIndirect(info);
    counts().userMade += made != nullptr;
    counts().gdiMade += made ? 2 : 0;
    return made;
}
inline BOOL WINAPI deleteObject(HGDIOBJ object)
{
    const bool bitmap = GetObjectType(object) == OBJ_BITMAP;
    BOOL freed = DeleteObject(object);
    counts().gdiFreed += freed && bitmap;
    return freed;
}
inline BOOL WINAPI destroyIcon(HICON icon)
{
    BOOL freed = DestroyIcon(icon);
    counts().userFreed += freed != 0;
    counts().gdiFreed += freed ? 2 : 0;
    return freed;
}

struct Replacement
{
    const char* name;
    void* function;
};

// Points the module's imports of these functions at their counting stand-ins.
inline int patchImports(HMODULE module)
{
    const Replacement replacements[] = {
        {"CreateBitmap", reinterpret_cast<void*>(&createBitmap)},
        {"CreateDIBSection", reinterpret_cast<void*>(&createDibSection)},
        {"CreateIconIndirect", reinterpret_cast<void*>(&createIconIndirect)},
        {"DeleteObject", reinterpret_cast<void*>(&deleteObject)},
        {"DestroyIcon", reinterpret_cast<void*>(&destroyIcon)},
    };
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress)
        return 0;
    int patched = 0;
    for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name; ++entry) {
        if (!entry->OriginalFirstThunk)
            continue; // no names to go by
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            for (const Replacement& replacement : replacements) {
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), replacement.name) != 0)
                    continue;
                DWORD was = 0;
                VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, PAGE_READWRITE, &was);
                addresses->u1.Function = reinterpret_cast<ULONG_PTR>(replacement.function);
                VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, was, &was);
                ++patched;
            }
        }
    }
    return patched;
}

} // namespace detail

// Counts from now on what `module` makes and frees; the number of imports
// pointed at the counters (0: the module calls none of them).
inline int countObjectsOf(HMODULE module)
{
    return module ? detail::patchImports(module) : 0;
}

} // namespace nativeobjects
