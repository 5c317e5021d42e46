#include "host/runtimefolder.h"

#include <QFile>

PrivateRuntimeFolder::PrivateRuntimeFolder()
{
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && folder.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
}
