// SPDX-License-Identifier: MIT

#pragma once

#include "host/messenger.h"

#include "platform/winsim.h"

#include <QImage>
#include <QString>
#include <QStringList>

// What the simulated taskbar shows at a moment, as a person would describe it.
struct TaskbarButtonView
{
    QString name;        // the host's word for its one window (chats, contactlist, ...), or "kavor"
    QString title;       // its window's title, or the program's for a combined button
    QStringList windows; // the host's words for the windows it stands for
    bool combined = false;
    QString overlay; // what it shows, as overlayState says
    std::optional<winsim::IconImage> overlayImage;
};

// One monitor's taskbar, on the desktop in use.
struct TaskbarBarView
{
    QString monitor; // "primary", or the name a scenario gave it
    bool main = false;
    int scale = 100;                // its monitor's scaling, at which Windows lays it out
    QList<TaskbarButtonView> shown; // as Windows shows them under the user's settings
};

struct TaskbarWindowView
{
    QString name;  // the host's word for the window
    QString title; // its window title
    bool button = false;
    QString monitor;      // the monitor it is on
    int desktop = 1;      // the virtual desktop it is on; 0 before it was first shown
    int scale = 100;      // its monitor's scaling, in percent
    QString dokksOverlay; // what dokk last set for it, as overlayState says
};

struct TaskbarView
{
    QString system; // "Windows 10, build 19045"
    // The user's taskbar settings, as a scenario says them.
    QString combine, buttons, badges, displays, otherCombine, desktops;
    int primaryScale = 100;
    int desktop = 1;                // the desktop in use
    QList<TaskbarBarView> taskbars; // the main one first
    QList<TaskbarWindowView> windows;
};

TaskbarView taskbarView(Messenger& host);
// "message" when the shell holds the host's "message" picture at the
// overlay's size; "count N" for dokk's counted badge of N unread chats, when
// both its reference picture and its text say N; "picture of count N, ..."
// for a counted picture whose text says otherwise; "another icon" for any
// other picture; else "none".
QString overlayState(const std::optional<winsim::IconImage>& overlay,
                     const std::optional<std::wstring>& description);
// What dokk last set for the window and the shell keeps for it, as above.
QString overlayState(HWND window);
// What the user sees on the button that carries the window: the group's one
// button while combined; none while Windows hides overlays, or without a button.
QString shownOverlayState(HWND window);
// The same on that monitor's taskbar.
QString shownOverlayState(HWND window, const QString& monitor);
// The overlay holds exactly this picture: its size, its colours where it
// shows, and its mask transparent exactly where the picture is.
bool overlayShows(const winsim::IconImage& overlay, const QImage& picture);
// The reference picture of the counted badge (tests/data/badges), or null.
QImage countedBadgePicture(int count, int size);

QStringList taskbarTable(const TaskbarView& view);

// Draws every taskbar as Windows 7 shows one under the user's settings, one
// under the other, each under a line naming its monitor, below a line that
// says which desktop is in use: while combined the program's one button, its
// icon alone, stacked when it stands for several windows; otherwise a button
// per window with its title; small buttons on a narrower bar; and the overlay
// shown at the lower right of the button's icon. Each is laid out at its
// monitor's scaling, as Windows lays out a taskbar, and drawn at it, one
// pixel of the picture a pixel of the screen.
QSize taskbarPictureSize(const TaskbarView& view);
bool drawTaskbar(const TaskbarView& view, const QString& fileName, QString* error);
