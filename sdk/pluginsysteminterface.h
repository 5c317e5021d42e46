// SPDX-License-Identifier: MIT

// The host's side of the plugin interface: the operations of the host's plugin
// system that a plugin calls, in the host's own order.
//
// For porters: a C++ caller reaches these through the vtable, so their slots
// are the binary contract, not their names. This declaration puts the four at
// slots 0 to 3, which is what dokk-host and the tests implement. kavor's own
// PluginSystemInterface has further operations before and between them that
// dokk never calls. Before building dokk for a real kavor, replace this class
// with the host's header of the same kavor_sdk_0_2 version, or declare the
// other operations here as pure virtuals in the host's order so that each of
// the four lands on the host's slot; nothing else in dokk depends on the
// layout. A mismatch does not fail to link: it calls the wrong operation.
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
