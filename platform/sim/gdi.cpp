// SPDX-License-Identifier: MIT

// Bitmaps and icons of the simulated Windows, with their pixels, and the
// read-back calls that tests use as they would on Windows.

#include "platform/sim/machine.h"

#include <algorithm>
#include <cstring>

using winsim::machine;

namespace winsim {
namespace {

// Frees a bitmap or an icon; a handle that is not alive is refused, and
// counted when it was freed before.
template <typename Objects> BOOL freeHandle(Objects& objects, const char* function, std::uintptr_t handle)
{
    Machine& m = machine();
    // erase returns how many entries it removed, so one lookup both frees the object and tells
    // whether the handle was alive.
    const bool alive = objects.erase(handle) != 0;
    if (!alive)
        m.noteBadHandle(handle);
    return static_cast<BOOL>(m.record(function, {handle}, alive ? TRUE : FALSE));
}

} // namespace
} // namespace winsim

extern "C" {

// Checks the arguments, then stores a bitmap that owns its pixels under a new handle. Each way out
// goes through record with the arguments and the result, 0 for a failure.
HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits)
{
    auto& m = machine();
    // Taken before a zero size is rewritten below, so that the record keeps what the caller asked
    // for.
    std::vector<std::uintptr_t> args{static_cast<std::uintptr_t>(nWidth),
                                     static_cast<std::uintptr_t>(nHeight), nPlanes, nBitCount};
    bool valid = nWidth >= 0 && nHeight >= 0 && nPlanes == 1 && (nBitCount == 1 || nBitCount == 32);
    // shouldFail is asked only when the arguments are valid; a call refused for its arguments does
    // not reach it.
    if (!valid || m.shouldFail(winsim::Failure::Bitmap))
        return reinterpret_cast<HBITMAP>(m.record("CreateBitmap", args, 0));
    if (nWidth == 0 || nHeight == 0) {
        // Documented: a zero size gives a 1 x 1 monochrome bitmap.
        nWidth = nHeight = 1;
        nBitCount = 1;
        // A buffer for an empty bitmap need not hold a single byte, so nothing may be read from
        // it.
        lpBits = nullptr;
    }
    winsim::Bitmap bitmap;
    bitmap.width = nWidth;
    bitmap.height = nHeight;
    bitmap.bitsPerPixel = static_cast<int>(nBitCount);
    bitmap.widthBytes = winsim::rowBytes(nWidth, bitmap.bitsPerPixel);
    // Zeroed first, so a bitmap made without bits has defined contents. The cast makes the product
    // a size_t rather than an int.
    bitmap.bits.assign(static_cast<std::size_t>(bitmap.widthBytes) * nHeight, 0);
    if (lpBits) // the bits are copied: the caller may free its buffer at once
        std::memcpy(bitmap.bits.data(), lpBits, bitmap.bits.size());
    std::uintptr_t handle = m.newHandle();
    m.bitmaps.emplace(handle, std::move(bitmap));
    return reinterpret_cast<HBITMAP>(m.record("CreateBitmap", args, static_cast<std::intptr_t>(handle)));
}

// Builds an icon from bitmaps that are alive in the machine. The mask is required; a null colour
// handle is allowed and means a monochrome icon.
HICON CreateIconIndirect(PICONINFO info)
{
    auto& m = machine();
    // With no structure to read, zeros stand in the record for fIcon and the two handles.
    if (!info)
        return reinterpret_cast<HICON>(m.record("CreateIconIndirect", {0, 0, 0}, 0));
    auto maskHandle = reinterpret_cast<std::uintptr_t>(info->hbmMask);
    auto colorHandle = reinterpret_cast<std::uintptr_t>(info->hbmColor);
    std::vector<std::uintptr_t> args{static_cast<std::uintptr_t>(info->fIcon), maskHandle, colorHandle};
    auto mask = m.bitmaps.find(maskHandle);
    auto color = m.bitmaps.find(colorHandle);
    if (mask == m.bitmaps.end())
        m.noteBadHandle(maskHandle);
    // Only a colour handle that was given and is not alive counts as bad; null is a valid choice
    // here.
    if (colorHandle && color == m.bitmaps.end())
        m.noteBadHandle(colorHandle);
    bool valid = mask != m.bitmaps.end() && (!colorHandle || color != m.bitmaps.end());
    if (!valid || m.shouldFail(winsim::Failure::Icon))
        return reinterpret_cast<HICON>(m.record("CreateIconIndirect", args, 0));
    // The icon copies both bitmaps: the caller may delete them at once.
    winsim::IconImage icon;
    icon.madeAsIcon = info->fIcon != FALSE;
    icon.xHotspot = info->xHotspot;
    icon.yHotspot = info->yHotspot;
    icon.mask = mask->second;
    // With a colour bitmap the icon takes its size from that, not from the mask.
    if (colorHandle) {
        icon.color = color->second;
        icon.width = color->second.width;
        icon.height = color->second.height;
    } else {
        // A monochrome icon's mask holds the AND and XOR halves one above the other.
        icon.width = mask->second.width;
        // A 16 x 32 mask therefore makes a 16 x 16 icon.
        icon.height = mask->second.height / 2;
    }
    std::uintptr_t handle = m.newHandle();
    m.icons.emplace(handle, std::move(icon));
    return reinterpret_cast<HICON>(m.record("CreateIconIndirect", args, static_cast<std::intptr_t>(handle)));
}

// Fills the caller's structure from the stored icon. On failure the structure is left untouched.
BOOL GetIconInfo(HICON hIcon, PICONINFO info)
{
    auto& m = machine();
    auto handle = reinterpret_cast<std::uintptr_t>(hIcon);
    auto icon = m.icons.find(handle);
    if (icon == m.icons.end() || !info) {
        m.noteBadHandle(handle);
        return static_cast<BOOL>(m.record("GetIconInfo", {handle}, FALSE));
    }
    // The bitmaps handed out are new copies that belong to the caller.
    auto copy = [&](const winsim::Bitmap& bitmap) {
        // Each copy is an entry of its own in the bitmaps, which outlives the icon and stays until
        // DeleteObject is called on it.
        std::uintptr_t h = m.newHandle();
        m.bitmaps.emplace(h, bitmap);
        return reinterpret_cast<HBITMAP>(h);
    };
    // An icon's hot spot is its centre whatever it was made with; a cursor keeps its own.
    const winsim::IconImage& image = icon->second;
    info->fIcon = image.madeAsIcon ? TRUE : FALSE;
    // For an icon 16 pixels wide this gives 8, even if it was created with another hot spot.
    info->xHotspot = image.madeAsIcon ? static_cast<DWORD>(image.width / 2) : image.xHotspot;
    info->yHotspot = image.madeAsIcon ? static_cast<DWORD>(image.height / 2) : image.yHotspot;
    info->hbmMask = copy(icon->second.mask);
    // A null colour handle tells the caller that the icon is monochrome and that its mask holds
    // both halves.
    info->hbmColor = icon->second.color ? copy(*icon->second.color) : nullptr;
    return static_cast<BOOL>(m.record("GetIconInfo", {handle}, TRUE));
}

// Looks among the bitmaps only, so an icon's handle is not freed here. Icons made from the bitmap
// keep their own copies.
BOOL DeleteObject(HGDIOBJ ho)
{
    return winsim::freeHandle(machine().bitmaps, "DeleteObject", reinterpret_cast<std::uintptr_t>(ho));
}

// The icon's mask and colour go with it, as it holds them by value; bitmaps that GetIconInfo
// handed out remain.
BOOL DestroyIcon(HICON hIcon)
{
    return winsim::freeHandle(machine().icons, "DestroyIcon", reinterpret_cast<std::uintptr_t>(hIcon));
}

// Describes a bitmap, the one kind of object it looks up. It returns the bytes written, or the
// bytes needed when pv is null.
int GetObject(HGDIOBJ h, int c, void* pv)
{
    auto& m = machine();
    auto handle = reinterpret_cast<std::uintptr_t>(h);
    auto bitmap = m.bitmaps.find(handle);
    if (bitmap == m.bitmaps.end()) {
        m.noteBadHandle(handle);
        return static_cast<int>(m.record("GetObject", {handle}, 0));
    }
    if (!pv)
        return static_cast<int>(m.record("GetObject", {handle}, sizeof(BITMAP)));
    // A buffer too small gets nothing rather than part of the structure; a larger one is accepted,
    // and only sizeof(BITMAP) bytes of it are written.
    if (c < static_cast<int>(sizeof(BITMAP)))
        return static_cast<int>(m.record("GetObject", {handle}, 0));
    // bmType and bmBits stay zero: the pixels are not reachable from here, and GetBitmapBits reads
    // them.
    BITMAP info{};
    info.bmWidth = bitmap->second.width;
    info.bmHeight = bitmap->second.height;
    info.bmWidthBytes = bitmap->second.widthBytes;
    info.bmPlanes = 1;
    info.bmBitsPixel = static_cast<WORD>(bitmap->second.bitsPerPixel);
    std::memcpy(pv, &info, sizeof info);
    return static_cast<int>(m.record("GetObject", {handle}, sizeof(BITMAP)));
}

// Copies raw rows from the start of the bitmap and returns the number of bytes copied, or the full
// size when the buffer is null.
LONG GetBitmapBits(HBITMAP hbit, LONG cb, void* lpvBits)
{
    auto& m = machine();
    auto handle = reinterpret_cast<std::uintptr_t>(hbit);
    auto bitmap = m.bitmaps.find(handle);
    // A negative count has to stop here, as it would turn into a huge size_t in the memcpy below.
    if (bitmap == m.bitmaps.end() || cb < 0) {
        m.noteBadHandle(handle);
        return static_cast<LONG>(m.record("GetBitmapBits", {handle}, 0));
    }
    LONG size = static_cast<LONG>(bitmap->second.bits.size());
    if (!lpvBits)
        return static_cast<LONG>(m.record("GetBitmapBits", {handle}, size));
    // A 16 x 16 bitmap of 32 bits holds 1024 bytes: with cb 100 the first 100 are copied, with cb
    // 4096 just the 1024.
    LONG copied = std::min(cb, size);
    std::memcpy(lpvBits, bitmap->second.bits.data(), static_cast<std::size_t>(copied));
    return static_cast<LONG>(m.record("GetBitmapBits", {handle}, copied));
}

} // extern "C"

// Makes a 32-bit bitmap from width * height pixels packed as 0xAARRGGBB, in rows without gaps. The
// pixels are copied, and the result is freed with DeleteObject like any other bitmap.
HBITMAP dokkCreateArgbBitmap(int width, int height, const std::uint32_t* argbPixels)
{
    auto& m = machine();
    std::vector<std::uintptr_t> args{static_cast<std::uintptr_t>(width), static_cast<std::uintptr_t>(height)};
    // Unlike CreateBitmap, a zero size is refused here, and so are missing pixels.
    if (width <= 0 || height <= 0 || !argbPixels || m.shouldFail(winsim::Failure::Bitmap))
        return reinterpret_cast<HBITMAP>(m.record("dokkCreateArgbBitmap", args, 0));
    winsim::Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bitsPerPixel = 32;
    // Four bytes a pixel need no padding at the row's end, so the loop below can run one index
    // across all rows.
    bitmap.widthBytes = width * 4;
    bitmap.bits.resize(static_cast<std::size_t>(bitmap.widthBytes) * height);
    // Stored as a 32-bit DIB holds them: blue, green, red, alpha bytes, top row first.
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        // The shifts fix the byte order whatever the machine's own: 0xff336699 is stored as 99 66
        // 33 ff.
        std::uint32_t p = argbPixels[i];
        bitmap.bits[i * 4 + 0] = static_cast<std::uint8_t>(p);
        bitmap.bits[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
        bitmap.bits[i * 4 + 2] = static_cast<std::uint8_t>(p >> 16);
        bitmap.bits[i * 4 + 3] = static_cast<std::uint8_t>(p >> 24);
    }
    std::uintptr_t handle = m.newHandle();
    m.bitmaps.emplace(handle, std::move(bitmap));
    return reinterpret_cast<HBITMAP>(
        m.record("dokkCreateArgbBitmap", args, static_cast<std::intptr_t>(handle)));
}
