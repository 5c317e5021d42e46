// SPDX-License-Identifier: MIT

#include "taskbar/dokktaskbar.h"
#include "platform/win32.h"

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

// A host that changes the books from inside every icon request would have
// dokk plan anew for ever; after this many passes the last plan stands.
constexpr int kMostPasses = 4;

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

void dokktaskbar::setWindow(HWND handle, int kind)
{
    ++changes;
    const HWND old = books.window(kind);
    if (handle && old != handle) {
        allowButtonCreated(handle);
        // Its button may have come before dokk heard of the window, and with
        // it an Explorer that read settings dokk has not seen.
        settings = TaskbarSettings::read(build);
    }
    books.setWindow(kind, handle);
    if (kind == ContactListWindow && handle != old) {
        contactListButtonShown = true; // a new window has its button
        contactListButtonKnown = false;
    }
    // A window made hidden, or hidden to the tray before dokk heard of it,
    // has no button until it is shown.
    if (handle && old != handle) {
        if (IsWindowVisible(handle)) {
            hidden.remove(handle);
            takeCarrierFromAnUnsureContactList(handle);
        } else {
            hidden.insert(handle);
        }
    }
    // A window that is gone carries nothing any more, unless another kind
    // still has it; its handle Windows may give another window.
    if (old && old != handle && !books.knows(old)) {
        // Told closed or replaced while Windows still has it (a host that
        // hides a window rather than destroying it): dokk's badge comes off,
        // as at detach. A window already destroyed needs no call.
        if (applied.contains(old) && IsWindow(old)) {
            const HRESULT result = taskbarList->SetOverlayIcon(old, nullptr, nullptr);
            if (FAILED(result))
                warnShellFailure("SetOverlayIcon", old, result);
        }
        applied.remove(old);
        hidden.remove(old);
        resend.remove(old);
        overlaySizes.remove(old);
    }
    reconcile();
}

bool dokktaskbar::restoreBadge(HWND handle)
{
    if (!handle || !books.knows(handle) || !IsWindowVisible(handle))
        return false;
    ++changes;
    // A button made anew carries no overlay, and an Explorer that starts
    // reads the taskbar settings as the registry holds them then.
    settings = TaskbarSettings::read(build);
    // What dokk set stays in its books until it is set again: should that
    // fail, a detach still clears what a spurious message left in place.
    if (applied.contains(handle)) {
        qCDebug(dokkLog) << "the taskbar button of window" << handle
                         << "was made anew: its badge goes back on";
        resend.insert(handle);
    }
    // The shell gives every window its button back.
    if (handle == books.window(ContactListWindow))
        contactListButtonShown = contactListButtonKnown = true;
    else
        takeCarrierFromAnUnsureContactList(handle);
    hidden.remove(handle); // it has a button: it is shown
    reconcile();
    return true;
}

void dokktaskbar::takeCarrierFromAnUnsureContactList(HWND shown)
{
    // A tabbed window shown has its button for certain: it takes the group's
    // badge from a contact list whose button dokk cannot be sure of.
    if (shown != books.window(ContactListWindow) && carrier == books.window(ContactListWindow) &&
        !contactListButtonKnown)
        carrier = nullptr;
}

void dokktaskbar::windowShown(HWND handle, bool shown)
{
    if (!handle || !books.knows(handle) || shown)
        return; // a window shown hears of its button later
    ++changes;
    hidden.insert(handle);
    applied.remove(handle); // its overlay went with its button
    reconcile();
}

void dokktaskbar::scaleChanged(HWND handle)
{
    if (!handle)
        return;
    ++changes;
    overlaySizes.remove(handle); // asked at its next badge, shown or not
    // A badge it carries is drawn again even at the size it had: Windows
    // may have scaled the old picture for the new DPI.
    if (applied.contains(handle)) {
        qCDebug(dokkLog) << "window" << handle << "has another scaling: its badge is drawn again";
        resend.insert(handle);
    }
    reconcile();
}

void dokktaskbar::taskbarSettingsChanged(HWND handle)
{
    // Windows ignores overlays while it hides them, and may have dropped
    // those set before; whether buttons are combined decides what a count
    // says. Every top-level window hears of the change, so each puts back
    // its own badge.
    ++changes;
    settings = TaskbarSettings::read(build);
    forgetSystemOverlaySizes();
    if (handle && applied.contains(handle)) {
        qCDebug(dokkLog) << "the taskbar settings changed: the badge of window" << handle << "goes back on";
        resend.insert(handle);
    }
    reconcile();
}

void dokktaskbar::readTaskbarSettings()
{
    ++changes;
    settings = TaskbarSettings::read(build);
    reconcile();
}

void dokktaskbar::showContactListButton(int kind, bool show)
{
    const HWND handle = books.window(kind);
    if (!handle)
        return;
    ++changes;
    const HRESULT result = show ? taskbarList->AddTab(handle) : taskbarList->DeleteTab(handle);
    if (FAILED(result)) {
        warnShellFailure(show ? "AddTab" : "DeleteTab", handle, result);
        return;
    }
    if (kind == ContactListWindow) {
        contactListButtonShown = show;
        contactListButtonKnown = true;
    }
    // A button added is made anew, with no overlay; one taken away took its
    // overlay with it.
    if (show)
        resend.insert(handle);
    else
        applied.remove(handle);
    reconcile();
}

void dokktaskbar::tabAlerted(const TabItem& item)
{
    ++changes;
    const int kind = books.alert(item);
    if (!kind)
        return; // no open window can show it
    // Every badge comes after an alert: its form is known from here on.
    if (pendingCountShown)
        countShown = std::exchange(pendingCountShown, nullptr)();
    if (pendingTexts)
        std::exchange(pendingTexts, nullptr)();
    alertedWindow = books.window(kind);
    reconcile();
}

void dokktaskbar::tabSeenOrClosed(const TabItem& item)
{
    ++changes;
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
    ++changes;
    countShown = shown;
    reconcile();
}

void dokktaskbar::clearBadges()
{
    ++changes;
    QVector<HWND> carrying = applied.keys().toVector();
    std::sort(carrying.begin(), carrying.end()); // the same order of requests every time
    for (HWND handle : carrying) {
        const HRESULT result = taskbarList->SetOverlayIcon(handle, nullptr, nullptr);
        if (FAILED(result))
            warnShellFailure("SetOverlayIcon", handle, result);
    }
    applied.clear();
    resend.clear();
}

void dokktaskbar::forgetSystemOverlaySizes()
{
    if (!overlaySizer.perWindow())
        overlaySizes.clear();
}

bool dokktaskbar::hasButton(HWND handle) const
{
    return !hidden.contains(handle) && (handle != books.window(ContactListWindow) || contactListButtonShown);
}

int dokktaskbar::overlaySizeOf(HWND handle)
{
    const auto kept = overlaySizes.constFind(handle);
    return kept != overlaySizes.constEnd() ? kept.value() : overlaySizer.forWindow(handle);
}

void dokktaskbar::reconcile()
{
    // No tab alerted and no badge set: nothing to plan, nothing to read.
    if (books.total() == 0 && applied.isEmpty()) {
        resend.clear();
        return;
    }
    for (int pass = 0; pass < kMostPasses; ++pass) {
        const quint64 booksBefore = changes;
        BadgeRules rules;
        rules.countShown = countShown;
        rules.combined = taskbarSettings().combined;
        rules.hasButton = [this](HWND handle) { return hasButton(handle); };
        QVarLengthArray<PlannedBadge, 8> work;
        for (const PlannedBadge& planned : planBadges(books, rules, &carrier))
            work.append(planned);
        // What dokk set on windows the books no longer give a badge to.
        QVarLengthArray<HWND, 8> others;
        for (auto it = applied.constBegin(); it != applied.constEnd(); ++it)
            if (std::none_of(work.cbegin(), work.cend(),
                             [&](const PlannedBadge& p) { return p.window == it.key(); }))
                others.append(it.key());
        std::sort(others.begin(), others.end());
        for (HWND handle : others)
            work.append({handle, Badge::none()});
        // The button that shows the last alert's tab gets its badge again.
        if (alertedWindow) {
            if (HWND showing = rules.combined ? carrier : alertedWindow)
                resend.insert(showing);
            alertedWindow = nullptr;
        }

        QIcon hostIcon;
        bool hostIconFetched = false;
        Outcome outcome = Outcome::Done;
        for (const PlannedBadge& planned : work) {
            outcome = apply(planned, hostIcon, hostIconFetched);
            if (outcome != Outcome::Done)
                break;
        }
        if (outcome == Outcome::ControllerGone)
            return;
        if (outcome == Outcome::Done && changes == booksBefore)
            break;
    }
}

dokktaskbar::Outcome dokktaskbar::apply(const PlannedBadge& planned, QIcon& hostIcon, bool& hostIconFetched)
{
    const HWND handle = planned.window;
    const auto set = applied.constFind(handle);
    if (!planned.badge.shows()) {
        if (set == applied.constEnd())
            return Outcome::Done;
        const HRESULT result = taskbarList->SetOverlayIcon(handle, nullptr, nullptr);
        if (FAILED(result))
            warnShellFailure("SetOverlayIcon", handle, result); // tried again at the next change
        else
            applied.remove(handle);
        return Outcome::Done;
    }
    const int size = overlaySizeOf(handle);
    if (set != applied.constEnd() && set->badge == planned.badge && set->size == size &&
        !resend.contains(handle))
        return Outcome::Done;

    HICON icon = nullptr;
    if (planned.badge.form == Badge::Form::HostIcon) {
        // The host's icon is fetched for every badge of its picture: its key
        // tells whether the picture kept for it still holds.
        if (!hostIconFetched) {
            HostCall call{hostCalls};
            hostCalls = &call;
            const quint64 booksBefore = changes;
            hostIcon = kavor_sdk_0_2::iconFromHost(QStringLiteral("message"));
            // The host detached or deleted dokk from inside its own call:
            // nothing of this one may be done, no badge without its controller.
            if (call.controllerGone)
                return Outcome::ControllerGone;
            hostCalls = call.outer;
            hostIconFetched = true;
            // It changed the books meanwhile (an option switched, a tab
            // read): the badges follow them as they are now.
            if (changes != booksBefore)
                return Outcome::BooksChanged;
        }
        icon = icons.hostIcon(hostIcon, size);
    } else {
        icon = icons.countedBadge(planned.badge.count, size);
    }
    if (!icon) {
        // No picture to show: the badge already there is still right, and
        // one to set again (a button made anew) is tried at the next change.
        if (planned.badge.form == Badge::Form::Count)
            qCWarning(dokkLog) << "cannot make the counted badge of" << planned.badge.count << "at" << size
                               << "px";
        else if (hostIcon.isNull())
            qCWarning(dokkLog) << "the host has no \"message\" icon for the badge";
        else
            qCWarning(dokkLog) << "cannot make a" << size << "px overlay icon of the host's \"message\" icon";
        return Outcome::Done;
    }
    const wchar_t* text =
        planned.badge.form == Badge::Form::Count ? texts.count(planned.badge.count) : texts.message();
    const HRESULT result = taskbarList->SetOverlayIcon(handle, icon, text); // the icon stays the cache's
    if (FAILED(result)) {
        warnShellFailure("SetOverlayIcon", handle, result);
        return Outcome::Done;
    }
    applied.insert(handle, Applied{planned.badge, size});
    resend.remove(handle);
    // The size stays the window's from its first badge drawn until Windows
    // tells of a new scaling.
    overlaySizes.insert(handle, size);
    return Outcome::Done;
}
