// SPDX-License-Identifier: MIT

#pragma once

#include "platform/handles.h"

#include <QAbstractNativeEventFilter>

#include <functional>

// Watches the host's native messages for the shell's "TaskbarButtonCreated":
// Explorer sends it to a window when its taskbar button is made, after the
// window first shows and again for every window when Explorer restarts, with
// every overlay and removed button forgotten. It passes every message on.
class ButtonCreatedFilter : public QAbstractNativeEventFilter
{
public:
    ButtonCreatedFilter(UINT buttonCreatedMessage, std::function<void(HWND)> onButtonCreated);

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    UINT buttonCreatedMessage;
    std::function<void(HWND)> onButtonCreated;
};
