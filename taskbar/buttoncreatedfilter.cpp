#include "buttoncreatedfilter.h"

#include <QByteArray>

namespace {

// What Qt's windows platform calls the MSG it hands to native event filters.
const QByteArray kGenericMessage = QByteArrayLiteral("windows_generic_MSG");
const QByteArray kDispatcherMessage = QByteArrayLiteral("windows_dispatcher_MSG");

} // namespace

ButtonCreatedFilter::ButtonCreatedFilter(UINT buttonCreatedMessage, std::function<void(HWND)> onButtonCreated)
    : buttonCreatedMessage(buttonCreatedMessage), onButtonCreated(std::move(onButtonCreated))
{
}

bool ButtonCreatedFilter::nativeEventFilter(const QByteArray& eventType, void* message, long* /*result*/)
{
    // Every native message of the host passes here, so this must stay cheap.
    // Other platforms hand over other structures: only a MSG may be read.
    if (eventType != kGenericMessage && eventType != kDispatcherMessage)
        return false;
    const auto* msg = static_cast<const MSG*>(message);
    if (msg && msg->message == buttonCreatedMessage && buttonCreatedMessage)
        onButtonCreated(msg->hwnd);
    return false; // the host and other filters see it as well
}
