#include "host/scenario.h"

#include <QDir>
#include <QFile>

#include "platform/winsim.h"

bool isOneOf(const QString& word, std::initializer_list<const char*> choices)
{
    for (const char* choice : choices)
        if (word == QLatin1String(choice))
            return true;
    return false;
}

QString quotedWords(const QStringList& words)
{
    QStringList shown;
    for (const QString& word : words)
        shown << (word.isEmpty() || word.contains(QLatin1Char(' '))
                      ? QLatin1Char('"') + word + QLatin1Char('"')
                      : word);
    return shown.join(QLatin1Char(' '));
}

namespace {

QString choicesText(std::initializer_list<const char*> choices)
{
    QStringList list;
    for (const char* choice : choices)
        list << QString::fromLatin1(choice);
    return list.join(QLatin1String(", "));
}

// An offending word as an error quotes it: at most 40 characters, control
// characters escaped, so that a huge or binary word cannot flood the terminal.
QString quoted(const QString& word)
{
    QString shown;
    const int limit = 40;
    for (int i = 0; i < word.size() && i < limit; ++i) {
        const QChar c = word.at(i);
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    if (word.size() > limit)
        shown += QStringLiteral("...");
    return QLatin1Char('\'') + shown + QLatin1Char('\'');
}

} // namespace

QString checkScenarioCommand(const ScenarioCommand& command)
{
    const QString& verb = command.verb;
    const QStringList& args = command.args;
    auto count = [&](int wanted) -> QString {
        if (args.size() == wanted)
            return QString();
        return QStringLiteral("%1 takes %2 word(s) after it, found %3")
            .arg(quoted(verb))
            .arg(wanted)
            .arg(args.size());
    };
    auto choice = [&](int index, std::initializer_list<const char*> choices, const char* what) -> QString {
        if (isOneOf(args.at(index), choices))
            return QString();
        return QStringLiteral("unknown %1 %2 (one of: %3)")
            .arg(QLatin1String(what), quoted(args.at(index)), choicesText(choices));
    };

    if (isOneOf(verb, {"attach", "contactlist", "layers", "detach", "unload"}))
        return count(0);
    if (verb == QLatin1String("profile")) {
        if (QString problem = count(1); !problem.isEmpty())
            return problem;
        // The plugin keeps a profile's settings under "kavor/kavor.NAME" in the
        // settings folder, as kavor names them; a name that climbs out of it
        // would have the play write elsewhere on this machine.
        const QString relative = QDir::cleanPath(QStringLiteral("kavor/kavor.") + args.at(0) +
                                                 QStringLiteral("/dokksettings.conf"));
        if (relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")) ||
            QDir::isAbsolutePath(relative) || args.at(0).contains(QChar(0)))
            return QStringLiteral("profile %1 would keep its settings outside the settings folder")
                .arg(quoted(args.at(0)));
        // Nor can a file system keep a folder of more than 255 bytes' name.
        for (const QString& part : relative.split(QLatin1Char('/')))
            if (QFile::encodeName(part).size() > 255)
                return QStringLiteral("profile %1 is too long for the folder that keeps its settings")
                    .arg(quoted(args.at(0)));
        return QString();
    }
    if (verb == QLatin1String("windows")) {
        if (QString problem = count(1); !problem.isEmpty())
            return problem;
        int version;
        if (!winsim::parseWindowsVersion(args.at(0).toStdString(), &version))
            return QStringLiteral(
                       "unknown Windows version %1 (vista, 7, 8, 8.1, 10 or a number such as 0x80)")
                .arg(quoted(args.at(0)));
        return QString();
    }
    if (verb == QLatin1String("fail")) {
        if (QString problem = count(1); !problem.isEmpty())
            return problem;
        return choice(0, {"taskbar", "hrinit", "bitmap", "icon"}, "failure");
    }
    if (isOneOf(verb, {"open", "close"})) {
        if (QString problem = count(1); !problem.isEmpty())
            return problem;
        return choice(0, {"common", "chats", "confs"}, "tabbed window");
    }
    if (isOneOf(verb, {"alert", "activate", "closetab"})) {
        if (QString problem = count(4); !problem.isEmpty())
            return problem;
        quint8 type;
        if (!parseItemType(args.at(0), &type))
            return QStringLiteral("unknown tab type %1 (chat, conf or a number from 0 to 255)")
                .arg(quoted(args.at(0)));
        return QString();
    }
    if (verb == QLatin1String("showcl") || verb == QLatin1String("showcount")) {
        if (QString problem = count(1); !problem.isEmpty())
            return problem;
        return choice(0, {"on", "off"}, "setting");
    }
    if (verb == QLatin1String("explorer")) {
        if (QString problem = count(1); !problem.isEmpty())
            return problem;
        return choice(0, {"restart"}, "explorer action");
    }
    if (verb == QLatin1String("scale")) {
        if (QString problem = count(1); !problem.isEmpty())
            return problem;
        return choice(0, {"100", "125", "150", "175", "200"}, "display scaling");
    }
    if (verb == QLatin1String("expect")) {
        if (args.isEmpty())
            return QStringLiteral("'expect' needs what to check: attach, overlay, overlay-size, description, "
                                  "button, setting or leaks");
        const QString& what = args.at(0);
        if (what == QLatin1String("attach")) {
            if (args.size() != 2)
                return QStringLiteral("'expect attach' takes true or false");
            return choice(1, {"true", "false"}, "attach result");
        }
        if (what == QLatin1String("overlay") && args.size() >= 3 && args.at(2) == QLatin1String("count")) {
            if (args.size() != 4)
                return QStringLiteral("'expect overlay WINDOW count' takes a number of unread chats");
            if (QString problem = choice(1, {"common", "chats", "confs", "contactlist"}, "window");
                !problem.isEmpty())
                return problem;
            bool number = false;
            const uint count = args.at(3).toUInt(&number);
            if (!number || count == 0 || args.at(3).startsWith(QLatin1Char('+')))
                return QStringLiteral("'expect overlay WINDOW count' takes a number from 1, found %1")
                    .arg(quoted(args.at(3)));
            return QString();
        }
        if (isOneOf(what, {"overlay", "button"})) {
            if (args.size() != 3)
                return QStringLiteral("'expect %1' takes a window and a state").arg(what);
            if (QString problem = choice(1, {"common", "chats", "confs", "contactlist"}, "window");
                !problem.isEmpty())
                return problem;
            return what == QLatin1String("overlay") ? choice(2, {"message", "none", "count N"}, "overlay")
                                                    : choice(2, {"present", "absent"}, "button state");
        }
        if (isOneOf(what, {"overlay-size", "description"})) {
            if (args.size() != 3)
                return QStringLiteral("'expect %1' takes a window and %2")
                    .arg(what, what == QLatin1String("description") ? "a text or none" : "a size in pixels");
            if (QString problem = choice(1, {"common", "chats", "confs", "contactlist"}, "window");
                !problem.isEmpty())
                return problem;
            bool number = false;
            args.at(2).toUInt(&number);
            if (what == QLatin1String("overlay-size") && args.at(2) != QLatin1String("none") &&
                (!number || args.at(2).startsWith(QLatin1Char('+'))))
                return QStringLiteral("'expect overlay-size' takes a number of pixels or none, found %1")
                    .arg(quoted(args.at(2)));
            return QString();
        }
        if (what == QLatin1String("setting")) {
            if (args.size() != 3)
                return QStringLiteral("'expect setting' takes showcl or showcount and true or false");
            if (QString problem = choice(1, {"showcl", "showcount"}, "setting"); !problem.isEmpty())
                return problem;
            return choice(2, {"true", "false"}, "setting value");
        }
        if (what == QLatin1String("leaks")) {
            if (args.size() != 2)
                return QStringLiteral("'expect leaks' takes none");
            return choice(1, {"none"}, "leak state");
        }
        return QStringLiteral("cannot expect %1 (attach, overlay, overlay-size, description, button, setting "
                              "or leaks)")
            .arg(quoted(what));
    }
    return QStringLiteral("unknown command %1").arg(quoted(verb));
}

bool parseWindowName(const QString& word, HostWindowName* window)
{
    static const std::pair<const char*, HostWindowName> names[] = {
        {"common", HostWindowName::Common},
        {"chats", HostWindowName::Chats},
        {"confs", HostWindowName::Confs},
        {"contactlist", HostWindowName::ContactList}};
    for (const auto& entry : names)
        if (word == QLatin1String(entry.first)) {
            *window = entry.second;
            return true;
        }
    return false;
}

QString windowWord(HostWindowName window)
{
    switch (window) {
    case HostWindowName::Common:
        return QStringLiteral("common");
    case HostWindowName::Chats:
        return QStringLiteral("chats");
    case HostWindowName::Confs:
        return QStringLiteral("confs");
    case HostWindowName::ContactList:
        break;
    }
    return QStringLiteral("contactlist");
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
    if (words.isEmpty())
        return QString();
    command->line = number;
    command->verb = words.takeFirst();
    command->args = words;
    command->text = quotedWords(QStringList{command->verb} + command->args);
    return checkScenarioCommand(*command);
}
