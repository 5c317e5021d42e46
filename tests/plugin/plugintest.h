// SPDX-License-Identifier: MIT

// What the plugin's tests share beyond the host fixture: the simulated
// Windows they run on, the host's message loop, and the checks around each test.
#pragma once

#include "platform/winsim.h"
#include "sdk/eventnames.h"
#include "tests/hostfixture.h"
#include "tests/simcalls.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCheckBox>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using kavor_sdk_0_2::EventHandler;
using kavor_sdk_0_2::HostEvent;
using kavor_sdk_0_2::SimplePluginInterface;
using kavor_sdk_0_2::TabItem;

// A window of the host's, made known to the simulated Windows as the
// messenger's windows are.
struct SimulatedWindow : HostWindow
{
    explicit SimulatedWindow(const char* title) : HostWindow(title) { winsim::createWindow(handle, title); }
};

// The settings of the run in a folder of its own, and the module where the
// build put it.
struct PluginTestEnvironment
{
    QTemporaryDir configDir;
    void start()
    {
        QVERIFY2(QFile::exists(modulePath()), qPrintable(QStringLiteral("no module at ") + modulePath()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configDir.path());
    }
};

// After each test: nothing of dokk's is alive in Windows, and nothing named a
// freed handle.
inline void requireNothingLeftInWindows()
{
    QCOMPARE(winsim::liveBitmaps(), 0);
    QCOMPARE(winsim::liveIcons(), 0);
    QCOMPARE(winsim::liveTaskbarObjects(), 0);
    QCOMPARE(winsim::staleHandleUses(), 0);
}

// An event with any id and arguments, as a faulty host might deliver it.
inline void deliver(EventHandler* handler, quint16 id, QVector<void*> args = {})
{
    HostEvent event;
    event.id = id;
    event.args = std::move(args);
    handler->handleEvent(event);
}

// What the host's message loop does with a message for one of its windows:
// true when a filter kept it from the window.
inline bool postNativeMessage(HWND window, UINT message, const QByteArray& eventType = "windows_generic_MSG")
{
    MSG msg{window, message, 0, 0, 0, {0, 0}};
    long result = 0;
    return QAbstractEventDispatcher::instance()->filterNativeEvent(eventType, &msg, &result);
}

// Explorer restarts and tells the window of its new button, as the host's
// message loop would: what dokk books for the window shows again.
inline void buttonMadeAnew(HWND window)
{
    postNativeMessage(window, winsim::restartExplorer().buttonCreatedMessage);
}

// Another filter of the host's, installed before dokk's and so asked after it:
// what it sees is what dokk let through.
class SeenFilter final : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray&, void*, long*) override
    {
        ++seen;
        return false;
    }
    int seen = 0;
};
