// SPDX-License-Identifier: MIT

#include "plugin/dokklayer.h"
#include "platform/win32.h"

#include "plugin/hostlanguagecatalogue.h"
#include "sdk/eventnames.h"
#include "sdk/pluginsysteminterface.h"
#include "settings/dokksettings.h"
#include "settings/settingsstore.h"
#include "taskbar/dokktaskbar.h"
#include "taskbar/hostcallback.h"
#include "taskbar/shellmessagefilter.h"
#include "taskbar/taskbarsettings.h"
#include "taskbar/windowkind.h"

#include "logging/dokklog.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace {

constexpr int kSubscriptionPriority = 4096;
constexpr int kWindows7 = 0x90; // QSysInfo::WV_WINDOWS7

} // namespace

dokklayer::dokklayer() = default;

dokklayer::~dokklayer()
{
    // A host that keeps the calling order has detached and destroyed the page
    // already; one that did not must not leak them or the shell's object.
    // The page goes even from the host's dialog: its code leaves with the module.
    detach();
    delete settingsPage.data();
    delete icon;
}

bool dokklayer::attach(PluginSystemInterface* newSystem)
{
    if (dokkWindowsVersion() < kWindows7)
        return false;
    if (!newSystem)
        return false; // nothing to subscribe to, nothing recorded
    if (controller)
        return false; // already attached: the first attach stays in force
    if (subscribed)   // attached again after a detach: no event may arrive twice
        system->unsubscribeHandler(this);
    subscribed = false;

    PluginInterface::attach(newSystem);
    system = newSystem;
    // Attached again, the icon stays the one the host may already hold. Its
    // picture is read when the host first asks for it (pluginIcon): a
    // messenger starts with every plugin but shows their icons only in its
    // settings.
    if (!icon)
        icon = new QIcon;

    if (!connectController() || !subscribe())
        return false;
    listenToTheShell();
    // A change made before the filter was in place reached no one of dokk's:
    // what the settings say now holds from here on.
    controller->readTaskbarSettings();
    return true;
}

bool dokklayer::connectController()
{
    // Without the shell nothing is held, so that a later attach can try
    // again: a messenger may start before the shell's taskbar is ready.
    controller = dokktaskbar::connect();
    if (!controller)
        return false;
    // dokk's texts and the count's option are needed at the first badge and
    // the first page, not before.
    controller->prepareTextsWhenNeeded([this] {
        if (!catalogue)
            catalogue = std::make_unique<HostLanguageCatalogue>();
    });
    controller->readCountShownWhenNeeded([this] { return settingsstore::readShowCount(profileName); });
    return true;
}

bool dokklayer::subscribe()
{
    // The host may call back into dokk from inside subscribeEvent
    // (taskbar/hostcallback.h). Deleted meanwhile, dokk touches nothing of
    // itself; detached, it takes back what it subscribed: no half attach is
    // left.
    for (int event = 0; event < hostevents::Count; ++event) {
        quint16 id = 0;
        const auto name = QString::fromLatin1(hostevents::name(hostevents::Event(event)));
        if (!outlives(this, [&] { id = system->subscribeEvent(name, this, kSubscriptionPriority); }))
            return false;
        eventIds[event] = id;
        if (!controller) {
            system->unsubscribeHandler(this);
            return false;
        }
    }
    subscribed = true;
    return true;
}

void dokklayer::listenToTheShell()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    ShellMessageFilter::Handlers handlers;
    handlers.buttonCreated = [this](HWND handle) {
        if (controller)
            controller->restoreBadge(handle);
    };
    handlers.dpiChanged = [this](HWND handle) {
        if (controller)
            controller->scaleChanged(handle);
    };
    handlers.settingChanged = [this](HWND handle) {
        if (controller)
            controller->taskbarSettingsChanged(handle);
    };
    handlers.displayChanged = [this](HWND) {
        if (!controller)
            return;
        controller->forgetSystemOverlaySizes();
        // A monitor added, removed or made the main one: every window's
        // monitor is asked anew where it decides.
        controller->windowMoved(nullptr);
    };
    handlers.moved = [this](HWND handle) {
        if (controller)
            controller->windowMoved(handle);
    };
    handlers.shownChanged = [this](HWND handle, bool shown) {
        if (controller)
            controller->windowShown(handle, shown);
    };
    shellFilter = new ShellMessageFilter(controller->buttonCreatedMessage(), std::move(handlers));
    application->installNativeEventFilter(shellFilter);
}

void dokklayer::detach()
{
    if (!controller)
        return;
    // Nothing would take our badges off once we are gone; the contact list's
    // button stays as the user chose it.
    // Qt ignores a null filter: a host without an application has none.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(shellFilter);
    delete shellFilter;
    shellFilter = nullptr;
    controller->clearBadges();
    controller.reset();
    if (!settingsPage)
        catalogue.reset(); // out before the module can be unloaded; a page still shown keeps it
}

QString dokklayer::pluginName()
{
    return QStringLiteral("Dokk");
}
QString dokklayer::pluginDescription()
{
    return QStringLiteral("Windows 7 shell integration plugin");
}
QString dokklayer::pluginType()
{
    return QStringLiteral("integration");
}
QIcon* dokklayer::pluginIcon()
{
    // The host only ever sees the icon through here, so it never sees it
    // empty. Qt's own engine holds the picture, so a copy the host keeps
    // needs none of this module's code. Through QPixmap: a QIcon given a file
    // name without a suffix asks Qt's MIME database for its type.
    if (icon && icon->isNull())
        *icon = QIcon(QPixmap(QStringLiteral(":/icons/logo")));
    return icon;
}

void dokklayer::setProfile(const QString& newProfileName)
{
    profileName = newProfileName;
    // Both options follow the new profile's choice at once, the count's
    // first, as when the page is stored; its badges ask the host for its
    // icon, from inside which a host may let go of dokk.
    if (!controller ||
        !outlives(this, [this] { controller->setCountShown(settingsstore::readShowCount(profileName)); }))
        return;
    if (controller)
        controller->followContactListOption(settingsstore::readShowContactList(profileName));
}

QWidget* dokklayer::createSettingsPage()
{
    // One page at a time: a page asked for again replaces the one held. One
    // that the host has put into its dialog is the dialog's to delete.
    if (settingsPage && !settingsPage->parent())
        delete settingsPage.data();
    // The page speaks the host's language whether dokk is attached or not.
    if (!catalogue)
        catalogue = std::make_unique<HostLanguageCatalogue>();
    // Attached, the settings as dokk last read them, when Explorer did too;
    // else as the registry holds them now. Either way as the running Windows
    // reads them.
    const bool badgesHidden = controller ? controller->taskbarSettings().hidesBadges()
                                         : TaskbarSettings::read(dokkWindowsBuild()).hidesBadges();
    settingsPage = new dokksettings(profileName, badgesHidden);
    return settingsPage.data();
}

void dokklayer::destroySettingsPage()
{
    delete settingsPage.data();
    settingsPage = nullptr;
    if (!controller)
        catalogue.reset();
}

void dokklayer::storeSettings()
{
    if (!settingsPage)
        return; // nothing the user could have changed
    settingsPage->save();
    // The count's option first: the contact list's button may make dokk set
    // badges again, and they must be of the form the user just chose. Its
    // badges ask the host for its icon, from inside which a host may let go
    // of dokk (taskbar/hostcallback.h).
    if (controller &&
        !outlives(this, [this] { controller->setCountShown(settingsstore::readShowCount(profileName)); }))
        return;
    applyStoredSettings();
}

void dokklayer::applyStoredSettings()
{
    if (controller)
        controller->showContactListButton(ContactListWindow, settingsstore::readShowContactList(profileName));
}

hostevents::Event dokklayer::eventOf(quint16 id) const
{
    int row = 0;
    while (row < hostevents::Count && eventIds[row] != id)
        ++row;
    return hostevents::Event(row);
}

void dokklayer::handleEvent(HostEvent& event)
{
    // Before attach, after a failed one and after detach there is nothing to drive.
    if (!controller || !subscribed)
        return;
    using namespace hostevents;
    const Event which = eventOf(event.id);
    if (which == Count)
        return;

    // A first argument that the host should have sent and did not: ignored.
    // Only the contact list's may be zero: it is a handle, not a pointer.
    void* first = event.args.isEmpty() ? nullptr : event.args.first();
    const Argument argument = hostevents::argument(which);
    if (argument != Argument::None && event.args.isEmpty())
        return;
    if ((argument == Argument::Widget || argument == Argument::Tab) && !first)
        return;
    if (handleTabbedWindowEvent(which, first))
        return;

    const auto* tab = static_cast<const kavor_sdk_0_2::TabItem*>(first);
    switch (which) {
    case LayersInitialized:
        controller->setLayersReady();
        applyStoredSettings();
        break;
    case TabAlert:
        controller->tabAlerted(*tab);
        break;
    case TabActivatedByUser:
    case TabClosed:
        controller->tabSeenOrClosed(*tab);
        break;
    case ContactListLoaded:
        // The argument is the contact list's native handle itself, not a
        // widget. A list that comes after the layers gets the stored option
        // from the controller.
        controller->setWindow(static_cast<HWND>(first), ContactListWindow);
        break;
    default:
        break; // the tabbed windows' own events, taken above
    }
}

bool dokklayer::handleTabbedWindowEvent(hostevents::Event which, void* first)
{
    for (const TabbedWindowKind& window : tabbedWindowKinds) {
        if (which == window.created) {
            const auto handle = reinterpret_cast<HWND>(static_cast<QWidget*>(first)->winId());
            controller->setWindow(handle, window.kind);
            return true;
        }
        if (which == window.deleted) {
            controller->setWindow(nullptr, window.kind);
            return true;
        }
    }
    return false;
}
