// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

// Where the plugin keeps a profile's settings inside the settings folder,
// as Qt's settings store names it: FOLDER/kavor/kavor.NAME/dokksettings.conf,
// the path cleaned.
QString settingsStoreFile(const QString& settingsFolder, const QString& profile);

// Why that store must not be opened, or nothing. Every step below the
// settings folder must be a folder or not exist yet, the store and its lock
// regular files or not exist yet, and no step a symbolic link: a link is
// written through, and a lock that is a folder or holds no lock at all
// makes Qt's store wait for good or for half a minute.
QString checkSettingsStore(const QString& settingsFolder, const QString& profile);
