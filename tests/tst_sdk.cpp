// SPDX-License-Identifier: MIT

// The plugin-side base classes and the module's registry of the host.

#include "sdk/eventhandler.h"
#include "sdk/plugininterface.h"
#include "sdk/pluginsysteminterface.h"
#include "sdk/systemscity.h"

#include <QIcon>
#include <QPixmap>
#include <QtTest>

using namespace kavor_sdk_0_2;

namespace {

const char* const kNoSystemWarning = "EventHandler: SystemsCity has no pointer to PluginSystemInterface";

class RecordingSystem final : public PluginSystemInterface
{
public:
    quint16 subscribeEvent(const QString&, EventHandler*, int) override { return 0; }
    void unsubscribeHandler(EventHandler* handler) override { unsubscribed.append(handler); }
    QIcon iconByName(const QString& name) override
    {
        askedNames.append(name);
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::red);
        return QIcon(pixmap);
    }
    void* hostService() override
    {
        ++serviceCalls;
        return &token;
    }

    QList<EventHandler*> unsubscribed;
    QStringList askedNames;
    int serviceCalls = 0;
    int token = 0;
};

class MinimalPlugin final : public SimplePluginInterface
{
public:
    void detach() override {}
    QString pluginName() override { return QString(); }
    QString pluginDescription() override { return QString(); }
    QString pluginType() override { return QString(); }
    QIcon* pluginIcon() override { return nullptr; }
    void setProfile(const QString&) override {}
    QWidget* createSettingsPage() override { return nullptr; }
    void destroySettingsPage() override {}
    void storeSettings() override {}
    PluginSystemInterface* recordedSystem() const { return pluginSystem; }
};

} // namespace

class tst_sdk : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: nothing has touched the registry yet.
    void handlerDestroyedBeforeAnyAttachWarnsOnce();
    void registryKeepsItsTableAndText();
    void iconFromHostWithoutHostIsNull();
    void baseAttachWithNullSystemRecordsNull();
    void baseAttachRecordsHostAndService();
    void secondAttachReplacesHost();
    void handlerDestroyedAfterAttachUnsubscribesOnce();
    void iconFromHostAsksHostByName();
};

static QStringList capturedWarnings;
// Each warning with its category: what dokk says is said in "dokk".
static void captureWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg)
        capturedWarnings << QString::fromLatin1(context.category ? context.category : "none") +
                                QStringLiteral(": ") + message;
}

void tst_sdk::handlerDestroyedBeforeAnyAttachWarnsOnce()
{
    // Counted by a handler of our own: ignoreMessage would not see a second copy.
    capturedWarnings.clear();
    QtMessageHandler previous = qInstallMessageHandler(captureWarning);
    delete new EventHandler;
    qInstallMessageHandler(previous);
    QCOMPARE(capturedWarnings, QStringList{QStringLiteral("dokk: ") + QString::fromLatin1(kNoSystemWarning)});
    QCOMPARE(SystemsCity::instance().pluginSystem, nullptr);
}

void tst_sdk::registryKeepsItsTableAndText()
{
    SystemsCity& city = SystemsCity::instance();
    QCOMPARE(city.pointerTable.size(), 20);
    for (void* entry : city.pointerTable)
        QCOMPARE(entry, nullptr);
    QVERIFY(city.text.isEmpty());
}

void tst_sdk::iconFromHostWithoutHostIsNull()
{
    QVERIFY(iconFromHost(QStringLiteral("message")).isNull());
}

void tst_sdk::baseAttachWithNullSystemRecordsNull()
{
    MinimalPlugin plugin;
    QVERIFY(plugin.attach(nullptr));
    QCOMPARE(plugin.recordedSystem(), nullptr);
    QCOMPARE(SystemsCity::instance().pluginSystem, nullptr);
    QCOMPARE(SystemsCity::instance().service, nullptr);
}

void tst_sdk::baseAttachRecordsHostAndService()
{
    RecordingSystem host;
    MinimalPlugin plugin;
    QVERIFY(plugin.attach(&host));
    QCOMPARE(plugin.recordedSystem(), &host);
    QCOMPARE(SystemsCity::instance().pluginSystem, &host);
    QCOMPARE(SystemsCity::instance().service, static_cast<void*>(&host.token));
    QCOMPARE(host.serviceCalls, 1);
    SystemsCity::instance().pluginSystem = nullptr; // the host goes out of scope
}

void tst_sdk::secondAttachReplacesHost()
{
    RecordingSystem first, second;
    MinimalPlugin plugin;
    plugin.attach(&first);
    plugin.attach(&second);
    QCOMPARE(SystemsCity::instance().pluginSystem, &second);
    QCOMPARE(SystemsCity::instance().service, static_cast<void*>(&second.token));
    QCOMPARE(first.serviceCalls, 1);
    QCOMPARE(second.serviceCalls, 1);
    SystemsCity::instance().pluginSystem = nullptr;
}

void tst_sdk::handlerDestroyedAfterAttachUnsubscribesOnce()
{
    RecordingSystem host;
    MinimalPlugin plugin;
    plugin.attach(&host);
    auto* handler = new EventHandler; // subscribed to nothing: still unsubscribed
    delete handler;
    QCOMPARE(host.unsubscribed.size(), 1);
    QCOMPARE(host.unsubscribed.first(), handler);
    // The registry keeps its host after a handler has gone.
    QCOMPARE(SystemsCity::instance().pluginSystem, &host);
    SystemsCity::instance().pluginSystem = nullptr;
}

void tst_sdk::iconFromHostAsksHostByName()
{
    RecordingSystem host;
    MinimalPlugin plugin;
    plugin.attach(&host);
    const QIcon icon = iconFromHost(QStringLiteral("message"));
    QCOMPARE(host.askedNames, QStringList{QStringLiteral("message")});
    QVERIFY(!icon.isNull());
    SystemsCity::instance().pluginSystem = nullptr;
}

QTEST_MAIN(tst_sdk)
#include "tst_sdk.moc"
