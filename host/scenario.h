#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// A scenario: one host action or check a line. Parsing checks every line, so
// a scenario with an error plays nothing at all.
struct ScenarioCommand
{
    int line = 0;
    QString verb;
    QStringList args;
    QString text; // the line as written, without its comment
};

struct Scenario
{
    QString fileName;
    QVector<ScenarioCommand> commands;
};

struct ScenarioError
{
    int line = 0;
    QString reason;
};

// The four windows a scenario can name, and the tab types.
enum class HostWindowName { Common, Chats, Confs, ContactList };
bool parseWindowName(const QString& word, HostWindowName* window);
QString windowWord(HostWindowName window);
bool parseItemType(const QString& word, quint8* type);

// Splits a line into words: blanks separate, double quotes may hold blanks,
// "#" outside quotes starts a comment. False on an unterminated quote.
bool splitWords(const QString& line, QStringList* words);

// Why a command is not well formed, or an empty text when it is.
QString checkScenarioCommand(const ScenarioCommand& command);

bool parseScenario(const QString& text, const QString& fileName, Scenario* scenario, ScenarioError* error);
