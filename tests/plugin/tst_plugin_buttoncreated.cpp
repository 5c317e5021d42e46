// SPDX-License-Identifier: MIT

// The built module, loaded with Qt's own plugin loader and driven as the host
// drives it: the shell's "TaskbarButtonCreated": what dokk set comes back on a button made anew, and the
// message reaches dokk only while it is attached.

#include "tests/plugin/plugintest.h"

class tst_plugin_buttoncreated : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { environment.start(); }
    void init() { winsim::reset(); }
    void cleanup() { requireNothingLeftInWindows(); }

    void buttonMadeAnewGetsBackWhatDokkSet_data();
    void buttonMadeAnewGetsBackWhatDokkSet();
    void buttonMessagesReachDokkOnlyWhileAttached();
    void messageForAHiddenWindowMakesNoButton();

private:
    PluginTestEnvironment environment;
};

void tst_plugin_buttoncreated::buttonMadeAnewGetsBackWhatDokkSet_data()
{
    QTest::addColumn<QString>("window"); // the one whose button is made anew
    QTest::addColumn<bool>("alerted");
    QTest::addColumn<bool>("option");
    QTest::addColumn<bool>("badge");
    QTest::addColumn<bool>("button");
    // "seen", "not yet" (or not yet, with the page stored, which applies the
    // option), or "before a detach" and a new attach
    QTest::addColumn<QString>("layers");
    QTest::newRow("alerted chats window") << "chats" << true << true << true << true << "seen";
    QTest::newRow("chats window without alerts") << "chats" << false << true << false << true << "seen";
    QTest::newRow("alerted conferences window") << "confs" << true << true << true << true << "seen";
    QTest::newRow("alerted common window") << "common" << true << true << true << true << "seen";
    QTest::newRow("contact list, option off: removed again")
        << "contactlist" << true << false << false << false << "seen";
    // A contact list with a button carries the combined group's badge.
    QTest::newRow("contact list, option on: kept") << "contactlist" << true << true << true << true << "seen";
    // The option waits for the layers, after a restart as at start.
    QTest::newRow("contact list, option off, layers not yet: left")
        << "contactlist" << true << false << true << true << "not yet";
    QTest::newRow("contact list, option off, page stored, layers not yet: left")
        << "contactlist" << true << false << true << true << "not yet, page stored";
    QTest::newRow("contact list, option off, layers only before a new attach: left")
        << "contactlist" << true << false << true << true << "before a detach";
}

void tst_plugin_buttoncreated::buttonMadeAnewGetsBackWhatDokkSet()
{
    QFETCH(QString, window);
    QFETCH(bool, alerted);
    QFETCH(bool, option);
    QFETCH(bool, badge);
    QFETCH(bool, button);
    QFETCH(QString, layers);
    storeOption(QStringLiteral("restart"), "main/showcl", option);
    HostPluginSystem host;
    SimulatedWindow contactList("Contacts"), tabbed("Tabbed");
    LoadedModule module;
    module.plugin->setProfile(QStringLiteral("restart"));
    QVERIFY(module.plugin->attach(&host));
    if (layers == QLatin1String("before a detach")) {
        host.raise(hostevents::LayersInitialized);
        module.plugin->detach();
        QVERIFY(module.plugin->attach(&host));
    }
    host.raise(hostevents::ContactListLoaded, {contactList.handle});
    if (layers == QLatin1String("seen"))
        host.raise(hostevents::LayersInitialized);
    if (layers == QLatin1String("not yet, page stored")) {
        module.plugin->createSettingsPage();
        module.plugin->storeSettings();
        module.plugin->destroySettingsPage();
    }
    const bool isContactList = window == QLatin1String("contactlist");
    const hostevents::Event created = window == QLatin1String("common")  ? hostevents::CommonWindowCreated
                                      : window == QLatin1String("confs") ? hostevents::ConfsWindowCreated
                                                                         : hostevents::ChatsWindowCreated;
    host.raise(created, {&tabbed.widget});
    TabItem item =
        tab(window == QLatin1String("confs") ? TabItem::ConferenceItem : TabItem::ChatItem, "dana");
    if (alerted)
        host.raise(hostevents::TabAlert, {&item});

    const winsim::ExplorerRestart restart = winsim::restartExplorer();
    QCOMPARE(winsim::hasButton(contactList.handle), true); // the shell gives every button back
    QVERIFY(!winsim::overlay(tabbed.handle).has_value());
    const HWND madeAnew = isContactList ? contactList.handle : tabbed.handle;
    postNativeMessage(madeAnew, restart.buttonCreatedMessage);
    QCOMPARE(winsim::overlay(madeAnew).has_value(), badge);
    if (badge)
        QCOMPARE(winsim::overlayDescription(madeAnew), std::optional<std::wstring>(L"Unread messages"));
    QCOMPARE(winsim::hasButton(madeAnew), button);
    if (!isContactList) // only the window named was restored
        QVERIFY(winsim::hasButton(contactList.handle));
    module.plugin->detach();
}

void tst_plugin_buttoncreated::buttonMessagesReachDokkOnlyWhileAttached()
{
    HostPluginSystem host;
    SimulatedWindow chats("Chats"), stranger("Another program's window");
    SeenFilter hostsFilter;
    QCoreApplication::instance()->installNativeEventFilter(&hostsFilter);
    auto* module = new LoadedModule;
    QVERIFY(module->plugin->attach(&host));
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});
    TabItem item = tab(TabItem::ChatItem, "dana");
    host.raise(hostevents::TabAlert, {&item});
    const UINT message = winsim::restartExplorer().buttonCreatedMessage;

    winsim::clearCalls();
    postNativeMessage(stranger.handle, message);                        // a window dokk does not know
    postNativeMessage(chats.handle, message + 1);                       // another message
    postNativeMessage(chats.handle, message, "xcb_generic_event_t");    // not a Windows message at all
    postNativeMessage(chats.handle, message, "windows_dispatcher_MSG"); // a name Qt 5 does not give a MSG
    QVERIFY(winsim::calls().empty());
    QVERIFY(!winsim::overlay(chats.handle).has_value());

    hostsFilter.seen = 0;
    QVERIFY(!postNativeMessage(chats.handle, message)); // dokk restores, and lets the message on
    QVERIFY(winsim::overlay(chats.handle).has_value());
    QCOMPARE(hostsFilter.seen, 1);

    // Detached, dokk has nothing to restore and must not be called at all.
    module->plugin->detach();
    winsim::restartExplorer();
    winsim::clearCalls();
    postNativeMessage(chats.handle, message);
    QVERIFY(winsim::calls().empty());
    QVERIFY(!winsim::overlay(chats.handle).has_value());

    // Attached again, it hears again.
    QVERIFY(module->plugin->attach(&host));
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});
    host.raise(hostevents::TabAlert, {&item});
    winsim::restartExplorer();
    postNativeMessage(chats.handle, message);
    QVERIFY(winsim::overlay(chats.handle).has_value());
    module->plugin->detach();

    // Gone for good, its filter must be gone from the application too: the
    // host's next native message would otherwise run code that was unloaded.
    delete module;
    hostsFilter.seen = 0;
    QVERIFY(!postNativeMessage(chats.handle, message));
    QCOMPARE(hostsFilter.seen, 1);
    QCoreApplication::instance()->removeNativeEventFilter(&hostsFilter);
}

// Any program may post "TaskbarButtonCreated"; the shell sends it only to a
// shown window. One posted to the hidden contact list must not have dokk take
// the list for a button of the group: the badge would stay on it, where
// nothing shows, once the chats window is back from the tray.
void tst_plugin_buttoncreated::messageForAHiddenWindowMakesNoButton()
{
    HostPluginSystem host;
    SimulatedWindow contactList("Contacts"), chats("Chats");
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    host.raise(hostevents::ContactListLoaded, {contactList.handle});
    host.raise(hostevents::LayersInitialized);
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});
    QVERIFY(winsim::hideWindow(contactList.handle));
    postNativeMessage(contactList.handle, WM_SHOWWINDOW); // wParam FALSE: hidden
    TabItem item = tab(TabItem::ChatItem, "dana");
    host.raise(hostevents::TabAlert, {&item});
    QVERIFY(winsim::overlay(chats.handle).has_value());

    const UINT buttonCreated = RegisterWindowMessageW(L"TaskbarButtonCreated");
    winsim::clearCalls();
    postNativeMessage(contactList.handle, buttonCreated);
    QVERIFY(!winsim::hasButton(contactList.handle));
    // No button to carry the group's badge: nothing is set on the list.
    QVERIFY(calledFunctions().filter(QStringLiteral("SetOverlayIcon")).isEmpty());
    QVERIFY(winsim::hideWindow(chats.handle)); // to the tray, and back
    postNativeMessage(chats.handle, WM_SHOWWINDOW);
    QVERIFY(winsim::showWindow(chats.handle).buttonCreatedMessage);
    postNativeMessage(chats.handle, buttonCreated);
    QVERIFY(winsim::overlay(chats.handle).has_value());
    QCOMPARE(winsim::overlayDescription(chats.handle), std::optional<std::wstring>(L"Unread messages"));
    module.plugin->detach();
}

QTEST_MAIN(tst_plugin_buttoncreated)
#include "tst_plugin_buttoncreated.moc"
