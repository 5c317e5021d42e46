// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

// Text from outside (a scenario's words, file names, what the plugin or Qt
// says) as it may reach a terminal: every character that a terminal takes as
// a command or that a reader cannot see is shown as its escape, "\x1b" or
// "\u202e". That is control characters (C0, DEL, C1), bidi controls, and
// zero-width and other invisible format characters, line and paragraph
// separators among them. Escaping escaped text changes nothing.
QString terminalSafe(const QString& text);

// A value as a message quotes it: in single quotes, escaped as above, and cut
// after 40 characters with "…", so that a huge word cannot flood the terminal.
QString quotedValue(const QString& value);
