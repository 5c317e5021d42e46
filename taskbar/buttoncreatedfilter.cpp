// SPDX-License-Identifier: MIT

#include "taskbar/buttoncreatedfilter.h"
#include "platform/win32.h"

#include <QByteArray>

namespace {

// What Qt 5's windows platform calls a MSG, in its window procedure (which
// every message to a window reaches) and in its message loop (which a posted
// one passes first, so that one is seen twice; restoring twice is harmless).
const QByteArray kWindowMessage = QByteArrayLiteral("windows_generic_MSG");

} // namespace

ButtonCreatedFilter::ButtonCreatedFilter(UINT buttonCreatedMessage, std::function<void(HWND)> onButtonCreated)
    : buttonCreatedMessage(buttonCreatedMessage), onButtonCreated(std::move(onButtonCreated))
{
}

bool ButtonCreatedFilter::nativeEventFilter(const QByteArray& eventType, void* message, long* /*result*/)
{
    // Every native message of the host passes here, so this must stay cheap.
    // Other platforms hand over other structures: only a MSG may be read.
    if (eventType != kWindowMessage)
        return false;
    const auto* msg = static_cast<const MSG*>(message);
    if (msg && msg->message == buttonCreatedMessage && buttonCreatedMessage)
        onButtonCreated(msg->hwnd);
    return false; // the host and other filters see it as well
}
