// SPDX-License-Identifier: MIT

#include "taskbar/dokktaskbar.h"
#include "platform/win32.h"

#include "taskbar/hresulttext.h"

#include "sdk/hostevent.h"
#include "sdk/systemscity.h"

#include "logging/dokklog.h"

#include <QCoreApplication>
#include <QIcon>
#include <QVarLengthArray>

#include <algorithm>
#include <tuple>
#include <utility>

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
    auto combine = [&seed](const auto&... field) {
        ((seed ^= qHash(field) + 0x9e3779b9u + (seed << 6) + (seed >> 2)), ...);
    };
    std::apply(combine, tab.fields());
    return seed;
}

std::unique_ptr<dokktaskbar> dokktaskbar::connect()
{
    // COM belongs to the host, which has set this thread up; we do not initialise it.
    ITaskbarList3* shell = nullptr;
    HRESULT created = CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                       reinterpret_cast<void**>(&shell));
    if (FAILED(created) || !shell) {
        qCWarning(dokkLog).noquote()
            << "the shell's taskbar object cannot be made: CoCreateInstance failed with"
            << hresultText(created);
        return nullptr;
    }
    HRESULT initialised = shell->HrInit();
    if (FAILED(initialised)) {
        qCWarning(dokkLog).noquote() << "the shell's taskbar object cannot be initialised: HrInit failed with"
                                     << hresultText(initialised);
        shell->Release();
        return nullptr;
    }
    return std::unique_ptr<dokktaskbar>(new dokktaskbar(shell));
}

dokktaskbar::dokktaskbar(ITaskbarList3* taskbarList)
    : taskbarList(taskbarList), overlaySizer(OverlaySizer::lookUp()),
      buttonCreated(RegisterWindowMessageW(L"TaskbarButtonCreated")), settings(TaskbarSettings::read())
{
}

dokktaskbar::~dokktaskbar()
{
    for (HostCall* call = hostCalls; call; call = call->outer)
        call->controllerGone = true;
    taskbarList->Release();
}

void dokktaskbar::allowButtonCreated(HWND handle)
{
    // A non-elevated Explorer cannot post to an elevated messenger's windows
    // unless they allow it.
    if (handle && buttonCreated)
        ChangeWindowMessageFilterEx(handle, buttonCreated, MSGFLT_ALLOW, nullptr);
}

void dokktaskbar::restoreBadge(HWND handle)
{
    if (!handle)
        return;
    ++changes;
    badged.remove(handle); // a button made anew carries no overlay
    if (holdsAlerts(handle))
        qCDebug(dokkLog) << "the taskbar button of window" << handle
                         << "was made anew: its badge goes back on";
    putBadgeBack(handle);
}

void dokktaskbar::scaleChanged(HWND handle)
{
    overlaySizes.remove(handle); // asked at its next badge, shown or not
    // Only a badge that shows is drawn again: its pixels are the old size's.
    if (!handle || !badged.contains(handle))
        return;
    ++changes;
    qCDebug(dokkLog) << "window" << handle << "has another scaling: its badge is drawn again";
    putBadgeBack(handle);
}

void dokktaskbar::taskbarSettingsChanged(HWND handle)
{
    // Windows ignores overlays while it hides them, and may have dropped
    // those set before; whether buttons are combined decides what a count
    // says. Every top-level window hears of the change, so each puts back
    // its own badge.
    ++changes;
    settings = TaskbarSettings::read();
    forgetSystemOverlaySizes();
    if (!handle)
        return;
    badged.remove(handle);
    if (holdsAlerts(handle))
        qCDebug(dokkLog) << "the taskbar settings changed: the badge of window" << handle << "goes back on";
    putBadgeBack(handle);
}

bool dokktaskbar::holdsAlerts(HWND handle) const
{
    for (auto it = windows.constBegin(); it != windows.constEnd(); ++it)
        if (it.value() == handle && !alertedTabs.value(it.key()).isEmpty())
            return true;
    return false;
}

void dokktaskbar::putBadgeBack(HWND handle)
{
    for (auto it = windows.constBegin(); it != windows.constEnd(); ++it)
        if (it.value() == handle && !alertedTabs.value(it.key()).isEmpty()) {
            setOverlay(handle, unreadIn(handle, it.key()));
            return; // one badge per button, however many kinds share the window
        }
}

void dokktaskbar::setWindow(HWND handle, int kind)
{
    ++changes;
    if (handle && windows.value(kind, nullptr) != handle)
        allowButtonCreated(handle);
    const HWND old = windows.value(kind, nullptr);
    windows.insert(kind, handle);
    // A window that is gone carries no badge of dokk's, unless another kind
    // still has it.
    if (!handle && old && std::find(windows.cbegin(), windows.cend(), old) == windows.cend()) {
        badged.remove(old);
        overlaySizes.remove(old); // a handle Windows may give another window
    }
    // A window that is gone takes its alerts with it: a tab read later in a new
    // window of that kind must not count against it.
    if (!handle)
        alertedTabs.remove(kind);
}

void dokktaskbar::showContactListButton(int kind, bool show)
{
    HWND handle = windows.value(kind, nullptr);
    if (!handle)
        return;
    if (show)
        taskbarList->AddTab(handle);
    else
        taskbarList->DeleteTab(handle);
}

bool dokktaskbar::chooseKind(const TabItem& item, int* kind) const
{
    // A window that takes every tab takes them all while it is there.
    for (const TabbedWindowKind& window : tabbedWindowKinds)
        if (window.itemType == kAnyItemType && windows.value(window.kind, nullptr)) {
            *kind = window.kind;
            return true;
        }
    for (const TabbedWindowKind& window : tabbedWindowKinds)
        if (window.itemType != kAnyItemType && window.itemType == item.itemType) {
            *kind = window.kind;
            return true;
        }
    return false; // a tab of no known window, and no common window to take it
}

void dokktaskbar::updateTabAlert(const TabItem& item, bool alert)
{
    ++changes;
    int kind = 0;
    const bool chosen = chooseKind(item, &kind);

    if (alert) {
        if (!chosen)
            return;
        // Every badge comes after an alert: its form is known from here on.
        if (pendingCountShown)
            countShown = std::exchange(pendingCountShown, nullptr)();
        const int totalBefore = showsTotal() ? totalUnread() : 0;
        alertedTabs[kind].insert(Tab{item.itemType, item.text1, item.text2, item.text3});
        const HWND handle = windows.value(kind, nullptr);
        if (setOverlay(handle, unreadIn(handle, kind)) && showsTotal() && totalUnread() != totalBefore)
            redrawBadgesShown({handle}); // the combined button shows the last one set
        return;
    }

    // The tab is read wherever it was booked: the kind chosen now may differ
    // from the one chosen at its alert. With nothing booked there is nothing
    // to look for, which is most readings.
    // With counts shown, a kind left with fewer (but some) alerted tabs gets
    // its badge again with the new number.
    QVarLengthArray<int, 4> emptied;
    QVarLengthArray<int, 4> recounted;
    const int totalBefore = showsTotal() ? totalUnread() : 0;
    if (!alertedTabs.isEmpty()) {
        const Tab tab{item.itemType, item.text1, item.text2, item.text3};
        for (auto it = alertedTabs.begin(); it != alertedTabs.end();) {
            if (!it.value().remove(tab)) {
                ++it;
            } else if (it.value().isEmpty()) {
                emptied.append(it.key());
                it = alertedTabs.erase(it);
            } else {
                if (countShown)
                    recounted.append(it.key());
                ++it;
            }
        }
    }
    if (chosen && !alertedTabs.contains(kind) && !emptied.contains(kind))
        emptied.append(kind);
    for (int left : recounted)
        emptied.append(left);
    std::sort(emptied.begin(), emptied.end()); // the same order of requests every time
    QVarLengthArray<HWND, 4> drawn;
    for (int changed : emptied) {
        const HWND handle = windows.value(changed, nullptr);
        if (!setOverlay(handle, alertedTabs.contains(changed) ? unreadIn(handle, changed) : 0))
            return;
        drawn.append(handle);
    }
    if (showsTotal() && totalUnread() != totalBefore)
        redrawBadgesShown(drawn); // the combined button shows the last one set
}

void dokktaskbar::redrawBadgesShown(QVarLengthArray<HWND, 4> drawn)
{
    // Only badges that show: tabs alerted before their window came carry
    // none, and drawing again must not make one appear.
    for (int kind : kindsWithAlerts()) {
        const HWND handle = windows.value(kind, nullptr);
        if (!handle || drawn.contains(handle) || !badged.contains(handle))
            continue;
        drawn.append(handle);
        if (!setOverlay(handle, unreadIn(handle, kind)))
            return;
    }
}

bool dokktaskbar::showsTotal() const
{
    return countShown && settings.combined;
}

int dokktaskbar::totalUnread() const
{
    // Each tab once, though it may be booked under two kinds: the largest
    // set counts whole, the others only for tabs it lacks. One kind, the
    // usual case, costs nothing.
    QVarLengthArray<const QSet<Tab>*, 4> sets;
    for (auto it = alertedTabs.constBegin(); it != alertedTabs.constEnd(); ++it)
        sets.append(&it.value());
    std::sort(sets.begin(), sets.end(), [](const auto* a, const auto* b) { return a->size() > b->size(); });
    int total = 0;
    for (int i = 0; i < sets.size(); ++i) {
        if (i == 0) {
            total = sets[i]->size();
            continue;
        }
        for (const Tab& tab : *sets[i]) {
            bool counted = false;
            for (int j = 0; j < i && !counted; ++j)
                counted = sets[j]->contains(tab);
            total += counted ? 0 : 1;
        }
    }
    return total;
}

void dokktaskbar::readCountShownWhenNeeded(std::function<bool()> read)
{
    pendingCountShown = std::move(read);
}

void dokktaskbar::setCountShown(bool shown)
{
    pendingCountShown = nullptr; // no badge has been drawn yet while it was pending
    if (shown == countShown)
        return;
    ++changes;
    countShown = shown;
    redrawBadgesShown({}); // every badge shown, in the new form
}

int dokktaskbar::unreadIn(HWND handle, int kind) const
{
    // On combined buttons every badge says how many in all. Otherwise kinds
    // that share a window (a host may hand the same one twice) show their
    // tabs together; a kind without a window counts its own.
    if (handle && showsTotal())
        return totalUnread();
    const auto own = alertedTabs.constFind(kind);
    if (!handle || !countShown) // the plain badge, at every alert: no copy
        return own == alertedTabs.constEnd() ? 0 : own->size();
    QSet<Tab> together = alertedTabs.value(kind);
    for (auto it = windows.constBegin(); it != windows.constEnd(); ++it)
        if (it.key() != kind && it.value() == handle)
            together.unite(alertedTabs.value(it.key()));
    return together.size();
}

int dokktaskbar::overlaySizeOf(HWND handle) const
{
    const auto kept = overlaySizes.constFind(handle);
    return kept != overlaySizes.constEnd() ? kept.value() : overlaySizer.forWindow(handle);
}

void dokktaskbar::forgetSystemOverlaySizes()
{
    if (!overlaySizer.perWindow())
        overlaySizes.clear();
}

int dokktaskbar::wantedBadge(HWND handle) const
{
    int most = 0;
    for (auto it = windows.constBegin(); it != windows.constEnd(); ++it)
        if (it.value() == handle && !alertedTabs.value(it.key()).isEmpty())
            most = std::max(most, unreadIn(handle, it.key()));
    return most;
}

void dokktaskbar::clearBadges()
{
    ++changes;
    for (int kind : kindsWithAlerts()) {
        HWND handle = windows.value(kind, nullptr);
        if (handle)
            setOverlay(handle, 0);
    }
}

QVarLengthArray<int, 4> dokktaskbar::kindsWithAlerts() const
{
    // In the order of kinds, so that requests come in the same order every time.
    QVarLengthArray<int, 4> kinds;
    for (auto it = alertedTabs.constBegin(); it != alertedTabs.constEnd(); ++it)
        kinds.append(it.key());
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

bool dokktaskbar::setOverlay(HWND handle, int unread)
{
    if (unread <= 0) {
        taskbarList->SetOverlayIcon(handle, nullptr, nullptr);
        badged.remove(handle);
        return true;
    }
    // The host's icon is fetched every time: its key tells whether the
    // picture kept for it still holds.
    QIcon hostIcon;
    if (!countShown) {
        HostCall call{hostCalls};
        hostCalls = &call;
        const quint64 booksBefore = changes;
        hostIcon = kavor_sdk_0_2::iconFromHost(QStringLiteral("message"));
        // The host detached or deleted dokk from inside its own call: nothing
        // of this one may be done, no badge without its controller.
        if (call.controllerGone)
            return false;
        hostCalls = call.outer;
        // It changed the books meanwhile (an option switched, a tab read):
        // the badge follows them as they are now, its picture and its text
        // from the one state. A window they give no badge any more had it
        // taken off by the call that changed them.
        if (changes != booksBefore) {
            unread = wantedBadge(handle);
            if (unread <= 0)
                return true;
        }
    }
    const int size = overlaySizeOf(handle);
    HICON icon = countShown ? icons.countedBadge(unread, size) : icons.hostIcon(hostIcon, size);
    if (!icon) {
        // No picture to show: the badge already there is still right.
        if (countShown)
            qCWarning(dokkLog) << "cannot make the counted badge of" << unread << "at" << size << "px";
        else if (hostIcon.isNull())
            qCWarning(dokkLog) << "the host has no \"message\" icon for the badge";
        else
            qCWarning(dokkLog) << "cannot make a" << size << "px overlay icon of the host's \"message\" icon";
        return true;
    }
    // What a screen reader says of the badge. The singular has its own text:
    // untranslated, Qt's plural form only fills in the number.
    const QString description = !countShown ? QCoreApplication::translate("dokk", "Unread messages")
                                : unread == 1
                                    ? QCoreApplication::translate("dokk", "1 unread chat")
                                    : QCoreApplication::translate("dokk", "%n unread chats", nullptr, unread);
    withWideText(description, [&](const wchar_t* text) { taskbarList->SetOverlayIcon(handle, icon, text); });
    badged.insert(handle); // the icon stays the cache's: the shell keeps its own copy
    // The size stays the window's from its first badge drawn until Windows
    // tells of a new scaling; a badge for no window has no DPI to keep.
    if (handle)
        overlaySizes.insert(handle, size);
    return true;
}
