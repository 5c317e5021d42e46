// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <QTemporaryDir>

#include <optional>

// Qt wants a private runtime folder (XDG_RUNTIME_DIR) and complains on every
// run without one: where the environment names none, this folder serves, for
// the process and the processes it starts, as long as the object lives.
// Where the environment names one, nothing is made.
class PrivateRuntimeFolder
{
public:
    PrivateRuntimeFolder();

private:
    std::optional<QTemporaryDir> folder;
};

// Why the temporary folder (TMPDIR, else /tmp) cannot take a run's private
// files, or nothing. Qt takes a TMPDIR that names no folder for the file
// system's root.
QString temporaryFolderProblem();
