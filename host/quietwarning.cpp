// SPDX-License-Identifier: MIT

#include "host/quietwarning.h"

#include <QString>
#include <QtGlobal>

namespace {

// Sits in front of the earlier Qt message handler, dropping one exactly worded warning and
// everything in the dokk category; the rest goes on to that handler.
QtMessageHandler previousHandler = nullptr;

void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg &&
        message == QLatin1String("EventHandler: SystemsCity has no pointer to PluginSystemInterface"))
        return;
    // A message may come without a category.
    if (context.category && qstrcmp(context.category, "dokk") == 0)
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void silencePluginWarnings()
{
    previousHandler = qInstallMessageHandler(filterMessages);
}
