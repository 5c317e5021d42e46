// SPDX-License-Identifier: MIT

#include "sdk/systemscity.h"

#include "sdk/pluginsysteminterface.h"

namespace kavor_sdk_0_2 {

SystemsCity::SystemsCity() : pointerTable(20, nullptr) {}

SystemsCity& SystemsCity::instance()
{
    static SystemsCity city;
    return city;
}

QIcon iconFromHost(QString name)
{
    SystemsCity& city = SystemsCity::instance();
    if (!city.pluginSystem)
        return QIcon();
    return city.pluginSystem->iconByName(name);
}

} // namespace kavor_sdk_0_2
