// SPDX-License-Identifier: MIT

#pragma once

// Keeps the plugin's expected warnings out of the output of programs that
// drive it thousands of times (the fuzzer, the load benchmarks): the plugin
// interface's "EventHandler: SystemsCity has no pointer to
// PluginSystemInterface" of plugin objects destroyed before any attach, and
// what the plugin says in its "dokk" logging category when the Windows that
// those programs make fail refuses it. Every other message passes on.
void silencePluginWarnings();
