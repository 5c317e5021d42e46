#pragma once

#include <QTemporaryDir>

// Qt wants a private runtime folder (XDG_RUNTIME_DIR) and complains on every
// run without one: where the environment names none, this folder serves, for
// the process and the processes it starts, as long as the object lives.
class PrivateRuntimeFolder
{
public:
    PrivateRuntimeFolder();

private:
    QTemporaryDir folder;
};
