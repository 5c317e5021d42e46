// SPDX-License-Identifier: MIT

#pragma once

#include "taskbar/dokktaskbar.h"

#include <QHash>

// What tst_taskbar may read of the controller's books, beyond what the
// simulated Windows shows: the windows it keeps and how many alerted tabs each
// kind holds.
class dokktaskbarBooks
{
public:
    explicit dokktaskbarBooks(const dokktaskbar& taskbar) : taskbar(taskbar) {}

    const QHash<int, HWND>& registeredWindows() const { return taskbar.windows; }
    int alertCount(int kind) const { return taskbar.alertedTabs.value(kind).size(); }
    // Alerted tabs per kind; a kind without any has no entry.
    QHash<int, int> pendingCounts() const
    {
        QHash<int, int> counts;
        for (auto it = taskbar.alertedTabs.constBegin(); it != taskbar.alertedTabs.constEnd(); ++it)
            counts.insert(it.key(), it.value().size());
        return counts;
    }

private:
    const dokktaskbar& taskbar;
};
