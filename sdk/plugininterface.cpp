// SPDX-License-Identifier: MIT

#include "sdk/plugininterface.h"

#include "sdk/pluginsysteminterface.h"
#include "sdk/systemscity.h"

namespace kavor_sdk_0_2 {

PluginInterface::~PluginInterface() = default;

bool PluginInterface::attach(PluginSystemInterface* system)
{
    pluginSystem = system;
    SystemsCity& city = SystemsCity::instance();
    city.pluginSystem = system;
    // Hosts always pass a system; a null one is recorded but never asked for anything.
    city.service = system ? system->hostService() : nullptr;
    return true;
}

} // namespace kavor_sdk_0_2
