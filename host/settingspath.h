// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

// The organisation and application under which the plugin keeps a profile's
// settings in Qt's store, as kavor names them: "kavor/kavor.NAME" and
// "dokksettings". The one place the host spells them.
QString settingsOrganisation(const QString& profile);
QString settingsApplication();
// The store's file below the settings folder, as Qt's store names it:
// kavor/kavor.NAME/dokksettings.conf, not yet cleaned.
QString settingsStorePath(const QString& profile);

// Where the plugin keeps a profile's settings inside the settings folder:
// FOLDER/kavor/kavor.NAME/dokksettings.conf, the path cleaned.
QString settingsStoreFile(const QString& settingsFolder, const QString& profile);

// Why that store must not be opened, or nothing. Every step below the
// settings folder must be a folder or not exist yet, the store and its lock
// regular files or not exist yet, and no step a symbolic link: a link is
// written through, and a lock that is a folder or holds no lock at all
// makes Qt's store wait for good or for half a minute.
QString checkSettingsStore(const QString& settingsFolder, const QString& profile);
