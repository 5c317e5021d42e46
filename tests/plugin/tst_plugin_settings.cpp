// SPDX-License-Identifier: MIT

// The built module, loaded with Qt's own plugin loader and driven as the host
// drives it: the settings page through the plugin: the stored options per profile, applied to the taskbar,
// and settings calls a careless host makes out of order.

#include "tests/plugin/plugintest.h"

#include <QLabel>

class tst_plugin_settings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { environment.start(); }
    void init() { winsim::reset(); }
    void cleanup() { requireNothingLeftInWindows(); }

    void settingsThroughThePlugin();
    void storedOptionFollowsTheProfile();
    void countOptionThroughThePlugin();
    void settingsCallsOutOfOrder_data();
    void settingsCallsOutOfOrder();
    void earlierPageInTheHostsDialogStays();
    void pageSaysWhyNoBadgeShows_data();
    void pageSaysWhyNoBadgeShows();

private:
    PluginTestEnvironment environment;
};

void tst_plugin_settings::settingsThroughThePlugin()
{
    HostPluginSystem host;
    SimulatedWindow contactList("Contacts");
    LoadedModule module;
    module.plugin->setProfile(QStringLiteral("through"));
    QVERIFY(module.plugin->attach(&host));
    host.raise(hostevents::ContactListLoaded, {contactList.handle});

    QWidget* page = module.plugin->createSettingsPage();
    QVERIFY(page);
    QCOMPARE(page->parent(), nullptr);
    auto* box = page->findChild<QCheckBox*>(QStringLiteral("showCLBox"));
    QVERIFY(box && box->isChecked());
    box->setChecked(false);
    module.plugin->storeSettings();
    QVERIFY(!winsim::hasButton(contactList.handle));
    winsim::restartExplorer();                 // the shell gives the button back, and the
    host.raise(hostevents::LayersInitialized); // choice applied again takes it away
    QVERIFY(!winsim::hasButton(contactList.handle));
    QCOMPARE(storedOption(QStringLiteral("through"), "main/showcl"), QVariant(false));

    box->setChecked(true);
    module.plugin->storeSettings();
    QVERIFY(winsim::hasButton(contactList.handle));
    module.plugin->destroySettingsPage();

    QWidget* next = module.plugin->createSettingsPage();
    QVERIFY(next->findChild<QCheckBox*>(QStringLiteral("showCLBox"))->isChecked());
    module.plugin->destroySettingsPage();
    module.plugin->detach();
}

void tst_plugin_settings::storedOptionFollowsTheProfile()
{
    storeOption(QStringLiteral("hidden"), "main/showcl", false);
    HostPluginSystem host;
    SimulatedWindow contactList("Contacts");
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    host.raise(hostevents::ContactListLoaded, {contactList.handle});

    module.plugin->setProfile(QStringLiteral("hidden"));
    host.raise(hostevents::LayersInitialized);
    QVERIFY(!winsim::hasButton(contactList.handle));
    module.plugin->setProfile(QStringLiteral("never-saved")); // the default: shown
    host.raise(hostevents::LayersInitialized);
    QVERIFY(winsim::hasButton(contactList.handle));
    buttonMadeAnew(contactList.handle);
    QVERIFY(winsim::hasButton(contactList.handle));
    module.plugin->detach();
}

void tst_plugin_settings::countOptionThroughThePlugin()
{
    storeOption(QStringLiteral("counted"), "main/showcount", true);
    HostPluginSystem host;
    SimulatedWindow chats("Chats");
    SimulatedWindow confs("Conferences");
    LoadedModule module;
    module.plugin->setProfile(QStringLiteral("counted"));
    QVERIFY(module.plugin->attach(&host)); // the stored choice holds from attach on
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});
    host.raise(hostevents::ConfsWindowCreated, {&confs.widget});
    TabItem alice = tab(TabItem::ChatItem, "alice"), bob = tab(TabItem::ChatItem, "bob");
    host.raise(hostevents::TabAlert, {&alice});
    host.raise(hostevents::TabAlert, {&bob});
    auto description = [](HWND window) {
        return QString::fromStdWString(winsim::overlayDescription(window).value_or(L"none"));
    };
    QCOMPARE(description(chats.handle), QStringLiteral("2 unread chats"));

    // Off on the page: the badges shown (each window of the combined group
    // carries one) are drawn again at once, once each.
    QWidget* page = module.plugin->createSettingsPage();
    auto* box = page->findChild<QCheckBox*>(QStringLiteral("showCountBox"));
    QVERIFY(box && box->isChecked());
    box->setChecked(false);
    winsim::clearCalls();
    module.plugin->storeSettings();
    QCOMPARE(description(chats.handle), QStringLiteral("Unread messages"));
    QCOMPARE(description(confs.handle), QStringLiteral("Unread messages"));
    QCOMPARE(calledFunctions().filter(QStringLiteral("SetOverlayIcon")).size(), 2);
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

void tst_plugin_settings::settingsCallsOutOfOrder_data()
{
    // Steps, separated by ";": attach, detach, create (a page), uncheck (the
    // last page's contact list box), store, destroy (the page), hostdeletes
    // (the last page, as the host's dialog would), objectgoes (the plugin
    // object is deleted).
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QVariant>("stored"); // main/showcl afterwards; invalid: nothing written
    QTest::addColumn<QString>("pages");   // each page the steps made: + still there, - deleted
    QTest::newRow("store without a page writes nothing") << "store" << QVariant() << "";
    QTest::newRow("destroy without a page, twice") << "destroy; destroy" << QVariant() << "";
    QTest::newRow("detach without an attach") << "detach" << QVariant() << "";
    QTest::newRow("a page asked for again replaces the first") << "create; create" << QVariant() << "-+";
    QTest::newRow("without a controller the page still saves")
        << "create; uncheck; store" << QVariant(false) << "+";
    QTest::newRow("a page the host deleted is not deleted twice")
        << "create; hostdeletes; store; destroy; destroy" << QVariant() << "-";
    QTest::newRow("detach twice") << "attach; detach; detach" << QVariant() << "";
    QTest::newRow("the object goes while attached and holding a page")
        << "attach; create; objectgoes" << QVariant() << "-";
}

void tst_plugin_settings::settingsCallsOutOfOrder()
{
    QFETCH(QString, steps);
    QFETCH(QVariant, stored);
    QFETCH(QString, pages);
    const QString profile = QStringLiteral("careless %1").arg(QTest::currentDataTag());
    HostPluginSystem host;
    LoadedModule module;
    module.plugin->setProfile(profile);
    QList<QPointer<QWidget>> made;
    for (const QString& step : steps.split(QLatin1Char(';'))) {
        const QString what = step.trimmed();
        if (what == QLatin1String("attach"))
            QVERIFY(module.plugin->attach(&host));
        else if (what == QLatin1String("detach"))
            module.plugin->detach();
        else if (what == QLatin1String("create"))
            made << module.plugin->createSettingsPage();
        else if (what == QLatin1String("uncheck"))
            made.last()->findChild<QCheckBox*>(QStringLiteral("showCLBox"))->setChecked(false);
        else if (what == QLatin1String("store"))
            module.plugin->storeSettings();
        else if (what == QLatin1String("destroy"))
            module.plugin->destroySettingsPage();
        else if (what == QLatin1String("hostdeletes"))
            delete made.last().data();
        else if (what == QLatin1String("objectgoes"))
            delete module.instance;
        else
            QFAIL(qPrintable(QStringLiteral("no step ") + what));
    }
    QCOMPARE(storedOption(profile, "main/showcl"), stored);
    QString left;
    for (const QPointer<QWidget>& page : made)
        left += page ? QLatin1Char('+') : QLatin1Char('-');
    QCOMPARE(left, pages);
    // The shell's object is released whatever the order: by detach, or by the
    // object going.
    QCOMPARE(winsim::liveTaskbarObjects(), 0);
}

void tst_plugin_settings::earlierPageInTheHostsDialogStays()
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

void tst_plugin_settings::pageSaysWhyNoBadgeShows_data()
{
    QTest::addColumn<QString>("value"); // one of Explorer's DWORDs, NAME=VALUE, or none
    QTest::addColumn<bool>("line");
    QTest::newRow("Windows' defaults") << QString() << false;
    QTest::newRow("small buttons") << "TaskbarSmallIcons=1" << true;
    QTest::newRow("badges off") << "TaskbarBadges=0" << true;
    QTest::newRow("badges on") << "TaskbarBadges=1" << false;
}

// The page's line on why Windows hides badges, for each setting that hides
// them, attached or not.
void tst_plugin_settings::pageSaysWhyNoBadgeShows()
{
    QFETCH(QString, value);
    QFETCH(bool, line);
    if (!value.isEmpty())
        winsim::setRegistryDword(winsim::kTaskbarSettingsKey,
                                 value.section(QLatin1Char('='), 0, 0).toStdWString(),
                                 value.section(QLatin1Char('='), 1).toUInt());
    winsim::applyTaskbarSettings();
    HostPluginSystem host;
    LoadedModule module;
    for (bool attached : {false, true}) {
        if (attached)
            QVERIFY(module.plugin->attach(&host));
        QWidget* page = module.plugin->createSettingsPage();
        QVERIFY(page);
        page->show();
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("badgesHiddenLabel"))->isVisible(), line);
        module.plugin->destroySettingsPage();
    }
    module.plugin->detach();
}

QTEST_MAIN(tst_plugin_settings)
#include "tst_plugin_settings.moc"
