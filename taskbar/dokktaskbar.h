// SPDX-License-Identifier: MIT

#pragma once

#include "taskbar/iconcache.h"
#include "taskbar/overlaysizer.h"
#include "taskbar/taskbarsettings.h"
#include "taskbar/windowkind.h"

#include "platform/handles.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVarLengthArray>

#include <functional>
#include <memory>
#include <tuple>

namespace kavor_sdk_0_2 {
struct TabItem;
}

// The one object that talks to the shell's taskbar: it keeps the host's windows
// by kind and, per kind, the tabs with unseen alerts; it puts the host's
// "message" icon on the button of a window that holds such tabs and takes it
// off once it holds none, and adds or removes the contact list's button.
// There is no controller without the shell's object: connect() makes one
// that holds it, or none.
class dokktaskbar
{
public:
    // A tab as the host names it: its item type and its three texts, exactly.
    struct Tab
    {
        quint8 type;
        QString text1;
        QString text2;
        QString text3;
        // What makes the key, for equality and the hash alike.
        auto fields() const { return std::tie(type, text1, text2, text3); }
        bool operator==(const Tab& other) const { return fields() == other.fields(); }
    };

    // Makes the shell's taskbar object on this thread, as the host set COM up
    // there; none when Windows cannot make or initialise it.
    static std::unique_ptr<dokktaskbar> connect();
    ~dokktaskbar();
    dokktaskbar(const dokktaskbar&) = delete;
    dokktaskbar& operator=(const dokktaskbar&) = delete;

    // Records the window of a kind (null: the kind has none now, and its
    // alerts go with the window) and lets the shell's "TaskbarButtonCreated"
    // through to it, even into an elevated messenger.
    void setWindow(HWND handle, int kind);
    // The window's button was made anew (Explorer restarted, or the button came
    // late): it has no overlay, so the badge goes back on if its tabs hold alerts.
    void restoreBadge(HWND handle);
    // The window has another scaling (WM_DPICHANGED): its overlay's size is
    // asked anew, and its badge drawn again at that size.
    void scaleChanged(HWND handle);
    // The user's taskbar settings may have changed (WM_SETTINGCHANGE, which
    // every top-level window gets): they are read again, and the window's
    // badge goes back on, at the system's size asked anew where the
    // overlay's size is the system's (Windows 7 and 8).
    void taskbarSettingsChanged(HWND handle);
    void showContactListButton(int kind, bool show);
    void updateTabAlert(const kavor_sdk_0_2::TabItem& item, bool alert);
    // Takes off every badge that the alerts put on, before the controller goes:
    // nothing would clear them afterwards.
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

private:
    // The controller's unit test reads the books through this (tests/);
    // nothing else does.
    friend class dokktaskbarBooks;

    explicit dokktaskbar(ITaskbarList3* taskbarList);

    // The badge for `unread` alerted tabs on the window, or none for 0. The
    // host's icon is asked for on the way, and a host may call back into dokk
    // from inside that call, as a nested event loop does: false when the
    // controller was destroyed meanwhile, and the caller must return at once.
    bool setOverlay(HWND handle, int unread);
    // The badge the books give the window now: the most any kind that has it
    // counts, 0 for none.
    int wantedBadge(HWND handle) const;
    // The number the window's badge says: the total on combined buttons,
    // else the alerted tabs of every kind that the window holds, each once.
    int unreadIn(HWND handle, int kind) const;
    bool showsTotal() const; // counting, on combined buttons
    int totalUnread() const; // every alerted tab, each once
    // Every badge that shows, once a window, drawn again from the books as
    // they are, but on the windows already drawn.
    void redrawBadgesShown(QVarLengthArray<HWND, 4> drawn);
    // The window's badge set again if its tabs hold alerts.
    bool holdsAlerts(HWND handle) const;
    void putBadgeBack(HWND handle);
    QVarLengthArray<int, 4> kindsWithAlerts() const;
    void allowButtonCreated(HWND handle);
    bool chooseKind(const kavor_sdk_0_2::TabItem& item, int* kind) const;

    ITaskbarList3* const taskbarList; // never null: one reference, released at the end
    const OverlaySizer overlaySizer;
    const UINT buttonCreated;
    TaskbarSettings settings; // as at attach or the last WM_SETTINGCHANGE
    QHash<int, HWND> windows;
    QHash<int, QSet<Tab>> alertedTabs;
    bool countShown = false;
    std::function<bool()> pendingCountShown; // the option's read, until an alert needs it
    QSet<HWND> badged;                       // windows that carry a badge dokk put on
    IconCache icons;                         // every native icon dokk made, until the controller goes
    // The overlay's size per window, asked at its first badge and kept until
    // Windows tells of a change.
    QHash<HWND, int> overlaySizes;
    int overlaySizeOf(HWND handle) const;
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

uint qHash(const dokktaskbar::Tab& tab, uint seed = 0);
