// SPDX-License-Identifier: MIT

#pragma once

#include "taskbar/badgebooks.h"
#include "taskbar/badgeplan.h"
#include "taskbar/badgetexts.h"
#include "taskbar/iconcache.h"
#include "taskbar/overlaysizer.h"
#include "taskbar/taskbarsettings.h"
#include "taskbar/windowkind.h"
#include "taskbar/windowset.h"

#include "platform/handles.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace kavor_sdk_0_2 {
struct TabItem;
}

// The one object that talks to the shell's taskbar. It keeps the books of
// what the host told it (badgebooks.h), derives from them what every window's
// overlay must be (badgeplan.h), and after every change makes exactly the
// shell calls in which that differs from what it last set; it also adds or
// removes the contact list's button. There is no controller without the
// shell's object: connect() makes one that holds it, or none.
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
    // through to it, even into an elevated messenger.
    void setWindow(HWND handle, int kind);
    // The window's button was made anew (Explorer restarted, or the window
    // was shown): it has no overlay, and Explorer may have read new settings.
    // False when the message tells of no button dokk can use: a window dokk
    // does not know, or one that is not shown (the shell makes buttons only
    // for shown windows, and any program may post the message).
    bool restoreBadge(HWND handle);
    // WM_SHOWWINDOW: the window is about to be shown or hidden. A hidden
    // window's button goes, and its overlay with it: on combined buttons
    // another window carries the group's badge. A shown one has its button
    // once "TaskbarButtonCreated" says so (restoreBadge): calls before then
    // go nowhere.
    void windowShown(HWND handle, bool shown);
    // The window has another scaling (WM_DPICHANGED): its overlay's size is
    // asked anew, and a badge it carries drawn again at that size.
    void scaleChanged(HWND handle);
    // The user's taskbar settings may have changed (WM_SETTINGCHANGE, which
    // every top-level window gets): they are read again, and the window's
    // badge goes back on, since Windows may have dropped it.
    void taskbarSettingsChanged(HWND handle);
    // The taskbar settings read again, with no window to tell: at attach,
    // once dokk hears the broadcasts of later changes.
    void readTaskbarSettings();
    void showContactListButton(int kind, bool show);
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
    // it, not at attach, where opening the store cost a fifth of the first
    // load. A setCountShown before then makes the read unneeded.
    void readCountShownWhenNeeded(std::function<bool()> read);

    // Windows told of a change of its settings or its displays
    // (WM_SETTINGCHANGE, WM_DISPLAYCHANGE): where the overlay's size is the
    // system's (Windows 7 and 8), every window's is asked anew at its next
    // badge.
    void forgetSystemOverlaySizes();

    // The shell's "TaskbarButtonCreated" message.
    UINT buttonCreatedMessage() const { return buttonCreated; }
    // The user's taskbar settings as dokk last read them (read now if
    // nothing has needed them yet).
    const TaskbarSettings& taskbarSettings();
    // What must be done before the first text for screen readers is made
    // (dokk's catalogue installed): at the first alert, not at attach, where
    // it was most of attach's cost.
    void prepareTextsWhenNeeded(std::function<void()> prepare);
    // The Windows build, as read when the controller was made.
    unsigned long windowsBuild() const { return build; }

private:
    explicit dokktaskbar(ITaskbarList3* taskbarList);

    // What dokk last set on a window, and Windows took.
    struct Applied
    {
        Badge badge;
        int size = 0;
    };
    // What became of one window's badge in a pass.
    enum class Outcome { Done, BooksChanged, ControllerGone };

    // Makes the shell calls in which the books' badges differ from the ones
    // set. The host may call back into dokk from inside its icon request:
    // then the books are planned anew, or, when the controller was destroyed
    // meanwhile, nothing more is done.
    void reconcile();
    Outcome apply(const PlannedBadge& planned, QIcon& hostIcon, bool& hostIconFetched);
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
    bool contactListButtonShown = true;      // Windows gives every window a button
    // Whether dokk knows the contact list's button is there: it applied the
    // option, or the shell told of the button. A list told of at attach may
    // have lost its button to the option while dokk was attached before.
    bool contactListButtonKnown = false;
    void takeCarrierFromAnUnsureContactList(HWND shown);
    QSet<HWND> hidden;            // windows not shown, which have no button
    HWND carrier = nullptr;       // the window that carries a combined button's badge
    HWND alertedWindow = nullptr; // the window of the last alert, whose badge goes on again
    QHash<HWND, Applied> applied; // what each window carries of dokk's
    WindowSet resend;             // badges to set again though nothing differs
    IconCache icons;              // every native icon dokk made, until the controller goes
    BadgeTexts texts;             // what screen readers hear of each badge
    // The overlay's size per window, asked at its first badge and kept until
    // Windows tells of a change.
    QHash<HWND, int> overlaySizes;
    // The calls waiting on the host, innermost first: the destructor tells
    // each of them that the controller is gone.
    struct HostCall
    {
        HostCall* outer;
        bool controllerGone = false;
    };
    HostCall* hostCalls = nullptr;
    quint64 changes = 0; // counts every change of the books, to see one made re-entrantly
};
