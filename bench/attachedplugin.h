// SPDX-License-Identifier: MIT

#pragma once

#include "host/messenger.h"
#include "platform/winsim.h"
#include "sdk/eventhandler.h"
#include "sdk/hostevent.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

// What the benchmarks on the simulated Windows share: the module loaded and
// attached by the host stand-in, with its chats window, driven straight
// through the plugin's handler.
struct AttachedPlugin
{
    Messenger host;
    kavor_sdk_0_2::EventHandler* handler = nullptr;

    AttachedPlugin()
    {
        winsim::reset();
        QString error;
        if (!host.load(QStringLiteral(DOKK_BENCH_PLUGIN), &error) || !host.attach()) {
            std::fprintf(stderr, "cannot load and attach the plugin: %s\n", qPrintable(error));
            std::abort();
        }
        host.openWindow(HostWindowName::Chats);
        handler = static_cast<kavor_sdk_0_2::EventHandler*>(host.pluginObject()->qt_metacast("EventHandler"));
    }

    kavor_sdk_0_2::HostEvent event(const char* name, void* argument)
    {
        kavor_sdk_0_2::HostEvent e;
        e.id = host.system().eventId(QString::fromLatin1(name));
        if (argument)
            e.args = {argument};
        return e;
    }
};

inline kavor_sdk_0_2::TabItem tab(const QString& text1)
{
    kavor_sdk_0_2::TabItem item;
    item.text1 = text1;
    item.text2 = QStringLiteral("me@example.org");
    item.text3 = QStringLiteral("jabber");
    item.itemType = kavor_sdk_0_2::TabItem::ChatItem;
    return item;
}

// The simulated Windows logs every call; a long run must not measure the log.
inline void trimCallLog(std::size_t iteration)
{
    if ((iteration & 0xfff) == 0)
        winsim::clearCalls();
}

// WM_DPICHANGED as the host's message loop hands it to the native filters.
inline void deliverDpiChanged(HWND window, int percent)
{
    const WPARAM dpi = WPARAM(96 * percent / 100);
    MSG message{window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), 0, 0, {0, 0}};
    long result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("windows_generic_MSG"),
                                                            &message, &result);
}

// The display scaling changes: the windows whose DPI changed, which Windows
// tells with WM_DPICHANGED, are handed to `deliver`.
template <class Deliver> void changeDisplayScale(int percent, Deliver&& deliver)
{
    std::vector<HWND> changed;
    winsim::setDisplayScale(percent, &changed);
    for (HWND window : changed)
        deliver(window, percent);
}

inline void changeDisplayScale(int percent)
{
    changeDisplayScale(percent, deliverDpiChanged);
}
