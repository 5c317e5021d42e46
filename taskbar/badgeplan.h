// SPDX-License-Identifier: MIT

#pragma once

#include "platform/handles.h"

#include <QVarLengthArray>

#include <functional>

class BadgeBooks;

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
    bool combined = true;    // Explorer shows kavor's windows as one button
    // Whether the window has a taskbar button now.
    std::function<bool(HWND)> hasButton;
};

struct PlannedBadge
{
    HWND window;
    Badge badge;
};

// The badge every window in the books must carry now, once a window. On
// combined buttons one window of the group carries the badge of all of
// kavor's tabs: `carrier` is the one that carries it (kept while it still has
// a button), and is set to the one that carries it now, or null.
QVarLengthArray<PlannedBadge, 4> planBadges(const BadgeBooks& books, const BadgeRules& rules, HWND* carrier);
