#pragma once

// Keeps the plugin interface's one expected warning, "EventHandler:
// SystemsCity has no pointer to PluginSystemInterface", out of the output of
// programs that destroy plugin objects before any attach thousands of times
// (the fuzzer, the load benchmarks). Every other message passes on.
void silenceUnattachedPluginWarning();
