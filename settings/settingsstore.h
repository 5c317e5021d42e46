// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

// The options, stored per host profile: "main/showcl", the contact list's
// taskbar button (on unless stored off), and "main/showcount", the number of
// unread chats on the badge (off unless stored on). Every call opens the store
// anew and closes it before returning: nothing is cached.
namespace settingsstore {

bool readShowContactList(const QString& profileName);
void writeShowContactList(const QString& profileName, bool show);
bool readShowCount(const QString& profileName);
void writeShowCount(const QString& profileName, bool show);

} // namespace settingsstore
