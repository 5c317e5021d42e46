// SPDX-License-Identifier: MIT

// The built module, loaded with Qt's own plugin loader and driven as the host
// drives it: attach and detach: the Windows version, the subscriptions, the shell's taskbar failing, a second
// attach, and what detach takes off and forgets.

#include "tests/fuzz/modelevents.h"
#include "tests/plugin/plugintest.h"
#include "tests/subscribedevents.h"

#include <QRegularExpression>

namespace {

// A refused attach leaves Windows as it was: nothing of it held, and a
// window of the host's keeps its button, with no overlay. How dokk asks for
// the version is its own affair.
void requireWindowsAsItWas(HWND window)
{
    QCOMPARE(winsim::liveTaskbarObjects(), 0);
    QCOMPARE(winsim::liveIcons(), 0);
    QCOMPARE(winsim::liveBitmaps(), 0);
    QCOMPARE(winsim::loadedLibraries(), 0);
    QCOMPARE(winsim::liveScreenContexts(), 0);
    QVERIFY(winsim::hasButton(window));
    QVERIFY(!winsim::overlay(window).has_value());
}

// The events dokk subscribes at attach, in order, written out on purpose:
// the tests' own promise (tests/subscribedevents.h counts them).
QStringList promisedEvents()
{
    return {
        "Core/Layers/Initialized",
        "Core/ChatWindow/TabbedCommonWindowCreated",
        "Core/ChatWindow/TabbedCommonWindowDeleted",
        "Core/ChatWindow/TabbedChatsWindowCreated",
        "Core/ChatWindow/TabbedChatsWindowDeleted",
        "Core/ChatWindow/TabbedConfsWindowCreated",
        "Core/ChatWindow/TabbedConfsWindowDeleted",
        "Core/ChatWindow/TabAlert",
        "Core/ChatWindow/TabActivatedByUser",
        "Core/ChatWindow/TabClosed",
        "Core/ContactList/Loaded",
    };
}

} // namespace

class tst_plugin_attach : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { environment.start(); }
    void init() { winsim::reset(); }
    void cleanup() { requireNothingLeftInWindows(); }

    void vistaRefusesAndDestructionWarns();
    void attachSubscribesThePromisedEvents();
    void fuzzerKnowsTheEventsSubscribed();
    void taskbarFailure_data();
    void taskbarFailure();
    void attachWithoutPluginSystem();
    void secondAttach();
    void detachTakesOffTheBadges();
    void attachForgetsEarlierWindows();

private:
    PluginTestEnvironment environment;
};

// First, while the module's registry has never seen a host.
void tst_plugin_attach::vistaRefusesAndDestructionWarns()
{
    HostPluginSystem host;
    SimulatedWindow chats("Chats");
    LoadedModule module;
    QVERIFY(module.plugin);
    winsim::setWindowsVersion(0x80);
    QVERIFY(!module.plugin->attach(&host));
    QVERIFY(host.subscriptions().isEmpty());
    QCOMPARE(host.hostServiceCalls(), 0);
    QCOMPARE(module.plugin->pluginIcon(), nullptr);
    requireWindowsAsItWas(chats.handle);
    QTest::ignoreMessage(QtWarningMsg, kNoSystemWarning);
    delete module.instance;
    QVERIFY(host.unsubscribed().isEmpty());
}

void tst_plugin_attach::attachSubscribesThePromisedEvents()
{
    HostPluginSystem host;
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    const QStringList expected = promisedEvents();
    QStringList names;
    for (const auto& subscription : host.subscriptions()) {
        names << subscription.eventName;
        QCOMPARE(subscription.priority, 4096);
    }
    QCOMPARE(names, expected);
    QCOMPARE(host.hostServiceCalls(), 1);
    // Attached, dokk holds the shell's taskbar object, and has touched no button.
    QCOMPARE(winsim::liveTaskbarObjects(), 1);
    QVERIFY(calledFunctions()
                .filter(QRegularExpression(QStringLiteral("^(SetOverlayIcon|AddTab|DeleteTab)$")))
                .isEmpty());

    module.plugin->detach();
    QCOMPARE(winsim::liveTaskbarObjects(), 0);
    DOKK_COMPARE_SUBSCRIBED(host.subscriptions().size()); // they stay until the object goes
    delete module.instance;
    QCOMPARE(host.unsubscribed().size(), 1);
    QVERIFY(host.subscriptions().isEmpty());
}

// The fuzzer keeps its own table of the events (tests/fuzz/modelevents.h),
// which it books dokk's subscriptions by; it is built with clang only, and
// aborts at its first attach where the table and the subscriptions differ,
// so the table is held to the promise here, in every build.
void tst_plugin_attach::fuzzerKnowsTheEventsSubscribed()
{
    QStringList known;
    for (const model::Event& event : model::events)
        known << QLatin1String(event.name);
    QVERIFY2(
        known == promisedEvents(),
        "the fuzzer's events (tests/fuzz/modelevents.h) are not the events promised above, in their order");
}

void tst_plugin_attach::taskbarFailure_data()
{
    QTest::addColumn<int>("failure");
    QTest::newRow("taskbar object cannot be made") << int(winsim::Failure::Taskbar);
    QTest::newRow("HrInit fails") << int(winsim::Failure::HrInit);
}

void tst_plugin_attach::taskbarFailure()
{
    QFETCH(int, failure);
    HostPluginSystem host;
    LoadedModule module;
    winsim::failNext(winsim::Failure(failure));
    QVERIFY(!module.plugin->attach(&host));
    QVERIFY(host.subscriptions().isEmpty());
    QVERIFY(module.plugin->pluginIcon());
    QVERIFY(!module.plugin->pluginIcon()->isNull());
    // Nothing held: the shell's taskbar may just not be ready yet.
    QCOMPARE(winsim::liveTaskbarObjects(), 0);
    module.plugin->detach();

    QVERIFY(module.plugin->attach(&host));
    DOKK_COMPARE_SUBSCRIBED(host.subscriptions().size());
    QCOMPARE(winsim::liveTaskbarObjects(), 1);
    module.plugin->detach();
    // The host was recorded, so the handler's destruction goes to it.
    delete module.instance;
    QCOMPARE(host.unsubscribed().size(), 1);
}

void tst_plugin_attach::attachWithoutPluginSystem()
{
    HostPluginSystem host;
    SimulatedWindow chats("Chats");
    LoadedModule module;
    QVERIFY(!module.plugin->attach(nullptr));
    QCOMPARE(module.plugin->pluginIcon(), nullptr);
    requireWindowsAsItWas(chats.handle);

    QVERIFY(module.plugin->attach(&host));
    DOKK_COMPARE_SUBSCRIBED(host.subscriptions().size());
    module.plugin->detach();
}

void tst_plugin_attach::secondAttach()
{
    HostPluginSystem host;
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    QVERIFY(!module.plugin->attach(&host)); // the first stays in force
    DOKK_COMPARE_SUBSCRIBED(host.subscriptions().size());
    QCOMPARE(winsim::liveTaskbarObjects(), 1);

    // After a detach it attaches anew, without delivering anything twice,
    // and the icon the host holds stays valid.
    QIcon* icon = module.plugin->pluginIcon();
    module.plugin->detach();
    QVERIFY(module.plugin->attach(&host));
    QCOMPARE(module.plugin->pluginIcon(), icon);
    DOKK_COMPARE_SUBSCRIBED(host.subscriptions().size());
    SimulatedWindow chats("Chats");
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});
    TabItem item = tab(TabItem::ChatItem, "once");
    winsim::clearCalls();
    QCOMPARE(host.raise(hostevents::TabAlert, {&item}), 1);
    QCOMPARE(calledFunctions().filter(QStringLiteral("SetOverlayIcon")).size(), 1);
    QVERIFY(winsim::overlay(chats.handle));
    module.plugin->detach();
}

void tst_plugin_attach::detachTakesOffTheBadges()
{
    storeOption(QStringLiteral("leaving"), "main/showcl", false);
    HostPluginSystem host;
    SimulatedWindow chats("Chats"), confs("Conferences"), contactList("Contacts");
    LoadedModule module;
    module.plugin->setProfile(QStringLiteral("leaving"));
    QVERIFY(module.plugin->attach(&host));
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});
    host.raise(hostevents::ConfsWindowCreated, {&confs.widget});
    host.raise(hostevents::ContactListLoaded, {contactList.handle});
    host.raise(hostevents::LayersInitialized);
    TabItem chat = tab(TabItem::ChatItem, "bob"), conference = tab(TabItem::ConferenceItem, "room");
    host.raise(hostevents::TabAlert, {&chat});
    host.raise(hostevents::TabAlert, {&conference});
    QVERIFY(winsim::shownOverlay(chats.handle) && winsim::shownOverlay(confs.handle));

    module.plugin->detach();
    QVERIFY(!winsim::overlay(chats.handle));
    QVERIFY(!winsim::overlay(confs.handle));
    QVERIFY(!winsim::hasButton(contactList.handle)); // as the user chose it
    QCOMPARE(winsim::liveTaskbarObjects(), 0);
}

void tst_plugin_attach::attachForgetsEarlierWindows()
{
    HostPluginSystem host;
    SimulatedWindow chats("Chats"), common("Common"), confs("Conferences");
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});
    host.raise(hostevents::CommonWindowCreated, {&common.widget});
    host.raise(hostevents::ConfsWindowCreated, {&confs.widget});
    module.plugin->detach();
    QVERIFY(module.plugin->attach(&host));
    // No window of before takes a tab now, the common one included.
    TabItem chat = tab(TabItem::ChatItem, "bob"), conference = tab(TabItem::ConferenceItem, "room");
    host.raise(hostevents::TabAlert, {&chat});
    host.raise(hostevents::TabAlert, {&conference});
    for (const SimulatedWindow* window : {&chats, &common, &confs})
        QVERIFY(!winsim::overlay(window->handle));
    module.plugin->detach();
}

QTEST_MAIN(tst_plugin_attach)
#include "tst_plugin_attach.moc"
