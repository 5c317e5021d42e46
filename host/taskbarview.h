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

struct TaskbarWindowView
{
    QString name;  // the host's word for the window
    QString title; // its window title
    bool button = false;
    int scale = 100;      // its monitor's scaling, in percent
    QString dokksOverlay; // what dokk last set for it, as overlayState says
};

struct TaskbarView
{
    QString system;                   // "Windows 10, build 19045"
    QString combine, buttons, badges; // the user's taskbar settings, as a scenario says them
    int primaryScale = 100;
    QList<TaskbarButtonView> shown; // as Windows shows them under those settings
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

// Draws the taskbar as Windows 7 shows it under the user's settings: while
// combined the program's one button, its icon alone, stacked when it stands
// for several windows; otherwise a button per window with its title; small
// buttons on a narrower bar; and the overlay shown at the lower right of the
// button's icon. Laid out at the primary monitor's scaling, as Windows lays
// out its taskbar, and drawn at 200 % of that (each pixel 2x2, so that the
// picture can be read).
QSize taskbarPictureSize(const TaskbarView& view);
bool drawTaskbar(const TaskbarView& view, const QString& fileName, QString* error);
