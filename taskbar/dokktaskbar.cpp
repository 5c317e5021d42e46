#include "dokktaskbar.h"

#include "iconconversion.h"

#include <hostevent.h>
#include <systemscity.h>

#include <QCoreApplication>
#include <QVarLengthArray>

#include <algorithm>

using kavor_sdk_0_2::TabItem;

namespace {

// Hands the text to a call that takes a wide string. Where wchar_t is UTF-16,
// as on Windows, that is the QString's own buffer; elsewhere a copy.
template <typename Call> void withWideText(const QString& text, Call call)
{
    if constexpr (sizeof(wchar_t) == sizeof(char16_t)) {
        call(reinterpret_cast<const wchar_t*>(text.utf16()));
    } else {
        const std::wstring wide = text.toStdWString();
        call(wide.c_str());
    }
}

} // namespace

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
    overlaySize = OverlaySize::lookUp();
    buttonCreated = RegisterWindowMessageW(L"TaskbarButtonCreated");
    for (HWND handle : qAsConst(windows))
        allowButtonCreated(handle);
    return true;
}

void dokktaskbar::allowButtonCreated(HWND handle)
{
    // A non-elevated Explorer cannot post to an elevated messenger's windows
    // unless they allow it.
    if (taskbarList && handle && buttonCreated)
        ChangeWindowMessageFilterEx(handle, buttonCreated, MSGFLT_ALLOW, nullptr);
}

void dokktaskbar::restoreBadge(HWND handle)
{
    if (!handle)
        return;
    for (auto it = windows.constBegin(); it != windows.constEnd(); ++it)
        if (it.value() == handle && !alertedTabs.value(it.key()).isEmpty()) {
            setOverlay(handle, QStringLiteral("message"));
            return; // one badge per button, however many kinds share the window
        }
}

void dokktaskbar::setWindow(HWND handle, int kind)
{
    if (handle && windows.value(kind, nullptr) != handle)
        allowButtonCreated(handle);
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
    int kind = 0;
    const bool chosen = chooseKind(item, &kind);

    if (alert) {
        if (!chosen)
            return;
        alertedTabs[kind].insert(Tab{item.itemType, item.text1, item.text2, item.text3});
        setOverlay(windows.value(kind, nullptr), QStringLiteral("message"));
        return;
    }

    // The tab is read wherever it was booked: the kind chosen now may differ
    // from the one chosen at its alert. With nothing booked there is nothing
    // to look for, which is most readings.
    QVarLengthArray<int, 4> emptied;
    if (!alertedTabs.isEmpty()) {
        const Tab tab{item.itemType, item.text1, item.text2, item.text3};
        for (auto it = alertedTabs.begin(); it != alertedTabs.end();) {
            if (it.value().remove(tab) && it.value().isEmpty()) {
                emptied.append(it.key());
                it = alertedTabs.erase(it);
            } else {
                ++it;
            }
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
    if (iconName.isEmpty()) {
        taskbarList->SetOverlayIcon(handle, nullptr, nullptr);
        return;
    }
    // Nothing is cached: the host's icon may change between alerts, and the
    // window may have moved to a screen of another DPI.
    const int size = overlaySize.forWindow(handle);
    HICON icon = iconToHicon(kavor_sdk_0_2::iconFromHost(iconName), size, size);
    if (!icon)
        return; // no picture to show: the badge already there is still right
    // What a screen reader says of the badge.
    withWideText(QCoreApplication::translate("dokk", "Unread messages"),
                 [&](const wchar_t* description) { taskbarList->SetOverlayIcon(handle, icon, description); });
    DestroyIcon(icon); // the shell keeps its own copy
}
