#include "dokktaskbar.h"

#include "iconconversion.h"

#include <hostevent.h>
#include <systemscity.h>

#include <QVarLengthArray>

#include <algorithm>

using kavor_sdk_0_2::TabItem;

uint qHash(const dokktaskbar::Tab& tab, uint seed)
{
    auto combine = [&seed](uint hash) { seed ^= hash + 0x9e3779b9u + (seed << 6) + (seed >> 2); };
    combine(tab.type);
    combine(qHash(tab.text1));
    combine(qHash(tab.text2));
    combine(qHash(tab.text3));
    return seed;
}

dokktaskbar::~dokktaskbar()
{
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
    // A window that is gone takes its alerts with it: a tab read later in a new
    // window of that kind must not count against it.
    if (!handle)
        alertedTabs.remove(kind);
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

bool dokktaskbar::chooseKind(const TabItem& item, int* kind) const
{
    if (windows.value(CommonWindow, nullptr))
        *kind = CommonWindow;
    else if (item.itemType == TabItem::ConferenceItem)
        *kind = ConfsWindow;
    else if (item.itemType == TabItem::ChatItem)
        *kind = ChatsWindow;
    else
        return false; // a tab of no known window, and no common window to take it
    return true;
}

void dokktaskbar::updateTabAlert(const TabItem& item, bool alert)
{
    const Tab tab{item.itemType, item.text1, item.text2, item.text3};
    int kind = 0;
    const bool chosen = chooseKind(item, &kind);

    if (alert) {
        if (!chosen)
            return;
        alertedTabs[kind].insert(tab);
        setOverlay(windows.value(kind, nullptr), QStringLiteral("message"));
        return;
    }

    // The tab is read wherever it was booked: the kind chosen now may differ
    // from the one chosen at its alert.
    QVarLengthArray<int, 4> emptied;
    for (auto it = alertedTabs.begin(); it != alertedTabs.end();) {
        if (it.value().remove(tab) && it.value().isEmpty()) {
            emptied.append(it.key());
            it = alertedTabs.erase(it);
        } else {
            ++it;
        }
    }
    if (chosen && !alertedTabs.contains(kind) && !emptied.contains(kind))
        emptied.append(kind);
    std::sort(emptied.begin(), emptied.end()); // the same order of requests every time
    for (int cleared : emptied)
        setOverlay(windows.value(cleared, nullptr), QString());
}

void dokktaskbar::clearBadges()
{
    for (auto it = alertedTabs.constBegin(); it != alertedTabs.constEnd(); ++it) {
        HWND handle = windows.value(it.key(), nullptr);
        if (handle)
            setOverlay(handle, QString());
    }
}

void dokktaskbar::setOverlay(HWND handle, QString iconName)
{
    if (!taskbarList)
        return;
    HICON icon = nullptr;
    if (!iconName.isEmpty()) {
        // Nothing is cached: the host's icon may change between alerts.
        icon = iconToHicon(kavor_sdk_0_2::iconFromHost(iconName), 16, 16);
        if (!icon)
            return; // no picture to show: the badge already there is still right
    }
    taskbarList->SetOverlayIcon(handle, icon, nullptr);
    // The shell keeps its own copy.
    if (icon)
        DestroyIcon(icon);
}
