// SPDX-License-Identifier: MIT

// The smallest Qt plugin there is: what loading any module costs, to set
// dokk's load and attach against. Built a second time linking what dokk
// links (Qt Widgets and the platform library), to show what that costs.

#include <QObject>
#include <QtPlugin>

#ifdef DOKK_TRIVIAL_LINKED
#include "platform/win32.h"

#include <QWidget>
#endif

class TrivialPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.dokk.bench.trivial")
#ifdef DOKK_TRIVIAL_LINKED
public:
    // Keeps both libraries needed, so the linker does not drop them.
    Q_INVOKABLE int linked()
    {
        return dokkWindowsVersion() + QWidget::staticMetaObject.methodCount();
    }
#endif
};

#include "trivialplugin.moc"
