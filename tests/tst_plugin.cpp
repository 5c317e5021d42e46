// SPDX-License-Identifier: MIT

// The built module, loaded with Qt's own plugin loader and driven as the host
// drives it: identity, casts, instance guard, attach, settings, event dispatch,
// and calls that a careless host might make out of order. What dokk holds is
// seen as a host would see it: through the simulated Windows.

#include "host/hostpluginsystem.h"
#include "platform/winsim.h"
#include "sdk/eventhandler.h"
#include "sdk/hostevent.h"
#include "sdk/plugininterface.h"
#include "tests/simcalls.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QIcon>
#include <QLibrary>
#include <QPluginLoader>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

using kavor_sdk_0_2::EventHandler;
using kavor_sdk_0_2::HostEvent;
using kavor_sdk_0_2::SimplePluginInterface;
using kavor_sdk_0_2::TabItem;

namespace {

const char* const kNoSystemWarning = "EventHandler: SystemsCity has no pointer to PluginSystemInterface";

QString modulePath()
{
    return QString::fromLocal8Bit(qgetenv("DOKK_PLUGIN_PATH"));
}

// One load of the module, unloaded (which destroys the plugin object) at the end.
struct LoadedModule
{
    QPluginLoader loader{modulePath()};
    QObject* instance = nullptr;
    SimplePluginInterface* plugin = nullptr;

    LoadedModule()
    {
        // Qt keeps plugins mapped by default; the host unloads them for real, and so do we.
        loader.setLoadHints(QLibrary::LoadHints());
        instance = loader.instance();
        plugin = qobject_cast<SimplePluginInterface*>(instance);
    }
    ~LoadedModule()
    {
        if (loader.isLoaded())
            loader.unload();
    }
    EventHandler* handler() const
    {
        return static_cast<EventHandler*>(instance->qt_metacast("EventHandler"));
    }
};

struct HostWindow
{
    QWidget widget;
    HWND handle;
    explicit HostWindow(const char* title)
    {
        widget.setWindowTitle(QString::fromLatin1(title));
        handle = reinterpret_cast<HWND>(widget.winId());
        winsim::createWindow(handle, title);
    }
};

TabItem tab(quint8 type, const char* text1)
{
    TabItem item;
    item.text1 = QString::fromLatin1(text1);
    item.text2 = QStringLiteral("account");
    item.text3 = QStringLiteral("jabber");
    item.itemType = type;
    return item;
}

void deliver(EventHandler* handler, quint16 id, QVector<void*> args = {})
{
    HostEvent event;
    event.id = id;
    event.args = std::move(args);
    handler->handleEvent(event);
}

// What the settings page stores for a profile, as the user left it.
void storeContactListOption(const QString& profile, bool shown)
{
    QSettings(QSettings::defaultFormat(), QSettings::UserScope, "kavor/kavor." + profile, "dokksettings")
        .setValue("main/showcl", shown);
}

// What the host's message loop does with a message for one of its windows:
// true when a filter kept it from the window.
bool postNativeMessage(HWND window, UINT message, const QByteArray& eventType = "windows_generic_MSG")
{
    MSG msg{window, message, 0, 0, 0, {0, 0}};
    long result = 0;
    return QAbstractEventDispatcher::instance()->filterNativeEvent(eventType, &msg, &result);
}

// Explorer restarts and tells the window of its new button, as the host's
// message loop would: what dokk books for the window shows again.
void buttonMadeAnew(HWND window)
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

} // namespace

class tst_plugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { winsim::reset(); }
    void cleanup()
    {
        QCOMPARE(winsim::liveBitmaps(), 0);
        QCOMPARE(winsim::liveIcons(), 0);
        QCOMPARE(winsim::liveTaskbarObjects(), 0);
        QCOMPARE(winsim::staleHandleUses(), 0);
    }

    void vistaRefusesAndDestructionWarns();
    void identityInEveryState();
    void castTable();
    void instanceGuard();
    void verificationData();
    void attachSubscribesElevenEvents();
    void taskbarFailure_data();
    void taskbarFailure();
    void attachWithoutPluginSystem();
    void contactListAfterTheLayers();
    void detachTakesOffTheBadges();
    void attachForgetsEarlierWindows();
    void earlierPageInTheHostsDialogStays();
    void logoLoadsAt32();
    void resourceComesAndGoesWithTheModule();
    void settingsThroughThePlugin();
    void storedOptionFollowsTheProfile();
    void countOptionThroughThePlugin();
    void windowEvents_data();
    void windowEvents();
    void tabEvents_data();
    void tabEvents();
    void contactListNeedsLoadedAndApplied_data();
    void contactListNeedsLoadedAndApplied();
    void duplicateIdsServeTheEarlierRow();
    void unknownIdsAreIgnored();
    void eventsOutsideAttachAreIgnored();
    void eventsWithoutTheirArgumentAreIgnored();
    void settingsCallsOutOfOrder();
    void secondAttach();
    void buttonMadeAnewGetsBackWhatDokkSet_data();
    void buttonMadeAnewGetsBackWhatDokkSet();
    void buttonMessagesReachDokkOnlyWhileAttached();

private:
    QTemporaryDir configDir;
};

void tst_plugin::initTestCase()
{
    QVERIFY2(QFile::exists(modulePath()), qPrintable("no module at " + modulePath()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configDir.path());
}

// First, while the module's registry has never seen a host.
void tst_plugin::vistaRefusesAndDestructionWarns()
{
    HostPluginSystem host;
    LoadedModule module;
    QVERIFY(module.plugin);
    winsim::setWindowsVersion(0x80);
    QVERIFY(!module.plugin->attach(&host));
    QVERIFY(host.subscriptions().isEmpty());
    QCOMPARE(host.hostServiceCalls(), 0);
    QCOMPARE(module.plugin->pluginIcon(), nullptr);
    QVERIFY(winsim::calls().empty());
    QTest::ignoreMessage(QtWarningMsg, kNoSystemWarning);
    delete module.instance;
    QVERIFY(host.unsubscribed().isEmpty());
}

void tst_plugin::identityInEveryState()
{
    HostPluginSystem host;
    LoadedModule module;
    auto check = [&] {
        QCOMPARE(module.plugin->pluginName(), QStringLiteral("Dokk"));
        QCOMPARE(module.plugin->pluginDescription(), QStringLiteral("Windows 7 shell integration plugin"));
        QCOMPARE(module.plugin->pluginType(), QStringLiteral("integration"));
    };
    check(); // created
    winsim::setWindowsVersion(0x80);
    QVERIFY(!module.plugin->attach(&host));
    check(); // refused
    winsim::setWindowsVersion(0xc0);
    winsim::failNext(winsim::Failure::Taskbar);
    QVERIFY(!module.plugin->attach(&host));
    check(); // never connected
    QVERIFY(module.plugin->attach(&host));
    check(); // attached
    module.plugin->detach();
    check(); // detached
}

void tst_plugin::castTable()
{
    HostPluginSystem host;
    LoadedModule module;
    QObject* object = module.instance;
    QCOMPARE(object->qt_metacast(nullptr), nullptr);
    QCOMPARE(object->qt_metacast("dokklayer"), static_cast<void*>(object));
    void* simple = object->qt_metacast("SimplePluginInterface");
    QVERIFY(simple);
    QCOMPARE(object->qt_metacast("org.kavor.plugininterface/0.2"), simple);
    QCOMPARE(static_cast<void*>(module.plugin), simple);
    QCOMPARE(object->qt_metacast("QObject"), static_cast<void*>(object));
    QCOMPARE(object->qt_metacast("PluginInterface"), nullptr);
    QCOMPARE(QString(object->metaObject()->className()), QStringLiteral("dokklayer"));

    QVERIFY(module.plugin->attach(&host));
    QCOMPARE(host.subscriptions().size(), 11);
    for (const auto& subscription : host.subscriptions())
        QCOMPARE(static_cast<void*>(subscription.handler), object->qt_metacast("EventHandler"));
    module.plugin->detach();
}

void tst_plugin::instanceGuard()
{
    QLibrary library(modulePath());
    QVERIFY(library.load());
    using InstanceFunction = QObject* (*)();
    auto instance = reinterpret_cast<InstanceFunction>(library.resolve("qt_plugin_instance"));
    QVERIFY(instance);
    QPointer<QObject> first = instance();
    QVERIFY(first);
    QCOMPARE(instance(), first.data());
    QTest::ignoreMessage(QtWarningMsg, kNoSystemWarning);
    delete first.data();
    QVERIFY(!first);
    QPointer<QObject> second = instance();
    QVERIFY(second);
    QCOMPARE(instance(), second.data());
    QTest::ignoreMessage(QtWarningMsg, kNoSystemWarning);
    delete second.data();
    library.unload();
}

void tst_plugin::verificationData()
{
    QLibrary library(modulePath());
    QVERIFY(library.load());
    using DataFunction = const char* (*)();
    auto data = reinterpret_cast<DataFunction>(library.resolve("qt_plugin_query_verification_data"));
    QVERIFY(data);
    const QStringList lines = QString::fromLatin1(data()).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4); // no line feed at the end either
    QCOMPARE(lines.at(0), QStringLiteral("pattern=QT_PLUGIN_VERIFICATION_DATA"));
    QCOMPARE(lines.at(1), QStringLiteral("version=" QT_VERSION_STR));
    // Qt's loader refuses a module whose build type differs from its own.
    QCOMPARE(lines.at(2), QString::fromLatin1(DOKK_EXPECT_DEBUG ? "debug=true" : "debug=false"));
    QVERIFY2(QRegularExpression("^buildkey=\\S+ \\S+ \\S+ full-config$").match(lines.at(3)).hasMatch(),
             qPrintable(lines.at(3)));
    library.unload();
}

void tst_plugin::attachSubscribesElevenEvents()
{
    HostPluginSystem host;
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    const QStringList expected{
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
    QStringList names;
    for (const auto& subscription : host.subscriptions()) {
        names << subscription.eventName;
        QCOMPARE(subscription.priority, 4096);
    }
    QCOMPARE(names, expected);
    QCOMPARE(host.hostServiceCalls(), 1);
    // The taskbar, then what it takes to size and restore badges later, and
    // the user's three taskbar settings.
    QCOMPARE(calledFunctions(),
             (QStringList{"CoCreateInstance", "HrInit", "GetModuleHandleW", "GetProcAddress", "GetProcAddress",
                          "RegisterWindowMessageW", "RegGetValueW", "RegGetValueW", "RegGetValueW"}));

    module.plugin->detach();
    QCOMPARE(winsim::liveTaskbarObjects(), 0);
    QCOMPARE(host.subscriptions().size(), 11); // they stay until the object goes
    delete module.instance;
    QCOMPARE(host.unsubscribed().size(), 1);
    QVERIFY(host.subscriptions().isEmpty());
}

void tst_plugin::taskbarFailure_data()
{
    QTest::addColumn<int>("failure");
    QTest::newRow("taskbar object cannot be made") << int(winsim::Failure::Taskbar);
    QTest::newRow("HrInit fails") << int(winsim::Failure::HrInit);
}

void tst_plugin::taskbarFailure()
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
    QCOMPARE(host.subscriptions().size(), 11);
    QCOMPARE(winsim::liveTaskbarObjects(), 1);
    module.plugin->detach();
    // The host was recorded, so the handler's destruction goes to it.
    delete module.instance;
    QCOMPARE(host.unsubscribed().size(), 1);
}

void tst_plugin::attachWithoutPluginSystem()
{
    HostPluginSystem host;
    LoadedModule module;
    QVERIFY(!module.plugin->attach(nullptr));
    QCOMPARE(module.plugin->pluginIcon(), nullptr);
    QCOMPARE(winsim::liveTaskbarObjects(), 0);
    QVERIFY(winsim::calls().empty());

    QVERIFY(module.plugin->attach(&host));
    QCOMPARE(host.subscriptions().size(), 11);
    module.plugin->detach();
}

void tst_plugin::logoLoadsAt32()
{
    QImage file;
    QIcon kept;
    {
        HostPluginSystem host;
        LoadedModule module;
        QVERIFY(module.plugin->attach(&host));
        QIcon* icon = module.plugin->pluginIcon();
        QVERIFY(icon);
        const QPixmap pixmap = icon->pixmap(32, 32);
        QCOMPARE(pixmap.size(), QSize(32, 32));
        QVERIFY(pixmap.hasAlphaChannel());
        QCOMPARE(icon->actualSize(QSize(64, 64)), QSize(32, 32));
        QCOMPARE(icon->pixmap(16, 16).size(), QSize(16, 16));
        // The picture of the module's own file, pixel for pixel.
        file = QImage(QStringLiteral(":/icons/logo.png")).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(file.size(), QSize(32, 32));
        QCOMPARE(pixmap.toImage().convertToFormat(QImage::Format_ARGB32), file);
        kept = *icon; // as a host's list of plugins would keep it
        module.plugin->detach();
    }
    // The module is gone; the host's copy needs none of its code or resources.
    QVERIFY(!QFile::exists(QStringLiteral(":/icons/logo.png")));
    QCOMPARE(kept.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32), file);
}

void tst_plugin::resourceComesAndGoesWithTheModule()
{
    QVERIFY(!QFile::exists(QStringLiteral(":/icons/logo.png")));
    {
        LoadedModule module;
        QVERIFY(QFile::exists(QStringLiteral(":/icons/logo.png")));
        QTest::ignoreMessage(QtWarningMsg, kNoSystemWarning);
    }
    QVERIFY(!QFile::exists(QStringLiteral(":/icons/logo.png")));
}

void tst_plugin::settingsThroughThePlugin()
{
    HostPluginSystem host;
    HostWindow contactList("Contacts");
    LoadedModule module;
    module.plugin->setProfile(QStringLiteral("through"));
    QVERIFY(module.plugin->attach(&host));
    host.raise("Core/ContactList/Loaded", {contactList.handle});

    QWidget* page = module.plugin->createSettingsPage();
    QVERIFY(page);
    QCOMPARE(page->parent(), nullptr);
    auto* box = page->findChild<QCheckBox*>(QStringLiteral("showCLBox"));
    QVERIFY(box && box->isChecked());
    box->setChecked(false);
    module.plugin->storeSettings();
    QVERIFY(!winsim::hasButton(contactList.handle));
    winsim::restartExplorer();             // the shell gives the button back, and the
    host.raise("Core/Layers/Initialized"); // choice applied again takes it away
    QVERIFY(!winsim::hasButton(contactList.handle));
    QCOMPARE(
        QSettings(QSettings::defaultFormat(), QSettings::UserScope, "kavor/kavor.through", "dokksettings")
            .value("main/showcl"),
        QVariant(false));

    box->setChecked(true);
    module.plugin->storeSettings();
    QVERIFY(winsim::hasButton(contactList.handle));
    module.plugin->destroySettingsPage();

    QWidget* next = module.plugin->createSettingsPage();
    QVERIFY(next->findChild<QCheckBox*>(QStringLiteral("showCLBox"))->isChecked());
    module.plugin->destroySettingsPage();
    module.plugin->detach();
}

void tst_plugin::storedOptionFollowsTheProfile()
{
    storeContactListOption(QStringLiteral("hidden"), false);
    HostPluginSystem host;
    HostWindow contactList("Contacts");
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    host.raise("Core/ContactList/Loaded", {contactList.handle});

    module.plugin->setProfile(QStringLiteral("hidden"));
    host.raise("Core/Layers/Initialized");
    QVERIFY(!winsim::hasButton(contactList.handle));
    module.plugin->setProfile(QStringLiteral("never-saved")); // the default: shown
    host.raise("Core/Layers/Initialized");
    QVERIFY(winsim::hasButton(contactList.handle));
    buttonMadeAnew(contactList.handle);
    QVERIFY(winsim::hasButton(contactList.handle));
    module.plugin->detach();
}

void tst_plugin::countOptionThroughThePlugin()
{
    QSettings(QSettings::defaultFormat(), QSettings::UserScope, "kavor/kavor.counted", "dokksettings")
        .setValue("main/showcount", true);
    HostPluginSystem host;
    HostWindow chats("Chats");
    HostWindow confs("Conferences");
    LoadedModule module;
    module.plugin->setProfile(QStringLiteral("counted"));
    QVERIFY(module.plugin->attach(&host)); // the stored choice holds from attach on
    host.raise("Core/ChatWindow/TabbedChatsWindowCreated", {&chats.widget});
    host.raise("Core/ChatWindow/TabbedConfsWindowCreated", {&confs.widget});
    TabItem alice = tab(TabItem::ChatItem, "alice"), bob = tab(TabItem::ChatItem, "bob");
    host.raise("Core/ChatWindow/TabAlert", {&alice});
    host.raise("Core/ChatWindow/TabAlert", {&bob});
    auto description = [](HWND window) {
        return QString::fromStdWString(winsim::overlayDescription(window).value_or(L"none"));
    };
    QCOMPARE(description(chats.handle), QStringLiteral("2 unread chats"));

    // Off on the page: the badge shown is drawn again at once, and no other appears.
    QWidget* page = module.plugin->createSettingsPage();
    auto* box = page->findChild<QCheckBox*>(QStringLiteral("showCountBox"));
    QVERIFY(box && box->isChecked());
    box->setChecked(false);
    winsim::clearCalls();
    module.plugin->storeSettings();
    QCOMPARE(description(chats.handle), QStringLiteral("Unread messages"));
    QCOMPARE(calledFunctions().filter(QStringLiteral("SetOverlayIcon")).size(), 1);
    QVERIFY(!winsim::overlay(confs.handle));
    box->setChecked(true);
    module.plugin->storeSettings();
    QCOMPARE(description(chats.handle), QStringLiteral("2 unread chats"));
    module.plugin->destroySettingsPage();

    // Another profile, another choice: never saved, so off.
    module.plugin->setProfile(QStringLiteral("never-counted"));
    QCOMPARE(description(chats.handle), QStringLiteral("Unread messages"));
    module.plugin->setProfile(QStringLiteral("counted"));
    QCOMPARE(description(chats.handle), QStringLiteral("2 unread chats"));
    module.plugin->detach();
    QVERIFY(!winsim::overlay(chats.handle));
}

void tst_plugin::windowEvents_data()
{
    QTest::addColumn<QString>("created");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<int>("itemType"); // of a tab that this window kind takes
    QTest::newRow("common") << "Core/ChatWindow/TabbedCommonWindowCreated"
                            << "Core/ChatWindow/TabbedCommonWindowDeleted" << int(TabItem::ConferenceItem);
    QTest::newRow("chats") << "Core/ChatWindow/TabbedChatsWindowCreated"
                           << "Core/ChatWindow/TabbedChatsWindowDeleted" << int(TabItem::ChatItem);
    QTest::newRow("confs") << "Core/ChatWindow/TabbedConfsWindowCreated"
                           << "Core/ChatWindow/TabbedConfsWindowDeleted" << int(TabItem::ConferenceItem);
}

void tst_plugin::windowEvents()
{
    QFETCH(QString, created);
    QFETCH(QString, deleted);
    QFETCH(int, itemType);
    HostPluginSystem host;
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    HostWindow first("first"), second("second"), third("third");
    auto touched = [] {
        QSet<std::uintptr_t> windows;
        for (const auto& call : winsim::calls())
            windows.insert(call.args.at(0));
        return windows;
    };

    winsim::clearCalls();
    QCOMPARE(host.raise(created, {&first.widget}), 1);
    // Only its own window is touched: the shell's message is let through to it.
    QCOMPARE(calledFunctions(), QStringList{"ChangeWindowMessageFilterEx"});
    QCOMPARE(touched(), QSet<std::uintptr_t>{reinterpret_cast<std::uintptr_t>(first.handle)});

    // A second window of the kind replaces the first.
    host.raise(created, {&second.widget});
    TabItem item = tab(quint8(itemType), "x");
    host.raise("Core/ChatWindow/TabAlert", {&item});
    QVERIFY(winsim::overlay(second.handle));
    QVERIFY(!winsim::overlay(first.handle));

    // Deleted, the window is forgotten and its alerts go with it: reading the
    // tab touches the window no more, and a new window of the kind has no
    // badge to get back.
    host.raise(deleted);
    winsim::clearCalls();
    host.raise("Core/ChatWindow/TabActivatedByUser", {&item});
    QVERIFY(!touched().contains(reinterpret_cast<std::uintptr_t>(second.handle)));
    host.raise("Core/ChatWindow/TabAlert", {&item});
    host.raise(deleted);
    host.raise(created, {&third.widget});
    buttonMadeAnew(third.handle);
    QVERIFY(!winsim::overlay(third.handle));
    module.plugin->detach();
}

void tst_plugin::tabEvents_data()
{
    QTest::addColumn<QString>("reading");
    QTest::newRow("activated") << "Core/ChatWindow/TabActivatedByUser";
    QTest::newRow("closed") << "Core/ChatWindow/TabClosed";
}

void tst_plugin::tabEvents()
{
    QFETCH(QString, reading);
    HostPluginSystem host;
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    HostWindow chats("Chats");
    host.raise("Core/ChatWindow/TabbedChatsWindowCreated", {&chats.widget});

    TabItem item = tab(TabItem::ChatItem, "alice");
    host.raise("Core/ChatWindow/TabAlert", {&item});
    QVERIFY(winsim::overlay(chats.handle).has_value());
    host.raise(reading, {&item});
    QVERIFY(!winsim::overlay(chats.handle).has_value());
    buttonMadeAnew(chats.handle); // nothing is left booked to put back
    QVERIFY(!winsim::overlay(chats.handle).has_value());
    module.plugin->detach();
}

void tst_plugin::contactListNeedsLoadedAndApplied_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("option off removes the button") << false;
    QTest::newRow("option on adds it") << true;
}

void tst_plugin::contactListNeedsLoadedAndApplied()
{
    QFETCH(bool, stored);
    const QString profile = stored ? QStringLiteral("cl-on") : QStringLiteral("cl-off");
    storeContactListOption(profile, stored);
    HostPluginSystem host;
    HostWindow contactList("Contacts");
    LoadedModule module;
    module.plugin->setProfile(profile);
    QVERIFY(module.plugin->attach(&host));
    winsim::clearCalls();

    host.raise("Core/ContactList/Loaded", {contactList.handle}); // before the layers: recorded only
    QCOMPARE(calledFunctions(), QStringList{"ChangeWindowMessageFilterEx"});
    winsim::clearCalls();

    host.raise("Core/Layers/Initialized");
    QCOMPARE(calledFunctions(), QStringList{stored ? "AddTab" : "DeleteTab"});
    QCOMPARE(winsim::calls().front().args.at(0), reinterpret_cast<std::uintptr_t>(contactList.handle));
    QCOMPARE(winsim::hasButton(contactList.handle), stored);
    module.plugin->detach();
}

void tst_plugin::duplicateIdsServeTheEarlierRow()
{
    HostPluginSystem host;
    // The host gives TabAlert and TabClosed one id: the alert row comes first.
    host.assignId("Core/ChatWindow/TabAlert", 0x500);
    host.assignId("Core/ChatWindow/TabClosed", 0x500);
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    HostWindow chats("Chats");
    host.raise("Core/ChatWindow/TabbedChatsWindowCreated", {&chats.widget});
    TabItem item = tab(TabItem::ChatItem, "dup");
    deliver(module.handler(), 0x500, {&item});
    deliver(module.handler(), 0x500, {&item});
    QVERIFY(winsim::overlay(chats.handle)); // alerted twice, never closed
    module.plugin->detach();
}

void tst_plugin::unknownIdsAreIgnored()
{
    HostPluginSystem host;
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    HostWindow chats("Chats");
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
    host.raise("Core/ChatWindow/TabbedChatsWindowCreated", {&chats.widget});
    buttonMadeAnew(chats.handle);
    QVERIFY(!winsim::overlay(chats.handle));
    module.plugin->detach();
}

void tst_plugin::eventsOutsideAttachAreIgnored()
{
    HostPluginSystem host;
    LoadedModule module;
    HostWindow chats("Chats");
    TabItem item = tab(TabItem::ChatItem, "early");
    storeContactListOption(QStringLiteral("early"), false);
    module.plugin->setProfile(QStringLiteral("early"));
    // Before attach every id is unset; 0 must not pass for the first row,
    // which would read the stored option.
    deliver(module.handler(), 0, {});
    deliver(module.handler(), host.eventId("Core/ChatWindow/TabAlert"), {&item});
    QVERIFY(winsim::calls().empty());
    QVERIFY(module.plugin->attach(&host));
    host.raise("Core/ChatWindow/TabbedChatsWindowCreated", {&chats.widget});
    buttonMadeAnew(chats.handle); // the early alert was never booked
    QVERIFY(!winsim::overlay(chats.handle));

    module.plugin->detach();
    winsim::clearCalls();
    QCOMPARE(host.raise("Core/ChatWindow/TabAlert", {&item}), 1);
    host.raise("Core/ChatWindow/TabbedChatsWindowCreated", {&chats.widget});
    host.raise("Core/Layers/Initialized");
    QVERIFY(winsim::calls().empty());
    // Attached again, dokk does not know the window it was told of while detached.
    QVERIFY(module.plugin->attach(&host));
    host.raise("Core/ChatWindow/TabAlert", {&item});
    QVERIFY(!winsim::overlay(chats.handle));
    module.plugin->detach();
}

void tst_plugin::eventsWithoutTheirArgumentAreIgnored()
{
    HostPluginSystem host;
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    HostWindow contactList("Contacts");
    winsim::clearCalls();
    for (const char* name :
         {"Core/ChatWindow/TabbedCommonWindowCreated", "Core/ChatWindow/TabbedChatsWindowCreated",
          "Core/ChatWindow/TabbedConfsWindowCreated", "Core/ChatWindow/TabAlert",
          "Core/ChatWindow/TabActivatedByUser", "Core/ChatWindow/TabClosed", "Core/ContactList/Loaded"}) {
        host.raise(name);
        if (qstrcmp(name, "Core/ContactList/Loaded") != 0)
            host.raise(name, {nullptr});
    }
    QVERIFY(winsim::calls().empty());

    // For the contact list a null argument is a handle like any other: no
    // window, so the option applied with the layers touches none.
    host.raise("Core/ContactList/Loaded", {contactList.handle});
    host.raise("Core/ContactList/Loaded", {nullptr});
    winsim::clearCalls();
    host.raise("Core/Layers/Initialized");
    QVERIFY(winsim::calls().empty());
    module.plugin->detach();
}

void tst_plugin::settingsCallsOutOfOrder()
{
    HostPluginSystem host;
    LoadedModule module;
    module.plugin->setProfile(QStringLiteral("careless"));
    module.plugin->storeSettings(); // no page: nothing written
    QVERIFY(
        !QSettings(QSettings::defaultFormat(), QSettings::UserScope, "kavor/kavor.careless", "dokksettings")
             .contains("main/showcl"));
    module.plugin->destroySettingsPage(); // no page
    module.plugin->detach();              // never attached

    // A page asked for again replaces the first, which is deleted.
    QPointer<QWidget> first = module.plugin->createSettingsPage();
    QPointer<QWidget> second = module.plugin->createSettingsPage();
    QVERIFY(!first);
    QVERIFY(second);

    // No controller: the page still saves what the user chose.
    second->findChild<QCheckBox*>(QStringLiteral("showCLBox"))->setChecked(false);
    module.plugin->storeSettings();
    QVERIFY(
        !QSettings(QSettings::defaultFormat(), QSettings::UserScope, "kavor/kavor.careless", "dokksettings")
             .value("main/showcl")
             .toBool());

    // A page the host deleted itself, with its dialog, is not deleted twice.
    delete second.data();
    module.plugin->storeSettings();
    module.plugin->destroySettingsPage();
    module.plugin->destroySettingsPage();

    QVERIFY(module.plugin->attach(&host));
    module.plugin->detach();
    module.plugin->detach();
    QCOMPARE(winsim::liveTaskbarObjects(), 0);

    // Destroyed while attached and holding a page: nothing leaks, the shell's object is released.
    QVERIFY(module.plugin->attach(&host));
    QPointer<QWidget> held = module.plugin->createSettingsPage();
    delete module.instance;
    QVERIFY(!held);
}

void tst_plugin::secondAttach()
{
    HostPluginSystem host;
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    QVERIFY(!module.plugin->attach(&host)); // the first stays in force
    QCOMPARE(host.subscriptions().size(), 11);
    QCOMPARE(winsim::liveTaskbarObjects(), 1);

    // After a detach it attaches anew, without delivering anything twice,
    // and the icon the host holds stays valid.
    QIcon* icon = module.plugin->pluginIcon();
    module.plugin->detach();
    QVERIFY(module.plugin->attach(&host));
    QCOMPARE(module.plugin->pluginIcon(), icon);
    QCOMPARE(host.subscriptions().size(), 11);
    HostWindow chats("Chats");
    host.raise("Core/ChatWindow/TabbedChatsWindowCreated", {&chats.widget});
    TabItem item = tab(TabItem::ChatItem, "once");
    winsim::clearCalls();
    QCOMPARE(host.raise("Core/ChatWindow/TabAlert", {&item}), 1);
    QCOMPARE(calledFunctions().filter(QStringLiteral("SetOverlayIcon")).size(), 1);
    QVERIFY(winsim::overlay(chats.handle));
    module.plugin->detach();
}

void tst_plugin::contactListAfterTheLayers()
{
    storeContactListOption(QStringLiteral("late-list"), false);
    HostPluginSystem host;
    HostWindow contactList("Contacts");
    LoadedModule module;
    module.plugin->setProfile(QStringLiteral("late-list"));
    QVERIFY(module.plugin->attach(&host));
    winsim::clearCalls();
    host.raise("Core/Layers/Initialized"); // no handle yet: nothing changes
    QVERIFY(winsim::calls().empty());
    host.raise("Core/ContactList/Loaded", {contactList.handle});
    QVERIFY(!winsim::hasButton(contactList.handle)); // the stored "off" holds at once
    module.plugin->detach();
}

void tst_plugin::detachTakesOffTheBadges()
{
    storeContactListOption(QStringLiteral("leaving"), false);
    HostPluginSystem host;
    HostWindow chats("Chats"), confs("Conferences"), contactList("Contacts");
    LoadedModule module;
    module.plugin->setProfile(QStringLiteral("leaving"));
    QVERIFY(module.plugin->attach(&host));
    host.raise("Core/ChatWindow/TabbedChatsWindowCreated", {&chats.widget});
    host.raise("Core/ChatWindow/TabbedConfsWindowCreated", {&confs.widget});
    host.raise("Core/ContactList/Loaded", {contactList.handle});
    host.raise("Core/Layers/Initialized");
    TabItem chat = tab(TabItem::ChatItem, "bob"), conference = tab(TabItem::ConferenceItem, "room");
    host.raise("Core/ChatWindow/TabAlert", {&chat});
    host.raise("Core/ChatWindow/TabAlert", {&conference});
    QVERIFY(winsim::overlay(chats.handle) && winsim::overlay(confs.handle));

    module.plugin->detach();
    QVERIFY(!winsim::overlay(chats.handle));
    QVERIFY(!winsim::overlay(confs.handle));
    QVERIFY(!winsim::hasButton(contactList.handle)); // as the user chose it
    QCOMPARE(winsim::liveTaskbarObjects(), 0);
}

void tst_plugin::attachForgetsEarlierWindows()
{
    HostPluginSystem host;
    HostWindow chats("Chats"), common("Common"), confs("Conferences");
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    host.raise("Core/ChatWindow/TabbedChatsWindowCreated", {&chats.widget});
    host.raise("Core/ChatWindow/TabbedCommonWindowCreated", {&common.widget});
    host.raise("Core/ChatWindow/TabbedConfsWindowCreated", {&confs.widget});
    module.plugin->detach();
    QVERIFY(module.plugin->attach(&host));
    // No window of before takes a tab now, the common one included.
    TabItem chat = tab(TabItem::ChatItem, "bob"), conference = tab(TabItem::ConferenceItem, "room");
    host.raise("Core/ChatWindow/TabAlert", {&chat});
    host.raise("Core/ChatWindow/TabAlert", {&conference});
    for (const HostWindow* window : {&chats, &common, &confs})
        QVERIFY(!winsim::overlay(window->handle));
    module.plugin->detach();
}

void tst_plugin::earlierPageInTheHostsDialogStays()
{
    LoadedModule module;
    QWidget dialog;
    QPointer<QWidget> first = module.plugin->createSettingsPage();
    first->setParent(&dialog);
    QPointer<QWidget> second = module.plugin->createSettingsPage();
    QVERIFY(first); // the dialog's to delete
    QVERIFY(second && second != first);
    QPointer<QWidget> third = module.plugin->createSettingsPage();
    QVERIFY(!second); // held without a parent: replaced
    QVERIFY(third);
    module.plugin->destroySettingsPage();
    QVERIFY(!third);
    QTest::ignoreMessage(QtWarningMsg, kNoSystemWarning);
    delete module.instance;
    QVERIFY(first); // still the dialog's
}

void tst_plugin::buttonMadeAnewGetsBackWhatDokkSet_data()
{
    QTest::addColumn<QString>("window"); // the one whose button is made anew
    QTest::addColumn<bool>("alerted");
    QTest::addColumn<bool>("option");
    QTest::addColumn<bool>("badge");
    QTest::addColumn<bool>("button");
    QTest::addColumn<QString>("layers"); // "seen", "not yet", or "before a detach" and a new attach
    QTest::newRow("alerted chats window") << "chats" << true << true << true << true << "seen";
    QTest::newRow("chats window without alerts") << "chats" << false << true << false << true << "seen";
    QTest::newRow("alerted conferences window") << "confs" << true << true << true << true << "seen";
    QTest::newRow("alerted common window") << "common" << true << true << true << true << "seen";
    QTest::newRow("contact list, option off: removed again")
        << "contactlist" << true << false << false << false << "seen";
    QTest::newRow("contact list, option on: kept")
        << "contactlist" << true << true << false << true << "seen";
    // The option waits for the layers, after a restart as at start.
    QTest::newRow("contact list, option off, layers not yet: left")
        << "contactlist" << true << false << false << true << "not yet";
    QTest::newRow("contact list, option off, layers only before a new attach: left")
        << "contactlist" << true << false << false << true << "before a detach";
}

void tst_plugin::buttonMadeAnewGetsBackWhatDokkSet()
{
    QFETCH(QString, window);
    QFETCH(bool, alerted);
    QFETCH(bool, option);
    QFETCH(bool, badge);
    QFETCH(bool, button);
    QFETCH(QString, layers);
    storeContactListOption(QStringLiteral("restart"), option);
    HostPluginSystem host;
    HostWindow contactList("Contacts"), tabbed("Tabbed");
    LoadedModule module;
    module.plugin->setProfile(QStringLiteral("restart"));
    QVERIFY(module.plugin->attach(&host));
    if (layers == QLatin1String("before a detach")) {
        host.raise("Core/Layers/Initialized");
        module.plugin->detach();
        QVERIFY(module.plugin->attach(&host));
    }
    host.raise("Core/ContactList/Loaded", {contactList.handle});
    if (layers == QLatin1String("seen"))
        host.raise("Core/Layers/Initialized");
    const bool isContactList = window == QLatin1String("contactlist");
    const QString created = window == QLatin1String("common")  ? "TabbedCommonWindowCreated"
                            : window == QLatin1String("confs") ? "TabbedConfsWindowCreated"
                                                               : "TabbedChatsWindowCreated";
    host.raise("Core/ChatWindow/" + created, {&tabbed.widget});
    TabItem item =
        tab(window == QLatin1String("confs") ? TabItem::ConferenceItem : TabItem::ChatItem, "dana");
    if (alerted)
        host.raise("Core/ChatWindow/TabAlert", {&item});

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

void tst_plugin::buttonMessagesReachDokkOnlyWhileAttached()
{
    HostPluginSystem host;
    HostWindow chats("Chats"), stranger("Another program's window");
    SeenFilter hostsFilter;
    QCoreApplication::instance()->installNativeEventFilter(&hostsFilter);
    auto* module = new LoadedModule;
    QVERIFY(module->plugin->attach(&host));
    host.raise("Core/ChatWindow/TabbedChatsWindowCreated", {&chats.widget});
    TabItem item = tab(TabItem::ChatItem, "dana");
    host.raise("Core/ChatWindow/TabAlert", {&item});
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
    host.raise("Core/ChatWindow/TabbedChatsWindowCreated", {&chats.widget});
    host.raise("Core/ChatWindow/TabAlert", {&item});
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

QTEST_MAIN(tst_plugin)
#include "tst_plugin.moc"
