// SPDX-License-Identifier: MIT

// The built module, loaded with Qt's own plugin loader and driven as the host
// drives it: the module as Qt's plugin loader and the host see it: its identity in every state, its cast
// table, the guarded instance, the verification data, its logo and its resource.

#include "tests/plugin/plugintest.h"
#include "tests/subscribedevents.h"

class tst_plugin_module : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { environment.start(); }
    void init() { winsim::reset(); }
    void cleanup() { requireNothingLeftInWindows(); }

    void identityInEveryState();
    void castTable();
    void instanceGuard();
    void verificationData();
    void logoLoadsAt32();
    void resourceComesAndGoesWithTheModule();

private:
    PluginTestEnvironment environment;
};

void tst_plugin_module::identityInEveryState()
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

void tst_plugin_module::castTable()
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
    QCOMPARE(object->qt_metacast("PluginInterface"), nullptr);
    QCOMPARE(QString(object->metaObject()->className()), QStringLiteral("dokklayer"));

    QVERIFY(module.plugin->attach(&host));
    DOKK_COMPARE_SUBSCRIBED(host.subscriptions().size());
    for (const auto& subscription : host.subscriptions())
        QCOMPARE(static_cast<void*>(subscription.handler), object->qt_metacast("EventHandler"));
    module.plugin->detach();
}

void tst_plugin_module::instanceGuard()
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

void tst_plugin_module::verificationData()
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

void tst_plugin_module::logoLoadsAt32()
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

void tst_plugin_module::resourceComesAndGoesWithTheModule()
{
    QVERIFY(!QFile::exists(QStringLiteral(":/icons/logo.png")));
    {
        LoadedModule module;
        QVERIFY(QFile::exists(QStringLiteral(":/icons/logo.png")));
        QTest::ignoreMessage(QtWarningMsg, kNoSystemWarning);
    }
    QVERIFY(!QFile::exists(QStringLiteral(":/icons/logo.png")));
}

QTEST_MAIN(tst_plugin_module)
#include "tst_plugin_module.moc"
