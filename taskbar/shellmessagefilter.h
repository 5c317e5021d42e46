// SPDX-License-Identifier: MIT

#pragma once

#include "platform/handles.h"

#include <QAbstractNativeEventFilter>

#include <functional>

// Watches the host's native messages for what the shell and Windows tell its
// windows that changes dokk's badges, and passes every message on:
// - "TaskbarButtonCreated": Explorer made the window's button, after the
//   window first shows and again for every window when Explorer restarts,
//   with every overlay and removed button forgotten;
// - WM_DPICHANGED: the window moved to a monitor of another scaling, or its
//   monitor's scaling changed;
// - WM_SETTINGCHANGE: a setting changed, the taskbar's among them;
// - WM_DISPLAYCHANGE: the display's resolution changed;
// - WM_SHOWWINDOW: ShowWindow is about to show or hide the window (to the
//   tray, say), which takes its button away or brings a new one;
// - WM_WINDOWPOSCHANGED: the window moved or was resized, perhaps onto
//   another monitor, and so another taskbar.
class ShellMessageFilter : public QAbstractNativeEventFilter
{
public:
    struct Handlers
    {
        std::function<void(HWND)> buttonCreated;
        std::function<void(HWND)> dpiChanged;
        std::function<void(HWND)> settingChanged;
        std::function<void(HWND)> displayChanged;
        std::function<void(HWND, bool shown)> shownChanged;
        std::function<void(HWND)> moved;
    };

    ShellMessageFilter(UINT buttonCreatedMessage, Handlers handlers);

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    UINT buttonCreatedMessage;
    Handlers handlers;
};
