// SPDX-License-Identifier: MIT

#pragma once

#include <QIcon>
#include <QString>
#include <QVector>

namespace kavor_sdk_0_2 {

class PluginSystemInterface;

// The module's one registry of the host, for code that has no plugin object at
// hand. Built on first use, released when the module is unloaded.
class SystemsCity
{
public:
    static SystemsCity& instance();

    PluginSystemInterface* pluginSystem = nullptr;
    void* service = nullptr; // what hostService returned; nothing reads it
    QString text;
    QVector<void*> pointerTable;

    SystemsCity(const SystemsCity&) = delete;
    SystemsCity& operator=(const SystemsCity&) = delete;

private:
    SystemsCity();
};

// The host's icon of that name; a null icon while no host is recorded.
QIcon iconFromHost(QString name);

} // namespace kavor_sdk_0_2
