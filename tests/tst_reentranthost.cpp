// SPDX-License-Identifier: MIT

// dokk against a host that calls back into it from inside a call dokk makes
// into the host (its icon request, its subscriptions), as a Qt host with a
// nested event loop can: the host detaches or deletes the plugin there,
// switches its option or reads a tab. dokk must not crash (the sanitized
// build runs this under AddressSanitizer), must leave nothing half made (no
// badge without its controller, no subscription of a half attach or of a
// deleted object), and must draw each badge's picture and text from one state.
#include "host/messenger.h"
#include "host/taskbarview.h"
#include "platform/winsim.h"
#include "sdk/hostevent.h"
#include "tests/subscribedevents.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

using Point = HostPluginSystem::CallBackPoint;

QString modulePath()
{
    return QString::fromLocal8Bit(qgetenv("DOKK_PLUGIN_PATH"));
}

} // namespace

class tst_reentranthost : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fromTheIconRequest_data();
    void fromTheIconRequest();
    void fromASubscription_data();
    void fromASubscription();

private:
    // What the host does from inside its own call.
    std::function<void()> action(const QString& name);
    void alert(const char* who, Messenger::TabEvent event = Messenger::TabEvent::Alert)
    {
        host->tabEvent(event, 34, QString::fromLatin1(who), QStringLiteral("me"), QStringLiteral("jabber"));
    }
    QString chatsOverlay() const { return overlayState(host->windowHandle(HostWindowName::Chats)); }

    std::unique_ptr<QTemporaryDir> settings;
    std::unique_ptr<Messenger> host;
};

void tst_reentranthost::init()
{
    winsim::reset();
    settings = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings->path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings->path());
    host = std::make_unique<Messenger>();
    QString error;
    QVERIFY2(host->load(modulePath(), &error), qPrintable(error));
    host->setProfile(QStringLiteral("evening"));
}

void tst_reentranthost::cleanup()
{
    host.reset();
    QCOMPARE(winsim::staleHandleUses(), 0);
}

std::function<void()> tst_reentranthost::action(const QString& name)
{
    if (name == QLatin1String("detach"))
        return [this] { host->detach(); };
    if (name == QLatin1String("delete"))
        return [this] { host->deletePluginObject(); };
    if (name == QLatin1String("count on"))
        return [this] { host->setShowCount(true); };
    if (name == QLatin1String("combine never"))
        return [this] { host->changeTaskbarSetting(QStringLiteral("combine"), QStringLiteral("never")); };
    if (name == QLatin1String("page, then buttons small"))
        return [this] {
            host->pageHintShown(); // dokk reads the settings for it
            host->changeTaskbarSetting(QStringLiteral("buttons"), QStringLiteral("small"));
        };
    if (name == QLatin1String("read ann"))
        return [this] { alert("ann", Messenger::TabEvent::Activated); };
    if (name == QLatin1String("read bob"))
        return [this] { alert("bob", Messenger::TabEvent::Activated); };
    return [] { QFAIL("no such action"); };
}

void tst_reentranthost::fromTheIconRequest_data()
{
    QTest::addColumn<QString>("during"); // what dokk was doing when it asked for the icon
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("overlay"); // of the chats window, right after
    const struct
    {
        const char* during;
        const char* action;
        const char* overlay;
    } rows[] = {
        {"the first alert", "detach", "none"},
        {"the first alert", "delete", "none"},
        {"the first alert", "count on", "count 1"},
        {"the first alert", "read ann", "none"},
        {"a second alert", "detach", "none"},
        {"a second alert", "delete", "none"},
        {"a second alert", "count on", "count 2"},
        {"a second alert", "read bob", "message"},
        {"a restore", "detach", "none"},
        {"a restore", "delete", "none"},
        {"a restore", "count on", "count 1"},
        {"a restore", "read ann", "none"},
        // Back from the tray: its new button's badge.
        {"a show", "detach", "none"},
        {"a show", "delete", "none"},
        {"a show", "count on", "count 1"},
        {"the count switched off", "detach", "none"},
        {"the count switched off", "delete", "none"},
        {"the count switched off", "read ann", "none"},
        // The chats window in the tray: the contact list, loaded late,
        // takes the group's badge.
        {"the contact list loaded", "detach", "none"},
        {"the contact list loaded", "delete", "none"},
    };
    for (const auto& row : rows)
        QTest::addRow("%s, %s", row.during, row.action)
            << QString::fromLatin1(row.during) << QString::fromLatin1(row.action)
            << QString::fromLatin1(row.overlay);
}

void tst_reentranthost::fromTheIconRequest()
{
    QFETCH(QString, during);
    QFETCH(QString, action);
    QFETCH(QString, overlay);
    QVERIFY(host->attach());
    host->openWindow(HostWindowName::Chats);
    auto armed = [&] { host->system().callBackFrom(Point::IconByName, this->action(action)); };
    if (during == QLatin1String("the first alert")) {
        armed();
        alert("ann");
    } else if (during == QLatin1String("a second alert")) {
        alert("ann");
        armed();
        alert("bob");
    } else if (during == QLatin1String("a restore")) {
        alert("ann");
        armed();
        host->restartExplorer();
    } else if (during == QLatin1String("a show")) {
        alert("ann");
        host->hideWindow(HostWindowName::Chats);
        armed();
        host->showWindow(HostWindowName::Chats);
    } else if (during == QLatin1String("the contact list loaded")) {
        host->initializeLayers();
        host->hideWindow(HostWindowName::Chats);
        alert("ann");
        armed();
        host->loadContactList();
        host->showWindow(HostWindowName::Chats);
    } else {
        QVERIFY(host->setShowCount(true));
        alert("ann");
        QCOMPARE(chatsOverlay(), QStringLiteral("count 1"));
        armed();
        QVERIFY(host->setShowCount(false));
    }
    QVERIFY2(!host->system().callBackPending(), "dokk never asked for the icon");
    QCOMPARE(chatsOverlay(), overlay);

    if (action != QLatin1String("detach") && action != QLatin1String("delete"))
        return;
    // The controller is gone, and with it every native object it made.
    QCOMPARE(winsim::liveIcons(), 0);
    QCOMPARE(winsim::liveBitmaps(), 0);
    if (action == QLatin1String("delete")) {
        QVERIFY(host->system().subscriptions().isEmpty());
        host->setProfile(QStringLiteral("evening"));
    }
    // Nothing is left half made: attached again, dokk works as ever.
    QVERIFY(host->attach());
    host->openWindow(HostWindowName::Chats);
    alert("cid");
    QCOMPARE(chatsOverlay(), QStringLiteral("message"));
}

void tst_reentranthost::fromASubscription_data()
{
    QTest::addColumn<int>("callsBefore"); // subscriptions before the one that calls back
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("attached");
    for (int callsBefore : {0, 5, 10}) {
        QTest::addRow("detach in subscription %d", callsBefore + 1) << callsBefore << "detach" << false;
        QTest::addRow("delete in subscription %d", callsBefore + 1) << callsBefore << "delete" << false;
        QTest::addRow("count on in subscription %d", callsBefore + 1) << callsBefore << "count on" << true;
        QTest::addRow("a tab read in subscription %d", callsBefore + 1) << callsBefore << "read ann" << true;
        // Told to no window of dokk's yet: dokk reads the settings once it listens.
        QTest::addRow("combining off in subscription %d", callsBefore + 1)
            << callsBefore << "combine never" << true;
        // Read for the page before the broadcast, which no filter of dokk's heard.
        QTest::addRow("the page, then small buttons in subscription %d", callsBefore + 1)
            << callsBefore << "page, then buttons small" << true;
    }
}

void tst_reentranthost::fromASubscription()
{
    QFETCH(int, callsBefore);
    QFETCH(QString, action);
    QFETCH(bool, attached);
    host->system().callBackFrom(Point::SubscribeEvent, this->action(action), callsBefore);
    QCOMPARE(host->attach(), attached);
    QVERIFY(!host->system().callBackPending());
    // A whole attach subscribed the host's events once; a broken one none.
    if (attached)
        DOKK_COMPARE_SUBSCRIBED(host->system().subscriptions().size());
    else
        QCOMPARE(host->system().subscriptions().size(), 0);
    if (!attached) {
        host->setProfile(QStringLiteral("evening"));
        QVERIFY(host->attach());
        DOKK_COMPARE_SUBSCRIBED(host->system().subscriptions().size());
    }
    if (action == QLatin1String("page, then buttons small")) {
        // No window of dokk's yet to read the settings again: the page says
        // why no badge will show.
        QCOMPARE(host->pageHintShown(), std::optional<bool>(true));
        return;
    }
    if (action == QLatin1String("combine never")) {
        // Each window its own count: the chats window's 1, not the 2 of both.
        QVERIFY(host->setShowCount(true));
        host->openWindow(HostWindowName::Chats);
        host->openWindow(HostWindowName::Confs);
        alert("ann");
        host->tabEvent(Messenger::TabEvent::Alert, kavor_sdk_0_2::TabItem::ConferenceItem,
                       QStringLiteral("room@conference.example.org"), QStringLiteral("me"),
                       QStringLiteral("jabber"));
        QCOMPARE(chatsOverlay(), QStringLiteral("count 1"));
        return;
    }
    host->openWindow(HostWindowName::Chats);
    alert("ann");
    QCOMPARE(chatsOverlay(),
             action == QLatin1String("count on") ? QStringLiteral("count 1") : QStringLiteral("message"));
}

QTEST_MAIN(tst_reentranthost)
#include "tst_reentranthost.moc"
