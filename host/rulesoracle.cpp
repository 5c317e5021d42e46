// SPDX-License-Identifier: MIT

#include "host/rulesoracle.h"

#include "host/readerwords.h"
#include "host/taskbarview.h"

#include "sdk/hostevent.h"

#include <QCheckBox>

#include <algorithm>

void TabBooks::windowOpened(HostWindowName window, HWND handle)
{
    open[window] = handle;
    told = true;
}

void TabBooks::windowClosed(HostWindowName window)
{
    open.erase(window);
    tabs.erase(window);
    told = true;
}

void TabBooks::alert(const HostTab& tab)
{
    auto isOpen = [this](HostWindowName window) { return open.count(window) && open.at(window); };
    std::optional<HostWindowName> in;
    if (isOpen(HostWindowName::Common))
        in = HostWindowName::Common;
    else if (tab.type == kavor_sdk_0_2::TabItem::ChatItem && isOpen(HostWindowName::Chats))
        in = HostWindowName::Chats;
    else if (tab.type == kavor_sdk_0_2::TabItem::ConferenceItem && isOpen(HostWindowName::Confs))
        in = HostWindowName::Confs;
    if (!in)
        return; // no open window can hold it: booked nowhere
    tabs[*in].insert(tab);
    alerted.insert(open.at(*in));
}

void TabBooks::read(const HostTab& tab)
{
    for (auto it = tabs.begin(); it != tabs.end();)
        it = it->second.erase(tab) && it->second.empty() ? tabs.erase(it) : std::next(it);
}

std::set<HostTab> TabBooks::tabsIn(HWND handle) const
{
    std::set<HostTab> held;
    for (const auto& [window, each] : tabs)
        if (open.count(window) && open.at(window) == handle)
            held.insert(each.begin(), each.end());
    return held;
}

std::set<HostTab> TabBooks::allTabs() const
{
    std::set<HostTab> held;
    for (const auto& each : tabs)
        held.insert(each.second.begin(), each.second.end());
    return held;
}

bool TabBooks::knows(HWND handle) const
{
    return handle && std::any_of(open.begin(), open.end(),
                                 [handle](const auto& each) { return each.second == handle; });
}

HWND TabBooks::contactList() const
{
    const auto found = open.find(HostWindowName::ContactList);
    return found != open.end() ? found->second : nullptr;
}

bool TabBooks::takeWindowTold()
{
    return std::exchange(told, false);
}

std::set<HWND> TabBooks::takeAlerted()
{
    std::set<HWND> taken;
    taken.swap(alerted);
    return taken;
}

std::map<HWND, WantedBadge> wantedBadges(const TabBooks& books, bool attached, bool counting,
                                         bool overlaysHidden, const std::vector<WindowWithButton>& windows)
{
    auto badgeOf = [counting](const std::set<HostTab>& tabs) {
        WantedBadge badge;
        if (!tabs.empty()) {
            badge.form = counting ? WantedBadge::Form::Count : WantedBadge::Form::Message;
            badge.count = int(tabs.size());
        }
        return badge;
    };
    // The tabs no window with a button holds: those of windows in the tray.
    std::set<HostTab> withoutButton = books.allTabs();
    for (const WindowWithButton& each : windows)
        for (const HostTab& tab : books.tabsIn(each.window))
            withoutButton.erase(tab);
    std::map<HWND, WantedBadge> wanted;
    for (const WindowWithButton& each : windows) {
        // Detached, dokk shows nothing; while Windows hides badges, nothing
        // shows; a window dokk was not told of carries nothing.
        if (!attached || overlaysHidden || !books.knows(each.window)) {
            wanted[each.window] = WantedBadge();
            continue;
        }
        // Combined: every window carries the badge of every tab kavor holds.
        // Separate: each its own tabs, and the contact list those of the
        // windows that have no button besides.
        if (each.combinedDecides) {
            wanted[each.window] = badgeOf(books.allTabs());
            continue;
        }
        std::set<HostTab> carried = books.tabsIn(each.window);
        if (each.window == books.contactList())
            carried.insert(withoutButton.begin(), withoutButton.end());
        wanted[each.window] = badgeOf(carried);
    }
    return wanted;
}

namespace {

bool sameBitmap(const winsim::Bitmap& a, const winsim::Bitmap& b)
{
    return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel && a.bits == b.bits;
}

bool samePicture(const std::optional<winsim::IconImage>& a, const std::optional<winsim::IconImage>& b)
{
    if (!a || !b)
        return !a && !b;
    if (a->width != b->width || a->height != b->height || !sameBitmap(a->mask, b->mask) ||
        bool(a->color) != bool(b->color))
        return false;
    return !a->color || sameBitmap(*a->color, *b->color);
}

QString wantedText(const WantedBadge& badge, const readerwords::Language& words, const QString& sizes);

// "X", or "X or Y" where a combined group may show either.
QString wantedText(const std::vector<WantedBadge>& options, const readerwords::Language& words,
                   const QString& sizes)
{
    QStringList texts;
    for (const WantedBadge& badge : options)
        if (!texts.contains(wantedText(badge, words, sizes)))
            texts << wantedText(badge, words, sizes);
    return texts.join(QLatin1String(" or "));
}

// The taskbar that decides for a window: the main one where it shows the
// window's button, else the window's own monitor's.
bool combinedDecides(HWND window)
{
    const bool ownOnly = winsim::taskbarOnEveryMonitor() && winsim::otherTaskbarsShow() == 2;
    const std::string monitor = winsim::monitorOf(window);
    if (!ownOnly || monitor == winsim::monitors().front())
        return winsim::buttonsCombined();
    return winsim::taskbarCombined(monitor);
}

// What a place held: its own entry, else the window's on another taskbar.
template <typename Value>
const Value* atOrElsewhere(const std::map<std::pair<std::string, HWND>, Value>& book,
                           const std::pair<std::string, HWND>& place)
{
    if (const auto found = book.find(place); found != book.end())
        return &found->second;
    for (const auto& [other, value] : book)
        if (other.second == place.second)
            return &value;
    return nullptr;
}

// What a window's button showed: at this place, else on any other taskbar.
template <typename Value>
std::vector<const Value*> seenOf(const std::map<std::pair<std::string, HWND>, Value>& book,
                                 const std::pair<std::string, HWND>& place)
{
    std::vector<const Value*> found;
    if (const auto here = book.find(place); here != book.end())
        return {&here->second};
    for (const auto& [other, value] : book)
        if (other.second == place.second)
            found.push_back(&value);
    return found;
}

// What a button of these windows may show: what its one window carries, or,
// for a group, what one of them carries, nothing only while none carries one.
std::vector<WantedBadge> optionsFor(const std::vector<HWND>& windows,
                                    const std::map<HWND, WantedBadge>& carried)
{
    std::vector<WantedBadge> options;
    for (HWND window : windows) {
        const auto found = carried.find(window);
        const WantedBadge badge = found != carried.end() ? found->second : WantedBadge();
        if (badge.form != WantedBadge::Form::None &&
            std::find(options.begin(), options.end(), badge) == options.end())
            options.push_back(badge);
    }
    if (options.empty())
        options.push_back(WantedBadge());
    return options;
}

QString wantedText(const WantedBadge& badge, const readerwords::Language& words, const QString& sizes)
{
    switch (badge.form) {
    case WantedBadge::Form::None:
        return QStringLiteral("none");
    case WantedBadge::Form::Message:
        return QStringLiteral("the host's icon at %1 px, \"%2\"").arg(sizes, words.unreadMessages);
    case WantedBadge::Form::Count:
        return QStringLiteral("the picture of count %1 at %2 px, \"%3\"")
            .arg(badge.count > 9 ? QStringLiteral("9+") : QString::number(badge.count), sizes,
                 readerwords::countedText(words, badge.count));
    }
    return QString();
}

// A picture Windows makes: a badge's form, its count as drawn ("9+" for
// ten and more), at a size. Every window that carries that badge at that
// size would show the same one.
using Picture = std::tuple<WantedBadge::Form, int, int>;

// Whether as many failed pictures as Windows failed to make can account for
// every button that kept what it showed: each button is listed with the
// pictures it would show, and one of them must be among those that failed.
bool failedPicturesCover(int failures, const std::set<std::set<Picture>>& keptButtons,
                         const std::set<Picture>& failed = {})
{
    // Buttons that would show the same pictures (a window's on several
    // taskbars) count once; as many failures as buttons explain them all.
    if (failed.empty() && int(keptButtons.size()) <= failures)
        return true;
    const auto unexplained =
        std::find_if(keptButtons.begin(), keptButtons.end(), [&failed](const std::set<Picture>& would) {
            return std::none_of(would.begin(), would.end(),
                                [&failed](const Picture& picture) { return failed.count(picture) > 0; });
        });
    if (unexplained == keptButtons.end())
        return true;
    if (int(failed.size()) >= failures)
        return false;
    return std::any_of(unexplained->begin(), unexplained->end(), [&](const Picture& picture) {
        std::set<Picture> more = failed;
        more.insert(picture);
        return failedPicturesCover(failures, keptButtons, more);
    });
}

} // namespace

bool RulesOracle::Seen::operator==(const Seen& other) const
{
    return samePicture(overlay, other.overlay) && description == other.description;
}

void RulesOracle::reset()
{
    *this = RulesOracle();
}

QString RulesOracle::describe(const Seen& seen) const
{
    if (!seen.overlay)
        return QStringLiteral("none");
    const QString text = seen.description
                             ? QStringLiteral("\"%1\"").arg(QString::fromStdWString(*seen.description))
                             : QStringLiteral("no text");
    QString picture;
    if (seen.message)
        picture = QStringLiteral("the host's icon");
    for (int count = 1; picture.isEmpty() && count <= 10; ++count)
        if (overlayShows(*seen.overlay, countedBadgePicture(count, seen.overlay->width)))
            picture = QStringLiteral("the picture of count %1")
                          .arg(count > 9 ? QStringLiteral("9+") : QString::number(count));
    if (picture.isEmpty())
        picture = QStringLiteral("another picture");
    return QStringLiteral("%1 at %2x%3 px, %4")
        .arg(picture)
        .arg(seen.overlay->width)
        .arg(seen.overlay->height)
        .arg(text);
}

QStringList RulesOracle::check(const Host& host)
{
    return checkButtons(host) + checkPageAndLibraries(host);
}

QStringList RulesOracle::checkPageAndLibraries(const Host& host)
{
    QStringList problems;
    // dokk's texts are in the host's language where dokk has a catalogue
    // for it, attached or not, and English elsewhere: the page's first box
    // says "Show contact list on the taskbar" exactly when the host's
    // language is none of those.
    const auto* box = host.settingsPage
                          ? host.settingsPage->findChild<const QCheckBox*>(QStringLiteral("showCLBox"))
                          : nullptr;
    if (box) {
        const QString english = QStringLiteral("Show contact list on the taskbar");
        const QString language = host.language.name().section(QLatin1Char('_'), 0, 0);
        const bool translated = readerwords::languages().count(language) > 0;
        if ((box->text() == english) == translated)
            problems << QStringLiteral("the settings page: the rules say its texts in %1; found \"%2\"")
                            .arg(translated ? QStringLiteral("the host's language, %1").arg(language)
                                            : QStringLiteral("English"),
                                 box->text());
    }
    // A system library is loaded from the system's folder alone: by the
    // search path, a folder the program was started from could hand a
    // planted one.
    for (const winsim::Call& call : host.calls)
        if (call.function == "LoadLibraryExW" && !(call.args.at(0) & LOAD_LIBRARY_SEARCH_SYSTEM32))
            problems << QStringLiteral("%1 loaded by the search path: the rules say from the system's folder "
                                       "only (LOAD_LIBRARY_SEARCH_SYSTEM32)")
                            .arg(QString::fromStdString(call.text));
    return problems;
}

QStringList RulesOracle::checkButtons(const Host& host)
{
    const readerwords::Language& words = readerwords::wordsFor(host.language);
    const int version = winsim::windowsVersion();
    // Windows 11 is 10.0 too: its build tells it, and which of its settings count.
    const std::pair<int, unsigned long> running{version, winsim::windowsBuild()};
    const bool justAttached = host.attached && !attachedBefore;
    // Told of a window: dokk reads the settings then, and a window told
    // closed or replaced has its badge taken off.
    const bool windowTold = host.books->takeWindowTold();
    if (justAttached) {
        primaryScales.clear();
        versionAtAttach = running;
        versionChanged = false;
    }
    attachedBefore = host.attached;
    // The system's scalings since dokk attached, those of lines nobody judges
    // among them: a badge drawn then may still show.
    primaryScales.insert(winsim::displayScale());
    // A Windows version does not change under a running program: where a
    // scenario changes it while dokk is attached, the rules say nothing
    // until dokk attaches again, the version changed back or not.
    versionChanged |= host.attached && (running != versionAtAttach || host.windowsSet);
    if (host.attached && versionChanged) {
        failuresBefore =
            winsim::failuresMade(winsim::Failure::Bitmap) + winsim::failuresMade(winsim::Failure::Icon);
        rememberHostIcons(host, {}, true);
        return {};
    }
    // An attach or a button made while a value written without a broadcast
    // waits for Explorer: dokk reads the registry then, and cannot tell what
    // Explorer has read. The rules say nothing until Explorer reads its
    // settings.
    if (host.explorerRead)
        settingsUnsettled = false;
    const bool readsNow = windowTold || host.buttonsRemade || justAttached;
    if (readsNow && winsim::taskbarSettingsWaitForExplorer())
        settingsUnsettled = true;
    // What dokk last read of whether Windows hides badges, for its settings
    // page: it reads the settings at attach, when told of a window, at every
    // WM_SETTINGCHANGE and "TaskbarButtonCreated"; a change it does not hear
    // of (kavor had no window) leaves what it read.
    if (justAttached || windowTold || host.settingsHeard) {
        hiddenAsRead = winsim::overlaysHidden();
        hiddenKnown = !settingsUnsettled;
    }
    const QStringList pageProblems = checkPageHint(host);
    if (host.attached && settingsUnsettled) {
        failuresBefore =
            winsim::failuresMade(winsim::Failure::Bitmap) + winsim::failuresMade(winsim::Failure::Icon);
        rememberHostIcons(host, {}, true); // the lines nobody judges give badges too
        return pageProblems;
    }

    // Windows could not make a bitmap or an icon during the line: that many
    // buttons may keep what they showed. A host without a "message" picture
    // leaves every badge of its icon as it was.
    const int failuresNow =
        winsim::failuresMade(winsim::Failure::Bitmap) + winsim::failuresMade(winsim::Failure::Icon);
    const int failures = std::max(0, failuresNow - failuresBefore);
    failuresBefore = failuresNow;
    const bool noHostPicture = !host.messagePicture || host.messagePicture(16).isNull();

    // Every window that has a button, on whichever desktop, and what it
    // must carry by the taskbar that decides for it.
    std::vector<WindowWithButton> windows;
    std::set<HWND> withButtons;
    for (HWND window : winsim::windows())
        if (winsim::hasButton(window)) {
            windows.push_back({window, combinedDecides(window)});
            withButtons.insert(window);
        }
    // A window that lost its button during the line took its overlay with it.
    const bool buttonLost = std::any_of(withButtonsBefore.begin(), withButtonsBefore.end(),
                                        [&withButtons](HWND window) { return !withButtons.count(window); });
    withButtonsBefore = withButtons;
    const std::map<HWND, WantedBadge> carried =
        wantedBadges(*host.books, host.attached, host.counting, winsim::overlaysHidden(), windows);
    const std::set<HWND> alerted = host.books->takeAlerted();
    // An alert sets again every badge that shows its tab: on the windows
    // that carry the group's, on those that hold it, and on the contact
    // list's where it carries a tray window's.
    std::set<HWND> setAgain = alerted;
    // Which it cannot where the host has no picture or Windows failed to
    // make one: the window keeps the badge it had.
    const bool couldNotSetAgain = noHostPicture || failures > 0;
    if (!alerted.empty())
        for (const WindowWithButton& each : windows)
            if (each.combinedDecides || (each.window == host.books->contactList() &&
                                         std::any_of(alerted.begin(), alerted.end(),
                                                     [](HWND held) { return !winsim::hasButton(held); })))
                setAgain.insert(each.window);

    // Every button of every taskbar, on the desktop in use, with what it may
    // show by the rules.
    struct Judged
    {
        std::string monitor;
        bool main = false;
        winsim::Button button;
        std::vector<WantedBadge> options;
    };
    std::vector<Judged> judged;
    const std::vector<winsim::Taskbar> taskbars = winsim::taskbars(); // the main one first
    for (const winsim::Taskbar& taskbar : taskbars)
        for (const winsim::Button& button : taskbar.buttons)
            judged.push_back({taskbar.monitor, taskbar.monitor == taskbars.front().monitor, button,
                              optionsFor(button.windows, carried)});

    // A change by the rules (a button that must show otherwise, an alert) is
    // where dokk tries again what Windows refused before.
    // A button is known by a window it stood for before: one that joins a
    // combined button changes nothing the button must show.
    bool changed = !alerted.empty();
    std::map<Place, std::vector<WantedBadge>> wantedNow;
    for (const Judged& each : judged) {
        std::optional<std::vector<WantedBadge>> before;
        for (HWND window : each.button.windows) {
            wantedNow[{each.monitor, window}] = each.options;
            if (const auto* found = atOrElsewhere(wantedBefore, {each.monitor, window}); found && !before)
                before = *found;
        }
        changed |= before ? *before != each.options : each.options.front().form != WantedBadge::Form::None;
    }
    if (changed && failures == 0) {
        kept.clear();
        ownKept.clear();
    }

    QStringList problems = pageProblems;
    std::map<Place, Seen> shownNow;
    std::map<Place, Seen> keptNow;
    QStringList keptButtons; // those that keep what they showed since this line
    // And the pictures each of them would show: one picture Windows failed
    // to make may leave every button that would show it as it was, of one
    // window on several taskbars or of several windows that carry the badge.
    std::set<std::set<Picture>> keptPictures;
    for (const Judged& each : judged) {
        const winsim::Button& button = each.button;
        const std::vector<WantedBadge>& options = each.options;
        Seen seen{button.overlay, button.overlayDescription, false};
        auto any = [&options](WantedBadge::Form form) {
            return std::any_of(options.begin(), options.end(),
                               [form](const WantedBadge& badge) { return badge.form == form; });
        };

        // The sizes its badge may have: the small-icon size of the DPI of a
        // window it stands for, which WM_DPICHANGED tells from Windows 8.1;
        // before, the system's, which takes a new sign-in to change. Every
        // taskbar is held to the window's own size.
        std::set<int> sizes;
        auto sizeAt = [](int percent) { return 16 * percent / 100; };
        if (version >= 0xb0)
            for (HWND window : button.windows)
                sizes.insert(sizeAt(winsim::windowScale(window)));
        if (version < 0xb0 || host.dpiFunctionMissing)
            for (int percent : primaryScales)
                sizes.insert(sizeAt(percent));

        bool alertedHere = false;
        const Seen* before = nullptr;
        const Seen* keptHere = nullptr;
        // Buttons that combine into one: what it shows now may be what any
        // of them showed.
        // A button new on its taskbar (a monitor added, a setting or a desktop
        // that shows it there now) has its window's history from another: a
        // window has one overlay, whichever taskbar shows it.
        for (HWND window : button.windows) {
            alertedHere |= setAgain.count(window) > 0;
            for (const Seen* found : seenOf(shownBefore, {each.monitor, window}))
                if (!before || (!(*before == seen) && *found == seen))
                    before = found;
            for (const Seen* found : seenOf(kept, {each.monitor, window}))
                if (!keptHere || (!(*keptHere == seen) && *found == seen))
                    keptHere = found;
        }
        // The host's icon: its picture now, or, until an alert sets the badge
        // again, the one it had when the button showed it, or when one of
        // its windows was given it: every window carries a badge, each set
        // when it had to change, and a group may show any of them.
        // A picture of another shape is brought down to fit the size, its
        // shape kept: the size is its larger side.
        const int width = seen.overlay ? std::max(seen.overlay->width, seen.overlay->height) : 0;
        if (seen.overlay) {
            const QImage now = host.messagePicture ? host.messagePicture(width) : QImage();
            // Of a window the line's alert did not have to set again: a group
            // may show a window's badge that kept its picture beside one that
            // took the new one.
            const bool givenToOne =
                std::any_of(button.windows.begin(), button.windows.end(), [&](HWND window) {
                    const auto found = hostIconOf.find(window);
                    return found != hostIconOf.end() && samePicture(found->second, seen.overlay) &&
                           (!setAgain.count(window) || couldNotSetAgain);
                });
            seen.message =
                overlayShows(*seen.overlay, now) || givenToOne ||
                (!alertedHere && before && before->message && samePicture(before->overlay, seen.overlay));
        }
        // What the badge must be, at one of the sizes allowed: one of the
        // badges the rules allow it.
        auto rightAs = [&](const WantedBadge& badge, const std::set<int>& allowed) {
            switch (badge.form) {
            case WantedBadge::Form::None:
                return !seen.overlay;
            case WantedBadge::Form::Message:
                return seen.overlay && seen.message && allowed.count(width) &&
                       seen.description == std::optional<std::wstring>(words.unreadMessages.toStdWString());
            case WantedBadge::Form::Count:
                return seen.overlay && allowed.count(width) &&
                       overlayShows(*seen.overlay, countedBadgePicture(badge.count, width)) &&
                       seen.description == std::optional<std::wstring>(
                                               readerwords::countedText(words, badge.count).toStdWString());
            }
            return false;
        };
        auto rightAt = [&](const std::set<int>& allowed) {
            return std::any_of(options.begin(), options.end(),
                               [&](const WantedBadge& badge) { return rightAs(badge, allowed); });
        };
        const bool right = rightAt(sizes);
        // The sizes its windows had before the line: a badge Windows could
        // not make at the new size may show at the old one.
        std::set<int> sizesBefore;
        for (HWND window : button.windows)
            if (auto found = scalesBefore.find(window); found != scalesBefore.end())
                sizesBefore.insert(sizeAt(found->second));
        // Windows failed to make a badge: its button keeps what it showed
        // (bare, when the line made it anew, or took the overlay it showed
        // away with a window hidden, closed or let go) until the next change.
        const bool noPicture = any(WantedBadge::Form::Message) && noHostPicture;
        const bool mayKeep = !any(WantedBadge::Form::None) && (failures > 0 || noPicture);
        QStringList names;
        for (HWND window : button.windows)
            names << (host.windowName ? host.windowName(window)
                                      : QString::fromStdString(winsim::windowTitle(window)));
        const QString name = names.join(QLatin1String(", "));
        const QString where =
            each.main ? QString()
                      : QStringLiteral(" on the taskbar of %1").arg(QString::fromStdString(each.monitor));
        // What one of its windows kept as its own overlay, since a line where
        // Windows failed or on this one: a button that shows it alone now
        // (another taskbar, its group left) shows that, not what the group
        // showed.
        auto ownIn = [&](const std::map<HWND, Seen>& book) {
            return std::any_of(button.windows.begin(), button.windows.end(), [&](HWND window) {
                const auto found = book.find(window);
                return found != book.end() && found->second == seen;
            });
        };
        const bool ownKeptHere = ownIn(ownKept);
        bool keeps = false;
        if (!right && ((keptHere && *keptHere == seen) || ownKeptHere)) {
            keeps = true;
        } else if (!right && mayKeep &&
                   ((before && *before == seen) || ownIn(ownBefore) ||
                    (failures > 0 && rightAt(sizesBefore)) ||
                    (!seen.overlay && (!before || host.buttonsRemade || windowTold || buttonLost)))) {
            keeps = true;
            if (!noPicture) {
                std::set<Picture> would;
                for (const WantedBadge& badge : options)
                    for (int size : sizes)
                        would.insert({badge.form,
                                      badge.form == WantedBadge::Form::Count ? std::min(badge.count, 10) : 0,
                                      size});
                keptPictures.insert(would);
                keptButtons << name + where;
            }
        }
        for (HWND window : button.windows) {
            shownNow[{each.monitor, window}] = seen;
            if (keeps)
                keptNow[{each.monitor, window}] = seen;
        }
        if (right || keeps)
            continue;
        QStringList sizeWords;
        for (int size : sizes)
            sizeWords << QString::number(size);
        problems << QStringLiteral("the button of %1%2: the rules say %3; found %4")
                        .arg(name, where, wantedText(options, words, sizeWords.join(QLatin1String(" or "))),
                             describe(seen));
    }
    if (!failedPicturesCover(failures, keptPictures))
        problems << QStringLiteral("the buttons of %1 kept what they showed, but Windows failed to make only "
                                   "%2 picture(s): every other button gets its own")
                        .arg(keptButtons.join(QLatin1String("; ")))
                        .arg(failures);
    // A window that still has its button where no taskbar shows it now (on
    // another desktop, or a taskbar gone) keeps its history for when one
    // shows it again: its button and its overlay are still there.
    const auto carryOver = [&withButtons](auto& now, const auto& before) {
        for (const auto& [place, value] : before)
            if (withButtons.count(place.second) && !now.count(place))
                now.emplace(place, value);
    };
    carryOver(shownNow, shownBefore);
    carryOver(wantedNow, wantedBefore);
    carryOver(keptNow, kept); // emptied above where a change by the rules ended the keeping
    shownBefore = shownNow;
    scalesBefore.clear();
    for (HWND window : winsim::windows())
        scalesBefore[window] = winsim::windowScale(window);
    wantedBefore = wantedNow;
    kept = keptNow;
    // Each window's own overlay, and those that stayed as they were through
    // a line where Windows failed or the host had no picture for them: what a button
    // of that window alone may show until the next change.
    for (HWND window : winsim::windows()) {
        const Seen own{winsim::overlay(window), winsim::overlayDescription(window), false};
        const auto found = ownBefore.find(window);
        const bool unchanged = found != ownBefore.end() ? found->second == own : !own.overlay;
        const auto carries = carried.find(window);
        const bool messageDue =
            carries != carried.end() && carries->second.form == WantedBadge::Form::Message;
        if ((failures > 0 || (noHostPicture && messageDue)) && unchanged && withButtons.count(window))
            ownKept[window] = own;
        else if (const auto keptOwn = ownKept.find(window);
                 keptOwn != ownKept.end() && !(keptOwn->second == own))
            ownKept.erase(keptOwn);
    }
    ownBefore.clear();
    for (HWND window : winsim::windows())
        ownBefore[window] = Seen{winsim::overlay(window), winsim::overlayDescription(window), false};
    rememberHostIcons(host, setAgain, couldNotSetAgain);

    // The contact list's button, once the host reported its layers ready:
    // there while it is shown and the option is on, the option of the
    // profile the host last named, at once.
    const HWND list = host.books->contactList();
    if (host.attached && host.books->layersSeen() && list && winsim::isWindow(list) &&
        winsim::isShown(list) && winsim::hasButton(list) != host.showContactList)
        problems << QStringLiteral("the contact list: the rules say %1 button (\"Show contact list on the "
                                   "taskbar\" is %2); found %3")
                        .arg(host.showContactList ? QStringLiteral("its") : QStringLiteral("no"),
                             host.showContactList ? QStringLiteral("on") : QStringLiteral("off"),
                             winsim::hasButton(list) ? QStringLiteral("one") : QStringLiteral("none"));
    return problems;
}

void RulesOracle::rememberHostIcons(const Host& host, const std::set<HWND>& setAgain, bool couldNotSetAgain)
{
    // Each window's own overlay that is the host's icon: its picture now, or
    // the one it had when it was set, until an alert sets it again (which
    // it cannot where the host has no picture or Windows failed to make one:
    // the window keeps the badge it had).
    for (HWND window : winsim::windows()) {
        const std::optional<winsim::IconImage> own = winsim::overlay(window);
        const int side = own ? std::max(own->width, own->height) : 0;
        const bool now = own && host.messagePicture && overlayShows(*own, host.messagePicture(side));
        const auto found = hostIconOf.find(window);
        const bool still = own && found != hostIconOf.end() &&
                           (!setAgain.count(window) || couldNotSetAgain) && samePicture(found->second, own);
        if (now || still)
            hostIconOf[window] = *own;
        else
            hostIconOf.erase(window);
    }
}

QStringList RulesOracle::checkPageHint(const Host& host) const
{
    if (!host.pageHint)
        return {};
    bool hidden = false;
    QString because;
    if (host.attached) {
        // The settings as dokk last read them, where Explorer read them too.
        if (versionChanged || settingsUnsettled || !hiddenKnown)
            return {};
        hidden = hiddenAsRead;
        because = hidden ? QStringLiteral("Windows hid badges when dokk last read its settings")
                         : QStringLiteral("Windows showed badges when dokk last read its settings");
    } else {
        // As the registry holds them now, read as the running Windows reads
        // them: small buttons on Windows 7 to 10 (Windows 11 reads no
        // TaskbarSmallIcons), badges off on Windows 10 and 11.
        const int version = winsim::windowsVersion();
        const bool windows11 = version >= 0xc0 && winsim::windowsBuild() >= winsim::kFirstWindows11Build;
        const std::optional<DWORD> small =
            winsim::registryDword(winsim::kTaskbarSettingsKey, L"TaskbarSmallIcons");
        const std::optional<DWORD> badges =
            winsim::registryDword(winsim::kTaskbarSettingsKey, L"TaskbarBadges");
        hidden =
            (version >= 0x90 && !windows11 && small == DWORD(1)) || (version >= 0xc0 && badges == DWORD(0));
        because = hidden ? QStringLiteral("dokk is not attached, and the registry says Windows hides badges")
                         : QStringLiteral("dokk is not attached, and the registry says Windows shows badges");
    }
    if (*host.pageHint == hidden)
        return {};
    auto shown = [](bool on) { return on ? QStringLiteral("shown") : QStringLiteral("hidden"); };
    return {
        QStringLiteral("the settings page: the rules say its line \"Windows shows no badges while taskbar "
                       "buttons are small or badges are off.\" %1 (%2); found it %3")
            .arg(shown(hidden), because, shown(*host.pageHint))};
}
