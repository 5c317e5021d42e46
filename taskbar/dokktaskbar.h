#pragma once

#include "windowkind.h"

#include <windows_api.h>

#include <QHash>
#include <QList>
#include <QString>

namespace kavor_sdk_0_2 {
struct TabItem;
}

// The one object that talks to the shell's taskbar: it keeps the host's windows
// by kind and the tabs with unseen alerts, puts the host's "message" icon on
// the button of the window that holds them, and adds or removes the contact
// list's button. Without a shell connection it keeps its books all the same.
class dokktaskbar
{
public:
    dokktaskbar() = default;
    ~dokktaskbar();
    dokktaskbar(const dokktaskbar&) = delete;
    dokktaskbar& operator=(const dokktaskbar&) = delete;

    bool connectTaskbar();
    void setWindow(HWND handle, int kind);
    void showContactListButton(int kind, bool show);
    void updateTabAlert(const kavor_sdk_0_2::TabItem& item, bool alert);

    static QString tabKey(const kavor_sdk_0_2::TabItem& item);

    bool isConnected() const { return taskbarList != nullptr; }
    const QHash<int, HWND>& registeredWindows() const { return windows; }
    const QHash<int, int>& pendingCounts() const { return alertCounts; }
    const QList<QString>& pendingKeys() const { return alertedKeys; }

private:
    void setOverlay(HWND handle, QString iconName);

    ITaskbarList3* taskbarList = nullptr;
    QHash<int, HWND> windows;
    QHash<int, int> alertCounts;
    QList<QString> alertedKeys;
};
