// SPDX-License-Identifier: MIT

// The smallest Qt plugin there is: what loading any module costs, to set
// dokk's load and attach against. Built a second time as the least a plugin
// with a settings page and Windows' messages carries: a QObject plugin, a
// QWidget subclass for its page and a native event filter, installed as the
// plugin is made, linking what dokk links (Qt Widgets and the platform
// library).

#include <QObject>
#include <QtPlugin>

#ifdef DOKK_TRIVIAL_LINKED
#include "platform/win32.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QWidget>

// The page, as a plugin's settings page is: a widget class of its own.
class TrivialSettingsPage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// Hears the host's native messages, as a plugin that follows Windows' does;
// the call into the platform library keeps it linked.
class TrivialNativeFilter : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray&, void* message, long*) override
    {
        return message && static_cast<MSG*>(message)->message == 0 /* WM_NULL */ && dokkWindowsVersion() < 0;
    }
};
#endif

class TrivialPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.dokk.bench.trivial")
#ifdef DOKK_TRIVIAL_LINKED
public:
    TrivialPlugin()
    {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->installNativeEventFilter(&filter);
    }
    ~TrivialPlugin() override
    {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->removeNativeEventFilter(&filter);
    }

    // The page, made when the host asks for it (which loading does not).
    Q_INVOKABLE QWidget* createSettingsPage()
    {
        return new TrivialSettingsPage;
    }

private:
    TrivialNativeFilter filter;
#endif
};

#include "trivialplugin.moc"
