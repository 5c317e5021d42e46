#include "host/quietwarning.h"

#include <QString>
#include <QtGlobal>

namespace {

QtMessageHandler previousHandler = nullptr;

void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg &&
        message == QLatin1String("EventHandler: SystemsCity has no pointer to PluginSystemInterface"))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void silenceUnattachedPluginWarning()
{
    previousHandler = qInstallMessageHandler(filterMessages);
}
