// SPDX-License-Identifier: MIT

#pragma once

#include "sdk/hostevent.h"

namespace kavor_sdk_0_2 {

// Receives the events subscribed for it. On destruction it removes all of its
// subscriptions through the host recorded in the SystemsCity registry.
class EventHandler
{
public:
    virtual void handleEvent(HostEvent& event);
    virtual ~EventHandler();
};

} // namespace kavor_sdk_0_2
