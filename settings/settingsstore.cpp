// SPDX-License-Identifier: MIT

#include "settings/settingsstore.h"

#include "logging/dokklog.h"

#include <QSettings>

namespace settingsstore {
namespace {

const char* const kShowContactListKey = "main/showcl";
const char* const kShowCountKey = "main/showcount";

// Existing stores live under exactly this organisation: no separator, no escaping.
QString organisation(const QString& profileName)
{
    return QString::fromLatin1("kavor/kavor.") + profileName;
}

bool read(const QString& profileName, const char* key, bool byDefault)
{
    QSettings store(QSettings::defaultFormat(), QSettings::UserScope, organisation(profileName),
                    QStringLiteral("dokksettings"));
    return store.value(QLatin1String(key), QVariant(byDefault)).toBool();
}

void write(const QString& profileName, const char* key, bool value)
{
    QSettings store(QSettings::defaultFormat(), QSettings::UserScope, organisation(profileName),
                    QStringLiteral("dokksettings"));
    store.setValue(QLatin1String(key), QVariant(value));
    // Written now rather than when the store closes, so that a failure is seen.
    store.sync();
    if (store.status() != QSettings::NoError)
        qCWarning(dokkLog, "the setting %s could not be stored in %s", key, qPrintable(store.fileName()));
}

} // namespace

bool readShowContactList(const QString& profileName)
{
    return read(profileName, kShowContactListKey, true);
}

void writeShowContactList(const QString& profileName, bool show)
{
    write(profileName, kShowContactListKey, show);
}

bool readShowCount(const QString& profileName)
{
    return read(profileName, kShowCountKey, false);
}

void writeShowCount(const QString& profileName, bool show)
{
    write(profileName, kShowCountKey, show);
}

} // namespace settingsstore
