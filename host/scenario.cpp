// SPDX-License-Identifier: MIT

#include "host/scenario.h"

#include "host/scenariolanguage.h"
#include "host/terminaltext.h"

// Turns a scenario line into a checked command, and words back into text. parseScenarioLine() cuts
// the line up with splitWords(), takes the first word as the verb and the rest as its arguments,
// and leaves it to checkScenarioCommand() to find the action. Results go out through pointers, a
// problem comes back as a text. The player uses the same word parsers again when it carries the
// command out.
QString quotedWords(const QStringList& words)
{
    QStringList shown;
    for (const QString& word : words)
        shown << (word.isEmpty() || word.contains(QLatin1Char(' '))
                      ? QLatin1Char('"') + terminalSafe(word) + QLatin1Char('"')
                      : terminalSafe(word));
    return shown.join(QLatin1Char(' '));
}

bool parseWindowName(const QString& word, HostWindowName* window)
{
    for (const HostWindow& each : hostWindows)
        if (word == QLatin1String(each.word)) {
            *window = each.name;
            return true;
        }
    return false;
}

QString windowWord(HostWindowName window)
{
    return QLatin1String(hostWindow(window).word);
}

bool parseItemType(const QString& word, quint8* type)
{
    if (word == QLatin1String("chat")) {
        *type = 34;
        return true;
    }
    if (word == QLatin1String("conf")) {
        *type = 2;
        return true;
    }
    bool ok = false;
    const uint value = word.toUInt(&ok, 10);
    // toUInt() accepts a leading plus, so "+34" has to be refused here; "256" converts but does
    // not fit a quint8.
    if (!ok || value > 255 || word.startsWith(QLatin1Char('+')))
        return false;
    *type = static_cast<quint8>(value);
    return true;
}

bool splitWords(const QString& line, QStringList* words)
{
    words->clear();
    QString word;
    bool inWord = false, quoted = false;
    for (QChar c : line) {
        if (quoted) {
            if (c == QLatin1Char('"'))
                quoted = false;
            else
                word += c;
            continue;
        }
        if (c == QLatin1Char('#'))
            break;
        if (c == QLatin1Char('"')) {
            // The quote itself begins a word, so "" yields an empty word, while ab"c d"e stays the
            // single word abc de.
            quoted = inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words->append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        return false;
    if (inWord)
        words->append(word);
    return true;
}

QString parseScenarioLine(const QString& line, int number, ScenarioCommand* command)
{
    *command = ScenarioCommand();
    QStringList words;
    if (!splitWords(line, &words))
        return QStringLiteral("a double quote is not closed");
    // Not an error: the command keeps its defaults, and play() passes over the action None.
    if (words.isEmpty())
        return QString();
    command->line = number;
    command->verb = words.takeFirst();
    command->args = words;
    command->text = quotedWords(QStringList{command->verb} + command->args);
    return checkScenarioCommand(command);
}
