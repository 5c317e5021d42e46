// SPDX-License-Identifier: MIT

#include "taskbar/dokktaskbar.h"
#include "platform/win32.h"

#include "taskbar/contactlistbutton.h"
#include "taskbar/hresulttext.h"

#include "sdk/hostevent.h"
#include "sdk/systemscity.h"

#include "logging/dokklog.h"

#include <QIcon>
#include <QVarLengthArray>

#include <algorithm>
#include <utility>

using kavor_sdk_0_2::TabItem;

namespace {

void warnShellFailure(const char* call, HWND handle, HRESULT result)
{
    qCWarning(dokkLog).noquote() << call << "failed on window" << handle << "with" << hresultText(result);
}

} // namespace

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
      buttonCreated(RegisterWindowMessageW(L"TaskbarButtonCreated")), build(dokkWindowsBuild())
{
}

dokktaskbar::~dokktaskbar()
{
    taskbarList->Release(); // the icon requests still out learn of it from ~HostCalls
}

void dokktaskbar::allowButtonCreated(HWND handle)
{
    // A non-elevated Explorer cannot post to an elevated messenger's windows
    // unless they allow it.
    if (handle && buttonCreated)
        ChangeWindowMessageFilterEx(handle, buttonCreated, MSGFLT_ALLOW, nullptr);
}

void dokktaskbar::setWindow(HWND handle, WindowKind kind)
{
    hostCalls.enteredByHost();
    const HWND old = books.window(kind);
    const bool isNew = handle && old != handle;
    if (isNew) {
        allowButtonCreated(handle);
        // Its button may have come before dokk heard of the window, and with
        // it an Explorer that read settings dokk has not seen.
        settings = TaskbarSettings::read(build);
    }
    books.setWindow(handle, kind);
    // A window made hidden, or hidden to the tray before dokk heard of it,
    // has no button until it is shown.
    if (isNew) {
        if (IsWindowVisible(handle))
            hidden.remove(handle);
        else
            hidden.insert(handle);
        onMainMonitor.remove(handle); // asked where it decides
    }
    // A window that is gone carries nothing any more, unless another kind
    // still has it; its handle Windows may give another window.
    if (old && old != handle && !books.knows(old))
        forgetWindow(old);
    reconcile();
}

void dokktaskbar::forgetWindow(HWND old)
{
    // Told closed or replaced while Windows still has it (a host that hides
    // a window rather than destroying it): dokk's badge comes off, as at
    // detach. A window already destroyed needs no call.
    if (applied.contains(old) && IsWindow(old)) {
        const HRESULT result = taskbarList->SetOverlayIcon(old, nullptr, nullptr);
        if (FAILED(result))
            warnShellFailure("SetOverlayIcon", old, result);
    }
    applied.remove(old);
    hidden.remove(old);
    overlaySizes.remove(old);
    onMainMonitor.remove(old);
}

void dokktaskbar::restoreBadge(HWND handle)
{
    if (!handle || !books.knows(handle) || !IsWindowVisible(handle))
        return;
    hostCalls.enteredByHost();
    // A button made anew carries no overlay, and an Explorer that starts
    // reads the taskbar settings as the registry holds them then.
    settings = TaskbarSettings::read(build);
    if (applied.contains(handle)) {
        qCDebug(dokkLog) << "the taskbar button of window" << handle
                         << "was made anew: its badge goes back on";
        setAgain(handle);
    }
    // The shell gives every window its button back, the contact list's too.
    if (handle == books.window(ContactListWindow)) {
        books.setContactListButton(BadgeBooks::ContactListButton::MadeByTheShell);
        if (contactListButtonDue(books))
            qCDebug(dokkLog)
                << "the contact list's taskbar button was made anew: the stored option decides again";
    }
    hidden.remove(handle); // it has a button: it is shown
    onMainMonitor.remove(handle);
    reconcile();
}

void dokktaskbar::windowShown(HWND handle, bool shown)
{
    if (!handle || !books.knows(handle) || shown)
        return; // a window shown hears of its button later
    hostCalls.enteredByHost();
    hidden.insert(handle);
    applied.remove(handle); // its overlay went with its button
    reconcile();
}

void dokktaskbar::scaleChanged(HWND handle)
{
    if (!handle)
        return;
    hostCalls.enteredByHost();
    overlaySizes.remove(handle); // asked at its next badge, shown or not
    // A badge it carries is drawn again even at the size it had: Windows
    // may have scaled the old picture for the new DPI.
    if (applied.contains(handle)) {
        qCDebug(dokkLog) << "window" << handle << "has another scaling: its badge is drawn again";
        setAgain(handle);
    }
    onMainMonitor.remove(handle); // a new scaling is often a new monitor
    reconcile();
}

void dokktaskbar::windowMoved(HWND handle)
{
    if (handle && !books.knows(handle))
        return; // every window of the host hears of its moves
    if (handle)
        onMainMonitor.remove(handle);
    else
        onMainMonitor.clear();
    // Only where a window's monitor decides can a move change a badge.
    if (!taskbarSettings().monitorDecides())
        return;
    hostCalls.enteredByHost();
    reconcile();
}

bool dokktaskbar::isOnMainMonitor(HWND handle)
{
    const auto known = onMainMonitor.constFind(handle);
    if (known != onMainMonitor.constEnd())
        return known.value();
    // The monitor that holds most of the window (for a minimised one, where
    // it will be restored), and whether Windows calls it the primary one.
    MONITORINFO info{};
    info.cbSize = sizeof info;
    const HMONITOR monitor = MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST);
    const bool onMain = !monitor || !GetMonitorInfoW(monitor, &info) || (info.dwFlags & MONITORINFOF_PRIMARY);
    onMainMonitor.insert(handle, onMain);
    return onMain;
}

void dokktaskbar::taskbarSettingsChanged(HWND handle)
{
    // Windows ignores overlays while it hides them, and may have dropped
    // those set before; whether buttons are combined decides what a count
    // says. Every top-level window hears of the change, so each puts back
    // its own badge.
    hostCalls.enteredByHost();
    settings = TaskbarSettings::read(build);
    forgetSystemOverlaySizes();
    if (handle && applied.contains(handle)) {
        qCDebug(dokkLog) << "the taskbar settings changed: the badge of window" << handle << "goes back on";
        setAgain(handle);
    }
    reconcile();
}

void dokktaskbar::readTaskbarSettings()
{
    hostCalls.enteredByHost();
    settings = TaskbarSettings::read(build);
    reconcile();
}

void dokktaskbar::setLayersReady()
{
    books.setLayersReady(); // no badge depends on it: an icon request out goes on
}

void dokktaskbar::showContactListButton(WindowKind kind, bool show)
{
    if (kind == ContactListWindow)
        books.setContactListOption(show);
    const HWND handle = books.window(kind);
    if (!handle)
        return;
    hostCalls.enteredByHost();
    if (addOrDeleteTab(kind, show))
        reconcile();
}

void dokktaskbar::followContactListOption(bool show)
{
    if (books.layersReady())
        showContactListButton(ContactListWindow, show);
    else
        books.setContactListOption(show);
}

bool dokktaskbar::addOrDeleteTab(WindowKind kind, bool show)
{
    const HWND handle = books.window(kind);
    const HRESULT result = show ? taskbarList->AddTab(handle) : taskbarList->DeleteTab(handle);
    if (FAILED(result)) {
        warnShellFailure(show ? "AddTab" : "DeleteTab", handle, result);
        return false;
    }
    if (kind == ContactListWindow)
        books.setContactListButton(show ? BadgeBooks::ContactListButton::Added
                                        : BadgeBooks::ContactListButton::Removed);
    // A button added is made anew, with no overlay; one taken away took its
    // overlay with it.
    if (show)
        setAgain(handle);
    else
        applied.remove(handle);
    return true;
}

void dokktaskbar::tabAlerted(const TabItem& item)
{
    hostCalls.enteredByHost();
    const std::optional<WindowKind> kind = books.alert(item);
    if (!kind)
        return; // no open window can show it
    // Every badge comes after an alert: its form is known from here on.
    if (pendingCountShown)
        countShown = std::exchange(pendingCountShown, nullptr)();
    if (pendingTexts)
        std::exchange(pendingTexts, nullptr)();
    const BadgeBooks::Tab tab = BadgeBooks::Tab::of(item);
    reconcile(&tab);
}

void dokktaskbar::tabSeenOrClosed(const TabItem& item)
{
    hostCalls.enteredByHost();
    if (books.seenOrClosed(item))
        reconcile();
}

void dokktaskbar::prepareTextsWhenNeeded(std::function<void()> prepare)
{
    pendingTexts = std::move(prepare);
}

const TaskbarSettings& dokktaskbar::taskbarSettings()
{
    if (!settings)
        settings = TaskbarSettings::read(build);
    return *settings;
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
    hostCalls.enteredByHost();
    countShown = shown;
    reconcile();
}

void dokktaskbar::clearBadges()
{
    hostCalls.enteredByHost();
    QVector<HWND> carrying = applied.keys().toVector();
    std::sort(carrying.begin(), carrying.end()); // the same order of requests every time
    for (HWND handle : carrying) {
        const HRESULT result = taskbarList->SetOverlayIcon(handle, nullptr, nullptr);
        if (FAILED(result))
            warnShellFailure("SetOverlayIcon", handle, result);
    }
    applied.clear();
}

void dokktaskbar::forgetSystemOverlaySizes()
{
    if (!overlaySizer.perWindow())
        overlaySizes.clear();
}

bool dokktaskbar::hasButton(HWND handle) const
{
    return !hidden.contains(handle) &&
           (handle != books.window(ContactListWindow) || contactListHasButton(books));
}

int dokktaskbar::overlaySizeOf(HWND handle)
{
    const auto kept = overlaySizes.constFind(handle);
    return kept != overlaySizes.constEnd() ? kept.value() : overlaySizer.forWindow(handle);
}

void dokktaskbar::setAgain(HWND handle)
{
    // A window that carries nothing of dokk's gets its badge set anyway.
    const auto set = applied.find(handle);
    if (set != applied.end())
        set->setAgain = true;
}

void dokktaskbar::reconcile(const BadgeBooks::Tab* alerted)
{
    applyContactListOption();
    // No tab alerted and no badge set: nothing to plan, nothing to read.
    if (books.total() == 0 && applied.isEmpty())
        return;
    // A host that calls back from inside the icon request may change the
    // books: each plan is made from them as they are (hostcallback.h).
    for (int plans = 0; plans < kMostPlans; ++plans) {
        const QVarLengthArray<PlannedBadge, 8> plan = planEveryBadge(std::exchange(alerted, nullptr));
        const Outcome outcome = applyPlan(plan);
        if (outcome != Outcome::BooksChanged)
            return;
    }
}

void dokktaskbar::applyContactListOption()
{
    // A failed call stays due, and is tried again at the next change.
    if (const std::optional<bool> show = contactListButtonDue(books))
        addOrDeleteTab(ContactListWindow, *show);
}

QVarLengthArray<PlannedBadge, 8> dokktaskbar::planEveryBadge(const BadgeBooks::Tab* alerted)
{
    BadgeRules rules;
    rules.countShown = countShown;
    const TaskbarSettings& taskbars = taskbarSettings();
    rules.combinedFor = [this, &taskbars](HWND handle) {
        // The window's monitor is asked only where it can decide.
        return taskbars.combinedFor(!taskbars.monitorDecides() || isOnMainMonitor(handle));
    };
    rules.hasButton = [this](HWND handle) { return hasButton(handle); };
    QVarLengthArray<PlannedBadge, 8> plan;
    for (const PlannedBadge& planned : planBadges(books, rules, alerted)) {
        plan.append(planned);
        // Its button shows the alert's tab: set again, as the host's icon
        // may have a new picture.
        if (planned.showsAlert)
            setAgain(planned.window);
    }
    // What dokk set on windows the books no longer give a badge to.
    QVarLengthArray<HWND, 8> others;
    for (auto it = applied.constBegin(); it != applied.constEnd(); ++it)
        if (std::none_of(plan.cbegin(), plan.cend(),
                         [&](const PlannedBadge& p) { return p.window == it.key(); }))
            others.append(it.key());
    std::sort(others.begin(), others.end());
    for (HWND handle : others)
        plan.append({handle, Badge::none(), false});
    return plan;
}

dokktaskbar::Outcome dokktaskbar::applyPlan(const QVarLengthArray<PlannedBadge, 8>& plan)
{
    std::optional<QIcon> hostIcon; // asked when the first badge of its picture is set
    for (const PlannedBadge& planned : plan) {
        const Outcome outcome = apply(planned, hostIcon);
        if (outcome != Outcome::Done)
            return outcome;
    }
    return Outcome::Done;
}

dokktaskbar::Outcome dokktaskbar::apply(const PlannedBadge& planned, std::optional<QIcon>& hostIcon)
{
    const HWND handle = planned.window;
    const auto set = applied.constFind(handle);
    if (!planned.badge.shows()) {
        if (set != applied.constEnd())
            clearBadge(handle);
        return Outcome::Done;
    }
    const int size = overlaySizeOf(handle);
    if (set != applied.constEnd() && set->badge == planned.badge && set->size == size && !set->setAgain)
        return Outcome::Done;

    // The host's icon is asked for every plan that sets a badge of its
    // picture: its key tells whether the picture kept for it still holds.
    if (planned.badge.form == Badge::Form::HostIcon && !hostIcon) {
        QIcon fetched;
        const HostCalls::Outcome asked =
            hostCalls.call([&fetched] { fetched = kavor_sdk_0_2::iconFromHost(QStringLiteral("message")); });
        if (asked == HostCalls::Outcome::ControllerGone)
            return Outcome::ControllerGone;
        hostIcon = fetched;
        if (asked == HostCalls::Outcome::EnteredByHost)
            return Outcome::BooksChanged;
    }
    const HICON icon = badgeIcon(planned.badge, hostIcon.value_or(QIcon()), size);
    if (!icon)
        return Outcome::Done; // the badge already there is still right; one due stays due
    const wchar_t* text =
        planned.badge.form == Badge::Form::Count ? texts.count(planned.badge.count) : texts.message();
    const HRESULT result = taskbarList->SetOverlayIcon(handle, icon, text); // the icon stays the cache's
    if (FAILED(result)) {
        warnShellFailure("SetOverlayIcon", handle, result);
        return Outcome::Done;
    }
    applied.insert(handle, Applied{planned.badge, size, false});
    // The size stays the window's from its first badge drawn until Windows
    // tells of a new scaling.
    overlaySizes.insert(handle, size);
    return Outcome::Done;
}

void dokktaskbar::clearBadge(HWND handle)
{
    const HRESULT result = taskbarList->SetOverlayIcon(handle, nullptr, nullptr);
    if (FAILED(result))
        warnShellFailure("SetOverlayIcon", handle, result); // tried again at the next change
    else
        applied.remove(handle);
}

HICON dokktaskbar::badgeIcon(const Badge& badge, const QIcon& hostIcon, int size)
{
    HICON icon = badge.form == Badge::Form::HostIcon ? icons.hostIcon(hostIcon, size)
                                                     : icons.countedBadge(badge.count, size);
    if (icon)
        return icon;
    // No picture to show: tried again at the next change that wants it.
    if (badge.form == Badge::Form::Count)
        qCWarning(dokkLog) << "cannot make the counted badge of" << badge.count << "at" << size << "px";
    else if (hostIcon.isNull())
        qCWarning(dokkLog) << "the host has no \"message\" icon for the badge";
    else
        qCWarning(dokkLog) << "cannot make a" << size << "px overlay icon of the host's \"message\" icon";
    return nullptr;
}
