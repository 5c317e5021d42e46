// SPDX-License-Identifier: MIT

#include "host/messenger.h"

#include "host/settingspath.h"

#include "host/explorersettings.h"
#include "sdk/eventnames.h"

#include "platform/displayscales.h"
#include "platform/winsim.h"
#include "sdk/hostevent.h"
#include "sdk/plugininterface.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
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

// A depth rather than a flag, because entry points nest. openWindow() with shown set holds one
// PluginCall while showWindow() holds a second, so the count goes 1, 2, 1, 0. A flag cleared by
// the inner call would make insidePlugin() false while the outer one is still running.
int pluginCallDepth = 0;

// Marks a call into the plugin: what Qt reports meanwhile is the plugin's.
struct PluginCall
{
    PluginCall() { ++pluginCallDepth; }
    ~PluginCall() { --pluginCallDepth; }
    // A copy would lower the depth on destruction without ever having raised it.
    PluginCall(const PluginCall&) = delete;
    PluginCall& operator=(const PluginCall&) = delete;
};

// As Qt's windows platform hands a message from the message loop to the
// native event filters.
void deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The dispatcher belongs to the current thread. Where there is none yet, the message is
    // dropped.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    MSG msg{window, message, wParam, lParam, 0, {0, 0}};
    // Neither the filters' verdict nor this result is looked at, so a filter that claims a message
    // changes nothing for the caller. The filters run inside this call, which lets lParam point at
    // a caller's local.
    long result = 0;
    dispatcher->filterNativeEvent(QByteArrayLiteral("windows_generic_MSG"), &msg, &result);
}

} // namespace

bool Messenger::insidePlugin()
{
    return pluginCallDepth > 0;
}

// ownSystem is filled only when no shared system is given, and pluginSystem is initialised from
// whichever exists. Members are initialised in declaration order, so ownSystem must stay declared
// before pluginSystem.
Messenger::Messenger(HostPluginSystem* sharedSystem, bool keepModuleMapped)
    : ownSystem(sharedSystem ? nullptr : new HostPluginSystem),
      pluginSystem(sharedSystem ? *sharedSystem : *ownSystem), keepModuleMapped(keepModuleMapped)
{
}

Messenger::~Messenger()
{
    // The plugin object goes first, while the widgets it was handed in events still exist.
    unload();
    qDeleteAll(windows);
}

// On failure `error` is filled and loader is left null, which makes unload(), deletePluginObject()
// and pluginObject() do nothing. modulePath is kept even then, so restart() can try the same file
// again.
bool Messenger::load(const QString& path, QString* error)
{
    const PluginCall call;
    modulePath = path;
    loader = std::make_unique<QPluginLoader>(path);
    // Qt keeps plugins mapped unless told otherwise; this host unloads for real.
    if (!keepModuleMapped)
        loader->setLoadHints(QLibrary::LoadHints());
    // instance() loads the module if needed and makes its root object. It is null when loading
    // failed, and the cast then gives null too, so the one test of `plugin` covers both a broken
    // file and a foreign plugin.
    QObject* instance = loader->instance();
    plugin = qobject_cast<kavor_sdk_0_2::SimplePluginInterface*>(instance);
    // The new object has been told no profile yet, whatever profileName says.
    pluginProfile.clear();
    if (plugin)
        return true;
    *error = instance ? QStringLiteral("%1 is not a kavor plugin (it does not offer %2)")
                            .arg(path, QLatin1String(KAVOR_PLUGIN_INTERFACE_IID))
                      : loader->errorString();
    // A Qt plugin of another kind is already loaded by now and has to be let go. The error text is
    // taken before this, since unloading can change what errorString() returns.
    if (loader->isLoaded())
        loader->unload();
    loader.reset();
    return false;
}

// Starts the host over without unloading the module: the plugin object, windows, books and profile
// all go, then a new object is made. After a failed load or an unload() there is no loader, and
// the module is loaded again from modulePath.
bool Messenger::restart(QString* error)
{
    const PluginCall call;
    if (loader)
        delete loader->instance();
    // closeSettingsPage() would call into `plugin`, which at this point still holds the address of
    // the deleted object.
    dropSettingsDialog();
    for (QWidget* widget : qAsConst(windows)) {
        // The simulated window is removed by its handle, so this has to come before the widget
        // that owns the handle is deleted.
        winsim::destroyWindow(reinterpret_cast<HWND>(widget->winId()));
        delete widget;
    }
    windows.clear();
    made.clear();
    toldOf.clear();
    books.clear();
    attached = false;
    profileName.clear();
    attachResult = false;
    pluginSystem.clear();
    if (!loader)
        return load(modulePath, error);
    // QPluginLoader makes a new root object when the previous one has been deleted.
    plugin = qobject_cast<kavor_sdk_0_2::SimplePluginInterface*>(loader->instance());
    pluginProfile.clear();
    return plugin != nullptr;
}

void Messenger::unload()
{
    const PluginCall call;
    if (!loader)
        return;
    // The dialog closes first: the page's code is the module's.
    closeSettingsPage();
    // Destroying the plugin object removes its subscriptions; then the module goes.
    delete loader->instance();
    loader->unload();
    loader.reset();
    // The null pointer is what makes later calls such as setProfile(), attach() and
    // openSettingsPage() skip the plugin. The windows stay open.
    plugin = nullptr;
    attached = false;
    toldOf.clear();
    books.clear();
}

// Replaces only the plugin object. Unlike restart(), it keeps the windows, the subscriptions'
// system and profileName, so the new object starts unattached and without a profile in a host that
// is already running.
void Messenger::deletePluginObject()
{
    const PluginCall call;
    if (!loader)
        return;
    delete loader->instance();
    dropSettingsDialog(); // the object's page goes with its dialog
    plugin = qobject_cast<kavor_sdk_0_2::SimplePluginInterface*>(loader->instance());
    pluginProfile.clear();
    attached = false;
    attachResult = false;
    toldOf.clear();
    books.clear();
}

// Asking can create: if the root object was deleted, instance() makes another one.
QObject* Messenger::pluginObject() const
{
    return loader ? loader->instance() : nullptr;
}

void Messenger::setProfile(const QString& name)
{
    const PluginCall call;
    // profileName is the host's choice and is kept even with no plugin; pluginProfile is what the
    // present object was actually told. They differ once deletePluginObject() has replaced the
    // object and until the next setProfile().
    profileName = name;
    if (plugin) {
        pluginProfile = name;
        plugin->setProfile(name);
    }
}

bool Messenger::attach()
{
    const PluginCall call;
    // Attaching starts the plugin's bookkeeping afresh; a second attach,
    // refused, leaves the first in force.
    if (!attached) {
        toldOf.clear();
        books.clear();
    }
    attachResult = plugin && plugin->attach(&pluginSystem);
    // After a first attach that succeeds and a second that is refused, attachResult and the return
    // value are false while `attached` stays true.
    attached = attached || attachResult;
    return attachResult;
}

void Messenger::detach()
{
    const PluginCall call;
    if (plugin)
        plugin->detach();
    attached = false;
    toldOf.clear();
    books.clear();
}

QWidget* Messenger::makeWindow(HostWindowName window, bool shown)
{
    // Asking for winId() makes Qt create the native handle, and winsim and the event filters know
    // the window by that handle. Whether it is shown is asked of winsim, not of the widget.
    auto* widget = new QWidget;
    widget->setWindowTitle(titleOf(window));
    widget->resize(window == HostWindowName::ContactList ? QSize(240, 480) : QSize(640, 480));
    // A window made shown has its taskbar button at once; a hidden one gets
    // it when first shown.
    winsim::createWindow(reinterpret_cast<HWND>(widget->winId()), titleOf(window).toStdString(), shown);
    // closeWindow() does not take the name out again; only restart() empties this set.
    made.insert(window);
    return widget;
}

void Messenger::openWindow(HostWindowName window, bool shown)
{
    const PluginCall call;
    // The contact list has no tab events of its own, so it goes through loadContactList() and its
    // different payload.
    if (!hostWindow(window).tabbed)
        return loadContactList(shown);
    // operator[] adds a null entry for a new window, which the reference then fills. A window
    // already open keeps its widget, but its event is raised again.
    QWidget*& slot = windows[window];
    if (!slot)
        slot = makeWindow(window, shown);
    // Raised before showWindow(), so the plugin hears of the window before any native message
    // arrives for its handle.
    pluginSystem.raise(eventName(hostWindow(window).tabbed->created), {slot});
    // Events raised while the plugin is not attached are left out of the books.
    if (attached) {
        toldOf.insert(window);
        books.windowOpened(window, reinterpret_cast<HWND>(slot->winId()));
    }
    if (shown)
        showWindow(window);
}

void Messenger::closeWindow(HostWindowName window)
{
    const PluginCall call;
    if (!hostWindow(window).tabbed)
        return;
    // Raised while the widget still exists, and also when the window was not open. take() then
    // gives null and nothing is destroyed.
    pluginSystem.raise(eventName(hostWindow(window).tabbed->deleted));
    toldOf.remove(window);
    books.windowClosed(window);
    if (QWidget* widget = windows.take(window)) {
        winsim::destroyWindow(reinterpret_cast<HWND>(widget->winId()));
        delete widget;
    }
}

void Messenger::loadContactList(bool shown)
{
    const PluginCall call;
    QWidget*& slot = windows[HostWindowName::ContactList];
    if (!slot)
        slot = makeWindow(HostWindowName::ContactList, shown);
    // This event carries the native handle itself, not the widget.
    pluginSystem.raise(eventName(hostevents::ContactListLoaded), {reinterpret_cast<void*>(slot->winId())});
    if (attached) {
        toldOf.insert(HostWindowName::ContactList);
        books.windowOpened(HostWindowName::ContactList, reinterpret_cast<HWND>(slot->winId()));
    }
    if (shown)
        showWindow(HostWindowName::ContactList);
}

// Returns the handle if the button-created message was delivered to it. An empty list therefore
// does not mean that nothing happened: WM_SHOWWINDOW may still have been sent.
QList<HWND> Messenger::showWindow(HostWindowName window)
{
    const PluginCall call;
    const HWND handle = windowHandle(window);
    const winsim::ButtonMade button = handle ? winsim::showWindow(handle) : winsim::ButtonMade();
    // ShowWindow sends it from inside the call, before Explorer hears of the window.
    if (button.showMessageSent)
        deliver(handle, WM_SHOWWINDOW, TRUE, 0);
    // The message has to have been made and also to have reached the window; either one missing
    // means the plugin hears nothing.
    if (!button.buttonCreatedMessage || !button.reached)
        return {};
    deliver(handle, button.buttonCreatedMessage, 0, 0);
    return {handle};
}

QList<HWND> Messenger::hideWindow(HostWindowName window)
{
    const PluginCall call;
    const HWND handle = windowHandle(window);
    // winsim answers false where there was nothing to hide, and then no message is sent.
    if (!handle || !winsim::hideWindow(handle))
        return {};
    deliver(handle, WM_SHOWWINDOW, FALSE, 0);
    return {handle};
}

QList<HWND> Messenger::minimizeWindow(HostWindowName window)
{
    const PluginCall call;
    const HWND handle = windowHandle(window);
    // A hidden or already minimized window is left alone, so its owned windows are not told twice.
    if (!handle || !winsim::isShown(handle) || winsim::isMinimized(handle))
        return {};
    winsim::minimizeWindow(handle);
    QList<HWND> told;
    // The list names only the owned windows that were sent WM_SHOWWINDOW, not the minimized window
    // itself. Any window but the contact list gives an empty one.
    if (window != HostWindowName::ContactList)
        return told;
    for (const HostWindow& owned : hostWindows)
        if (const HWND each = owned.tabbed ? windowHandle(owned.name) : nullptr;
            each && winsim::isShown(each)) {
            told << each;
            // The nonzero lParam tells this apart from hideWindow(), which sends 0: the window
            // vanishes with its owner and was not hidden itself.
            deliver(each, WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING);
        }
    return told;
}

QList<HWND> Messenger::restoreWindow(HostWindowName window)
{
    const PluginCall call;
    const HWND handle = windowHandle(window);
    if (!handle || !winsim::isMinimized(handle))
        return {};
    ShowWindow(handle, SW_RESTORE); // shown already: no WM_SHOWWINDOW of its own
    QList<HWND> told;
    if (window != HostWindowName::ContactList)
        return told;
    // Windows does not say which owned windows hear it: every one, those the
    // program hid too (why Qt keeps a hidden one hidden then).
    for (const HostWindow& owned : hostWindows)
        if (const HWND each = owned.tabbed ? windowHandle(owned.name) : nullptr) {
            // There is no isShown() test here, unlike in minimizeWindow(). With two tabbed windows
            // open and one of them hidden, minimizing the contact list tells one and restoring it
            // tells both.
            told << each;
            deliver(each, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
        }
    return told;
}

void Messenger::runElevated()
{
    winsim::setElevated(true);
}

bool Messenger::openSettingsPage()
{
    const PluginCall call;
    // An open page is kept, and the plugin is not asked for a second one.
    if (settingsPage)
        return true;
    QWidget* page = plugin ? plugin->createSettingsPage() : nullptr;
    if (!page)
        return false;
    seePageHint(page);
    // kavor embeds the page in its settings dialog, which then owns it.
    settingsDialog = std::make_unique<QWidget>();
    // From here on, deleting the dialog deletes the page.
    page->setParent(settingsDialog.get());
    settingsPage = page;
    return true;
}

void Messenger::closeSettingsPage()
{
    const PluginCall call;
    if (!settingsDialog)
        return;
    // The plugin gets rid of its page while the dialog still holds it. If the dialog went first,
    // the page would be deleted with its parent before the plugin was asked to destroy it.
    if (plugin)
        plugin->destroySettingsPage();
    dropSettingsDialog();
}

// Makes no call through `plugin`, so it can be used after the plugin object has been deleted.
void Messenger::dropSettingsDialog()
{
    settingsDialog.reset(); // and whatever page is left in it
    settingsPage = nullptr;
}

// A null receiver means the pending language changes of every object in this thread are sent;
// posted events of other types stay queued. Returns null when no page is open.
QWidget* Messenger::openSettingsPageWidget() const
{
    // What a page on show says now: the host's event loop has handed it
    // every change of language posted meanwhile.
    if (settingsPage)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    return settingsPage.data();
}

bool Messenger::isShown(HostWindowName window) const
{
    const HWND handle = windowHandle(window);
    return handle && winsim::isShown(handle);
}

void Messenger::initializeLayers()
{
    const PluginCall call;
    pluginSystem.raise(eventName(hostevents::LayersInitialized));
    if (attached)
        books.layersReported();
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
    // Whatever is neither Alert nor Activated is raised as a closed tab.
    const hostevents::Event name = event == TabEvent::Alert       ? hostevents::TabAlert
                                   : event == TabEvent::Activated ? hostevents::TabActivatedByUser
                                                                  : hostevents::TabClosed;
    // The payload is the address of a local and is good only until raise() returns.
    pluginSystem.raise(eventName(name), {&item});
    if (!attached)
        return;
    const HostTab tab{type, text1, text2, text3};
    // Activating a tab and closing it both count as reading it.
    event == TabEvent::Alert ? books.alert(tab) : books.read(tab);
}

QList<HWND> Messenger::restartExplorer()
{
    const PluginCall call;
    const winsim::ExplorerRestart restart = winsim::restartExplorer();
    QList<HWND> reached;
    // Only the windows winsim lists as reached get the message, all with the one message number
    // that this restart gave.
    for (HWND window : restart.reached) {
        reached << window;
        deliver(window, restart.buttonCreatedMessage, 0, 0);
    }
    return reached;
}

QList<HWND> Messenger::changeTaskbarSetting(const QString& setting, const QString& choice)
{
    const PluginCall call;
    for (const TaskbarSetting& row : taskbarSettings) {
        if (setting != QLatin1String(row.word))
            continue;
        for (const TaskbarSettingChoice& each : row.choices) {
            // A choice without a word cannot be picked by name.
            if (!each.word || choice != QLatin1String(each.word))
                continue;
            // A choice with an otherName is written under that name instead, and the row's own
            // value stays as it was.
            winsim::setRegistryDword(winsim::kTaskbarSettingsKey, each.otherName ? each.otherName : row.name,
                                     each.value);
            if (row.switchedOn && !each.otherName)
                winsim::setRegistryDword(winsim::kTaskbarSettingsKey, row.switchedOn, 1);
        }
    }
    QList<HWND> told;
    // This runs even when no setting or choice matched: nothing is written then, but the windows
    // that winsim returns are still told.
    for (HWND window : winsim::applyTaskbarSettings()) {
        told << window;
        deliver(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"TraySettings"));
    }
    return told;
}

// The reverse of changeTaskbarSetting(). Choices with an otherName are tried first, because
// picking one leaves the row's own value in place, and that value could still name an earlier
// choice. An unknown setting gives an empty string.
QString Messenger::taskbarChoice(const QString& setting) const
{
    for (const TaskbarSetting& row : taskbarSettings) {
        if (setting != QLatin1String(row.word))
            continue;
        // Read as Explorer reads it: a value that is no DWORD is none. A
        // choice of another value holds where that value says it.
        for (const TaskbarSettingChoice& each : row.choices)
            if (each.word && each.otherName &&
                winsim::registryDword(winsim::kTaskbarSettingsKey, each.otherName) == each.value)
                return QLatin1String(each.word);
        // A missing value counts as row.absent, so a setting never written still gets an answer.
        const DWORD value = winsim::registryDword(winsim::kTaskbarSettingsKey, row.name).value_or(row.absent);
        for (const TaskbarSettingChoice& each : row.choices)
            if (each.word && !each.otherName && each.value == value)
                return QLatin1String(each.word);
        // A number that no choice claims is reported as it is; 7, for instance, gives "value 7".
        return QStringLiteral("value %1").arg(value);
    }
    return QString();
}

// No value means the entry is deleted. Unlike changeTaskbarSetting(), this does not apply the
// settings, so no window is told of the edit.
void Messenger::editRegistry(const QString& name, std::optional<quint32> value)
{
    if (value)
        winsim::setRegistryDword(winsim::kTaskbarSettingsKey, name.toStdWString(), *value);
    else
        winsim::deleteRegistryValue(winsim::kTaskbarSettingsKey, name.toStdWString());
}

// Has three answers: shown, not shown, and none when there is neither plugin nor page, or the page
// has no such label. With no page open, one is made just to be looked at.
std::optional<bool> Messenger::pageHintShown()
{
    const PluginCall call;
    const bool kept = settingsPage;
    if (!plugin && !kept)
        return std::nullopt;
    if (kept) // made at its own line, when the oracle saw it
        return hintOf(settingsPage.data());
    QWidget* page = plugin->createSettingsPage();
    seePageHint(page);
    plugin->destroySettingsPage();
    // The page is gone by now, so the answer comes from what seePageHint() noted before it was
    // destroyed.
    return pageHintSeen;
}

std::optional<bool> Messenger::hintOf(const QWidget* page)
{
    // isVisibleTo() tells whether the label would show if the page did. isVisible() would be false
    // for a page that has never been on screen.
    const QWidget* line = page ? page->findChild<QWidget*>(QStringLiteral("badgesHiddenLabel")) : nullptr;
    // Shown as part of the page once the host shows the page.
    return line ? std::optional<bool>(line->isVisibleTo(page)) : std::nullopt;
}

void Messenger::seePageHint(const QWidget* page)
{
    pageHintSeen = hintOf(page);
}

// WM_DPICHANGED: the new DPI in both words of wParam, and in lParam the
// window's rectangle as Windows suggests it at the new scaling.
void Messenger::dpiChanged(HWND window, int oldPercent)
{
    // The window already has its new scaling here, so the old one has to be passed in by the
    // caller.
    const int percent = winsim::windowScale(window);
    const UINT dpi = UINT(dpiAtPercent(percent));
    // Stays all zeros for a handle that is not one of this host's widgets.
    RECT suggested{0, 0, 0, 0};
    for (QWidget* widget : qAsConst(windows))
        if (reinterpret_cast<HWND>(widget->winId()) == window) {
            const QRect now = widget->geometry();
            // The top left corner stays and the size is scaled: from 100 to 150 percent, 640 by
            // 480 becomes 960 by 720. Multiplying first matters in integers, as 150 / 100 alone
            // would be 1. oldPercent must not be zero.
            suggested = {now.left(), now.top(), now.left() + now.width() * percent / oldPercent,
                         now.top() + now.height() * percent / oldPercent};
        }
    deliver(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

QList<HWND> Messenger::setDisplayScale(int percent)
{
    const PluginCall call;
    // The scalings are noted beforehand, because once winsim has changed them the old ones can no
    // longer be asked for.
    QMap<HWND, int> before;
    for (HWND window : winsim::windows())
        before.insert(window, winsim::windowScale(window));
    std::vector<HWND> changed;
    winsim::setDisplayScale(percent, &changed);
    QList<HWND> told;
    for (HWND window : changed) {
        told << window;
        dpiChanged(window, before.value(window));
    }
    return told;
}

namespace {

// What a move sent, as the player names it.
QString messageName(const winsim::SentMessage& message)
{
    switch (message.message) {
    case WM_WINDOWPOSCHANGING:
        return QStringLiteral("WM_WINDOWPOSCHANGING");
    case WM_WINDOWPOSCHANGED:
        return QStringLiteral("WM_WINDOWPOSCHANGED");
    case WM_MOVE:
        return QStringLiteral("WM_MOVE");
    case WM_DPICHANGED:
        return QStringLiteral("WM_DPICHANGED (%1 dpi)").arg(LOWORD(message.wParam));
    default:
        // Padded to four hex digits: WM_SHOWWINDOW, were it sent, would read "message 0x0018".
        return QStringLiteral("message 0x%1").arg(message.message, 4, 16, QLatin1Char('0'));
    }
}

// Hands each message on to the native event filters as Windows sends it,
// and names it in `sent`.
winsim::Deliver handingOn(QStringList* sent)
{
    // The returned function keeps the pointer, so the list must outlive it; both callers use it
    // only within one call. The name is added before delivery, so a message that sets off another
    // is listed ahead of it.
    return [sent](const winsim::SentMessage& message) {
        *sent << messageName(message);
        deliver(message.window, message.message, message.wParam, message.lParam);
    };
}

} // namespace

// The messages are delivered one by one during the move, whereas setDisplayScale() delivers them
// after the change. The list stays empty if the window is not open.
QStringList Messenger::moveWindow(HostWindowName window, int percent)
{
    const PluginCall call;
    QStringList sent;
    if (const HWND handle = windowHandle(window))
        winsim::moveWindow(handle, percent, nullptr, handingOn(&sent));
    return sent;
}

QStringList Messenger::moveWindowTo(HostWindowName window, const QString& monitor)
{
    const PluginCall call;
    QStringList sent;
    if (const HWND handle = windowHandle(window))
        winsim::moveWindowTo(handle, monitor.toStdString(), handingOn(&sent));
    return sent;
}

QList<HWND> Messenger::setMonitor(const QString& name, int percent, bool* added)
{
    const PluginCall call;
    QMap<HWND, int> before;
    for (HWND window : winsim::windows())
        before.insert(window, winsim::windowScale(window));
    std::vector<HWND> changed;
    winsim::setMonitor(name.toStdString(), percent, &changed, added);
    QList<HWND> told;
    for (HWND window : changed) {
        told << window;
        dpiChanged(window, before.value(window));
    }
    // `added` is read here without a test, so callers must pass a real pointer.
    if (*added)
        // The WM_DISPLAYCHANGE page: the desktop's bits per pixel in wParam,
        // its new size in lParam, to every top-level window.
        for (HWND window : winsim::windows()) {
            // A window that has already had WM_DPICHANGED gets this message as well but is listed
            // once.
            if (!told.contains(window))
                told << window;
            // The desktop is taken as monitors of 1920 by 1080 side by side: two of them give 3840
            // in the low word and 1080 in the high word.
            deliver(window, WM_DISPLAYCHANGE, 32, LPARAM(MAKEWPARAM(1920 * winsim::monitors().size(), 1080)));
        }
    return told;
}

bool Messenger::setShowContactList(bool show)
{
    return clickOnSettingsPage(QStringLiteral("showCLBox"), show);
}

bool Messenger::setShowCount(bool show)
{
    return clickOnSettingsPage(QStringLiteral("showCountBox"), show);
}

// Sets one box, has the plugin store its settings, and returns whether the stored values match
// both boxes. A box that is not found is not compared, and with no plugin the answer is true. An
// open page is used and left open; otherwise one is made and destroyed again.
bool Messenger::clickOnSettingsPage(const QString& boxName, bool checked)
{
    const PluginCall call;
    if (!plugin)
        return true;
    const bool kept = settingsPage;
    QWidget* page = kept ? settingsPage.data() : plugin->createSettingsPage();
    if (!kept)
        seePageHint(page);
    if (auto* box = page ? page->findChild<QCheckBox*>(boxName) : nullptr)
        box->setChecked(checked); // as the user would click it
    // What the page shows is what it stores, both boxes.
    auto shown = [page](const char* name) {
        const auto* box = page ? page->findChild<QCheckBox*>(QLatin1String(name)) : nullptr;
        return box ? std::optional<bool>(box->isChecked()) : std::nullopt;
    };
    // Read before storing and before the page may be destroyed, since the comparison at the end
    // can no longer ask the boxes.
    const std::optional<bool> contactList = shown("showCLBox"), count = shown("showCountBox");
    plugin->storeSettings();
    if (!kept)
        plugin->destroySettingsPage();
    // The page is the plugin object's, for the profile it was told.
    return (!contactList || *contactList == stored(pluginProfile, "main/showcl", true)) &&
           (!count || *count == stored(pluginProfile, "main/showcount", false));
}

// Null for a window that was never opened or has been closed. value() looks it up without adding
// an entry, as operator[] would.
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
    // Built only to ask for its path. The arguments must stay the same as in stored(), or the path
    // would name a different file from the one read there.
    return QSettings(QSettings::defaultFormat(), QSettings::UserScope, settingsOrganisation(pluginProfile),
                     settingsApplication())
        .fileName();
}

bool Messenger::stored(const QString& profile, const char* key, bool byDefault)
{
    QSettings store(QSettings::defaultFormat(), QSettings::UserScope, settingsOrganisation(profile),
                    settingsApplication());
    return store.value(QLatin1String(key), byDefault).toBool();
}

bool Messenger::storedShowContactList() const
{
    // Looks under the host's profileName, while clickOnSettingsPage() compares under
    // pluginProfile. The two can read different files while the plugin has not been told the
    // profile. A key that is missing counts as true here, and as false for the count.
    return stored(profileName, "main/showcl", true);
}

bool Messenger::storedShowCount() const
{
    return stored(profileName, "main/showcount", false);
}
