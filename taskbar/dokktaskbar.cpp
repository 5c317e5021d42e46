#include "dokktaskbar.h"

#include "iconconversion.h"

#include <hostevent.h>
#include <systemscity.h>

using kavor_sdk_0_2::TabItem;

dokktaskbar::~dokktaskbar()
{
    // Overlays and a removed contact list button stay as they are.
    if (taskbarList) {
        taskbarList->Release();
        taskbarList = nullptr;
    }
}

bool dokktaskbar::connectTaskbar()
{
    if (taskbarList)
        return false;
    // COM belongs to the host, which has set this thread up; we do not initialise it.
    HRESULT created = CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                       reinterpret_cast<void**>(&taskbarList));
    if (FAILED(created)) {
        taskbarList = nullptr;
        return false;
    }
    HRESULT initialised = taskbarList->HrInit();
    if (FAILED(initialised)) {
        taskbarList->Release();
        taskbarList = nullptr;
        return false;
    }
    return true;
}

void dokktaskbar::setWindow(HWND handle, int kind)
{
    windows.insert(kind, handle);
    // A window that is gone has no alerts left to show; its keys stay booked.
    if (!handle)
        alertCounts.insert(kind, 0);
}

void dokktaskbar::showContactListButton(int kind, bool show)
{
    HWND handle = windows.value(kind, nullptr);
    if (!taskbarList || !handle)
        return;
    if (show)
        taskbarList->AddTab(handle);
    else
        taskbarList->DeleteTab(handle);
}

QString dokktaskbar::tabKey(const TabItem& item)
{
    // Three single applications, not arg(a, b, c): a place marker that a text
    // brings in is filled by the next application, and stored keys depend on it.
    return QString::fromLatin1("%1.%2.%3")
        .arg(item.text1, 0, QLatin1Char(' '))
        .arg(item.text2, 0, QLatin1Char(' '))
        .arg(item.text3, 0, QLatin1Char(' '));
}

void dokktaskbar::updateTabAlert(const TabItem& item, bool alert)
{
    int kind;
    if (windows.value(CommonWindow, nullptr))
        kind = CommonWindow;
    else if (item.itemType == TabItem::ConferenceItem)
        kind = ConfsWindow;
    else if (item.itemType == TabItem::ChatItem)
        kind = ChatsWindow;
    else
        return; // a tab of no known window, and no common window to take it: passed over

    const QString key = tabKey(item);
    if (alert) {
        if (!alertedKeys.contains(key)) {
            alertedKeys.append(key);
            alertCounts.insert(kind, alertCounts.value(kind, 0) + 1);
        }
        setOverlay(windows.value(kind, nullptr), QStringLiteral("message"));
        return;
    }

    if (alertedKeys.contains(key)) {
        alertCounts.insert(kind, alertCounts.value(kind, 0) - 1);
        alertedKeys.removeAll(key);
    }
    auto count = alertCounts.constFind(kind);
    if (count != alertCounts.constEnd() && count.value() != 0)
        return;
    setOverlay(windows.value(kind, nullptr), QString());
}

void dokktaskbar::setOverlay(HWND handle, QString iconName)
{
    if (!taskbarList)
        return;
    // Nothing is cached: the host's icon may change between alerts.
    HICON icon = iconName.isEmpty() ? nullptr : iconToHicon(kavor_sdk_0_2::iconFromHost(iconName), 16, 16);
    taskbarList->SetOverlayIcon(handle, icon, nullptr);
    // The shell keeps its own copy.
    if (icon)
        DestroyIcon(icon);
}
