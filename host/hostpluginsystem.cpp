// SPDX-License-Identifier: MIT

#include "host/hostpluginsystem.h"

#include "platform/displayscales.h"

#include "sdk/eventhandler.h"
#include "sdk/hostevent.h"

#include <algorithm>

static void initHostResources()
{
    Q_INIT_RESOURCE(host);
}

namespace {
// Far from 0, 1, 2 ... and not consecutive, so nothing works by accident.
constexpr quint16 kFirstEventId = 0x2a7;
constexpr quint16 kEventIdStep = 7;
} // namespace

namespace {
QString messagePictureFile(int size)
{
    return size == 16 ? QStringLiteral(":/host/icons/message.png")
                      : QStringLiteral(":/host/icons/message-%1.png").arg(size);
}

// How many times the host's "message" icon got a new picture since the host
// started: one host a process, as messagePicture is.
int pictureChanges = 0;

// The message icon's pictures as they are now, one for each size the shell
// asks at 100 % to 200 % display scaling.
QIcon messageIconNow()
{
    QIcon icon;
    for (const DisplayScale& scale : displayScales) {
        if (!pictureChanges) {
            icon.addFile(messagePictureFile(scale.smallIcon), QSize(scale.smallIcon, scale.smallIcon));
            continue;
        }
        icon.addPixmap(QPixmap::fromImage(HostPluginSystem::messagePicture(scale.smallIcon)));
    }
    return icon;
}
} // namespace

HostPluginSystem::HostPluginSystem()
{
    initHostResources();
    pictureChanges = 0;
    messageIcon = messageIconNow();
}

QImage HostPluginSystem::messagePicture(int size)
{
    initHostResources();
    if (!isOverlaySize(size))
        return QImage();
    static QHash<int, QImage> read; // the files do not change while we run
    auto found = read.constFind(size);
    if (found == read.constEnd())
        found = read.insert(size, QImage(messagePictureFile(size)).convertToFormat(QImage::Format_ARGB32));
    if (!pictureChanges)
        return found.value();
    // Each new picture its own colours, the shape kept: its opaque pixels'
    // (what shows through partly comes back from a premultiplied pixmap
    // rounded, and would be no picture of its own).
    QImage picture = found.value();
    const QRgb flip = QRgb(0x5a3c96u * unsigned(pictureChanges)) & 0xffffffu;
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(row[x]) == 255)
                row[x] ^= flip;
    }
    return picture;
}

void HostPluginSystem::newMessagePicture()
{
    ++pictureChanges;
    messageIcon = messageIconNow();
}

void HostPluginSystem::clear()
{
    subscriptionList.clear();
    knownEvents.clear();
    assignedIds.clear();
    unsubscribeCalls.clear();
    serviceCalls = 0;
    pendingCallBack.reset();
    if (pictureChanges) {
        pictureChanges = 0;
        messageIcon = messageIconNow();
    }
}

void HostPluginSystem::assignId(const QString& eventName, quint16 id)
{
    assignedIds.insert(eventName, id);
}

quint16 HostPluginSystem::eventId(const QString& eventName)
{
    auto assigned = assignedIds.constFind(eventName);
    if (assigned != assignedIds.constEnd())
        return assigned.value();
    int index = knownEvents.indexOf(eventName);
    if (index < 0) {
        knownEvents.append(eventName);
        index = knownEvents.size() - 1;
    }
    return static_cast<quint16>(kFirstEventId + index * kEventIdStep);
}

quint16 HostPluginSystem::subscribeEvent(const QString& eventName, kavor_sdk_0_2::EventHandler* handler,
                                         int priority)
{
    const quint16 id = eventId(eventName);
    subscriptionList.append(Subscription{eventName, handler, priority, id});
    callBack(CallBackPoint::SubscribeEvent);
    return id;
}

void HostPluginSystem::unsubscribeHandler(kavor_sdk_0_2::EventHandler* handler)
{
    unsubscribeCalls.append(handler);
    for (int i = subscriptionList.size() - 1; i >= 0; --i)
        if (subscriptionList.at(i).handler == handler)
            subscriptionList.removeAt(i);
}

QIcon HostPluginSystem::iconByName(const QString& name)
{
    // Like a real host, it keeps its icons and hands out copies; a new QIcon
    // each time would fill Qt's pixmap cache with entries never used again.
    const QIcon icon =
        name == QLatin1String("message") ? (overridden ? messageIconOverride : messageIcon) : QIcon();
    callBack(CallBackPoint::IconByName);
    return icon;
}

void HostPluginSystem::callBackFrom(CallBackPoint where, std::function<void()> action, int callsBefore)
{
    pendingCallBack = PendingCallBack{where, callsBefore, std::move(action)};
}

void HostPluginSystem::callBack(CallBackPoint where)
{
    if (!pendingCallBack || pendingCallBack->where != where || pendingCallBack->callsBefore-- > 0)
        return;
    const std::function<void()> action = std::move(pendingCallBack->action);
    pendingCallBack.reset(); // once: the action may well make the same call again
    action();
}

void* HostPluginSystem::hostService()
{
    ++serviceCalls;
    return &serviceToken;
}

int HostPluginSystem::raise(const QString& eventName, const QVector<void*>& args)
{
    const quint16 id = eventId(eventName);
    // A handler may unsubscribe while it handles the event, so walk a copy.
    const QList<Subscription> current = subscriptionList;
    int delivered = 0;
    for (const Subscription& subscription : current) {
        if (subscription.id != id)
            continue;
        // One that an earlier delivery took away (its plugin detached or
        // deleted, say) is not delivered to.
        const auto stillThere = [&](const Subscription& held) {
            return held.handler == subscription.handler && held.id == id;
        };
        if (std::none_of(subscriptionList.cbegin(), subscriptionList.cend(), stillThere))
            continue;
        kavor_sdk_0_2::HostEvent event;
        event.id = id;
        event.args = args;
        subscription.handler->handleEvent(event);
        if (deliveryObserver)
            deliveryObserver(subscription.handler, event);
        ++delivered;
    }
    return delivered;
}
