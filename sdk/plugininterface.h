// SPDX-License-Identifier: MIT

// The plugin's side of the host's plugin interface. The order of the virtual
// operations is the host's vtable layout and must not change.
#pragma once

#include <QObject>
#include <QString>

class QIcon;
class QWidget;

namespace kavor_sdk_0_2 {

class PluginSystemInterface;

class PluginInterface
{
public:
    virtual ~PluginInterface();
    // Records the host here and in the SystemsCity registry.
    virtual bool attach(PluginSystemInterface* system);
    virtual void detach() = 0;
    virtual QString pluginName() = 0;
    virtual QString pluginDescription() = 0;
    virtual QString pluginType() = 0;
    virtual QIcon* pluginIcon() = 0;
    virtual void setProfile(const QString& profileName) = 0;

protected:
    PluginSystemInterface* pluginSystem = nullptr;
};

class SimplePluginInterface : public PluginInterface
{
public:
    virtual QWidget* createSettingsPage() = 0;
    virtual void destroySettingsPage() = 0;
    virtual void storeSettings() = 0;
};

} // namespace kavor_sdk_0_2

#define KAVOR_PLUGIN_INTERFACE_IID "org.kavor.plugininterface/0.2"

Q_DECLARE_INTERFACE(kavor_sdk_0_2::SimplePluginInterface, KAVOR_PLUGIN_INTERFACE_IID)
