// SPDX-License-Identifier: MIT

#pragma once

#include "sdk/eventnames.h"
#include "sdk/pluginsysteminterface.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

namespace kavor_sdk_0_2 {
class EventHandler;
struct HostEvent;
} // namespace kavor_sdk_0_2

// The host's plugin system as kavor has one: subscriptions with ids of the
// host's choosing, delivery of events to the subscribed handlers, the host's
// icons by name.
class HostPluginSystem final : public kavor_sdk_0_2::PluginSystemInterface
{
public:
    struct Subscription
    {
        QString eventName;
        kavor_sdk_0_2::EventHandler* handler;
        int priority;
        quint16 id;
    };

    HostPluginSystem();

    quint16 subscribeEvent(const QString& eventName, kavor_sdk_0_2::EventHandler* handler,
                           int priority) override;
    void unsubscribeHandler(kavor_sdk_0_2::EventHandler* handler) override;
    QIcon iconByName(const QString& name) override;
    void* hostService() override;

    // The picture the "message" icon was made from at that size in pixels
    // (16, 20, 24, 28 or 32), read from its file, or its colours changed once
    // for every newMessagePicture since the host started: what a native icon
    // of it at that size must show. A null image for any other size.
    static QImage messagePicture(int size);
    // The "message" icon gets a new picture, as with another icon theme: a
    // new QIcon, whose pictures messagePicture tells from now on.
    void newMessagePicture();

    // Delivers the event to every handler subscribed to it; returns how many got it.
    int raise(const QString& eventName, const QVector<void*>& args = {});
    // The id that the host gives this event name (whether or not anyone subscribed).
    quint16 eventId(const QString& eventName);
    // Makes the host give this name a chosen id, as a faulty host might (two
    // names with one id, say). Takes effect for later subscriptions.
    void assignId(const QString& eventName, quint16 id);
    // The same for one of the events dokk subscribes, by its name in the
    // shared table.
    int raise(hostevents::Event event, const QVector<void*>& args = {})
    {
        return raise(QLatin1String(hostevents::name(event)), args);
    }
    quint16 eventId(hostevents::Event event) { return eventId(QLatin1String(hostevents::name(event))); }
    void assignId(hostevents::Event event, quint16 id)
    {
        assignId(QLatin1String(hostevents::name(event)), id);
    }

    // The host's "message" icon from now on, as a host with another icon theme
    // (or none: a null icon) would have it; use false brings back the host's own.
    void setMessageIcon(const QIcon& icon, bool use = true)
    {
        messageIconOverride = icon;
        overridden = use;
    }

    // A host that calls back into the plugin from inside a call the plugin
    // makes into it, as a Qt host with a nested event loop can: the call of
    // that kind after `callsBefore` others runs `action` before it returns,
    // once. subscribeEvent calls back once the subscription is recorded.
    enum class CallBackPoint { IconByName, SubscribeEvent };
    void callBackFrom(CallBackPoint where, std::function<void()> action, int callsBefore = 0);
    bool callBackPending() const { return pendingCallBack.has_value(); }
    void cancelCallBack() { pendingCallBack.reset(); }

    // Forgets every subscription, id and count, as a freshly started host.
    void clear();

    // Called after each delivery, once the handler has returned: for a
    // reference model that follows what the plugin was told.
    using DeliveryObserver =
        std::function<void(kavor_sdk_0_2::EventHandler*, const kavor_sdk_0_2::HostEvent&)>;
    void setDeliveryObserver(DeliveryObserver observer) { deliveryObserver = std::move(observer); }

    const QList<Subscription>& subscriptions() const { return subscriptionList; }
    const QList<kavor_sdk_0_2::EventHandler*>& unsubscribed() const { return unsubscribeCalls; }
    int hostServiceCalls() const { return serviceCalls; }

private:
    QList<Subscription> subscriptionList;
    QList<QString> knownEvents; // index k has the id kFirstEventId + k * kEventIdStep
    QHash<QString, quint16> assignedIds;
    QList<kavor_sdk_0_2::EventHandler*> unsubscribeCalls;
    int serviceCalls = 0;
    int serviceToken = 0;
    QIcon messageIcon;
    QIcon messageIconOverride;
    bool overridden = false;
    DeliveryObserver deliveryObserver;
    struct PendingCallBack
    {
        CallBackPoint where;
        int callsBefore;
        std::function<void()> action;
    };
    std::optional<PendingCallBack> pendingCallBack;
    void callBack(CallBackPoint where);
};
