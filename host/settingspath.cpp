// SPDX-License-Identifier: MIT

#include "host/settingspath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Qt's lock files start with the number of the process that holds them.
bool holdsALock(const QByteArray& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer should the path be a FIFO, and
    // O_NOFOLLOW makes it fail on a symbolic link.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    char start[64];
    const ssize_t got = ::read(fd, start, sizeof start);
    ::close(fd);
    int digits = 0;
    while (digits < got && start[digits] >= '0' && start[digits] <= '9')
        ++digits;
    // The digits must end in a newline within the bytes read: "4321\n" passes with digits at 4,
    // while "4321" alone does not. An empty file or a failed read leaves digits at 0 and so counts
    // as no lock.
    return digits > 0 && digits < got && start[digits] == '\n';
}

} // namespace

QString settingsOrganisation(const QString& profile)
{
    return QStringLiteral("kavor/kavor.") + profile;
}

QString settingsApplication()
{
    return QStringLiteral("dokksettings");
}

QString settingsStorePath(const QString& profile)
{
    return settingsOrganisation(profile) + QLatin1Char('/') + settingsApplication() + QStringLiteral(".conf");
}

QString settingsStoreFile(const QString& settingsFolder, const QString& profile)
{
    return QDir::cleanPath(QFileInfo(settingsFolder).absoluteFilePath() + QLatin1Char('/') +
                           settingsStorePath(profile));
}

QString checkSettingsStore(const QString& settingsFolder, const QString& profile)
{
    const QString top = QDir::cleanPath(QFileInfo(settingsFolder).absoluteFilePath());
    const QString store = settingsStoreFile(settingsFolder, profile);
    const QString lock = store + QStringLiteral(".lock");
    // Cleaning has already folded any ".." in the profile: with the folder /a/b, the profile
    // "x/../../../y" gives /a/y/dokksettings.conf, which is refused here. The added slash keeps
    // /a/bc from passing as inside /a/b.
    if (!store.startsWith(top + QLatin1Char('/')))
        return QStringLiteral("%1 is outside the settings folder").arg(store);
    const QStringList steps = store.mid(top.size() + 1).split(QLatin1Char('/'));
    QString path = top;
    // One turn more than there are steps: for a plain profile name, 0 and 1 are the folders, 2 is
    // the store and 3 its lock.
    for (int i = 0; i <= steps.size(); ++i) {
        const bool folder = i < steps.size() - 1;
        path = i < steps.size() ? path + QLatin1Char('/') + steps.at(i) : lock;
        const QByteArray native = QFile::encodeName(path);
        struct stat status;
        if (::lstat(native.constData(), &status) != 0)
            continue; // made when the store is first written
        // The first match wins, so the lock is opened and read only once it is known to be a
        // regular file.
        const QString why = S_ISLNK(status.st_mode)               ? QStringLiteral("a symbolic link")
                            : folder && !S_ISDIR(status.st_mode)  ? QStringLiteral("not a folder")
                            : !folder && !S_ISREG(status.st_mode) ? QStringLiteral("not a regular file")
                            : path == lock && !holdsALock(native)
                                ? QStringLiteral("a lock that names no program holding it")
                                : QString();
        if (!why.isEmpty())
            return QStringLiteral("cannot keep the settings in %1: %2 is %3").arg(store, path, why);
    }
    return QString();
}
