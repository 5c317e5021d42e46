// SPDX-License-Identifier: MIT

#include "sdk/eventhandler.h"

#include "sdk/pluginsysteminterface.h"
#include "sdk/systemscity.h"

#include "logging/dokklog.h"

namespace kavor_sdk_0_2 {

void EventHandler::handleEvent(HostEvent&) {}

EventHandler::~EventHandler()
{
    SystemsCity& city = SystemsCity::instance();
    if (city.pluginSystem)
        city.pluginSystem->unsubscribeHandler(this);
    else
        qCWarning(dokkLog, "EventHandler: SystemsCity has no pointer to PluginSystemInterface");
}

} // namespace kavor_sdk_0_2
