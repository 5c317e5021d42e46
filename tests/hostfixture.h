// SPDX-License-Identifier: MIT

// The messenger's side of a test that drives the built module through Qt's
// plugin loader, as kavor does: one load of the module, the host's windows,
// its tabs, the store the settings page writes, and the plugin's one warning.
// Shared by the plugin's tests on the simulated Windows and its suite on Wine.
#pragma once

#include "host/hostpluginsystem.h"
#include "platform/handles.h"
#include "sdk/eventhandler.h"
#include "sdk/hostevent.h"
#include "sdk/plugininterface.h"

#include <QLibrary>
#include <QPluginLoader>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QWidget>

// What the plugin writes when its handler goes while the registry holds no
// plugin system.
inline const char* const kNoSystemWarning =
    "EventHandler: SystemsCity has no pointer to PluginSystemInterface";

inline QString modulePath()
{
    return QString::fromLocal8Bit(qgetenv("DOKK_PLUGIN_PATH"));
}

// One load of the module, unloaded for real at the end as the host does,
// which destroys the plugin object if the test has not.
struct LoadedModule
{
    QPluginLoader loader{modulePath()};
    QObject* instance = nullptr;
    kavor_sdk_0_2::SimplePluginInterface* plugin = nullptr;

    LoadedModule()
    {
        // Qt keeps plugins mapped by default; the host unloads them, and so do we.
        loader.setLoadHints(QLibrary::LoadHints());
        instance = loader.instance();
        plugin = qobject_cast<kavor_sdk_0_2::SimplePluginInterface*>(instance);
    }
    ~LoadedModule()
    {
        if (loader.isLoaded())
            loader.unload();
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    kavor_sdk_0_2::EventHandler* handler() const
    {
        return static_cast<kavor_sdk_0_2::EventHandler*>(instance->qt_metacast("EventHandler"));
    }
};

// A top-level window of the host's, shown, with its native handle.
struct HostWindow
{
    QWidget widget;
    HWND handle;
    explicit HostWindow(const char* title)
    {
        widget.setWindowTitle(QString::fromLatin1(title));
        widget.resize(320, 200);
        widget.show();
        handle = reinterpret_cast<HWND>(widget.winId());
    }
};

// A tab with a contact, on the account "me" over jabber.
inline kavor_sdk_0_2::TabItem tab(quint8 type, const char* contact)
{
    kavor_sdk_0_2::TabItem item;
    item.text1 = QString::fromLatin1(contact);
    item.text2 = QStringLiteral("me");
    item.text3 = QStringLiteral("jabber");
    item.itemType = type;
    return item;
}

// The store of a profile's options, as the plugin opens it: anew for each
// read or write.
inline void storeOption(const QString& profile, const char* key, const QVariant& value)
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("kavor/kavor.") + profile,
              QStringLiteral("dokksettings"))
        .setValue(QLatin1String(key), value);
}
inline QVariant storedOption(const QString& profile, const char* key)
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("kavor/kavor.") + profile,
                     QStringLiteral("dokksettings"))
        .value(QLatin1String(key));
}
