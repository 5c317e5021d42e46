// SPDX-License-Identifier: MIT

#pragma once

#include "taskbar/badgebooks.h"
#include "taskbar/badgeplan.h"
#include "taskbar/badgetexts.h"
#include "taskbar/hostcallback.h"
#include "taskbar/iconcache.h"
#include "taskbar/overlaysizer.h"
#include "taskbar/taskbarsettings.h"
#include "taskbar/windowkind.h"

#include "platform/handles.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QIcon;
namespace kavor_sdk_0_2 {
struct TabItem;
}

// The one object that talks to the shell's taskbar. It keeps the books of
// what the host told it (badgebooks.h), derives from them what every window's
// overlay must be (badgeplan.h) and what the contact list's button must be
// (contactlistbutton.h), and after every change makes exactly the shell calls
// in which that differs from what it last set. There is no controller without
// the shell's object: connect() makes one that holds it, or none.
class dokktaskbar
{
public:
    // Makes the shell's taskbar object on this thread, as the host set COM up
    // there; none when Windows cannot make or initialise it.
    static std::unique_ptr<dokktaskbar> connect();
    ~dokktaskbar();
    dokktaskbar(const dokktaskbar&) = delete;
    dokktaskbar& operator=(const dokktaskbar&) = delete;

    // Records the window of a kind (null: the kind has none now, and its
    // tabs go with the window) and lets the shell's "TaskbarButtonCreated"
    // through to it, even into an elevated messenger. A contact list told
    // of after the layers gets the stored option.
    void setWindow(HWND handle, WindowKind kind);
    // The window's button was made anew (Explorer restarted, or the window
    // was shown): it has no overlay, and Explorer may have read new settings.
    // Nothing for a message that tells of no button dokk can use: a window
    // dokk does not know, or one that is not shown (the shell makes buttons
    // only for shown windows, and any program may post the message). The
    // contact list's button gets the stored option again once the layers are
    // ready.
    void restoreBadge(HWND handle);
    // WM_SHOWWINDOW: the window is about to be shown or hidden. A hidden
    // window's button goes, and its overlay with it: on separate buttons the
    // contact list's button shows its tabs. A shown one has its button once
    // "TaskbarButtonCreated" says so (restoreBadge): calls before then go
    // nowhere.
    void windowShown(HWND handle, bool shown);
    // The window has another scaling (WM_DPICHANGED): its overlay's size is
    // asked anew, and a badge it carries drawn again at that size. It may
    // be on another monitor, too.
    void scaleChanged(HWND handle);
    // Windows told the window of a move (WM_WINDOWPOSCHANGED), or every
    // window of a change of displays (null): its monitor is asked anew where
    // it decides what the window carries.
    void windowMoved(HWND handle);
    // The user's taskbar settings may have changed (WM_SETTINGCHANGE, which
    // every top-level window gets): they are read again, and the window's
    // badge goes back on, since Windows may have dropped it.
    void taskbarSettingsChanged(HWND handle);
    // The taskbar settings read again, with no window to tell: at attach,
    // once dokk hears the broadcasts of later changes.
    void readTaskbarSettings();
    // The host reported its layers ready: from here on the stored option
    // decides the contact list's button. The host's own call of the option
    // follows (showContactListButton), so this makes none.
    void setLayersReady();
    // Adds or removes the button of the kind's window, each time it is
    // called; for the contact list, books the option as read from the store,
    // which every button Windows gives the list later gets too.
    void showContactListButton(WindowKind kind, bool show);
    // The option of a profile given while attached: the contact list's
    // button follows it at once where the layers are ready, else when they
    // are (the host's report of them brings its own call).
    void followContactListOption(bool show);
    // A tab has an alert the user has not seen: booked in the window that
    // takes it, and the badge that shows it set again.
    void tabAlerted(const kavor_sdk_0_2::TabItem& item);
    // The user activated the tab, or it closed: it counts nowhere any more.
    void tabSeenOrClosed(const kavor_sdk_0_2::TabItem& item);
    // Takes off every badge dokk put on, before the controller goes: nothing
    // would clear them afterwards.
    void clearBadges();
    // Badges with the number of unread chats instead of the host's "message"
    // icon; switching draws every badge shown again in the new form.
    void setCountShown(bool shown);
    // Where the count's option comes from: read when the first alert needs
    // it, so that an attach opens no store. A setCountShown before then makes
    // the read unneeded.
    void readCountShownWhenNeeded(std::function<bool()> read);

    // Windows told of a change of its settings or its displays
    // (WM_SETTINGCHANGE, WM_DISPLAYCHANGE): where the overlay's size follows
    // the system's small icon (before Windows 10 1607), every window's is
    // asked anew at its next badge.
    void forgetSystemOverlaySizes();

    // The shell's "TaskbarButtonCreated" message.
    UINT buttonCreatedMessage() const { return buttonCreated; }
    // The user's taskbar settings as dokk last read them (read now if
    // nothing has needed them yet).
    const TaskbarSettings& taskbarSettings();
    // What must be done before the first text for screen readers is made
    // (dokk's catalogue installed): at the first alert, so that an attach
    // installs no catalogue.
    void prepareTextsWhenNeeded(std::function<void()> prepare);

private:
    explicit dokktaskbar(ITaskbarList3* taskbarList);

    // What dokk last set on a window, and Windows took. It stays booked
    // while a badge to set again is due: the overlay may still be there (any
    // program may post "TaskbarButtonCreated", Windows may keep a picture
    // scaled for a new DPI), and a detach must still clear it should setting
    // it again fail.
    struct Applied
    {
        Badge badge;
        int size = 0;
        bool setAgain = false; // set again though nothing differs
    };
    // What became of a plan's calls.
    enum class Outcome { Done, BooksChanged, ControllerGone };

    // Makes the shell calls in which the books differ from what is set: the
    // contact list's button first, then the badges. Every button that shows
    // an alert's tab gets its badge set again.
    void reconcile(const BadgeBooks::Tab* alerted = nullptr);
    void applyContactListOption();
    // Every window's badge, the badges dokk set on windows the books no
    // longer give one to among them; those that show the alert's tab are
    // marked to be set again.
    QVarLengthArray<PlannedBadge, 8> planEveryBadge(const BadgeBooks::Tab* alerted);
    // Whether the window is on the main monitor, as Windows last said.
    bool isOnMainMonitor(HWND handle);
    Outcome applyPlan(const QVarLengthArray<PlannedBadge, 8>& plan);
    // One window's badge; the host's icon is asked at most once a plan.
    Outcome apply(const PlannedBadge& planned, std::optional<QIcon>& hostIcon);
    void clearBadge(HWND handle);
    void setAgain(HWND handle);
    HICON badgeIcon(const Badge& badge, const QIcon& hostIcon, int size);
    void forgetWindow(HWND old);
    bool addOrDeleteTab(WindowKind kind, bool show);
    bool hasButton(HWND handle) const;
    int overlaySizeOf(HWND handle);
    void allowButtonCreated(HWND handle);

    ITaskbarList3* const taskbarList; // never null: one reference, released at the end
    const OverlaySizer overlaySizer;
    const UINT buttonCreated;
    const unsigned long build;               // the running Windows', which decides how its settings read
    std::optional<TaskbarSettings> settings; // as last read; none until first needed
    BadgeBooks books;
    bool countShown = false;
    std::function<bool()> pendingCountShown; // the option's read, until an alert needs it
    std::function<void()> pendingTexts;      // what the texts need, until an alert needs them
    // Windows not shown, which have no button. Windows' own visibility
    // cannot stand in: a window shown has its button only once
    // "TaskbarButtonCreated" says so.
    QSet<HWND> hidden;
    // Whether each window is on the main monitor, for where a window's
    // monitor decides what it carries; asked again after Windows tells of a
    // move.
    QHash<HWND, bool> onMainMonitor;
    QHash<HWND, Applied> applied; // what each window carries of dokk's
    IconCache icons;              // every native icon dokk made, until the controller goes
    BadgeTexts texts;             // what screen readers hear of each badge
    // The overlay's size per window, asked at its first badge and kept until
    // Windows tells of a change.
    QHash<HWND, int> overlaySizes;
    HostCalls hostCalls; // the icon requests still out, for a host that calls back (hostcallback.h)
};
