// SPDX-License-Identifier: MIT

// The records that the host hands to an event handler. Their layout is the
// host's: both sides must agree on every offset.
#pragma once

#include <QString>
#include <QVector>

#include <cstddef>

namespace kavor_sdk_0_2 {

struct HostEvent
{
    quint16 id = 0; // what subscribeEvent returned for this event
    QVector<void*> args;
};

// The first argument of the tab events points at one of these.
struct TabItem
{
    QString text1;
    QString text2;
    QString text3;
    void* hostData = nullptr; // the host's own; never read
    quint8 itemType = 0;      // 2: a conference's tab, 34: a chat's tab

    static constexpr quint8 ConferenceItem = 2;
    static constexpr quint8 ChatItem = 34;
};

#if QT_POINTER_SIZE == 8
static_assert(offsetof(HostEvent, id) == 0 && sizeof(HostEvent::id) == 2, "HostEvent id");
static_assert(offsetof(HostEvent, args) == 8 && sizeof(HostEvent::args) == 8, "HostEvent args");
static_assert(offsetof(TabItem, text1) == 0 && sizeof(TabItem::text1) == 8, "TabItem text1");
static_assert(offsetof(TabItem, text2) == 8 && sizeof(TabItem::text2) == 8, "TabItem text2");
static_assert(offsetof(TabItem, text3) == 16 && sizeof(TabItem::text3) == 8, "TabItem text3");
static_assert(offsetof(TabItem, hostData) == 24 && sizeof(TabItem::hostData) == 8, "TabItem host data");
static_assert(offsetof(TabItem, itemType) == 32 && sizeof(TabItem::itemType) == 1, "TabItem item type");
#endif

} // namespace kavor_sdk_0_2
