#include "settingsstore.h"

#include <QSettings>

namespace settingsstore {
namespace {

const char* const kShowContactListKey = "main/showcl";

// Existing stores live under exactly this organisation: no separator, no escaping.
QString organisation(const QString& profileName)
{
    return QString::fromLatin1("kavor/kavor.") + profileName;
}

} // namespace

bool readShowContactList(const QString& profileName)
{
    QSettings store(QSettings::defaultFormat(), QSettings::UserScope, organisation(profileName),
                    QStringLiteral("dokksettings"));
    return store.value(QLatin1String(kShowContactListKey), QVariant(true)).toBool();
}

void writeShowContactList(const QString& profileName, bool show)
{
    QSettings store(QSettings::defaultFormat(), QSettings::UserScope, organisation(profileName),
                    QStringLiteral("dokksettings"));
    store.setValue(QLatin1String(kShowContactListKey), QVariant(show));
}

} // namespace settingsstore
