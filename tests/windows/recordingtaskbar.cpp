// SPDX-License-Identifier: MIT

// A stand-in of the shell's taskbar object for the module's Windows suite: an
// in-process COM server registered, in a private Wine prefix, under the
// taskbar's own class id. It records every call dokk makes, reads the overlay
// icon back while the call lasts, and can be told to fail.

#include "tests/windows/recorder.h"

#include <shobjidl.h>

#include <cstring>
#include <cwchar>
#include <vector>

// COM enters through DllGetClassObject, which hands out one static factory, and that factory makes
// the taskbar objects whose methods append to a log shared by the whole module. The exported
// recorder functions work on the same module-wide state: they read or clear the log, arrange
// failures and report how many taskbar objects are alive. A test therefore arranges failures
// before the client makes its calls and reads the log afterwards. Nothing here takes a lock, so
// calls into the module must not overlap.
#define RECORDER_API extern "C" __declspec(dllexport)

namespace {

const CLSID kTaskbarList = {0x56FDF344, 0xFD6D, 0x11D0, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};

std::vector<RecordedCall>& log()
{
    static std::vector<RecordedCall> calls;
    return calls;
}
// Failures still owed, one counter per failing step. Each step uses up one when it fails, so a
// counter of 2 makes the next two attempts fail and the third succeed. They belong to the module,
// not to an object, so whichever object is called next takes the failure.
int pendingFactoryFailures = 0;
int pendingHrInitFailures = 0;
int pendingOverlayFailures = 0;
// Raised by the RecordingTaskbar constructor and lowered on both paths that delete one, Release
// and releaseQuietly. A new path that deletes must lower it too.
int liveObjects = 0;

// Appends a call and returns the stored entry, so that the caller can fill in the fields that only
// its own function has. The reference points into the vector and holds only until the next record
// or reset, so finish with it before recording again.
RecordedCall& record(const char* function, HWND window, HRESULT result)
{
    // Zeroing the whole entry leaves unfilled fields at 0 or null, and also ends the strings: the
    // copy below writes at most 23 of the 24 characters, so the last one stays a terminator.
    RecordedCall call{};
    std::strncpy(call.function, function, sizeof call.function - 1);
    call.window = window;
    call.isWindow = window && IsWindow(window);
    call.result = result;
    log().push_back(call);
    return log().back();
}

// Fills in the icon's size, colours and mask as far as they can be read. Whatever cannot be read
// stays zero, so an icon with no colour bitmap leaves a width and height of 0.
void readIcon(HICON icon, RecordedCall& call)
{
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return;
    BITMAP colour{};
    if (info.hbmColor && GetObject(info.hbmColor, sizeof colour, &colour)) {
        call.iconWidth = colour.bmWidth;
        call.iconHeight = colour.bmHeight;
        // The size is already stored, so a larger picture still shows its dimensions; this check
        // keeps GetDIBits from writing past the fixed array.
        if (colour.bmWidth <= kRecordedSide && colour.bmHeight <= kRecordedSide) {
            BITMAPINFO header{};
            header.bmiHeader.biSize = sizeof header.bmiHeader;
            header.bmiHeader.biWidth = colour.bmWidth;
            header.bmiHeader.biHeight = -colour.bmHeight; // top row first
            header.bmiHeader.biPlanes = 1;
            // At 32 bits a pixel the rows have no padding, so they are packed by the icon's own
            // width, not by kRecordedSide. In a 16 pixel wide icon, the pixel at x 3, y 2 is
            // colour[2 * 16 + 3], that is colour[35].
            header.bmiHeader.biBitCount = 32;
            header.bmiHeader.biCompression = BI_RGB;
            HDC screen = GetDC(nullptr);
            GetDIBits(screen, info.hbmColor, 0, colour.bmHeight, call.colour, &header, DIB_RGB_COLORS);
            ReleaseDC(nullptr, screen);
        }
    }
    BITMAP mask{};
    // The mask is checked by its own size, apart from the colour bitmap. GetBitmapBits pads rows
    // to 16 bits, so a 20 pixel wide mask takes ((20 + 15) / 16) * 2 = 4 bytes a row.
    if (info.hbmMask && GetObject(info.hbmMask, sizeof mask, &mask) && mask.bmWidth <= kRecordedSide &&
        mask.bmHeight <= kRecordedSide)
        GetBitmapBits(info.hbmMask, sizeof call.mask, call.mask);
    // GetIconInfo hands out copies, which are ours to free.
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
}

class RecordingTaskbar final : public ITaskbarList3
{
public:
    RecordingTaskbar() { ++liveObjects; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // The four interfaces form a single inheritance chain, so one pointer serves them all. Any
        // other interface, a later taskbar one included, gets E_NOINTERFACE and a null pointer.
        if (riid == IID_IUnknown || riid == IID_ITaskbarList || riid == IID_ITaskbarList2 ||
            riid == IID_ITaskbarList3) {
            *object = static_cast<ITaskbarList3*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the object may be gone by the time it is returned.
        // The log belongs to the module, so the entry for the last Release outlives the object.
        ULONG left = --references;
        record("Release", nullptr, S_OK).referencesLeft = left;
        if (left == 0) {
            --liveObjects;
            delete this;
        }
        return left;
    }

    HRESULT STDMETHODCALLTYPE HrInit() override
    {
        HRESULT result = S_OK;
        if (pendingHrInitFailures > 0) {
            --pendingHrInitFailures;
            result = E_FAIL;
        }
        return record("HrInit", nullptr, result).result;
    }
    HRESULT STDMETHODCALLTYPE AddTab(HWND window) override { return record("AddTab", window, S_OK).result; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND window) override
    {
        return record("DeleteTab", window, S_OK).result;
    }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND window, HICON icon, LPCWSTR description) override
    {
        HRESULT result = S_OK;
        if (pendingOverlayFailures > 0) {
            --pendingOverlayFailures;
            result = E_FAIL;
        }
        // Recorded after the result is chosen, so a refused call is logged with E_FAIL and still
        // keeps its icon and description.
        RecordedCall& call = record("SetOverlayIcon", window, result);
        call.icon = icon;
        if (icon)
            readIcon(icon, call);
        if (description) {
            call.hasDescription = 1;
            // Copies at most 63 characters; the 64th stays zero from record, so a longer
            // description is cut short but still terminated.
            wcsncpy(call.description, description, 63);
        }
        return result;
    }

    // Never called by dokk: recorded, so that a call would show.
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND w) override { return unexpected("ActivateTab", w); }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND w) override { return unexpected("SetActiveAlt", w); }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND w, BOOL) override
    {
        return unexpected("MarkFullscreenWindow", w);
    }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND w, ULONGLONG, ULONGLONG) override
    {
        return unexpected("SetProgressValue", w);
    }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND w, TBPFLAG) override
    {
        return unexpected("SetProgressState", w);
    }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND w, HWND) override { return unexpected("RegisterTab", w); }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND w) override { return unexpected("UnregisterTab", w); }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND w, HWND) override { return unexpected("SetTabOrder", w); }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND w, HWND, DWORD) override
    {
        return unexpected("SetTabActive", w);
    }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND w, UINT, LPTHUMBBUTTON) override
    {
        return unexpected("ThumbBarAddButtons", w);
    }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND w, UINT, LPTHUMBBUTTON) override
    {
        return unexpected("ThumbBarUpdateButtons", w);
    }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND w, HIMAGELIST) override
    {
        return unexpected("ThumbBarSetImageList", w);
    }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND w, LPCWSTR) override
    {
        return unexpected("SetThumbnailTooltip", w);
    }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND w, RECT*) override
    {
        return unexpected("SetThumbnailClip", w);
    }

    // Drops a reference as Release does, but leaves no entry in the log. For the factory's own
    // reference only.
    void releaseQuietly()
    {
        if (--references == 0) {
            --liveObjects;
            delete this;
        }
    }

private:
    // Logs the call and answers E_NOTIMPL, so it shows both in the record and in what the caller
    // gets back.
    HRESULT unexpected(const char* function, HWND window)
    {
        return record(function, window, E_NOTIMPL).result;
    }
    // Starts at 1, the reference held by whoever creates the object, which CreateInstance gives up
    // once QueryInterface has run.
    ULONG references = 1;
};

class Factory final : public IClassFactory
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed answers, as no count decides the factory's lifetime; this is also why QueryInterface
    // above hands out the pointer without calling AddRef.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; } // static: lives with the module
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* taskbar = new RecordingTaskbar;
        // On success the count goes from 1 to 2 and back to 1 below, leaving the caller's
        // reference. On an unknown interface it goes from 1 to 0, which deletes the object and
        // brings liveObjects back down.
        HRESULT result = taskbar->QueryInterface(riid, object);
        // Our reference goes; the caller's stays (or none, when it asked for
        // an interface we lack). Not recorded: the caller never called it.
        taskbar->releaseQuietly();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory factory;

} // namespace

RECORDER_API HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(clsid == kTaskbarList))
        return CLASS_E_CLASSNOTAVAILABLE;
    // Checked after the class id, so a request for another class does not use up an arranged
    // failure.
    if (pendingFactoryFailures > 0) {
        --pendingFactoryFailures;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return factory.QueryInterface(riid, object);
}

RECORDER_API HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    return S_FALSE; // the tests read the record after the last object has gone
}

RECORDER_API int recorderCallCount()
{
    return static_cast<int>(log().size());
}
// Null when the index is out of range. The pointer leads into the log itself, so a further
// recorded call or a reset can invalidate it; copy what must last longer.
RECORDER_API const RecordedCall* recorderCall(int index)
{
    return index >= 0 && index < static_cast<int>(log().size()) ? &log()[index] : nullptr;
}
RECORDER_API void recorderReset()
{
    log().clear();
    // Failures arranged but not yet used are dropped too, so arrange them after the reset.
    // liveObjects is left alone, since objects still held by a client remain alive.
    pendingFactoryFailures = pendingHrInitFailures = pendingOverlayFailures = 0;
}
// Requests add up: asking twice for the same failure fails the next two attempts. A value outside
// RecorderFailure changes nothing.
RECORDER_API void recorderFailNext(int failure)
{
    if (failure == FailClassFactory)
        ++pendingFactoryFailures;
    else if (failure == FailHrInit)
        ++pendingHrInitFailures;
    else if (failure == FailOverlay)
        ++pendingOverlayFailures;
}
// Counts taskbar objects only, not the static factory; 0 means that every one created has been
// released.
RECORDER_API int recorderLiveObjects()
{
    return liveObjects;
}
