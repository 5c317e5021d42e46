// The simulated Windows: keeps windows with their taskbar buttons and overlays,
// live bitmaps and icons with their pixels, and a log of every call.

#include "winsim.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

// Simulates the taskbar's COM object and the bitmap and icon calls over one process-wide Machine.
// CoCreateInstance() hands out a TaskbarList; its methods and the C functions look handles up in
// the Machine, ask shouldFail() whether a planned failure is due, and log their outcome through
// record(), which passes the result on. Bitmaps and icons live in maps until deleted and their
// numbers are never given out again, so a later use can be told from a made-up handle and counted
// in staleUses. The winsim functions are the tests' side: they inspect or change the same state
// without logging.
const CLSID CLSID_TaskbarList = {
    0x56FDF344, 0xFD6D, 0x11D0, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};
// The only interface CoCreateInstance() gives out; a request for another ends in E_NOINTERFACE.
const IID IID_ITaskbarList3 = {0xEA1AFB91, 0x9E28, 0x4B86, {0x90, 0xE9, 0x9E, 0x9F, 0x8A, 0x5E, 0xEF, 0xAF}};

namespace winsim {
namespace {

// Sizes both failure arrays, which are indexed by the Failure value itself, so it must stay above
// the largest of those values.
constexpr int kFailureKinds = 4;
// Not zero, so a null handle is never one that was issued.
constexpr std::uintptr_t kFirstHandle = 0x1000;

// createWindow() fills these members by position, so their order matters.
struct Window
{
    std::string title;
    bool button = true;
    // The window's own copy of the icon; empty when no overlay is set.
    std::optional<IconImage> overlay;
};

class TaskbarList;

// Bitmaps and icons draw their handles from the same counter, so no number ever names both.
struct Machine
{
    int version = 0xc0;
    std::vector<Call> calls;
    // How many more attempts of each kind shall fail; permanentFailures overrides it without using
    // it up.
    int pendingFailures[kFailureKinds] = {};
    bool permanentFailures[kFailureKinds] = {};
    std::uintptr_t nextHandle = kFirstHandle;
    std::map<std::uintptr_t, Bitmap> bitmaps;
    std::map<std::uintptr_t, IconImage> icons;
    // Objects not yet released. These pointers own nothing: retire() moves an object into the list
    // below, which does own it.
    std::vector<TaskbarList*> taskbarObjects;
    std::vector<std::unique_ptr<TaskbarList>> releasedTaskbarObjects;
    int staleUses = 0;
    std::vector<std::pair<HWND, Window>> windows;

    // Returns null for an unknown handle. The pointer reaches into the vector, so it holds only
    // until a window is added or removed.
    Window* window(HWND handle)
    {
        for (auto& entry : windows)
            if (entry.first == handle)
                return &entry.second;
        return nullptr;
    }

    // Gives 0x1000, 0x1004, 0x1008 and so on.
    std::uintptr_t newHandle()
    {
        std::uintptr_t handle = nextHandle;
        nextHandle += 4; // never reused, so a freed handle stays recognisable
        return handle;
    }

    // Handles are handed out in steps of 4 from kFirstHandle and never reused, so
    // one that was handed out and is no longer alive has been freed.
    bool wasFreed(std::uintptr_t handle) const
    {
        // After two handles nextHandle is 0x1008: 0x1000 and 0x1004 were issued, while 0x1002
        // fails the step test and 0x1008 the upper bound.
        bool issued = handle >= kFirstHandle && handle < nextHandle && (handle - kFirstHandle) % 4 == 0;
        // Looks in both maps because the number does not tell its kind: a live icon passed to
        // DeleteObject() is refused but has not been freed.
        return issued && !bitmaps.count(handle) && !icons.count(handle);
    }

    // Null, made-up and still living handles pass through uncounted, so callers may use it on any
    // handle they refuse.
    void noteBadHandle(std::uintptr_t handle)
    {
        if (wasFreed(handle))
            ++staleUses;
    }

    // A released object is kept, never deleted, so that a late call is caught
    // and counted rather than undefined.
    void retire(TaskbarList* object);

    // Asking uses up one pending failure. Callers therefore check their arguments first, so that a
    // call which would fail anyway does not spend it.
    bool shouldFail(Failure kind)
    {
        int index = static_cast<int>(kind);
        if (permanentFailures[index])
            return true;
        if (pendingFailures[index] > 0) {
            --pendingFailures[index];
            return true;
        }
        return false;
    }

    // Hands the result back so that a caller can log and return in one expression, and the log
    // cannot differ from what was returned.
    std::intptr_t record(const char* function, std::vector<std::uintptr_t> args, std::intptr_t result)
    {
        calls.push_back(Call{function, std::move(args), result});
        return result;
    }
};

// Declared ahead because the methods of TaskbarList below call it.
Machine& machine();

// Holds only its reference count and whether it is dead. Window state sits in the Machine, so
// several objects act on the same windows. Each method asks alive() before it touches anything
// else.
class TaskbarList final : public ITaskbarList3
{
public:
    // Success leaves no mark on the object: the other methods do not look at whether this was
    // called.
    HRESULT HrInit() override
    {
        Machine& m = machine();
        if (!alive(m, "HrInit"))
            return E_FAIL;
        HRESULT hr = m.shouldFail(Failure::HrInit) ? E_FAIL : S_OK;
        return static_cast<HRESULT>(m.record("HrInit", {}, hr));
    }

    HRESULT AddTab(HWND hwnd) override { return setButton("AddTab", hwnd, true); }
    HRESULT DeleteTab(HWND hwnd) override { return setButton("DeleteTab", hwnd, false); }

    // A null icon clears the overlay. An unknown window or icon gives E_INVALIDARG and leaves the
    // overlay as it was. The description is logged as a pointer value only; its text is not kept.
    HRESULT SetOverlayIcon(HWND hwnd, HICON hIcon, const wchar_t* description) override
    {
        Machine& m = machine();
        std::vector<std::uintptr_t> args{reinterpret_cast<std::uintptr_t>(hwnd),
                                         reinterpret_cast<std::uintptr_t>(hIcon),
                                         reinterpret_cast<std::uintptr_t>(description)};
        if (!alive(m, "SetOverlayIcon"))
            return E_FAIL;
        Window* window = m.window(hwnd);
        auto icon = m.icons.find(reinterpret_cast<std::uintptr_t>(hIcon));
        // Done before the window is judged, so a freed icon is counted even when the window is
        // unknown too.
        if (hIcon && icon == m.icons.end())
            m.noteBadHandle(reinterpret_cast<std::uintptr_t>(hIcon));
        if (!window || (hIcon && icon == m.icons.end()))
            return static_cast<HRESULT>(m.record("SetOverlayIcon", args, E_INVALIDARG));
        // The shell keeps a copy of its own; the caller may destroy the icon at once.
        if (hIcon)
            window->overlay = icon->second;
        else
            window->overlay.reset();
        return static_cast<HRESULT>(m.record("SetOverlayIcon", args, S_OK));
    }

    // The last reference retires the object rather than deleting it, so the memory behind this
    // stays valid for later calls on the old pointer.
    std::uint32_t Release() override
    {
        Machine& m = machine();
        if (!alive(m, "Release"))
            return 0;
        std::uint32_t left = --references;
        m.record("Release", {}, left);
        if (left == 0) {
            m.retire(this);
        }
        return left;
    }

private:
    // On a dead object this has already counted and logged the call, without its arguments. The
    // caller must return at once and not record it again.
    bool alive(Machine& m, const char* function)
    {
        if (!dead)
            return true;
        ++m.staleUses;
        m.record(function, {}, E_FAIL);
        return false;
    }

    // Touches only the button flag: a window whose tab is deleted and added again still has its
    // overlay.
    HRESULT setButton(const char* function, HWND hwnd, bool present)
    {
        Machine& m = machine();
        if (!alive(m, function))
            return E_FAIL;
        Window* window = m.window(hwnd);
        if (window)
            window->button = present;
        return static_cast<HRESULT>(
            m.record(function, {reinterpret_cast<std::uintptr_t>(hwnd)}, window ? S_OK : E_INVALIDARG));
    }

    // The one reference belongs to the caller of CoCreateInstance().
    std::uint32_t references = 1;

public:
    // Public because Machine::retire() sets it.
    bool dead = false;
};

// Must run once per object, as the released list takes ownership and a second entry would own it
// twice. Setting dead ensures this: after reset() has retired an object, alive() stops its
// Release() before it gets here.
void Machine::retire(TaskbarList* object)
{
    object->dead = true;
    auto found = std::find(taskbarObjects.begin(), taskbarObjects.end(), object);
    if (found != taskbarObjects.end())
        taskbarObjects.erase(found);
    releasedTaskbarObjects.emplace_back(object);
}

// The default stands when the variable is unset or its text is refused, since the parser writes
// only on success.
int versionFromEnvironment()
{
    int version = 0xc0;
    if (const char* text = std::getenv("DOKK_SIM_WINVER"))
        parseWindowsVersion(text, &version);
    return version;
}

// Only switches failures on; unknown names are passed over. The caller clears the array first if
// old flags shall go.
void failuresFromEnvironment(bool* permanent)
{
    const char* text = std::getenv("DOKK_SIM_FAIL");
    if (!text)
        return;
    std::stringstream list(text);
    std::string name;
    while (std::getline(list, name, ',')) {
        Failure kind;
        if (parseFailure(name, &kind))
            permanent[static_cast<int>(kind)] = true;
    }
}

// The first call builds the state. The set-up helpers get m or its array rather than calling
// machine(), which is still being initialised then.
Machine& machine()
{
    static Machine* instance = [] {
        auto* m = new Machine; // lives until the process ends, after every module that uses it
        m->version = versionFromEnvironment();
        failuresFromEnvironment(m->permanentFailures);
        return m;
    }();
    return *instance;
}

// Rounds up to whole 16-bit units: 16 pixels of 1 bit take 2 bytes, 17 take (17 + 15) / 16 = 2
// units, so 4 bytes. At 32 bits there is no padding: 3 pixels take 12 bytes.
int rowBytes(int width, int bitsPerPixel)
{
    return ((width * bitsPerPixel + 15) / 16) * 2;
}

} // namespace

// Bit 7 is the leftmost pixel, so x = 0 shifts by 7 and x = 7 by 0. The caller keeps x and y
// within the bitmap.
bool Bitmap::maskBit(int x, int y) const
{
    std::uint8_t byte = bits[static_cast<std::size_t>(y) * widthBytes + x / 8];
    return (byte >> (7 - x % 8)) & 1;
}

// Reads four bytes per pixel, so it fits 32-bit bitmaps only; the first byte, blue, ends up
// lowest.
std::uint32_t Bitmap::argb(int x, int y) const
{
    const std::uint8_t* p = &bits[static_cast<std::size_t>(y) * widthBytes + x * 4];
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// Starts over, except that handle numbers run on and retired objects stay allocated. A handle or
// taskbar pointer from before is thus still caught as stale.
void reset()
{
    Machine& m = machine();
    while (!m.taskbarObjects.empty())
        m.retire(m.taskbarObjects.back());
    m.bitmaps.clear();
    m.icons.clear();
    m.windows.clear();
    m.calls.clear();
    m.staleUses = 0;
    std::fill(std::begin(m.pendingFailures), std::end(m.pendingFailures), 0);
    std::fill(std::begin(m.permanentFailures), std::end(m.permanentFailures), false);
    m.version = versionFromEnvironment();
    // Comes after the flags are cleared, or it would be undone.
    failuresFromEnvironment(m.permanentFailures);
}

const std::vector<Call>& calls()
{
    return machine().calls;
}
void clearCalls()
{
    machine().calls.clear();
}

// Adds to what is still pending instead of replacing it.
void failNext(Failure kind, int times)
{
    machine().pendingFailures[static_cast<int>(kind)] += times;
}
void failAlways(Failure kind, bool on)
{
    machine().permanentFailures[static_cast<int>(kind)] = on;
}

bool parseFailure(const std::string& name, Failure* kind)
{
    static const std::pair<const char*, Failure> names[] = {{"taskbar", Failure::Taskbar},
                                                            {"hrinit", Failure::HrInit},
                                                            {"bitmap", Failure::Bitmap},
                                                            {"icon", Failure::Icon}};
    for (const auto& entry : names)
        if (name == entry.first) {
            *kind = entry.second;
            return true;
        }
    return false;
}

void setWindowsVersion(int version)
{
    machine().version = version;
}

// Accepts a known name or a hex number behind 0x. On false *version is unchanged.
bool parseWindowsVersion(const std::string& text, int* version)
{
    static const std::pair<const char*, int> names[] = {
        {"vista", 0x80}, {"7", 0x90}, {"8", 0xa0}, {"8.1", 0xb0}, {"10", 0xc0}};
    for (const auto& entry : names)
        if (text == entry.first) {
            *version = entry.second;
            return true;
        }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        char* end = nullptr;
        long value = std::strtol(text.c_str() + 2, &end, 16);
        // The end pointer must have reached the terminator, so "0x90z" is refused; "0x10000" is
        // refused for its size.
        if (*end == '\0' && value >= 0 && value <= 0xffff) {
            *version = static_cast<int>(value);
            return true;
        }
    }
    return false;
}

// Includes the copies GetIconInfo() hands out, so one left undeleted shows up here.
int liveBitmaps()
{
    return static_cast<int>(machine().bitmaps.size());
}
int liveIcons()
{
    return static_cast<int>(machine().icons.size());
}
int liveTaskbarObjects()
{
    return static_cast<int>(machine().taskbarObjects.size());
}
// Counts freed bitmap and icon handles that were used again together with calls on released
// taskbar objects.
int staleHandleUses()
{
    return machine().staleUses;
}

std::optional<Bitmap> bitmap(HBITMAP handle)
{
    auto found = machine().bitmaps.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == machine().bitmaps.end())
        return std::nullopt;
    return found->second;
}

std::optional<IconImage> icon(HICON handle)
{
    auto found = machine().icons.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == machine().icons.end())
        return std::nullopt;
    return found->second;
}

// A known handle keeps its place in the list but starts afresh: new title, button present, no
// overlay.
void createWindow(HWND handle, const std::string& title)
{
    Machine& m = machine();
    if (Window* existing = m.window(handle))
        *existing = Window{title, true, std::nullopt};
    else
        m.windows.emplace_back(handle, Window{title, true, std::nullopt});
}

// An unknown handle changes nothing.
void destroyWindow(HWND handle)
{
    auto& list = machine().windows;
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == handle; }),
        list.end());
}

bool isWindow(HWND handle)
{
    return machine().window(handle) != nullptr;
}

bool hasButton(HWND handle)
{
    Window* window = machine().window(handle);
    return window && window->button;
}

std::string windowTitle(HWND handle)
{
    Window* window = machine().window(handle);
    return window ? window->title : std::string();
}

std::vector<HWND> windows()
{
    std::vector<HWND> result;
    for (const auto& entry : machine().windows)
        result.push_back(entry.first);
    return result;
}

// Reported even when the window has no button at the moment.
std::optional<IconImage> overlay(HWND handle)
{
    Window* window = machine().window(handle);
    return window ? window->overlay : std::nullopt;
}

} // namespace winsim

using winsim::machine;

extern "C" {

// The checks run from the outside in and the planned failure comes last, so only a request that
// would have succeeded uses it up. It then looks like an unregistered class. Where ppv is given,
// it is null after each failure.
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv)
{
    auto& m = machine();
    std::vector<std::uintptr_t> args{reinterpret_cast<std::uintptr_t>(pUnkOuter), dwClsContext};
    if (!ppv)
        return static_cast<HRESULT>(m.record("CoCreateInstance", args, E_INVALIDARG));
    *ppv = nullptr;
    HRESULT hr = S_OK;
    if (pUnkOuter)
        hr = CLASS_E_NOAGGREGATION;
    else if (!(rclsid == CLSID_TaskbarList) || !(dwClsContext & CLSCTX_INPROC_SERVER))
        hr = REGDB_E_CLASSNOTREG;
    else if (!(riid == IID_ITaskbarList3))
        hr = E_NOINTERFACE;
    else if (m.shouldFail(winsim::Failure::Taskbar))
        hr = REGDB_E_CLASSNOTREG;
    if (SUCCEEDED(hr)) {
        auto* object = new winsim::TaskbarList;
        // Listed so that reset() and liveTaskbarObjects() can find it; the caller ends its life
        // with Release().
        m.taskbarObjects.push_back(object);
        *ppv = static_cast<ITaskbarList3*>(object);
    }
    return static_cast<HRESULT>(m.record("CoCreateInstance", args, hr));
}

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits)
{
    auto& m = machine();
    std::vector<std::uintptr_t> args{static_cast<std::uintptr_t>(nWidth),
                                     static_cast<std::uintptr_t>(nHeight), nPlanes, nBitCount};
    bool valid = nWidth >= 0 && nHeight >= 0 && nPlanes == 1 && (nBitCount == 1 || nBitCount == 32);
    // The order of the two tests matters: invalid arguments return before shouldFail() can spend a
    // pending failure.
    if (!valid || m.shouldFail(winsim::Failure::Bitmap))
        return reinterpret_cast<HBITMAP>(m.record("CreateBitmap", args, 0));
    if (nWidth == 0 || nHeight == 0) {
        // Documented: a zero size gives a 1 x 1 monochrome bitmap.
        nWidth = nHeight = 1;
        nBitCount = 1;
        // A buffer for a zero-sized bitmap need not hold any bytes, so nothing is read from it and
        // the single pixel stays 0.
        lpBits = nullptr;
    }
    winsim::Bitmap bitmap;
    bitmap.width = nWidth;
    bitmap.height = nHeight;
    bitmap.bitsPerPixel = static_cast<int>(nBitCount);
    bitmap.widthBytes = winsim::rowBytes(nWidth, bitmap.bitsPerPixel);
    bitmap.bits.assign(static_cast<std::size_t>(bitmap.widthBytes) * nHeight, 0);
    // Reads rows padded to 16 bits: a 17 x 2 bitmap of 1 bit needs 2 * 4 = 8 bytes from the
    // caller. Without a buffer the pixels stay zero.
    if (lpBits) // the bits are copied: the caller may free its buffer at once
        std::memcpy(bitmap.bits.data(), lpBits, bitmap.bits.size());
    std::uintptr_t handle = m.newHandle();
    m.bitmaps.emplace(handle, std::move(bitmap));
    return reinterpret_cast<HBITMAP>(m.record("CreateBitmap", args, static_cast<std::intptr_t>(handle)));
}

// The mask is required and the colour bitmap optional. The source bitmaps stay alive and remain
// the caller's to delete.
HICON CreateIconIndirect(PICONINFO info)
{
    auto& m = machine();
    if (!info)
        return reinterpret_cast<HICON>(m.record("CreateIconIndirect", {0, 0, 0}, 0));
    auto maskHandle = reinterpret_cast<std::uintptr_t>(info->hbmMask);
    auto colorHandle = reinterpret_cast<std::uintptr_t>(info->hbmColor);
    std::vector<std::uintptr_t> args{static_cast<std::uintptr_t>(info->fIcon), maskHandle, colorHandle};
    auto mask = m.bitmaps.find(maskHandle);
    auto color = m.bitmaps.find(colorHandle);
    if (mask == m.bitmaps.end())
        m.noteBadHandle(maskHandle);
    // A null colour handle asks for a monochrome icon, so it is not looked on as a bad one.
    if (colorHandle && color == m.bitmaps.end())
        m.noteBadHandle(colorHandle);
    bool valid = mask != m.bitmaps.end() && (!colorHandle || color != m.bitmaps.end());
    if (!valid || m.shouldFail(winsim::Failure::Icon))
        return reinterpret_cast<HICON>(m.record("CreateIconIndirect", args, 0));
    // The icon copies both bitmaps: the caller may delete them at once.
    winsim::IconImage icon;
    icon.mask = mask->second;
    if (colorHandle) {
        icon.color = color->second;
        icon.width = color->second.width;
        icon.height = color->second.height;
    } else {
        // A monochrome icon's mask holds the AND and XOR halves one above the other.
        icon.width = mask->second.width;
        // A 16 x 32 mask thus makes a 16 x 16 icon.
        icon.height = mask->second.height / 2;
    }
    std::uintptr_t handle = m.newHandle();
    m.icons.emplace(handle, std::move(icon));
    return reinterpret_cast<HICON>(m.record("CreateIconIndirect", args, static_cast<std::intptr_t>(handle)));
}

// Each success creates one or two bitmaps that the caller has to delete with DeleteObject();
// destroying the icon does not remove them.
BOOL GetIconInfo(HICON hIcon, PICONINFO info)
{
    auto& m = machine();
    auto handle = reinterpret_cast<std::uintptr_t>(hIcon);
    auto icon = m.icons.find(handle);
    if (icon == m.icons.end() || !info) {
        // When only info is null the icon is alive, and this counts nothing.
        m.noteBadHandle(handle);
        return static_cast<BOOL>(m.record("GetIconInfo", {handle}, FALSE));
    }
    // The bitmaps handed out are new copies that belong to the caller.
    auto copy = [&](const winsim::Bitmap& bitmap) {
        std::uintptr_t h = m.newHandle();
        m.bitmaps.emplace(h, bitmap);
        return reinterpret_cast<HBITMAP>(h);
    };
    info->fIcon = TRUE;
    // The hotspot is the middle, rounded down: 16 for a width of 32.
    info->xHotspot = static_cast<DWORD>(icon->second.width / 2);
    info->yHotspot = static_cast<DWORD>(icon->second.height / 2);
    info->hbmMask = copy(icon->second.mask);
    // Null tells the caller that the icon is monochrome.
    info->hbmColor = icon->second.color ? copy(*icon->second.color) : nullptr;
    return static_cast<BOOL>(m.record("GetIconInfo", {handle}, TRUE));
}

// Looks among bitmaps only. A second delete of the same handle returns FALSE and counts as a stale
// use; icons made from the bitmap hold their own copies and are unaffected.
BOOL DeleteObject(HGDIOBJ ho)
{
    auto& m = machine();
    auto handle = reinterpret_cast<std::uintptr_t>(ho);
    if (m.bitmaps.erase(handle) == 0) {
        m.noteBadHandle(handle);
        return static_cast<BOOL>(m.record("DeleteObject", {handle}, FALSE));
    }
    return static_cast<BOOL>(m.record("DeleteObject", {handle}, TRUE));
}

// Overlays already set from this icon stay, as the windows hold copies.
BOOL DestroyIcon(HICON hIcon)
{
    auto& m = machine();
    auto handle = reinterpret_cast<std::uintptr_t>(hIcon);
    if (m.icons.erase(handle) == 0) {
        m.noteBadHandle(handle);
        return static_cast<BOOL>(m.record("DestroyIcon", {handle}, FALSE));
    }
    return static_cast<BOOL>(m.record("DestroyIcon", {handle}, TRUE));
}

// With pv null it returns the size a buffer needs. A buffer smaller than that gets 0 and is not
// written to.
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
    if (c < static_cast<int>(sizeof(BITMAP)))
        return static_cast<int>(m.record("GetObject", {handle}, 0));
    // Zeroed first, so fields not set below reach the caller as zero.
    BITMAP info{};
    info.bmWidth = bitmap->second.width;
    info.bmHeight = bitmap->second.height;
    info.bmWidthBytes = bitmap->second.widthBytes;
    info.bmPlanes = 1;
    info.bmBitsPixel = static_cast<WORD>(bitmap->second.bitsPerPixel);
    std::memcpy(pv, &info, sizeof info);
    return static_cast<int>(m.record("GetObject", {handle}, sizeof(BITMAP)));
}

LONG GetBitmapBits(HBITMAP hbit, LONG cb, void* lpvBits)
{
    auto& m = machine();
    auto handle = reinterpret_cast<std::uintptr_t>(hbit);
    auto bitmap = m.bitmaps.find(handle);
    // A negative count is refused here, before it could turn into a huge size in the copy. The
    // handle is counted only if it was freed.
    if (bitmap == m.bitmaps.end() || cb < 0) {
        m.noteBadHandle(handle);
        return static_cast<LONG>(m.record("GetBitmapBits", {handle}, 0));
    }
    LONG size = static_cast<LONG>(bitmap->second.bits.size());
    if (!lpvBits)
        return static_cast<LONG>(m.record("GetBitmapBits", {handle}, size));
    // A short buffer gets the first cb bytes, which may end in the middle of a row; the return
    // value tells how many were written.
    LONG copied = std::min(cb, size);
    std::memcpy(lpvBits, bitmap->second.bits.data(), static_cast<std::size_t>(copied));
    return static_cast<LONG>(m.record("GetBitmapBits", {handle}, copied));
}

} // extern "C"

// Unlike CreateBitmap(), a zero size is refused here. The bitmap lands in the same map, so
// DeleteObject() frees it and CreateIconIndirect() accepts it.
HBITMAP dokkCreateArgbBitmap(int width, int height, const std::uint32_t* argbPixels)
{
    auto& m = machine();
    std::vector<std::uintptr_t> args{static_cast<std::uintptr_t>(width), static_cast<std::uintptr_t>(height)};
    if (width <= 0 || height <= 0 || !argbPixels || m.shouldFail(winsim::Failure::Bitmap))
        return reinterpret_cast<HBITMAP>(m.record("dokkCreateArgbBitmap", args, 0));
    winsim::Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bitsPerPixel = 32;
    // Four bytes per pixel are always a multiple of 16 bits, so this equals what rowBytes() would
    // give.
    bitmap.widthBytes = width * 4;
    bitmap.bits.resize(static_cast<std::size_t>(bitmap.widthBytes) * height);
    // Stored as a 32-bit DIB holds them: blue, green, red, alpha bytes, top row first.
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        // The pixel 0x80ff0000 is stored as the bytes 00 00 ff 80, and argb() puts it together
        // again. Shifting makes this independent of the host's byte order.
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

// Read afresh and not logged, so a change by setWindowsVersion() shows at the next call.
int dokkWindowsVersion()
{
    return machine().version;
}
