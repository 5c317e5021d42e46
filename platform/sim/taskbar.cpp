// SPDX-License-Identifier: MIT

// The shell's taskbar object of the simulated Windows: buttons and overlays
// of the machine's windows.

#include "platform/sim/machine.h"

#include <algorithm>

const CLSID CLSID_TaskbarList = {
    0x56FDF344, 0xFD6D, 0x11D0, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};
const IID IID_ITaskbarList3 = {0xEA1AFB91, 0x9E28, 0x4B86, {0x90, 0xE9, 0x9E, 0x9F, 0x8A, 0x5E, 0xEF, 0xAF}};

namespace winsim {

class TaskbarList final : public ITaskbarList3
{
public:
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

    HRESULT SetOverlayIcon(HWND hwnd, HICON hIcon, const wchar_t* description) override
    {
        Machine& m = machine();
        std::vector<std::uintptr_t> args{reinterpret_cast<std::uintptr_t>(hwnd),
                                         reinterpret_cast<std::uintptr_t>(hIcon),
                                         reinterpret_cast<std::uintptr_t>(description)};
        if (m.icons.count(reinterpret_cast<std::uintptr_t>(hIcon)))
            m.iconsGivenToTheShell.insert(reinterpret_cast<std::uintptr_t>(hIcon));
        if (!alive(m, "SetOverlayIcon"))
            return E_FAIL;
        Window* window = m.window(hwnd);
        auto icon = m.icons.find(reinterpret_cast<std::uintptr_t>(hIcon));
        if (hIcon && icon == m.icons.end())
            m.noteBadHandle(reinterpret_cast<std::uintptr_t>(hIcon));
        if (!window || (hIcon && icon == m.icons.end()))
            return static_cast<HRESULT>(m.record("SetOverlayIcon", args, E_INVALIDARG, narrow(description)));
        // Dropped, with success as far as a program can tell: with small
        // buttons (the SetOverlayIcon page says no overlay can be put on them
        // and the shell pays no heed to the request), with badges off (not
        // documented: the harder case), and for a window that has no button
        // yet (the ITaskbarList3 page: its calls must wait for
        // "TaskbarButtonCreated") or no longer has one. Which result Windows
        // gives there is not documented; S_OK tells a program nothing.
        if (!window->button || m.explorer.smallButtons || m.explorer.badgesOff)
            return static_cast<HRESULT>(m.record("SetOverlayIcon", args, S_OK, narrow(description)));
        // The shell keeps a copy of its own; the caller may destroy the icon at
        // once. Each window holds one entry; the one set last is on top.
        m.dropOverlay(hwnd);
        if (hIcon) {
            window->overlay = icon->second;
            if (description)
                window->overlayDescription = std::wstring(description);
            m.overlayOrder.push_back(hwnd);
        }
        return static_cast<HRESULT>(m.record("SetOverlayIcon", args, S_OK, narrow(description)));
    }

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
    bool alive(Machine& m, const char* function)
    {
        if (!dead)
            return true;
        ++m.staleUses;
        m.record(function, {}, E_FAIL);
        return false;
    }

    HRESULT setButton(const char* function, HWND hwnd, bool present)
    {
        Machine& m = machine();
        if (!alive(m, function))
            return E_FAIL;
        Window* window = m.window(hwnd);
        // A window not yet shown gets its button when it is, whatever was asked.
        if (window && window->shown) {
            window->button = present;
            if (!present) // its entry goes with its button
                m.dropOverlay(hwnd);
        }
        return static_cast<HRESULT>(
            m.record(function, {reinterpret_cast<std::uintptr_t>(hwnd)}, window ? S_OK : E_INVALIDARG));
    }

    std::uint32_t references = 1;

public:
    bool dead = false;
};

void Machine::retire(TaskbarList* object)
{
    object->dead = true;
    auto found = std::find(taskbarObjects.begin(), taskbarObjects.end(), object);
    if (found != taskbarObjects.end())
        taskbarObjects.erase(found);
    releasedTaskbarObjects.push_back(object);
}

} // namespace winsim

using winsim::machine;

extern "C" {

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
        m.taskbarObjects.push_back(object);
        *ppv = static_cast<ITaskbarList3*>(object);
    }
    return static_cast<HRESULT>(m.record("CoCreateInstance", args, hr));
}

} // extern "C"
