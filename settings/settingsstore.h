#pragma once

#include <QString>

// The one option, "main/showcl", stored per host profile. Every call opens the
// store anew and closes it before returning: nothing is cached.
namespace settingsstore {

bool readShowContactList(const QString& profileName);
void writeShowContactList(const QString& profileName, bool show);

} // namespace settingsstore
