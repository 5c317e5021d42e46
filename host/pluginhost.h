#pragma once

#include "hostpluginsystem.h"
#include "scenario.h"

#include <windows_api.h>

#include <QMap>
#include <QPluginLoader>
#include <QString>

#include <memory>

class QWidget;
namespace kavor_sdk_0_2 {
class SimplePluginInterface;
}

// The host's side of a plugin's life: it loads the module with Qt's own plugin
// loader, makes the host's windows as real top-level widgets, raises events in
// the host's conventions and calls the plugin in the host's order.
class PluginHost
{
public:
    PluginHost();
    ~PluginHost();

    bool load(const QString& path, QString* error);
    bool isLoaded() const { return plugin != nullptr; }
    void unload();

    void setProfile(const QString& name);
    const QString& profile() const { return profileName; }
    bool attach();
    bool lastAttachResult() const { return attachResult; }
    void detach();

    void openWindow(HostWindowName window);  // common, chats or confs: made, then "...Created"
    void closeWindow(HostWindowName window); // "...Deleted", then destroyed
    void loadContactList();                  // made if need be, then "Core/ContactList/Loaded"
    void initializeLayers();
    enum class TabEvent { Alert, Activated, Closed };
    void tabEvent(TabEvent event, quint8 type, const QString& text1, const QString& text2, const QString& text3);
    void setShowContactList(bool show); // the settings page round trip

    HWND windowHandle(HostWindowName window) const; // zero when it is not open
    QString windowTitle(HostWindowName window) const;
    bool storedShowContactList() const;

    HostPluginSystem& system() { return pluginSystem; }
    kavor_sdk_0_2::SimplePluginInterface* pluginInterface() const { return plugin; }
    QObject* pluginObject() const;

private:
    QWidget* makeWindow(HostWindowName window);

    HostPluginSystem pluginSystem;
    std::unique_ptr<QPluginLoader> loader;
    kavor_sdk_0_2::SimplePluginInterface* plugin = nullptr;
    QString profileName;
    bool attachResult = false;
    QMap<HostWindowName, QWidget*> windows;
};
