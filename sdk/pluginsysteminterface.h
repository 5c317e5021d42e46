// The host's side of the plugin interface: the operations of the host's plugin
// system that a plugin calls, in the host's own order.
#pragma once

#include <QtGlobal>

class QIcon;
class QString;

namespace kavor_sdk_0_2 {

class EventHandler;

class PluginSystemInterface
{
public:
    // Distinct names get distinct ids; every delivery of the event to that
    // handler carries the id returned here.
    virtual quint16 subscribeEvent(const QString& eventName, EventHandler* handler, int priority) = 0;
    virtual void unsubscribeHandler(EventHandler* handler) = 0;
    virtual QIcon iconByName(const QString& name) = 0;
    virtual void* hostService() = 0;

protected:
    // The host owns its plugin system; a plugin never deletes it.
    ~PluginSystemInterface() = default;
};

} // namespace kavor_sdk_0_2
