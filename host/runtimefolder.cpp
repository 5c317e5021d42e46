// SPDX-License-Identifier: MIT

#include "host/runtimefolder.h"

#include <QFile>
#include <QFileInfo>

// Gives the process an XDG_RUNTIME_DIR of its own when none is set, and separately explains why
// the temporary folder cannot be used.
PrivateRuntimeFolder::PrivateRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    folder.emplace();
    if (folder->isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder->path()));
}

QString temporaryFolderProblem()
{
    // An empty TMPDIR counts as unset, so /tmp is tested instead. An empty result means the folder
    // exists and is writable.
    const QByteArray named = qgetenv("TMPDIR");
    const QString path = named.isEmpty() ? QStringLiteral("/tmp") : QFile::decodeName(named);
    const QFileInfo info(path);
    if (info.isDir() && info.isWritable())
        return QString();
    return named.isEmpty() ? QStringLiteral("the temporary folder %1 takes no files").arg(path)
                           : QStringLiteral("TMPDIR=%1 names no folder that takes files; dokk-host keeps its "
                                            "private files there")
                                 .arg(path);
}
