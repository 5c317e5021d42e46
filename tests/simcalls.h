// SPDX-License-Identifier: MIT

#pragma once

#include "platform/winsim.h"

#include <QStringList>

// The names of the Windows functions called so far, in order.
inline QStringList calledFunctions()
{
    QStringList names;
    for (const auto& call : winsim::calls())
        names << QString::fromStdString(call.function);
    return names;
}
