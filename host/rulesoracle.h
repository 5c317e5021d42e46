// SPDX-License-Identifier: MIT

// The rules oracle: what every taskbar button must show, derived from what
// the host told dokk and what Windows' settings are, by the rules of "What
// each taskbar button shows" in docs/behaviour.md alone. It reads nothing of
// dokk's state and calls none of its code: it is held against the simulated
// Windows after every line, and never edited to agree with dokk.
#pragma once

#include "host/hostwindows.h"

#include "platform/winsim.h"

#include <QImage>
#include <QLocale>
#include <QString>
#include <QStringList>

class QWidget;

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// A tab as the host hands it over: its item type and its three texts, as given.
struct HostTab
{
    quint8 type = 0;
    QString text1, text2, text3;
    bool operator<(const HostTab& other) const
    {
        return std::tie(type, text1, text2, text3) <
               std::tie(other.type, other.text1, other.text2, other.text3);
    }
};

// What the host has told dokk since it last attached, booked by the rules of
// "The tabs": which of its windows are open, and the unseen tabs each holds.
class TabBooks
{
public:
    void clear() { *this = TabBooks(); }
    // "...WindowCreated" (or "ContactList/Loaded"), with the window's handle.
    void windowOpened(HostWindowName window, HWND handle);
    void windowClosed(HostWindowName window); // "...WindowDeleted": its tabs go with it
    // "TabAlert": the common window while one is open, else the chats window
    // (a chat) or the conferences window (a conference), while that is open;
    // else nowhere.
    void alert(const HostTab& tab);
    void read(const HostTab& tab);           // activated or closed: out of every window
    void layersReported() { layers = true; } // "Core/Layers/Initialized"

    std::set<HostTab> tabsIn(HWND handle) const; // each tab once
    std::set<HostTab> allTabs() const;           // every tab kavor holds, each once
    bool knows(HWND handle) const;               // a window dokk was told of and not told is gone
    // The windows that took an alert since the last look.
    std::set<HWND> takeAlerted();
    // Whether dokk was told of a window, opened or closed, since the last look.
    bool takeWindowTold();
    bool layersSeen() const { return layers; }
    HWND contactList() const;

private:
    bool layers = false;
    std::map<HostWindowName, HWND> open;
    std::map<HostWindowName, std::set<HostTab>> tabs;
    std::set<HWND> alerted;
    bool told = false;
};

// What a button must show.
struct WantedBadge
{
    enum class Form { None, Message, Count };
    Form form = Form::None;
    int count = 0; // for Count: the number of tabs
    // The host's icon shows the same for one tab as for many.
    bool operator==(const WantedBadge& other) const
    {
        return form == other.form && (form != Form::Count || count == other.count);
    }
    bool operator!=(const WantedBadge& other) const { return !(*this == other); }
};

// A window that has a taskbar button (on whichever desktop), and whether the
// taskbar that decides for it combines: the main one, when it shows the
// window's button, else the window's own monitor's.
struct WindowWithButton
{
    HWND window = nullptr;
    bool combinedDecides = true;
};

// The heart of it: what each window with a button must carry, from the
// host's truth and the taskbar settings Explorer applied. A button of one
// window shows what that window carries; a combined group shows one of the
// badges its windows carry (nothing only while none carries one).
std::map<HWND, WantedBadge> wantedBadges(const TabBooks& books, bool attached, bool counting,
                                         bool overlaysHidden, const std::vector<WindowWithButton>& windows);

class RulesOracle
{
public:
    // The host's truth at a line's end.
    struct Host
    {
        TabBooks* books = nullptr;   // the windows alerted are taken from it
        bool attached = false;       // attached and not detached since
        bool counting = false;       // "Show the number of unread chats on the badge"
        bool showContactList = true; // "Show contact list on the taskbar"
        QLocale language;            // the host's interface language
        // The host's "message" picture at a size; null when it has none.
        std::function<QImage(int size)> messagePicture;
        // A Windows 10 that lacks one of its per-window DPI functions.
        bool dpiFunctionMissing = false;
        // The line made buttons anew, changed Explorer's settings or hid a
        // window: a badge that could not be made then leaves its button bare.
        bool buttonsRemade = false;
        // The line had Explorer read its settings: it restarted, the user
        // changed one (broadcast), or the Windows version changed.
        bool explorerRead = false;
        // The line set the Windows version, as at a boot, the same or another.
        bool windowsSet = false;
        std::function<QString(HWND)> windowName; // as failures name a button's windows
        // The line handed dokk's filters WM_SETTINGCHANGE or
        // "TaskbarButtonCreated", at each of which dokk reads the settings.
        bool settingsHeard = false;
        // A settings page the line made: whether it showed its line on why
        // Windows hides badges; none when the line made no page.
        std::optional<bool> pageHint;
        // The settings page the host keeps on show, if any.
        const QWidget* settingsPage = nullptr;
        // The Windows calls the line made.
        std::vector<winsim::Call> calls;
    };

    void reset();
    // What every button of the simulated Windows shows against the rules: one
    // text for each that shows otherwise, naming the button.
    QStringList check(const Host& host);
    // The settings page's line, when the host made a page (`Host::pageHint`),
    // against the rules as the last check left them: one text when it shows
    // otherwise. check() judges it too.
    QStringList checkPageHint(const Host& host) const;

private:
    struct Seen
    {
        std::optional<winsim::IconImage> overlay;
        std::optional<std::wstring> description;
        bool message = false; // it was taken for the host's icon
        bool operator==(const Seen& other) const;
    };
    QString describe(const Seen& seen) const;
    // Which windows' own overlays are the host's icon, as it is or as it was
    // when they were given it.
    void rememberHostIcons(const Host& host, const std::set<HWND>& setAgain, bool couldNotSetAgain);
    QStringList checkButtons(const Host& host);
    // What the rules say beyond the buttons: the page on show speaks the
    // host's language; a library comes from the system's folder alone.
    static QStringList checkPageAndLibraries(const Host& host);

    // A window's button on one monitor's taskbar.
    using Place = std::pair<std::string, HWND>;
    std::map<Place, Seen> shownBefore;                      // what the button carrying each window showed
    std::map<Place, std::vector<WantedBadge>> wantedBefore; // and what it could show by the rules
    std::map<Place, Seen> kept;                             // what a button may keep until the next change
    std::map<HWND, winsim::IconImage> hostIconOf;           // a window's overlay that is the host's icon
    std::map<HWND, Seen> ownBefore;                         // each window's own overlay, as the shell kept it
    // A window's own overlay that stayed as it was through a line where
    // Windows failed or the host had no picture, until the next change.
    std::map<HWND, Seen> ownKept;
    std::set<HWND> withButtonsBefore; // the windows that had buttons
    std::map<HWND, int> scalesBefore; // and the scaling of each
    std::set<int> primaryScales;      // the system's scalings since dokk attached
    bool attachedBefore = false;
    std::pair<int, unsigned long> versionAtAttach; // and its build
    bool versionChanged = false;                   // under dokk, since it attached
    int failuresBefore = 0;
    // A button was made while the registry held values Explorer had not
    // read: dokk may follow them, the taskbar does not, until Explorer reads.
    bool settingsUnsettled = false;
    // Whether Windows hid badges when dokk last read its settings, and
    // whether that is known: it is not after a read while Explorer had not
    // read the registry.
    bool hiddenAsRead = false;
    bool hiddenKnown = false;
};
