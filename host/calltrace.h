// SPDX-License-Identifier: MIT

#pragma once

#include "platform/winsim.h"

#include <QHash>
#include <QString>

#include <functional>

// Turns the simulated Windows' call log into lines a person reads: windows by
// their host names, bitmaps and icons by a number of their own, results by name.
class CallTrace
{
public:
    using WindowNamer = std::function<QString(std::uintptr_t)>;
    explicit CallTrace(WindowNamer windowName) : windowName(std::move(windowName)) {}

    // The lines for every call made since the last take. The calls leave the
    // simulated Windows' log, and a freed handle's name is forgotten, so that a
    // long run keeps only one line's calls.
    QStringList takeNewCalls();
    void dropCalls() { winsim::clearCalls(); }

private:
    QString handleName(const char* kind, std::uintptr_t handle);
    QString format(const winsim::Call& call);

    WindowNamer windowName;
    QHash<std::uintptr_t, QString> names;
    QHash<quint32, QString> messageNames; // registered messages, by id
    int bitmaps = 0;
    int icons = 0;
};

QString resultName(std::int32_t hr);
