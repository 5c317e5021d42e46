// SPDX-License-Identifier: MIT

#include "host/scenariolanguage.h"

#include "host/settingspath.h"

#include "host/explorersettings.h"
#include "host/scenario.h"
#include "host/terminaltext.h"
#include "platform/displayscales.h"
#include "platform/winsim.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// "common|chats|confs", from the host's windows.
const char* windowChoices(bool tabbedOnly)
{
    static const auto join = [](bool tabbed) {
        std::string words;
        for (const HostWindow& window : hostWindows)
            if (window.tabbed || !tabbed)
                words += (words.empty() ? "" : "|") + std::string(window.word);
        return words;
    };
    static const std::string tabbed = join(true), any = join(false);
    return (tabbedOnly ? tabbed : any).c_str();
}

const ScenarioWord kTabbedWindow{WordKind::Choice, "WINDOW", windowChoices(true), "tabbed window"};
const ScenarioWord kAnyWindow{WordKind::Choice, "WINDOW", windowChoices(false), "window"};
const ScenarioWord kOnOff{WordKind::Choice, nullptr, "on|off", "setting"};
const ScenarioWord kTabType{WordKind::TabType, "TYPE"};
// "100|125|150|175|200", from the scalings Windows offers.
const char* scalingChoices()
{
    static const std::string words = [] {
        std::string joined;
        for (const DisplayScale& scale : displayScales)
            joined += (joined.empty() ? "" : "|") + std::to_string(scale.percent);
        return joined;
    }();
    return words.c_str();
}

const ScenarioWord kScaling{WordKind::Choice, nullptr, scalingChoices(), "display scaling"};

// "TaskbarGlomLevel|...", from the values a registry edit may write.
const char* explorerValueChoices()
{
    static const std::string words = [] {
        std::string joined;
        for (const char* name : explorerValues)
            joined += (joined.empty() ? "" : "|") + std::string(name);
        return joined;
    }();
    return words.c_str();
}

// Windows 10's builds end where Windows 11's begin.
QString checkBuild(const QString& version, const QString& build)
{
    const bool eleven = version == QLatin1String("11");
    const uint number = build.toUInt();
    if (eleven && number < winsim::kFirstWindows11Build)
        return QStringLiteral("Windows 11's builds start at %1, found %2")
            .arg(winsim::kFirstWindows11Build)
            .arg(build);
    if (!eleven && (number < 10240 || number >= winsim::kFirstWindows11Build))
        return QStringLiteral("Windows 10's builds run from 10240 to %1, found %2 (from %3: windows 11)")
            .arg(winsim::kFirstWindows11Build - 1)
            .arg(build)
            .arg(winsim::kFirstWindows11Build);
    return QString();
}

// "taskbar combine always|full|never", ...: a form for each of the taskbar's settings.
std::vector<ScenarioForm> taskbarSettingForms()
{
    // The forms point into these, made once.
    static std::vector<std::string> choices, whats;
    static std::string wrongCount;
    if (choices.empty()) {
        std::string usages;
        for (const TaskbarSetting& setting : taskbarSettings) {
            std::string words;
            for (const TaskbarSettingChoice& choice : setting.choices)
                if (choice.word)
                    words += (words.empty() ? "" : "|") + std::string(choice.word);
            choices.push_back(words);
            whats.push_back("'taskbar " + std::string(setting.word) + "' value");
            usages += std::string(usages.empty() ? "" : ", ") + setting.word + ' ' + words;
        }
        wrongCount = "'taskbar' takes a setting and its value: " + usages;
    }
    std::vector<ScenarioForm> forms;
    for (size_t i = 0; i < std::size(taskbarSettings); ++i)
        forms.push_back({ScenarioAction::Taskbar,
                         "taskbar",
                         {{WordKind::Choice, nullptr, taskbarSettings[i].word, "taskbar setting"},
                          {WordKind::Choice, nullptr, choices[i].c_str(), whats[i].c_str()}},
                         wrongCount.c_str(),
                         "Explorer applies it, \"TraySettings\" sent to every window"});
    return forms;
}

QStringList choicesOf(const ScenarioWord& word)
{
    return QString::fromLatin1(word.choices).split(QLatin1Char('|'));
}

// A word that a form must have just so: "count" in "expect overlay WINDOW count N".
bool isLiteral(const ScenarioWord& word)
{
    return word.kind == WordKind::Choice && !QByteArray(word.choices).contains('|');
}

// Whether the line has the form's fixed words among its first `count`.
bool literalsFit(const ScenarioForm& form, const QStringList& words, size_t count)
{
    for (size_t i = 0; i < count && i < form.words.size(); ++i)
        if (isLiteral(form.words[i]) && (int(i) >= words.size() || words.at(int(i)) != form.words[i].choices))
            return false;
    return true;
}

QString wordUsage(const ScenarioWord& word)
{
    return QString::fromLatin1(word.label ? word.label : word.choices);
}

// "a, b or c"
QString listed(const QStringList& items, const char* last)
{
    if (items.size() < 2)
        return items.join(QString());
    return QStringList(items.mid(0, items.size() - 1)).join(QLatin1String(", ")) + QLatin1Char(' ') +
           QLatin1String(last) + QLatin1Char(' ') + items.last();
}

// An offending word as an error quotes it: at most 40 characters, escaped
// for the terminal, so that a huge or binary word cannot flood or drive it.
QString quoted(const QString& word)
{
    const int limit = 40;
    QString shown = terminalSafe(word.left(limit));
    if (word.size() > limit)
        shown += QStringLiteral("...");
    return QLatin1Char('\'') + shown + QLatin1Char('\'');
}

// The plugin keeps a profile's settings under "kavor/kavor.NAME" in the
// settings folder, as kavor names them; a name that climbs out of it would
// have the play write elsewhere on this machine.
QString checkProfileName(const QString& name)
{
    const QString relative = QDir::cleanPath(settingsStorePath(name));
    if (relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")) ||
        QDir::isAbsolutePath(relative) || name.contains(QChar(0)))
        return QStringLiteral("profile %1 would keep its settings outside the settings folder")
            .arg(quoted(name));
    // Nor can a file system keep a folder of more than 255 bytes' name.
    for (const QString& part : relative.split(QLatin1Char('/')))
        if (QFile::encodeName(part).size() > 255)
            return QStringLiteral("profile %1 is too long for the folder that keeps its settings")
                .arg(quoted(name));
    return QString();
}

// Why the word does not fit, or nothing. `before` is the usage up to it;
// `offered`, what a choice's error lists.
QString checkWord(const ScenarioWord& word, const QString& value, const QString& before,
                  const QStringList& offered)
{
    bool number = false;
    switch (word.kind) {
    case WordKind::Choice:
        if (choicesOf(word).contains(value))
            return QString();
        return QStringLiteral("unknown %1 %2 (one of: %3)")
            .arg(QLatin1String(word.what), quoted(value), offered.join(QLatin1String(", ")));
    case WordKind::ProfileName:
        return checkProfileName(value);
    case WordKind::WindowsVersion: {
        int version;
        if (winsim::parseWindowsVersion(value.toStdString(), &version))
            return QString();
        return QStringLiteral(
                   "unknown Windows version %1 (vista, 7, 8, 8.1, 10, 11 or a number such as 0x80)")
            .arg(quoted(value));
    }
    case WordKind::Build:
        value.toUInt(&number);
        if (number && !value.startsWith(QLatin1Char('+')))
            return QString();
        return QStringLiteral("a Windows build is a number, such as 19045 or 26100; found %1")
            .arg(quoted(value));
    case WordKind::Dword:
        value.toUInt(&number);
        if (value == QLatin1String("absent") || (number && !value.startsWith(QLatin1Char('+'))))
            return QString();
        return QStringLiteral("'%1' takes a number from 0 to 4294967295 or absent, found %2")
            .arg(before, quoted(value));
    case WordKind::TabType: {
        quint8 type;
        if (parseItemType(value, &type))
            return QString();
        return QStringLiteral("unknown tab type %1 (chat, conf or a number from 0 to 255)")
            .arg(quoted(value));
    }
    case WordKind::Text:
        return QString();
    case WordKind::UnreadCount:
        if (value.toUInt(&number) > 0 && number && !value.startsWith(QLatin1Char('+')))
            return QString();
        return QStringLiteral("'%1' takes a number from 1, found %2").arg(before, quoted(value));
    case WordKind::Pixels:
        value.toUInt(&number);
        if (value == QLatin1String("none") || (number && !value.startsWith(QLatin1Char('+'))))
            return QString();
        return QStringLiteral("'%1' takes a number of pixels or none, found %2").arg(before, quoted(value));
    }
    return QString();
}

// What `expect` can check, in the table's order: "attach", "overlay", ...
QStringList expectations()
{
    QStringList checked;
    for (const ScenarioForm& form : scenarioForms()) {
        const QString verb = QString::fromLatin1(form.verb);
        if (verb.startsWith(QLatin1String("expect ")) && !checked.contains(verb.mid(7)))
            checked << verb.mid(7);
    }
    return checked;
}

} // namespace

const std::vector<ScenarioForm>& scenarioForms()
{
    using A = ScenarioAction;
    using K = WordKind;
    static const std::vector<ScenarioForm> forms = [] {
        std::vector<ScenarioForm> all{
            {A::Profile, "profile", {{K::ProfileName, "NAME"}}},
            {A::Windows,
             "windows",
             {{K::WindowsVersion, "vista|7|8|8.1|10|11|0xNN"}},
             nullptr,
             "10 is 22H2 (build 19045), 11 is 24H2 (build 26100)"},
            {A::WindowsBuild,
             "windows",
             {{K::Choice, nullptr, "10|11", "Windows version"}, {K::Build, "BUILD"}},
             nullptr,
             "that build: 11 before 22631 (23H2) always combines"},
            {A::Fail,
             "fail",
             {{K::Choice, nullptr, "taskbar|hrinit|bitmap|icon", "failure"}},
             nullptr,
             "the next call of that kind fails"},
            {A::Attach, "attach", {}},
            {A::Detach, "detach", {}},
            {A::Unload, "unload", {}},
            // Before the plain open: its "hidden" picks it.
            {A::OpenHidden,
             "open",
             {kTabbedWindow, {K::Choice, nullptr, "hidden", "window state"}},
             nullptr,
             "made, not shown: no button until show"},
            {A::Open, "open", {kTabbedWindow}, nullptr, "made and shown"},
            {A::Close, "close", {kTabbedWindow}},
            {A::ContactListHidden,
             "contactlist",
             {{K::Choice, nullptr, "hidden", "contact list state"}},
             nullptr,
             "the contact list is loaded, not shown"},
            {A::ContactList, "contactlist", {}, nullptr, "the contact list is loaded and shown"},
            {A::Show,
             "show",
             {kAnyWindow},
             nullptr,
             "a hidden window shown: WM_SHOWWINDOW, a new button, \"TaskbarButtonCreated\" sent"},
            {A::Hide,
             "hide",
             {kAnyWindow},
             nullptr,
             "hidden, as to the tray: WM_SHOWWINDOW sent, no button until it is shown again"},
            {A::Layers, "layers", {}, nullptr, "the host's layers are initialized"},
            {A::Alert, "alert", {kTabType, {K::Text, "TEXT1"}, {K::Text, "TEXT2"}, {K::Text, "TEXT3"}}},
            {A::Activate, "activate", {kTabType, {K::Text, "TEXT1"}, {K::Text, "TEXT2"}, {K::Text, "TEXT3"}}},
            {A::CloseTab, "closetab", {kTabType, {K::Text, "TEXT1"}, {K::Text, "TEXT2"}, {K::Text, "TEXT3"}}},
            {A::ShowContactList, "showcl", {kOnOff}, nullptr, "through the settings page"},
            {A::ShowCount, "showcount", {kOnOff}, nullptr, "through the settings page"},
            {A::Explorer,
             "explorer",
             {{K::Choice, nullptr, "restart", "explorer action"}},
             nullptr,
             "buttons made anew, \"TaskbarButtonCreated\" sent"},
        };
        for (ScenarioForm& form : taskbarSettingForms())
            all.push_back(std::move(form));
        const std::vector<ScenarioForm> rest{
            {A::Regedit,
             "regedit",
             {{K::Choice, nullptr, explorerValueChoices(), "Explorer value"}, {K::Dword, "VALUE|absent"}},
             "'regedit' takes one of Explorer's values and a number or absent",
             "a DWORD under Explorer's Advanced key, no broadcast: read at Explorer's restart"},
            {A::Scale,
             "scale",
             {kScaling},
             nullptr,
             "the primary monitor and every window; WM_DPICHANGED to each whose scaling changed"},
            {A::Move,
             "move",
             {kAnyWindow, kScaling},
             nullptr,
             "to a monitor of that scaling; WM_DPICHANGED when its scaling changed"},
            {A::ExpectAttach,
             "expect attach",
             {{K::Choice, nullptr, "true|false", "attach result"}},
             "'expect attach' takes true or false"},
            // Before the plain overlay: its "count" picks it.
            {A::ExpectOverlayCount,
             "expect overlay",
             {kAnyWindow, {K::Choice, nullptr, "count", "overlay"}, {K::UnreadCount, "N"}},
             "'expect overlay WINDOW count' takes a number of unread chats",
             "what dokk last set for the window"},
            {A::ExpectOverlay,
             "expect overlay",
             {kAnyWindow, {K::Choice, nullptr, "message|none", "overlay"}},
             "'expect overlay' takes a window and a state",
             "what dokk last set for the window"},
            {A::ExpectOverlaySize,
             "expect overlay-size",
             {kAnyWindow, {K::Pixels, "N|none"}},
             "'expect overlay-size' takes a window and a size in pixels"},
            {A::ExpectShownCount,
             "expect shown",
             {kAnyWindow, {K::Choice, nullptr, "count", "overlay"}, {K::UnreadCount, "N"}},
             "'expect shown WINDOW count' takes a number of unread chats",
             "what the user sees on the button that carries the window"},
            {A::ExpectShown,
             "expect shown",
             {kAnyWindow, {K::Choice, nullptr, "message|none", "overlay"}},
             "'expect shown' takes a window and a state",
             "what the user sees on the button that carries the window"},
            {A::ExpectDescription,
             "expect description",
             {kAnyWindow, {K::Text, "TEXT|none"}},
             "'expect description' takes a window and a text or none"},
            {A::ExpectButton,
             "expect button",
             {kAnyWindow, {K::Choice, nullptr, "present|absent", "button state"}},
             "'expect button' takes a window and a state"},
            {A::ExpectSetting,
             "expect setting",
             {{K::Choice, nullptr, "showcl|showcount", "setting"},
              {K::Choice, nullptr, "true|false", "setting value"}},
             "'expect setting' takes showcl or showcount and true or false"},
            {A::ExpectPageHint,
             "expect page-hint",
             {{K::Choice, nullptr, "shown|hidden", "page hint state"}},
             "'expect page-hint' takes shown or hidden",
             "the settings page, made now: its line on why Windows hides badges"},
            {A::ExpectLeaks,
             "expect leaks",
             {{K::Choice, nullptr, "none", "leak state"}},
             "'expect leaks' takes none"},
        };
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    }();
    return forms;
}

QString scenarioUsage(const ScenarioForm& form)
{
    QStringList words{QString::fromLatin1(form.verb)};
    for (const ScenarioWord& word : form.words)
        words << wordUsage(word);
    return words.join(QLatin1Char(' '));
}

QString scenarioHelp()
{
    QString help = QStringLiteral("Scenario lines (# starts a comment; \"double quotes\" hold blanks):\n");
    for (const ScenarioForm& form : scenarioForms()) {
        help += QStringLiteral("  ") + scenarioUsage(form);
        if (form.help)
            help += QStringLiteral("   (%1)").arg(QLatin1String(form.help));
        help += QLatin1Char('\n');
    }
    // The windows from the host's table of them.
    QStringList windows, untabbed;
    for (const HostWindow& window : hostWindows) {
        windows << QLatin1String(window.word);
        if (!window.tabbed)
            untabbed << QLatin1String(window.word);
    }
    help += QStringLiteral("WINDOW is %1 (%2 not for open and close);\n")
                .arg(listed(windows, "or"), listed(untabbed, "and"));
    help +=
        QStringLiteral("TYPE is chat, conf or a number from 0 to 255. Windows' defaults: Windows 10 22H2,\n"
                       "buttons combined and large, badges on, one monitor at 100 %.");
    return help;
}

bool isExpectation(ScenarioAction action)
{
    for (const ScenarioForm& form : scenarioForms())
        if (form.action == action)
            return qstrncmp(form.verb, "expect ", 7) == 0;
    return false;
}

QStringList scenarioKeywords()
{
    QStringList keywords;
    auto add = [&keywords](const QString& word) {
        if (!keywords.contains(word))
            keywords << word;
    };
    for (const ScenarioForm& form : scenarioForms()) {
        for (const QString& word : QString::fromLatin1(form.verb).split(QLatin1Char(' ')))
            add(word);
        for (const ScenarioWord& word : form.words)
            if (word.kind == WordKind::Choice)
                for (const QString& choice : choicesOf(word))
                    add(choice);
    }
    return keywords;
}

QString checkScenarioCommand(ScenarioCommand* command)
{
    command->action = ScenarioAction::None;
    QStringList words = command->args;
    QString verb = command->verb;
    if (verb == QLatin1String("expect")) {
        if (words.isEmpty())
            return QStringLiteral("'expect' needs what to check: %1").arg(listed(expectations(), "or"));
        if (!expectations().contains(words.first()))
            return QStringLiteral("cannot expect %1 (%2)")
                .arg(quoted(words.first()), listed(expectations(), "or"));
        verb += QLatin1Char(' ') + words.takeFirst();
    }

    // The first form of the verb whose fixed words the line has. One that has
    // none gives way to a form of the line's length ("open chats hiden" is
    // the hidden form's), and with no form fitting so does the verb's last.
    // It does not where the line has, in place of that form's fixed word, a
    // word the first takes: "expect overlay chats message extra" is the plain
    // overlay's line with a word too many, not a count's misspelt.
    const ScenarioForm* found = nullptr;
    const ScenarioForm* sameLength = nullptr;
    std::vector<const ScenarioForm*> siblings;
    for (const ScenarioForm& form : scenarioForms()) {
        if (verb != QLatin1String(form.verb))
            continue;
        siblings.push_back(&form);
        if (!sameLength && form.words.size() == size_t(words.size()))
            sameLength = &form;
        if (!found && literalsFit(form, words, form.words.size()))
            found = &form;
    }
    if (siblings.empty())
        return QStringLiteral("unknown command %1").arg(quoted(command->verb));
    const bool anyLiteral = found && std::any_of(found->words.begin(), found->words.end(),
                                                 [](const ScenarioWord& word) { return isLiteral(word); });
    const auto foundTakesTheOthersFixedWord = [&] {
        for (size_t i = 0; i < sameLength->words.size() && i < found->words.size(); ++i)
            if (isLiteral(sameLength->words[i]) && words.at(int(i)) != sameLength->words[i].choices)
                return checkWord(found->words[i], words.at(int(i)), verb, {}).isEmpty();
        return false;
    };
    if (sameLength && (!found || (!anyLiteral && found->words.size() != size_t(words.size()) &&
                                  !foundTakesTheOthersFixedWord())))
        found = sameLength;
    if (!found)
        found = siblings.back();

    // A form's own words for what is missing; for words too many, what it takes.
    if (words.size() < int(found->words.size()) && found->wrongCount)
        return QString::fromLatin1(found->wrongCount);
    if (words.size() != int(found->words.size()))
        return QStringLiteral("%1 takes %2 word(s) after it (%3), found %4")
            .arg(quoted(verb))
            .arg(found->words.size())
            .arg(scenarioUsage(*found))
            .arg(words.size());
    QString before = verb;
    const int first = command->args.size() - words.size(); // after "expect" comes what it checks
    for (size_t i = 0; i < found->words.size(); ++i) {
        const ScenarioWord& word = found->words[i];
        // A wrong choice lists what every form of the verb takes there.
        QStringList offered;
        for (const ScenarioForm* form : siblings)
            if (form->words.size() > i && form->words[i].kind == WordKind::Choice &&
                literalsFit(*form, words, i))
                for (const QString& choice : choicesOf(form->words[i]))
                    if (!offered.contains(choice))
                        offered << choice;
        if (QString problem = checkWord(word, words.at(int(i)), before, offered); !problem.isEmpty())
            return problem;
        // A number is compared as the number it is: "0001" is 1.
        if ((word.kind == WordKind::UnreadCount || word.kind == WordKind::Pixels ||
             word.kind == WordKind::Build || word.kind == WordKind::Dword) &&
            words.at(int(i)) != QLatin1String("none") && words.at(int(i)) != QLatin1String("absent"))
            command->args[first + int(i)] = QString::number(words.at(int(i)).toUInt());
        before += QLatin1Char(' ') + wordUsage(word);
    }
    if (found->action == ScenarioAction::WindowsBuild)
        if (QString problem = checkBuild(command->args.at(0), command->args.at(1)); !problem.isEmpty())
            return problem;
    command->action = found->action;
    return QString();
}
