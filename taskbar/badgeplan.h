// SPDX-License-Identifier: MIT

#pragma once

#include "platform/handles.h"
#include "taskbar/badgebooks.h"

#include <QVarLengthArray>

#include <functional>

// What one window's overlay must be: none, the host's "message" icon, or the
// number of unread chats.
struct Badge
{
    enum class Form : quint8 { None, HostIcon, Count };
    Form form = Form::None;
    int count = 0; // the number a Count says

    static Badge none() { return {}; }
    static Badge hostIcon() { return {Form::HostIcon, 0}; }
    static Badge counted(int count) { return {Form::Count, count}; }
    bool shows() const { return form != Form::None; }
    bool operator==(const Badge& other) const { return form == other.form && count == other.count; }
    bool operator!=(const Badge& other) const { return !(*this == other); }
};

// What besides the books decides the badges.
struct BadgeRules
{
    bool countShown = false; // the number instead of the host's icon
    // Whether the taskbar that decides the window's one overlay shows kavor's
    // windows as one button (the main taskbar wherever it shows the window's
    // button, else the window's own monitor's).
    std::function<bool(HWND)> combinedFor;
    // Whether the window has a taskbar button now.
    std::function<bool(HWND)> hasButton;
};

struct PlannedBadge
{
    HWND window;
    Badge badge;
    bool showsAlert; // its button shows the tab just alerted: set again
};

// The badge every window in the books must carry now, once a window. A
// window without a button carries none. On combined buttons every window
// carries the badge of all of kavor's tabs, so that every group Windows forms
// of them, on any taskbar, shows it. On separate buttons each window carries
// its own tabs, and the contact list's button also those that no window with
// a button holds. `alerted`: the tab of the alert that asks for this plan,
// or null.
QVarLengthArray<PlannedBadge, 4> planBadges(const BadgeBooks& books, const BadgeRules& rules,
                                            const BadgeBooks::Tab* alerted = nullptr);
