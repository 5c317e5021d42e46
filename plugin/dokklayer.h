// SPDX-License-Identifier: MIT

#pragma once

#include "sdk/eventhandler.h"
#include "sdk/eventnames.h"
#include "sdk/plugininterface.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>

class HostLanguageCatalogue;
class ShellMessageFilter;
class dokksettings;
class dokktaskbar;
class QIcon;

// Written unqualified so that the meta-object answers casts to exactly these names.
using kavor_sdk_0_2::EventHandler;
using kavor_sdk_0_2::HostEvent;
using kavor_sdk_0_2::PluginSystemInterface;
using kavor_sdk_0_2::SimplePluginInterface;

// The plugin object: the host reaches everything of dokk through it.
class dokklayer : public QObject, public SimplePluginInterface, public EventHandler
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.kavor.plugininterface/0.2")
    Q_INTERFACES(kavor_sdk_0_2::SimplePluginInterface)

public:
    dokklayer();
    ~dokklayer() override;

    bool attach(PluginSystemInterface* system) override;
    void detach() override;
    QString pluginName() override;
    QString pluginDescription() override;
    QString pluginType() override;
    QIcon* pluginIcon() override;
    void setProfile(const QString& profileName) override;
    QWidget* createSettingsPage() override;
    void destroySettingsPage() override;
    void storeSettings() override;

    void handleEvent(HostEvent& event) override;

private:
    void applyStoredSettings();
    // The steps of attach.
    bool connectController();
    bool subscribe();
    void listenToTheShell();
    // The subscribed event of that id, or Count.
    hostevents::Event eventOf(quint16 id) const;
    // Whether the event is one of a tabbed window made or gone, which it then handled.
    bool handleTabbedWindowEvent(hostevents::Event which, void* first);

    PluginSystemInterface* system = nullptr;
    QString profileName;
    QIcon* icon = nullptr;
    // Guarded: a host that embeds the page may delete it with its own dialog.
    QPointer<dokksettings> settingsPage;
    std::array<quint16, hostevents::Count> eventIds{}; // by event, as subscribed
    bool subscribed = false;
    std::unique_ptr<dokktaskbar> controller;          // only while attached
    ShellMessageFilter* shellFilter = nullptr;        // installed on the host's application while attached
    std::unique_ptr<HostLanguageCatalogue> catalogue; // dokk's texts in the host's language while attached
};
