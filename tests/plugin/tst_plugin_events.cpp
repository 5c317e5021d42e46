// SPDX-License-Identifier: MIT

// The built module, loaded with Qt's own plugin loader and driven as the host
// drives it: the dispatch of the host's events: windows, tabs and the contact list, and events with unknown
// or shared ids, outside attach or without their argument.

#include "taskbar/windowkind.h"
#include "tests/plugin/plugintest.h"

#include <QRegularExpression>

class tst_plugin_events : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { environment.start(); }
    void init() { winsim::reset(); }
    void cleanup() { requireNothingLeftInWindows(); }

    void windowEvents_data();
    void windowEvents();
    void tabEvents_data();
    void tabEvents();
    void contactListNeedsLoadedAndApplied_data();
    void contactListNeedsLoadedAndApplied();
    void contactListAfterTheLayers();
    void duplicateIdsServeTheEarlierRow();
    void unknownIdsAreIgnored();
    void eventsOutsideAttachAreIgnored();
    void eventsWithoutTheirArgumentAreIgnored();

private:
    PluginTestEnvironment environment;
};

void tst_plugin_events::windowEvents_data()
{
    QTest::addColumn<int>("createdEvent");
    QTest::addColumn<int>("deletedEvent");
    QTest::addColumn<int>("itemType"); // of a tab that this window kind takes
    // Every tabbed window, a new one too, with a tab of the type it takes;
    // the common window with one of every other kind's type, whose window is
    // not open, and with one no other kind takes.
    for (const TabbedWindowKind& window : tabbedWindowKinds) {
        QVector<quint8> types{window.itemType};
        if (window.itemType == kAnyItemType) {
            types = {7};
            for (const TabbedWindowKind& other : tabbedWindowKinds)
                if (other.itemType != kAnyItemType)
                    types << other.itemType;
        }
        for (quint8 type : types)
            QTest::addRow("%s, a tab of type %d", hostevents::name(window.created), type)
                << int(window.created) << int(window.deleted) << int(type);
    }
}

void tst_plugin_events::windowEvents()
{
    QFETCH(int, createdEvent);
    QFETCH(int, deletedEvent);
    const auto created = hostevents::Event(createdEvent), deleted = hostevents::Event(deletedEvent);
    QFETCH(int, itemType);
    HostPluginSystem host;
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    SimulatedWindow first("first"), second("second"), third("third");
    // The windows the calls named (the registry's reads name none).
    auto touched = [] {
        QSet<std::uintptr_t> windows;
        for (const auto& call : winsim::calls())
            if (call.function != "RegGetValueW" && !call.args.empty())
                windows.insert(call.args.at(0));
        return windows;
    };

    winsim::clearCalls();
    QCOMPARE(host.raise(created, {&first.widget}), 1);
    // Only its own window is touched: the shell's message is let through to
    // it, and no button is changed.
    const UINT buttonCreated = RegisterWindowMessageW(L"TaskbarButtonCreated");
    QCOMPARE(winsim::messageFilter(first.handle, buttonCreated), DWORD(MSGFLT_ALLOW));
    QVERIFY(calledFunctions()
                .filter(QRegularExpression(QStringLiteral("^(SetOverlayIcon|AddTab|DeleteTab)$")))
                .isEmpty());
    QCOMPARE(touched(), QSet<std::uintptr_t>{reinterpret_cast<std::uintptr_t>(first.handle)});

    // A second window of the kind replaces the first.
    host.raise(created, {&second.widget});
    TabItem item = tab(quint8(itemType), "x");
    host.raise(hostevents::TabAlert, {&item});
    QVERIFY(winsim::overlay(second.handle));
    QVERIFY(!winsim::overlay(first.handle));

    // Deleted, the window is forgotten and its alerts go with it: reading the
    // tab touches the window no more, and a new window of the kind has no
    // badge to get back.
    host.raise(deleted);
    winsim::clearCalls();
    host.raise(hostevents::TabActivatedByUser, {&item});
    QVERIFY(!touched().contains(reinterpret_cast<std::uintptr_t>(second.handle)));
    host.raise(hostevents::TabAlert, {&item});
    host.raise(deleted);
    host.raise(created, {&third.widget});
    buttonMadeAnew(third.handle);
    QVERIFY(!winsim::overlay(third.handle));
    module.plugin->detach();
}

void tst_plugin_events::tabEvents_data()
{
    QTest::addColumn<int>("reading");
    QTest::newRow("activated") << int(hostevents::TabActivatedByUser);
    QTest::newRow("closed") << int(hostevents::TabClosed);
}

void tst_plugin_events::tabEvents()
{
    QFETCH(int, reading);
    HostPluginSystem host;
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    SimulatedWindow chats("Chats");
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});

    TabItem item = tab(TabItem::ChatItem, "alice");
    host.raise(hostevents::TabAlert, {&item});
    QVERIFY(winsim::overlay(chats.handle).has_value());
    host.raise(hostevents::Event(reading), {&item});
    QVERIFY(!winsim::overlay(chats.handle).has_value());
    buttonMadeAnew(chats.handle); // nothing is left booked to put back
    QVERIFY(!winsim::overlay(chats.handle).has_value());
    module.plugin->detach();
}

void tst_plugin_events::contactListNeedsLoadedAndApplied_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("option off removes the button") << false;
    QTest::newRow("option on adds it") << true;
}

void tst_plugin_events::contactListNeedsLoadedAndApplied()
{
    QFETCH(bool, stored);
    const QString profile = stored ? QStringLiteral("cl-on") : QStringLiteral("cl-off");
    storeOption(profile, "main/showcl", stored);
    HostPluginSystem host;
    SimulatedWindow contactList("Contacts");
    LoadedModule module;
    module.plugin->setProfile(profile);
    QVERIFY(module.plugin->attach(&host));
    winsim::clearCalls();

    host.raise(hostevents::ContactListLoaded, {contactList.handle}); // before the layers: recorded only
    QVERIFY(calledFunctions().filter(QRegularExpression(QStringLiteral("Tab$"))).isEmpty());
    QVERIFY(winsim::hasButton(contactList.handle));
    winsim::clearCalls();

    host.raise(hostevents::LayersInitialized);
    QCOMPARE(calledFunctions(), QStringList{stored ? "AddTab" : "DeleteTab"});
    QCOMPARE(winsim::calls().front().args.at(0), reinterpret_cast<std::uintptr_t>(contactList.handle));
    QCOMPARE(winsim::hasButton(contactList.handle), stored);
    module.plugin->detach();
}

void tst_plugin_events::contactListAfterTheLayers()
{
    storeOption(QStringLiteral("late-list"), "main/showcl", false);
    HostPluginSystem host;
    SimulatedWindow contactList("Contacts");
    LoadedModule module;
    module.plugin->setProfile(QStringLiteral("late-list"));
    QVERIFY(module.plugin->attach(&host));
    winsim::clearCalls();
    host.raise(hostevents::LayersInitialized); // no handle yet: nothing changes
    QVERIFY(winsim::calls().empty());
    host.raise(hostevents::ContactListLoaded, {contactList.handle});
    QVERIFY(!winsim::hasButton(contactList.handle)); // the stored "off" holds at once
    module.plugin->detach();
}

void tst_plugin_events::duplicateIdsServeTheEarlierRow()
{
    HostPluginSystem host;
    // The host gives TabAlert and TabClosed one id: the alert row comes first.
    host.assignId(hostevents::TabAlert, 0x500);
    host.assignId(hostevents::TabClosed, 0x500);
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    SimulatedWindow chats("Chats");
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});
    TabItem item = tab(TabItem::ChatItem, "dup");
    deliver(module.handler(), 0x500, {&item});
    deliver(module.handler(), 0x500, {&item});
    QVERIFY(winsim::overlay(chats.handle)); // alerted twice, never closed
    module.plugin->detach();
}

void tst_plugin_events::unknownIdsAreIgnored()
{
    HostPluginSystem host;
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    SimulatedWindow chats("Chats");
    winsim::clearCalls();
    QSet<quint16> used;
    for (const auto& subscription : host.subscriptions())
        used.insert(subscription.id);
    TabItem item = tab(TabItem::ChatItem, "nobody");
    for (quint16 id : {quint16(0), quint16(1), quint16(11), quint16(0xffff)}) {
        QVERIFY(!used.contains(id));
        deliver(module.handler(), id, {&chats.widget});
        deliver(module.handler(), id, {&item});
    }
    QVERIFY(winsim::calls().empty());
    // Nothing was booked that a window made known now would show.
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});
    buttonMadeAnew(chats.handle);
    QVERIFY(!winsim::overlay(chats.handle));
    module.plugin->detach();
}

void tst_plugin_events::eventsOutsideAttachAreIgnored()
{
    HostPluginSystem host;
    LoadedModule module;
    SimulatedWindow chats("Chats");
    TabItem item = tab(TabItem::ChatItem, "early");
    storeOption(QStringLiteral("early"), "main/showcl", false);
    module.plugin->setProfile(QStringLiteral("early"));
    // Before attach every id is unset; 0 must not pass for the first row,
    // which would read the stored option.
    deliver(module.handler(), 0, {});
    deliver(module.handler(), host.eventId(hostevents::TabAlert), {&item});
    QVERIFY(winsim::calls().empty());
    QVERIFY(module.plugin->attach(&host));
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});
    buttonMadeAnew(chats.handle); // the early alert was never booked
    QVERIFY(!winsim::overlay(chats.handle));

    module.plugin->detach();
    winsim::clearCalls();
    QCOMPARE(host.raise(hostevents::TabAlert, {&item}), 1);
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});
    host.raise(hostevents::LayersInitialized);
    QVERIFY(winsim::calls().empty());
    // Attached again, dokk does not know the window it was told of while detached.
    QVERIFY(module.plugin->attach(&host));
    host.raise(hostevents::TabAlert, {&item});
    QVERIFY(!winsim::overlay(chats.handle));
    module.plugin->detach();
}

void tst_plugin_events::eventsWithoutTheirArgumentAreIgnored()
{
    HostPluginSystem host;
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    SimulatedWindow contactList("Contacts");
    winsim::clearCalls();
    for (hostevents::Event event :
         {hostevents::CommonWindowCreated, hostevents::ChatsWindowCreated, hostevents::ConfsWindowCreated,
          hostevents::TabAlert, hostevents::TabActivatedByUser, hostevents::TabClosed,
          hostevents::ContactListLoaded}) {
        host.raise(event);
        if (event != hostevents::ContactListLoaded)
            host.raise(event, {nullptr});
    }
    QVERIFY(winsim::calls().empty());

    // For the contact list a null argument is a handle like any other: no
    // window, so the option applied with the layers touches none.
    host.raise(hostevents::ContactListLoaded, {contactList.handle});
    host.raise(hostevents::ContactListLoaded, {nullptr});
    winsim::clearCalls();
    host.raise(hostevents::LayersInitialized);
    QVERIFY(winsim::calls().empty());
    module.plugin->detach();
}

QTEST_MAIN(tst_plugin_events)
#include "tst_plugin_events.moc"
