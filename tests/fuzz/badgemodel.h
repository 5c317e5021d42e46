// SPDX-License-Identifier: MIT

// A reference model of what the plugin must do to the taskbar, written from
// the rules and not from the plugin's code: which windows of each kind the
// plugin knows, which tabs are alerted under each kind, and so which windows
// must carry a badge and whether the contact list has its button.
//
// It is a second writing of dokk's rules on purpose, the oracle the fuzzer
// trusts instead of the plugin: it must never call or copy the product's code.
// A rule that changes changes here too; docs/changing-a-rule.md lists every
// place that must change with it.
#pragma once

#include "tests/fuzz/shellmodel.h"

#include "platform/handles.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <map>
#include <set>
#include <vector>

namespace kavor_sdk_0_2 {
struct HostEvent;
}
class HostPluginSystem;

class BadgeModel
{
public:
    void reset();

    // What the host saw of the plugin's life. countShown: the profile's stored
    // choice of counted badges; perWindowDpi: whether the Windows attached on
    // answers each window's DPI (Windows 10 with both of its DPI functions),
    // or only the primary monitor's.
    void attached(bool result, bool countShown, bool perWindowDpi);
    void detached(); // also what destroying an attached plugin object does
    void settingsStored(bool optionShown, bool countShown);
    // The host named another profile, whose stored choice of counts now holds.
    void profileChanged(bool countShown);

    // One event the plugin was given; iconFailed tells that Windows could not
    // make a native icon during it, which no plugin can help.
    void delivered(const HostPluginSystem& system, const kavor_sdk_0_2::HostEvent& event, bool iconFailed,
                   bool storedOption);

    // Explorer restarted: every button made anew, without its overlay, and
    // "TaskbarButtonCreated" sent to the windows in `reached`, in that order.
    void explorerRestarted(const std::vector<HWND>& reached, bool storedOption);
    // "TaskbarButtonCreated" reached the window (its button came late, say).
    void toldOfButton(HWND window, bool storedOption);
    // WM_DPICHANGED reached the window: a badge of dokk's on it is made
    // again at the size of its new scaling.
    void dpiChanged(HWND window);
    // WM_SETTINGCHANGE "TraySettings" reached the window: dokk reads the
    // user's taskbar settings again, and puts back the window's badge.
    void settingChanged(HWND window);
    // The plugin could not put the window's badge back when told of its
    // button: whatever the window shows, the plugin holds no badge of its own there.
    void notPutBack(HWND window) { owned.erase(window); }
    // What a window's overlay must be: `badge` 0 none, kMessage the host's
    // icon, N > 0 the counted badge of N unread chats; the size in pixels it
    // was drawn at (the small-icon size of the display scaling at the window's
    // first badge, or at the last WM_DPICHANGED it heard); and for
    // the host's icon, which of the host's icons it was drawn from.
    static constexpr int kMessage = -1;
    using Shown = ModelBadge;
    // What dokk last asked the shell to show on the window; whether the shell
    // took it, and the user sees it, is the shell's model's.
    Shown shown(HWND window) const;

    // Windows could not make the icon that was to (re)draw this window's badge:
    // what it showed before stays.
    void badgeNotDrawn(HWND window, const Shown& before);
    // What the host hands out for "message" from now on: one of the fuzzer's
    // icons, and whether it gives a picture. One that gives none leaves every
    // badge of the host's icon undrawn: no request, the overlay as it was.
    void setMessageIcon(int icon, bool givesPicture)
    {
        messageIcon = icon;
        messageIconPictured = givesPicture;
    }

    // Windows that appeared or went in the simulated Windows since the last look.
    void windowCreated(HWND window);
    void windowDestroyed(HWND window);

    int badge(HWND window) const { return shown(window).badge; }
    std::vector<HWND> windowsDrawnOn() const; // every window the model drew a badge on
    // The shell calls the rules asked for since the last look, in order:
    // "SetOverlayIcon(HWND) badge|clear", "AddTab(HWND)", "DeleteTab(HWND)",
    // handles in hex, 0 for a kind that has no window; with what each asked.
    struct Call
    {
        QString text;
        HWND window = nullptr;
        bool overlay = false; // SetOverlayIcon, else AddTab or DeleteTab
        Shown badge;          // SetOverlayIcon: what it shows, none for a clear
        bool present = false; // AddTab
    };
    std::vector<Call> takeCalls();
    // The user's taskbar and monitors, as Windows keeps them.
    ShellModel shell;
    bool isAttached() const { return attachedNow; }

private:
    // Type and texts, each text prefixed by its length: no two tabs share one.
    using Tab = QString;
    enum Kind { ContactList = -1, Common = 1, Chats = 2, Confs = 3 }; // as model::Kind

    HWND windowOf(int kind) const { return windows.value(kind, nullptr); }
    void setBadge(int kind, bool on);
    void applyOption(bool shown);
    void showCounts(bool shown);
    // Kinds that share a window show their tabs together, each once; on a
    // combined button every badge says the total.
    int unread(int kind) const;
    int total() const; // every alerted tab, each once

    bool attachedNow = false;
    bool layersSeen = false;
    QHash<int, HWND> windows;
    QHash<int, QSet<Tab>> tabs;
    void drawBadge(HWND window, int shown);
    // Whether a badge of this kind can be drawn: the host's icon needs a picture.
    bool drawable(int badge) const { return badge != kMessage || messageIconPictured; }
    void expectCall(const char* function, HWND window, bool badge);
    // The size a badge drawn now on the window has: the one kept for it, or
    // else the small-icon size of its monitor's scaling (the primary's where
    // Windows answers only that), kept from then on.
    int sizeFor(HWND window);
    // The badge dokk shows on the window for this kind's tabs now.
    int badgeOf(int kind) const { return counting ? unread(kind) : kMessage; }
    // Draws every badge dokk holds again, once a window, in the order of
    // kinds, but on the windows in `drawn`.
    void redrawBadges(std::set<HWND> drawn);
    // Puts back the badge of the first kind with tabs that the window has.
    void putBack(HWND window);
    QList<int> kindsWithTabs() const; // in the order of kinds

    // The size each window's badges are drawn at: the small-icon size at its
    // first badge, kept until it hears WM_DPICHANGED, the plugin forgets the
    // window, or a new attach.
    std::map<HWND, int> keptSizes;
    std::set<HWND> keptThisLine; // sizes first kept since the last look
    bool counting = false;
    bool perWindow = true;
    bool combined = true; // the buttons combined, as dokk last read the setting
    int messageIcon = 0;
    bool messageIconPictured = true;
    std::map<HWND, Shown> shownOn;
    // Windows whose badge the plugin drew while it knew them: the ones it
    // draws again when the count's form changes. A window the host reports
    // deleted is forgotten, even when a faulty host keeps it.
    std::set<HWND> owned;
    std::vector<Call> calls;
};
