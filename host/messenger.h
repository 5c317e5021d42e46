// SPDX-License-Identifier: MIT

#pragma once

#include "host/hostpluginsystem.h"
#include "host/rulesoracle.h"
#include "host/scenario.h"

#include "platform/handles.h"

#include <QMap>
#include <QPluginLoader>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class QWidget;
namespace kavor_sdk_0_2 {
class SimplePluginInterface;
}

// The host's side of a plugin's life: it loads the module with Qt's own plugin
// loader, makes the host's windows as real top-level widgets, raises events in
// the host's conventions and calls the plugin in the host's order.
class Messenger
{
public:
    // Whether the host is inside a call into the plugin (or the plugin object's
    // destruction): a Qt message then is the plugin's.
    static bool insidePlugin();

    // A host normally has a plugin system of its own and unloads modules for
    // real. A fuzzer instead shares one system for the process and keeps the
    // module mapped, since its coverage counters live in it.
    explicit Messenger(HostPluginSystem* sharedSystem = nullptr, bool keepModuleMapped = false);
    ~Messenger();
    Messenger(const Messenger&) = delete;
    Messenger& operator=(const Messenger&) = delete;

    bool load(const QString& path, QString* error);
    // As a freshly started host with the module already loaded: the plugin
    // object, windows, profile and subscriptions go, and a new object comes.
    // Loading anew reads the module's metadata, which is slow for a fuzzer.
    bool restart(QString* error);
    bool isLoaded() const { return plugin != nullptr; }
    void unload();
    // The host deletes the plugin object, the module staying loaded (from
    // inside a call the plugin made, say); Qt's loader then makes a new one,
    // which has been told nothing.
    void deletePluginObject();

    void setProfile(const QString& name);
    const QString& profile() const { return profileName; }
    // The profile the plugin object has been told; empty for one that has not.
    const QString& pluginProfileName() const { return pluginProfile; }
    bool attach();
    bool lastAttachResult() const { return attachResult; }
    void detach();

    // common, chats or confs: made, then "...Created"; then shown, unless
    // `shown` is false (a window made before and never shown is shown now).
    void openWindow(HostWindowName window, bool shown = true);
    void closeWindow(HostWindowName window); // "...Deleted", then destroyed
    // Made if need be, then "Core/ContactList/Loaded"; then shown, as openWindow.
    void loadContactList(bool shown = true);
    // A hidden window is shown (the first show of one made hidden, or back
    // from the tray): the host's toolkit calls ShowWindow, which hands
    // WM_SHOWWINDOW to the native event filters; the simulated shell makes a
    // new button, and the host's message loop hands "TaskbarButtonCreated" to
    // the filters when it reaches the window. Returns the window it reached;
    // none when the window is not open or was shown already.
    QList<HWND> showWindow(HostWindowName window);
    // The window goes to the tray: ShowWindow SW_HIDE, WM_SHOWWINDOW handed to
    // the native event filters, its button gone. Returns the window told;
    // none when it is not open or hidden already.
    QList<HWND> hideWindow(HostWindowName window);
    // The window is minimised (it keeps its button) or restored. kavor's
    // contact list owns its tabbed windows: minimising it hands each shown
    // one WM_SHOWWINDOW (FALSE, SW_PARENTCLOSING), restoring it each one,
    // hidden ones too, WM_SHOWWINDOW (TRUE, SW_PARENTOPENING). Its window
    // procedure keeps them as they were, as a messenger keeps its chats open
    // while its contact list is minimised. Returns the windows told; none
    // when the window is not open and shown.
    QList<HWND> minimizeWindow(HostWindowName window);
    QList<HWND> restoreWindow(HostWindowName window);
    // The messenger runs elevated from here on.
    void runElevated();
    // The host's settings dialog, kept open across lines: dokk's page made
    // and put into it, shown while it is open; closing it destroys the page.
    // False when there is no plugin or no page.
    bool openSettingsPage();
    void closeSettingsPage();
    // The page of the open dialog; none while it is closed.
    QWidget* openSettingsPageWidget() const;
    // Whether the window is open and visible; whether it was ever made.
    bool isShown(HostWindowName window) const;
    bool everMade(HostWindowName window) const { return made.contains(window); }
    void initializeLayers();
    enum class TabEvent { Alert, Activated, Closed };
    void tabEvent(TabEvent event, quint8 type, const QString& text1, const QString& text2,
                  const QString& text3);
    // The settings page round trip: made, its box clicked, stored, destroyed;
    // while the dialog is open, its page's box clicked and stored.
    // False when the store, read back as a user reopening the page would,
    // does not hold what the page showed.
    bool setShowContactList(bool show);
    bool setShowCount(bool show); // the same, for the count on the badge
    // Explorer restarts: the simulated shell makes every button anew, and the
    // host's message loop hands "TaskbarButtonCreated" to the native event
    // filters, for each window it reaches, as Qt's windows platform does.
    // Returns the windows the message reached.
    QList<HWND> restartExplorer();
    // The user changes a taskbar setting (a row of taskbarSettings, and one
    // of its choices): the registry value is written, Explorer applies it and
    // the host hands WM_SETTINGCHANGE "TraySettings" to the native event
    // filters for each window Explorer tells. Returns those windows.
    QList<HWND> changeTaskbarSetting(const QString& setting, const QString& choice);
    // The choice the registry holds for a setting (a row of taskbarSettings),
    // Windows' default when it holds none, or "value N" for a number that is
    // no choice.
    QString taskbarChoice(const QString& setting) const;
    // One of Explorer's values (a name of explorerValues) written or removed
    // as a registry editor does: nothing is broadcast, and Explorer reads it
    // at its next start.
    void editRegistry(const QString& name, std::optional<quint32> value);
    // The settings page, made now and destroyed (or the open dialog's):
    // whether it shows its line on why Windows hides badges; none without a
    // plugin or a page.
    std::optional<bool> pageHintShown();
    // Whether the last settings page made since the last look (by
    // pageHintShown or a round trip of the page) showed that line; none when
    // no page was made.
    std::optional<bool> takePageHintSeen() { return std::exchange(pageHintSeen, std::nullopt); }
    // Every monitor and every window take this scaling; each window whose
    // scaling changed is handed WM_DPICHANGED. Returns those windows.
    QList<HWND> setDisplayScale(int percent);
    // A monitor added at that scaling, or rescaled: each of its windows whose
    // scaling changed is handed WM_DPICHANGED, and when it is new every
    // window WM_DISPLAYCHANGE. Returns the windows told and, in `added`,
    // whether it is new.
    QList<HWND> setMonitor(const QString& name, int percent, bool* added);
    // The window moves to a monitor of that scaling, or to that monitor: the
    // host hands on what Windows sends as it moves (WM_WINDOWPOSCHANGING,
    // WM_WINDOWPOSCHANGED, WM_MOVE, WM_DPICHANGED when its scaling changed),
    // each as it is sent. Returns the messages' names, none when it did not move.
    QStringList moveWindow(HostWindowName window, int percent);
    QStringList moveWindowTo(HostWindowName window, const QString& monitor);

    HWND windowHandle(HostWindowName window) const; // zero when it is not open
    QString windowTitle(HostWindowName window) const;
    QString settingsFile() const; // the store of the plugin object's profile, as Qt names it
    bool storedShowContactList() const;
    bool storedShowCount() const;
    // The count's option as stored for the profile the plugin object was told.
    bool pluginShowsCount() const { return stored(pluginProfile, "main/showcount", false); }
    bool pluginShowsContactList() const { return stored(pluginProfile, "main/showcl", true); }
    // What the host told dokk since it last attached: its open windows and
    // the unseen tabs each holds, by the rules, for the rules oracle.
    TabBooks& tabBooks() { return books; }

    // Attached and not detached since: a plugin that is not attached does
    // nothing with what it is told.
    bool isAttached() const { return attached; }
    // Whether the plugin was told of the window since it last attached.
    bool pluginKnowsWindow(HostWindowName window) const { return toldOf.contains(window); }

    HostPluginSystem& system() { return pluginSystem; }
    const HostPluginSystem& system() const { return pluginSystem; }
    kavor_sdk_0_2::SimplePluginInterface* pluginInterface() const { return plugin; }
    QObject* pluginObject() const;

private:
    bool clickOnSettingsPage(const QString& boxName, bool checked);
    QWidget* makeWindow(HostWindowName window, bool shown);
    void dpiChanged(HWND window, int oldPercent);
    void dropSettingsDialog(); // without a word to the plugin

    std::unique_ptr<HostPluginSystem> ownSystem;
    HostPluginSystem& pluginSystem;
    bool keepModuleMapped;
    std::unique_ptr<QPluginLoader> loader;
    QString modulePath;
    kavor_sdk_0_2::SimplePluginInterface* plugin = nullptr;
    QString profileName;
    QString pluginProfile; // what this plugin object was told, which a new one has not been
    static bool stored(const QString& profile, const char* key, bool byDefault);
    bool attachResult = false;
    QMap<HostWindowName, QWidget*> windows;
    QSet<HostWindowName> toldOf;
    TabBooks books;
    std::optional<bool> pageHintSeen;
    void seePageHint(const QWidget* page);
    static std::optional<bool> hintOf(const QWidget* page);
    QSet<HostWindowName> made; // every window made since the host started
    bool attached = false;
    std::unique_ptr<QWidget> settingsDialog;
    QPointer<QWidget> settingsPage; // dokk's, in the dialog while it is open
};
