#pragma once

#include "host/messenger.h"

#include "platform/winsim.h"

#include <QImage>
#include <QString>
#include <QStringList>

// What the simulated taskbar shows at a moment, as a person would describe it.
struct TaskbarEntry
{
    QString name;  // the host's word for the window: chats, contactlist, ...
    QString title; // its window title
    bool button = false;
    QString overlay; // as overlayState says
    std::optional<winsim::IconImage> overlayImage;
};

QList<TaskbarEntry> taskbarEntries(Messenger& host);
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
// The overlay holds exactly this picture: its size, its colours where it
// shows, and its mask transparent exactly where the picture is.
bool overlayShows(const winsim::IconImage& overlay, const QImage& picture);
// The reference picture of the counted badge (tests/data/badges), or null.
QImage countedBadgePicture(int count, int size);

QStringList taskbarTable(const QList<TaskbarEntry>& entries);

// Draws the taskbar as Windows 7 shows it: a button per window that has one,
// its title, and the overlay at the lower right of its icon.
QSize taskbarPictureSize(int buttons);
bool drawTaskbar(const QList<TaskbarEntry>& entries, const QString& fileName, QString* error);
