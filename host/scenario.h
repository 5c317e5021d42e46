// SPDX-License-Identifier: MIT

#pragma once

#include "host/hostwindows.h"
#include "host/scenariolanguage.h"

#include <QString>
#include <QStringList>

// A scenario: one host action or check a line. Each line is checked before
// any is played, so a scenario with an error plays nothing at all.
struct ScenarioCommand
{
    int line = 0;
    QString verb; // empty for a blank line or a comment
    QStringList args;
    ScenarioAction action = ScenarioAction::None; // set once the line is checked
    QString text;                                 // the line as written, without its comment
};

// The windows a scenario can name, and the tab types.
bool parseWindowName(const QString& word, HostWindowName* window);
QString windowWord(HostWindowName window);
bool parseItemType(const QString& word, quint8* type);

// Words as a scenario writes them: in double quotes when empty or with blanks.
QString quotedWords(const QStringList& words);

// Splits a line into words: blanks separate, double quotes may hold blanks,
// "#" outside quotes starts a comment. False on an unterminated quote.
bool splitWords(const QString& line, QStringList* words);

// Parses one line: why it is not well formed, or an empty text when it is.
QString parseScenarioLine(const QString& line, int number, ScenarioCommand* command);
