// SPDX-License-Identifier: MIT

#pragma once

// SIGINT and SIGTERM end a run as an error does, between two lines: what the
// run made in the temporary folder goes first, and the process then ends by
// the signal that came, as the shell expects. A second signal ends it at once.
namespace interruption {

void catchSignals();
bool caught();
// Once everything the run made is gone: the signal's own end, or `status`.
int endRun(int status);

} // namespace interruption
