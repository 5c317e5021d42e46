// SPDX-License-Identifier: MIT

#include "taskbar/shellmessagefilter.h"
#include "platform/win32.h"

#include <QByteArray>

namespace {

// What Qt 5's windows platform calls a MSG, in its window procedure (which
// every message to a window reaches) and in its message loop (which a posted
// one passes first, so that one is seen twice; acting twice is harmless).
const QByteArray kWindowMessage = QByteArrayLiteral("windows_generic_MSG");

} // namespace

ShellMessageFilter::ShellMessageFilter(UINT buttonCreatedMessage, Handlers handlers)
    : buttonCreatedMessage(buttonCreatedMessage), handlers(std::move(handlers))
{
}

bool ShellMessageFilter::nativeEventFilter(const QByteArray& eventType, void* message, long* /*result*/)
{
    // Every native message of the host passes here, so this must stay cheap.
    // Other platforms hand over other structures: only a MSG may be read.
    if (eventType != kWindowMessage || !message)
        return false;
    const auto* msg = static_cast<const MSG*>(message);
    const std::function<void(HWND)>* handler = nullptr;
    switch (msg->message) {
    case WM_SHOWWINDOW:
        // lParam 0: ShowWindow's own; otherwise an owner's minimising or
        // restoring, which leaves the window's visibility as it is.
        if (msg->lParam == 0 && handlers.shownChanged)
            handlers.shownChanged(msg->hwnd, msg->wParam != 0);
        return false;
    case WM_WINDOWPOSCHANGED: {
        // Every move and resize brings it (WM_MOVE comes only from it); a
        // change of the Z order alone, which every activation makes, leaves
        // the window where it is.
        const auto* position = reinterpret_cast<const WINDOWPOS*>(msg->lParam);
        if (position && (position->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
            handler = &handlers.moved;
        break;
    }
    case WM_DPICHANGED:
        handler = &handlers.dpiChanged;
        break;
    case WM_SETTINGCHANGE:
        handler = &handlers.settingChanged;
        break;
    case WM_DISPLAYCHANGE:
        handler = &handlers.displayChanged;
        break;
    default:
        // A registered message's id is only known at run time.
        if (msg->message == buttonCreatedMessage && buttonCreatedMessage)
            handler = &handlers.buttonCreated;
        break;
    }
    if (handler && *handler)
        (*handler)(msg->hwnd);
    return false; // the host and other filters see it as well
}
