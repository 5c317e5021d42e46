// SPDX-License-Identifier: MIT

#include "tests/fuzz/badgemodel.h"
#include "tests/fuzz/modelevents.h"

#include "host/hostpluginsystem.h"
#include "sdk/hostevent.h"

#include <QWidget>

#include <algorithm>
#include <array>

namespace {

// The first event, in subscription order, whose id the plugin was given.
const model::Event* eventOf(const HostPluginSystem& system, quint16 id)
{
    std::array<int, model::eventCount> ids;
    ids.fill(-1);
    for (const auto& subscription : system.subscriptions())
        for (int row = 0; row < model::eventCount; ++row)
            if (subscription.eventName == QLatin1String(model::events[row].name))
                ids[row] = subscription.id;
    for (int row = 0; row < model::eventCount; ++row)
        if (ids[row] == id)
            return &model::events[row];
    return nullptr;
}

} // namespace

void BadgeModel::reset()
{
    *this = BadgeModel();
}

void BadgeModel::drawBadge(HWND window, int shown)
{
    Shown& on = shownOn[window];
    on.badge = shown;
    if (shown) {
        on.size = sizeFor(window);
        on.icon = shown == kMessage ? messageIcon : 0;
        owned.insert(window);
    } else {
        owned.erase(window);
    }
    if (!calls.empty() && calls.back().overlay && calls.back().window == window)
        calls.back().badge = on;
}

int BadgeModel::sizeFor(HWND window)
{
    if (auto kept = keptSizes.find(window); kept != keptSizes.end())
        return kept->second;
    const int percent = perWindow ? shell.scaleOf(window) : shell.primaryScale();
    const int size = 16 * percent / 100; // 16, 20, 24, 28 or 32 px
    if (window) { // a badge for no window has no DPI to keep
        keptSizes.emplace(window, size);
        keptThisLine.insert(window);
    }
    return size;
}

std::vector<HWND> BadgeModel::windowsDrawnOn() const
{
    std::vector<HWND> drawnOn;
    for (const auto& entry : shownOn)
        drawnOn.push_back(entry.first);
    return drawnOn;
}

BadgeModel::Shown BadgeModel::shown(HWND window) const
{
    auto found = shownOn.find(window);
    return found != shownOn.end() ? found->second : Shown();
}

void BadgeModel::attached(bool result, bool countShown, bool perWindowDpi)
{
    if (!result)
        return; // refused, unconnected, or a second attach: what was in force stays
    attachedNow = true;
    layersSeen = false;
    windows.clear();
    tabs.clear();
    owned.clear(); // a new controller knows of no badge drawn before
    keptSizes.clear();
    counting = countShown;
    perWindow = perWindowDpi;
    combined = shell.combined();
}

void BadgeModel::detached()
{
    if (!attachedNow)
        return;
    for (int kind : kindsWithTabs())
        if (windowOf(kind)) // nothing to take off a window it never had
            setBadge(kind, false);
    attachedNow = false;
    windows.clear();
    tabs.clear();
    owned.clear();
    keptSizes.clear();
}

void BadgeModel::settingsStored(bool optionShown, bool countShown)
{
    if (!attachedNow)
        return;
    applyOption(optionShown);
    showCounts(countShown);
}

void BadgeModel::profileChanged(bool countShown)
{
    if (attachedNow)
        showCounts(countShown);
}

void BadgeModel::showCounts(bool shown)
{
    if (shown == counting)
        return;
    counting = shown;
    // Every badge shown is drawn again in the new form; none comes or goes.
    redrawBadges({});
}

QList<int> BadgeModel::kindsWithTabs() const
{
    QList<int> kinds = tabs.keys();
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

void BadgeModel::expectCall(const char* function, HWND window, bool badge)
{
    Call call;
    call.window = window;
    call.overlay = qstrcmp(function, "SetOverlayIcon") == 0;
    call.present = qstrcmp(function, "AddTab") == 0;
    call.text =
        QStringLiteral("%1(%2)").arg(QLatin1String(function)).arg(reinterpret_cast<quintptr>(window), 0, 16);
    if (call.overlay)
        call.text += badge ? QStringLiteral(" badge") : QStringLiteral(" clear");
    calls.push_back(call);
}

void BadgeModel::badgeNotDrawn(HWND window, const Shown& before)
{
    shownOn[window] = before;
    if (!before.badge)
        owned.erase(window);
    // The plugin keeps a size from a badge drawn: one first asked for this
    // badge is not kept.
    if (keptThisLine.erase(window))
        keptSizes.erase(window);
}

std::vector<BadgeModel::Call> BadgeModel::takeCalls()
{
    keptThisLine.clear();
    std::vector<Call> taken;
    taken.swap(calls);
    return taken;
}

int BadgeModel::unread(int kind) const
{
    const HWND window = windowOf(kind);
    // One combined button: every badge on a window says how many in all.
    if (window && counting && combined)
        return total();
    if (!window || !counting)
        return tabs.value(kind).size();
    QSet<Tab> together;
    for (auto it = windows.constBegin(); it != windows.constEnd(); ++it)
        if (it.value() == window)
            together.unite(tabs.value(it.key()));
    return together.size();
}

int BadgeModel::total() const
{
    QSet<Tab> all;
    for (const QSet<Tab>& held : tabs)
        all.unite(held);
    return all.size();
}

void BadgeModel::redrawBadges(std::set<HWND> drawn)
{
    for (int kind : kindsWithTabs())
        if (HWND window = windowOf(kind);
            window && owned.count(window) && drawn.insert(window).second && drawable(badgeOf(kind))) {
            expectCall("SetOverlayIcon", window, true);
            drawBadge(window, badgeOf(kind));
        }
}

void BadgeModel::applyOption(bool shown)
{
    if (HWND list = windowOf(ContactList))
        expectCall(shown ? "AddTab" : "DeleteTab", list, false);
}

void BadgeModel::setBadge(int kind, bool on)
{
    // A kind without a window still gets its request, on no window at all.
    const HWND window = windowOf(kind);
    const int badge = !on ? 0 : counting ? unread(kind) : kMessage;
    if (!drawable(badge))
        return;
    expectCall("SetOverlayIcon", window, on);
    if (window)
        drawBadge(window, badge);
}

void BadgeModel::delivered(const HostPluginSystem& system, const kavor_sdk_0_2::HostEvent& event,
                           bool iconFailed, bool storedOption)
{
    if (!attachedNow)
        return;
    const model::Event* which = eventOf(system, event.id);
    if (!which)
        return;
    void* first = event.args.isEmpty() ? nullptr : event.args.first();
    const bool readsFirst = which->takes != model::Takes::Nothing;
    if (readsFirst && (event.args.isEmpty() || (!first && which->takes != model::Takes::Handle)))
        return; // a host that broke its own convention: nothing to act on

    auto created = [&](int kind) {
        windows[kind] = reinterpret_cast<HWND>(static_cast<QWidget*>(first)->winId());
    };
    auto forget = [&](int kind) { // the plugin forgets a window no kind has
        const HWND old = windowOf(kind);
        windows[kind] = nullptr;
        if (old && std::find(windows.cbegin(), windows.cend(), old) == windows.cend()) {
            owned.erase(old);
            keptSizes.erase(old);
        }
    };
    auto deleted = [&](int kind) {
        forget(kind);
        tabs.remove(kind);
    };
    auto tabEvent = [&](bool alert) {
        const auto* item = static_cast<const kavor_sdk_0_2::TabItem*>(first);
        Tab tab = QString::number(item->itemType);
        for (const QString* text : {&item->text1, &item->text2, &item->text3})
            tab += QLatin1Char('|') + QString::number(text->size()) + QLatin1Char(':') + *text;
        int kind = 0;
        if (windowOf(Common))
            kind = Common;
        else if (item->itemType == 2)
            kind = Confs;
        else if (item->itemType == 34)
            kind = Chats;
        const bool totals = counting && combined;
        const int totalBefore = total();
        if (alert) {
            if (!kind)
                return;
            tabs[kind].insert(tab);
            if (!iconFailed)
                setBadge(kind, true);
            if (totals && total() != totalBefore)
                redrawBadges({windowOf(kind)}); // whichever the one button shows says it
            return;
        }
        // Every kind the reading changes, in the order of kinds: where two
        // share a window, the last one's word stands.
        QList<int> changed;
        for (int held : tabs.keys())
            if (tabs[held].remove(tab)) {
                if (tabs[held].isEmpty())
                    tabs.remove(held);
                if (!tabs.contains(held) || counting)
                    changed << held;
            }
        if (kind && !tabs.contains(kind) && !changed.contains(kind))
            changed << kind;
        std::sort(changed.begin(), changed.end());
        std::set<HWND> drawn;
        for (int each : changed) {
            setBadge(each, tabs.contains(each));
            drawn.insert(windowOf(each));
        }
        if (totals && total() != totalBefore)
            redrawBadges(drawn);
    };

    switch (which->does) {
    case model::Does::Layers:
        layersSeen = true;
        applyOption(storedOption);
        break;
    case model::Does::Created:
        created(which->kind);
        break;
    case model::Does::Deleted:
        deleted(which->kind);
        break;
    case model::Does::TabAlert:
        tabEvent(true);
        break;
    case model::Does::TabRead:
        tabEvent(false);
        break;
    case model::Does::ContactList:
        if (!first)
            forget(ContactList);
        windows[ContactList] = static_cast<HWND>(first);
        if (layersSeen)
            applyOption(storedOption);
        break;
    }
}

void BadgeModel::explorerRestarted(const std::vector<HWND>& reached, bool storedOption)
{
    // The shell's doing: new buttons, no overlays, on the windows it has (a
    // handle the host made up has neither).
    for (HWND window : reached) {
        shownOn[window] = Shown();
        owned.erase(window);
    }
    for (HWND window : reached)
        toldOfButton(window, storedOption);
}

void BadgeModel::putBack(HWND window)
{
    for (int kind : kindsWithTabs())
        if (windowOf(kind) == window) {
            if (drawable(badgeOf(kind))) {
                expectCall("SetOverlayIcon", window, true);
                drawBadge(window, badgeOf(kind));
            }
            return;
        }
}

void BadgeModel::toldOfButton(HWND window, bool storedOption)
{
    if (!attachedNow)
        return;
    owned.erase(window); // a button made anew carries nothing of dokk's
    // What the plugin puts back on a window that hears its button was made.
    putBack(window);
    if (window == windowOf(ContactList) && layersSeen)
        applyOption(storedOption);
}

void BadgeModel::dpiChanged(HWND window)
{
    keptSizes.erase(window); // asked again at its next badge
    if (attachedNow && window && owned.count(window))
        putBack(window);
}

void BadgeModel::settingChanged(HWND window)
{
    if (!attachedNow)
        return;
    // Read again by whichever window hears it first; the count each badge
    // says follows. Explorer tells every window, so each puts back its own,
    // in the order told: Windows ignored what was set while it hid overlays,
    // and dropped what it held before.
    combined = shell.combined();
    // Where Windows answers only the system's DPI, a change of it comes as a
    // settings change: every size kept is asked again.
    if (!perWindow)
        keptSizes.clear();
    if (!window)
        return;
    owned.erase(window);
    putBack(window);
}

void BadgeModel::windowCreated(HWND window)
{
    shownOn.erase(window);
    owned.erase(window);
}

void BadgeModel::windowDestroyed(HWND window)
{
    shownOn.erase(window);
    owned.erase(window);
}
