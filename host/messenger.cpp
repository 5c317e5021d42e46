#include "host/messenger.h"

#include "sdk/eventnames.h"

#include "platform/winsim.h"
#include "sdk/hostevent.h"
#include "sdk/plugininterface.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QSettings>
#include <QWidget>

#include <optional>

namespace {

QString eventName(hostevents::Event event)
{
    return QString::fromLatin1(hostevents::name(event));
}

QString titleOf(HostWindowName window)
{
    return QLatin1String(hostWindow(window).title);
}

int pluginCallDepth = 0;

// Marks a call into the plugin: what Qt reports meanwhile is the plugin's.
struct PluginCall
{
    PluginCall() { ++pluginCallDepth; }
    ~PluginCall() { --pluginCallDepth; }
    PluginCall(const PluginCall&) = delete;
    PluginCall& operator=(const PluginCall&) = delete;
};

} // namespace

bool Messenger::insidePlugin()
{
    return pluginCallDepth > 0;
}

Messenger::Messenger(HostPluginSystem* sharedSystem, bool keepModuleMapped)
    : ownSystem(sharedSystem ? nullptr : new HostPluginSystem),
      pluginSystem(sharedSystem ? *sharedSystem : *ownSystem), keepModuleMapped(keepModuleMapped)
{
}

Messenger::~Messenger()
{
    unload();
    qDeleteAll(windows);
}

bool Messenger::load(const QString& path, QString* error)
{
    const PluginCall call;
    modulePath = path;
    loader = std::make_unique<QPluginLoader>(path);
    // Qt keeps plugins mapped unless told otherwise; this host unloads for real.
    if (!keepModuleMapped)
        loader->setLoadHints(QLibrary::LoadHints());
    QObject* instance = loader->instance();
    plugin = qobject_cast<kavor_sdk_0_2::SimplePluginInterface*>(instance);
    if (plugin)
        return true;
    *error = instance ? QStringLiteral("%1 is not a kavor plugin (it does not offer %2)")
                            .arg(path, QLatin1String(KAVOR_PLUGIN_INTERFACE_IID))
                      : loader->errorString();
    if (loader->isLoaded())
        loader->unload();
    loader.reset();
    return false;
}

bool Messenger::restart(QString* error)
{
    const PluginCall call;
    if (loader)
        delete loader->instance();
    for (QWidget* widget : qAsConst(windows)) {
        winsim::destroyWindow(reinterpret_cast<HWND>(widget->winId()));
        delete widget;
    }
    windows.clear();
    toldOf.clear();
    attached = false;
    profileName.clear();
    attachResult = false;
    pluginSystem.clear();
    if (!loader)
        return load(modulePath, error);
    plugin = qobject_cast<kavor_sdk_0_2::SimplePluginInterface*>(loader->instance());
    return plugin != nullptr;
}

void Messenger::unload()
{
    const PluginCall call;
    if (!loader)
        return;
    // Destroying the plugin object removes its subscriptions; then the module goes.
    delete loader->instance();
    loader->unload();
    loader.reset();
    plugin = nullptr;
    attached = false;
    toldOf.clear();
}

QObject* Messenger::pluginObject() const
{
    return loader ? loader->instance() : nullptr;
}

void Messenger::setProfile(const QString& name)
{
    const PluginCall call;
    profileName = name;
    if (plugin)
        plugin->setProfile(name);
}

bool Messenger::attach()
{
    const PluginCall call;
    toldOf.clear(); // attaching starts the plugin's bookkeeping afresh
    attachResult = plugin && plugin->attach(&pluginSystem);
    attached = attachResult;
    return attachResult;
}

void Messenger::detach()
{
    const PluginCall call;
    if (plugin)
        plugin->detach();
    attached = false;
    toldOf.clear();
}

QWidget* Messenger::makeWindow(HostWindowName window)
{
    auto* widget = new QWidget;
    widget->setWindowTitle(titleOf(window));
    widget->resize(window == HostWindowName::ContactList ? QSize(240, 480) : QSize(640, 480));
    // A new top-level window gets a taskbar button, as on Windows.
    winsim::createWindow(reinterpret_cast<HWND>(widget->winId()), titleOf(window).toStdString());
    return widget;
}

void Messenger::openWindow(HostWindowName window)
{
    const PluginCall call;
    if (!hostWindow(window).tabbed)
        return loadContactList();
    QWidget*& slot = windows[window];
    if (!slot)
        slot = makeWindow(window);
    pluginSystem.raise(eventName(hostWindow(window).created), {slot});
    if (attached)
        toldOf.insert(window);
}

void Messenger::closeWindow(HostWindowName window)
{
    const PluginCall call;
    if (!hostWindow(window).tabbed)
        return;
    pluginSystem.raise(eventName(hostWindow(window).deleted));
    toldOf.remove(window);
    if (QWidget* widget = windows.take(window)) {
        winsim::destroyWindow(reinterpret_cast<HWND>(widget->winId()));
        delete widget;
    }
}

void Messenger::loadContactList()
{
    const PluginCall call;
    QWidget*& slot = windows[HostWindowName::ContactList];
    if (!slot)
        slot = makeWindow(HostWindowName::ContactList);
    // This event carries the native handle itself, not the widget.
    pluginSystem.raise(eventName(hostevents::ContactListLoaded), {reinterpret_cast<void*>(slot->winId())});
    if (attached)
        toldOf.insert(HostWindowName::ContactList);
}

void Messenger::initializeLayers()
{
    const PluginCall call;
    pluginSystem.raise(eventName(hostevents::LayersInitialized));
}

void Messenger::tabEvent(TabEvent event, quint8 type, const QString& text1, const QString& text2,
                         const QString& text3)
{
    const PluginCall call;
    kavor_sdk_0_2::TabItem item;
    item.text1 = text1;
    item.text2 = text2;
    item.text3 = text3;
    item.itemType = type;
    const hostevents::Event name = event == TabEvent::Alert       ? hostevents::TabAlert
                                   : event == TabEvent::Activated ? hostevents::TabActivatedByUser
                                                                  : hostevents::TabClosed;
    pluginSystem.raise(eventName(name), {&item});
}

QList<HWND> Messenger::restartExplorer()
{
    const PluginCall call;
    const winsim::ExplorerRestart restart = winsim::restartExplorer();
    QList<HWND> reached;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return reached;
    for (HWND window : restart.reached) {
        reached << window;
        MSG message{window, restart.buttonCreatedMessage, 0, 0, 0, {0, 0}};
        long result = 0;
        dispatcher->filterNativeEvent(QByteArrayLiteral("windows_generic_MSG"), &message, &result);
    }
    return reached;
}

bool Messenger::setShowContactList(bool show)
{
    return clickOnSettingsPage(QStringLiteral("showCLBox"), show);
}

bool Messenger::setShowCount(bool show)
{
    return clickOnSettingsPage(QStringLiteral("showCountBox"), show);
}

bool Messenger::clickOnSettingsPage(const QString& boxName, bool checked)
{
    const PluginCall call;
    if (!plugin)
        return true;
    QWidget* page = plugin->createSettingsPage();
    if (auto* box = page ? page->findChild<QCheckBox*>(boxName) : nullptr)
        box->setChecked(checked); // as the user would click it
    // What the page shows is what it stores, both boxes.
    auto shown = [page](const char* name) {
        const auto* box = page ? page->findChild<QCheckBox*>(QLatin1String(name)) : nullptr;
        return box ? std::optional<bool>(box->isChecked()) : std::nullopt;
    };
    const std::optional<bool> contactList = shown("showCLBox"), count = shown("showCountBox");
    plugin->storeSettings();
    plugin->destroySettingsPage();
    return (!contactList || *contactList == storedShowContactList()) &&
           (!count || *count == storedShowCount());
}

HWND Messenger::windowHandle(HostWindowName window) const
{
    QWidget* widget = windows.value(window, nullptr);
    return widget ? reinterpret_cast<HWND>(widget->winId()) : nullptr;
}

QString Messenger::windowTitle(HostWindowName window) const
{
    return titleOf(window);
}

QString Messenger::settingsFile() const
{
    return QSettings(QSettings::defaultFormat(), QSettings::UserScope, "kavor/kavor." + profileName,
                     "dokksettings")
        .fileName();
}

bool Messenger::storedShowContactList() const
{
    QSettings store(QSettings::defaultFormat(), QSettings::UserScope, "kavor/kavor." + profileName,
                    "dokksettings");
    return store.value(QStringLiteral("main/showcl"), true).toBool();
}

bool Messenger::storedShowCount() const
{
    QSettings store(QSettings::defaultFormat(), QSettings::UserScope, "kavor/kavor." + profileName,
                    "dokksettings");
    return store.value(QStringLiteral("main/showcount"), false).toBool();
}
