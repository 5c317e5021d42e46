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
    // join(true) takes the tabbed windows alone, join(false) every window of the table. The
    // separator goes in front of each word but the first, so an empty table gives an empty text
    // and no stray "|".
    static const auto join = [](bool tabbed) {
        std::string words;
        for (const HostWindow& window : hostWindows)
            if (window.tabbed || !tabbed)
                words += (words.empty() ? "" : "|") + std::string(window.word);
        return words;
    };
    // Static, because a ScenarioWord is handed the bare pointer from c_str(): the strings must
    // outlive every word made from them and must not change after this line.
    static const std::string tabbed = join(true), any = join(false);
    return (tabbedOnly ? tabbed : any).c_str();
}

// The third field is what the word accepts, the second how a usage line shows it, and the fourth
// what an error calls it: a wrong word here reads "unknown tabbed window ...".
const ScenarioWord kTabbedWindow{WordKind::Choice, "WINDOW", windowChoices(true), "tabbed window"};
const ScenarioWord kAnyWindow{WordKind::Choice, "WINDOW", windowChoices(false), "window"};
// Without a label the usage shows the choices themselves, so "showcl" is listed as "showcl
// on|off".
const ScenarioWord kOnOff{WordKind::Choice, nullptr, "on|off", "setting"};
// No choices here: checkWord() hands a word of this kind to parseItemType(), which takes numbers
// as well as names.
const ScenarioWord kTabType{WordKind::TabType, "TYPE"};
// "100|125|150|175|200", from the scalings Windows offers.
const char* scalingChoices()
{
    // Joined at the first call and kept from then on, as kScaling holds the pointer returned below
    // for the rest of the run.
    static const std::string words = [] {
        std::string joined;
        for (const DisplayScale& scale : displayScales)
            joined += (joined.empty() ? "" : "|") + std::to_string(scale.percent);
        return joined;
    }();
    return words.c_str();
}

const ScenarioWord kScaling{WordKind::Choice, nullptr, scalingChoices(), "display scaling"};
// Both monitor words pass the same check. They differ in the label alone, which shows in usage
// lines and in the text for missing words.
const ScenarioWord kMonitor{WordKind::MonitorName, "MONITOR"};
const ScenarioWord kMonitorName{WordKind::MonitorName, "NAME"};

// "1|2|...|9", the desktops Windows offers here.
const char* desktopChoices()
{
    static const std::string words = [] {
        std::string joined;
        // Desktops count from 1, and the last one is included, so kDesktops is itself a valid
        // choice.
        for (int desktop = 1; desktop <= winsim::kDesktops; ++desktop)
            joined += (joined.empty() ? "" : "|") + std::to_string(desktop);
        return joined;
    }();
    return words.c_str();
}
// The label keeps the usage short ("desktop switch N"), while an error still lists each desktop
// number from the choices.
const ScenarioWord kDesktop{WordKind::Choice, "N", desktopChoices(), "desktop"};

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
    // The form's first word is the choice "10|11", and that word has been checked by now, so
    // whatever is not "11" is "10".
    const bool eleven = version == QLatin1String("11");
    // The build has passed isNumberWord() before this runs, so toUInt() cannot fail here and give
    // a misleading 0.
    const uint number = build.toUInt();
    if (eleven && number < winsim::kFirstWindows11Build)
        return QStringLiteral("Windows 11's builds start at %1, found %2")
            .arg(winsim::kFirstWindows11Build)
            .arg(quotedValue(build));
    // Both ends of the range are tight: 10240 is taken and 10239 refused, and the first build of
    // Windows 11 already belongs to the other version.
    if (!eleven && (number < 10240 || number >= winsim::kFirstWindows11Build))
        return QStringLiteral("Windows 10's builds run from 10240 to %1, found %2 (from %3: windows 11)")
            .arg(winsim::kFirstWindows11Build - 1)
            .arg(quotedValue(build))
            .arg(winsim::kFirstWindows11Build);
    return QString();
}

// "taskbar combine always|full|never", ...: a form for each of the taskbar's settings.
std::vector<ScenarioForm> taskbarSettingForms()
{
    // The forms point into these, made once.
    static std::vector<std::string> choices, whats;
    // Filled whole before any c_str() is taken below: a vector that grows moves its strings, and a
    // short string's characters move with it. The test for empty also keeps a second call from
    // growing them under forms handed out earlier.
    if (choices.empty()) {
        for (const TaskbarSetting& setting : taskbarSettings) {
            std::string words;
            for (const TaskbarSettingChoice& choice : setting.choices)
                if (choice.word)
                    words += (words.empty() ? "" : "|") + std::string(choice.word);
            // A choice without a word is left out above, so a scenario cannot write it and the
            // errors do not offer it. choices and whats grow in step, one entry a setting, so
            // index i below means the same setting in both and in taskbarSettings.
            choices.push_back(words);
            whats.push_back("'taskbar " + std::string(setting.word) + "' value");
        }
    }
    std::vector<ScenarioForm> forms;
    // The setting's own word goes in as a choice without "|", which makes it a fixed word: it is
    // what tells the taskbar forms apart, as they share one verb and one action.
    for (size_t i = 0; i < std::size(taskbarSettings); ++i)
        forms.push_back({ScenarioAction::Taskbar,
                         "taskbar",
                         {{WordKind::Choice, nullptr, taskbarSettings[i].word, "taskbar setting"},
                          {WordKind::Choice, nullptr, choices[i].c_str(), whats[i].c_str()}},
                         "Explorer applies it, \"TraySettings\" sent to every window"});
    return forms;
}

// For words of kind Choice: the other kinds carry no choices, so callers look at the kind first. A
// fixed word gives a list of one.
QStringList choicesOf(const ScenarioWord& word)
{
    return QString::fromLatin1(word.choices).split(QLatin1Char('|'));
}

// A word that a form must have just so: "count" in "expect overlay WINDOW count N".
bool isLiteral(const ScenarioWord& word)
{
    // The kind is tested first, so the choices of a word that has none are not read. "on|off" is
    // no fixed word, "hidden" is.
    return word.kind == WordKind::Choice && !QByteArray(word.choices).contains('|');
}

// Whether the line has the form's fixed words among its first `count`.
bool literalsFit(const ScenarioForm& form, const QStringList& words, size_t count)
{
    // Words that are not fixed are passed over whatever the line has there. A fixed word fails
    // both when the line has another word in its place and when the line ends before it.
    for (size_t i = 0; i < count && i < form.words.size(); ++i)
        if (isLiteral(form.words[i]) && (int(i) >= words.size() || words.at(int(i)) != form.words[i].choices))
            return false;
    return true;
}

// A fixed word has no label, so it shows as itself; a labelled word hides its choices, as WINDOW
// does.
QString wordUsage(const ScenarioWord& word)
{
    return QString::fromLatin1(word.label ? word.label : word.choices);
}

// "a, b or c"
QString listed(const QStringList& items, const char* last)
{
    // With one item there is nothing to join, and with none last() would have no item to give;
    // both cases end here, the empty list as an empty text.
    if (items.size() < 2)
        return items.join(QString());
    return QStringList(items.mid(0, items.size() - 1)).join(QLatin1String(", ")) + QLatin1Char(' ') +
           QLatin1String(last) + QLatin1Char(' ') + items.last();
}

// A monitor's name, never a scaling: "move chats 150" is a move to 150 %.
constexpr int kLongestMonitorName = 32;
bool isMonitorName(const QString& name)
{
    // isLetter() is true for letters of any script, hence the separate test for ASCII. The size is
    // tested before at(0), which needs a first character.
    if (name.isEmpty() || name.size() > kLongestMonitorName || !name.at(0).isLetter() ||
        name.at(0).unicode() > 0x7f)
        return false;
    // The first character is a letter by now, so a digit, "-" or "_" can only follow it:
    // "laptop-2" is a name, "2nd" is not.
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'));
    });
}

// The plugin keeps a profile's settings under "kavor/kavor.NAME" in the
// settings folder, as kavor names them; a name that climbs out of it would
// have the play write elsewhere on this machine.
QString checkProfileName(const QString& name)
{
    // cleanPath() folds each ".." into the folder before it, so a path that still leaves the
    // settings folder must start with "..". With the layout above, "x/../y" folds to "kavor/y" and
    // passes, while "x/../../../y" folds to "../y" and is refused.
    const QString relative = QDir::cleanPath(settingsStorePath(name));
    // The test is for "../" and not for ".." alone, so that a folder whose name merely begins with
    // two dots is not refused. A null character is refused as well, since a path handed to the
    // system ends at it.
    if (relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")) ||
        QDir::isAbsolutePath(relative) || name.contains(QChar(0)))
        return QStringLiteral("profile %1 would keep its settings outside the settings folder")
            .arg(quotedValue(name));
    // Nor can a file system keep a folder of more than 255 bytes' name.
    for (const QString& part : relative.split(QLatin1Char('/')))
        if (QFile::encodeName(part).size() > 255)
            return QStringLiteral("profile %1 is too long for the folder that keeps its settings")
                .arg(quotedValue(name));
    return QString();
}

// A number as a scenario writes one: decimal digits alone, no sign and no
// blank (QString::toUInt takes " 22631" and "+22631"), that fit 32 bits.
bool isNumberWord(const QString& value)
{
    // toUInt() settles two cases: it leaves fits false for an empty word and for a number past
    // 4294967295. The empty word has to be caught here, as all_of() is true for it. Leading zeros
    // pass, so "0001" is a number word.
    bool fits = false;
    value.toUInt(&fits);
    return fits && std::all_of(value.begin(), value.end(),
                               [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Why the word does not fit, or nothing. `before` is the usage up to it;
// `offered`, what a choice's error lists.
QString checkWord(const ScenarioWord& word, const QString& value, const QString& before,
                  const QStringList& offered)
{
    // An empty result means the word fits. fitOf() looks at nothing else and passes empty texts
    // for before and offered; misfitError() asks again with the real ones to get the message for
    // the user.
    switch (word.kind) {
    case WordKind::Choice:
        if (choicesOf(word).contains(value))
            return QString();
        // All the texts go in with one arg() call: a chain of calls would search the scenario's
        // own word for "%2" and fill it in.
        return QStringLiteral("unknown %1 %2 (one of: %3)")
            .arg(QLatin1String(word.what), quotedValue(value), offered.join(QLatin1String(", ")));
    case WordKind::ProfileName:
        return checkProfileName(value);
    case WordKind::WindowsVersion: {
        int version;
        // Only whether the word parses counts here; the version it stands for is dropped.
        if (winsim::parseWindowsVersion(value.toStdString(), &version))
            return QString();
        return QStringLiteral(
                   "unknown Windows version %1 (vista, 7, 8, 8.1, 10, 11 or a number such as 0x80)")
            .arg(quotedValue(value));
    }
    case WordKind::Build:
        if (isNumberWord(value))
            return QString();
        return QStringLiteral("a Windows build is a number, such as 19045 or 26100; found %1")
            .arg(quotedValue(value));
    case WordKind::Dword:
        // "absent" is a word of its own beside the numbers, and the last step of
        // checkScenarioCommand() leaves it as written.
        if (value == QLatin1String("absent") || isNumberWord(value))
            return QString();
        return QStringLiteral("%1 takes a number from 0 to 4294967295 or absent, found %2")
            .arg(before, quotedValue(value));
    case WordKind::TabType: {
        quint8 type;
        // The type is parsed only to learn whether the word is one; its value is not kept.
        if (parseItemType(value, &type))
            return QString();
        return QStringLiteral("unknown tab type %1 (chat, conf or an item type from 0 to 255)")
            .arg(quotedValue(value));
    }
    case WordKind::Text:
        return QString();
    case WordKind::MonitorName:
        if (isMonitorName(value))
            return QString();
        // The length goes in first and the scenario's word last, so nothing is filled into that
        // word should it hold a "%1".
        return QStringLiteral("a monitor's name is a word of letters, digits, '-' and '_' that starts with a "
                              "letter, at most %1 long, such as primary or laptop; found %2")
            .arg(kLongestMonitorName)
            .arg(quotedValue(value));
    case WordKind::UnreadCount:
        // Zero is refused: a window without an overlay is expected with "none", through the form
        // that takes "message|none".
        if (isNumberWord(value) && value.toUInt() > 0)
            return QString();
        return QStringLiteral("%1 takes a number from 1, found %2").arg(before, quotedValue(value));
    case WordKind::Pixels:
        if (value == QLatin1String("none") || isNumberWord(value))
            return QString();
        return QStringLiteral("%1 takes a number of pixels or none, found %2")
            .arg(before, quotedValue(value));
    case WordKind::CallCount:
        if (isNumberWord(value))
            return QString();
        return QStringLiteral("%1 takes a number from 0, found %2").arg(before, quotedValue(value));
    }
    return QString();
}

// What `expect` can check, in the table's order: "attach", "overlay", ...
QStringList expectations()
{
    QStringList checked;
    for (const ScenarioForm& form : scenarioForms()) {
        const QString verb = QString::fromLatin1(form.verb);
        // "expect " is seven characters, so mid(7) is what follows it. Several forms share one
        // check ("expect shown" has four), hence the test for a word already listed.
        if (verb.startsWith(QLatin1String("expect ")) && !checked.contains(verb.mid(7)))
            checked << verb.mid(7);
    }
    return checked;
}

// Every verb once, "expect" for all that it checks.
QStringList verbs()
{
    QStringList all;
    for (const ScenarioForm& form : scenarioForms()) {
        // The first word alone, so that "expect attach" and "expect overlay" both come out as
        // "expect".
        const QString verb = QString::fromLatin1(form.verb).section(QLatin1Char(' '), 0, 0);
        if (!all.contains(verb))
            all << verb;
    }
    return all;
}

// How far a line goes along one form: the words that fit it from the start,
// and what stops it there.
struct FormFit
{
    // Whole: each word fits and none is missing or left over. Misfit: the word at index reach is
    // wrong. Missing: the line ends before the form does. TooMany: the form ends before the line
    // does.
    enum How { Whole, Misfit, Missing, TooMany } how = Whole;
    int reach = 0; // the line's words that fit, from the first
};

// What a form checks of its words together, once each fits alone.
QString checkTogether(const ScenarioForm& form, const QStringList& words)
{
    // Reads both words without a look at the size, so it may run only when the line has as many
    // words as the form and each fits alone. fitOf() sees to that.
    if (form.action == ScenarioAction::WindowsBuild)
        return checkBuild(words.at(0), words.at(1));
    return QString();
}

// Walks line and form side by side and stops at the first word that does not fit. When none fails,
// the sizes decide between Missing, TooMany and Whole, and reach is the smaller of the two sizes.
FormFit fitOf(const ScenarioForm& form, const QStringList& words)
{
    FormFit fit;
    const int size = int(form.words.size());
    // The error's text is thrown away here, so the usage and the offered choices are left empty.
    for (; fit.reach < size && fit.reach < words.size(); ++fit.reach)
        if (!checkWord(form.words[size_t(fit.reach)], words.at(fit.reach), QString(), {}).isEmpty()) {
            fit.how = FormFit::Misfit;
            return fit;
        }
    if (words.size() < size)
        fit.how = FormFit::Missing;
    else if (words.size() > size)
        fit.how = FormFit::TooMany;
    else if (!checkTogether(form, words).isEmpty()) {
        // For "windows 10 9999" both words fit alone and the build fails with the version: a
        // Misfit with reach 1. The form without a build also reaches 1, but as TooMany, so
        // goesFurther() prefers this one and the error speaks of the build.
        fit.how = FormFit::Misfit;
        fit.reach = size - 1; // the last word does not go with those before it
    }
    return fit;
}

// Whether `a` takes the line further than `b`: more words that fit, and at
// the same number a word that does not fit before words too many, as the
// more likely slip ("windows 10 22631" is a build out of Windows 10's range
// sooner than a version with a word after it).
bool goesFurther(const FormFit& a, const FormFit& b)
{
    // Strictly further, so of two equal fits neither beats the other and misfitError() keeps the
    // form that stands first in the table.
    if (a.reach != b.reach)
        return a.reach > b.reach;
    return a.how == FormFit::Misfit && b.how != FormFit::Misfit;
}

// The line's first `count` words, quoted: "'windows 10 19045'".
QString lineUpTo(const QString& verb, const QStringList& words, int count)
{
    // A count of 0 quotes the verb alone, for a line that goes wrong at its first word.
    return quotedValue(QStringList(QStringList{verb} + words.mid(0, count)).join(QLatin1Char(' ')));
}

// The form's words from index first on, as a usage line shows them: what a line that stopped there
// still needs. Empty when first is the form's size.
QString usageFrom(const ScenarioForm& form, int first)
{
    QStringList rest;
    for (size_t i = size_t(first); i < form.words.size(); ++i)
        rest << wordUsage(form.words[i]);
    return rest.join(QLatin1Char(' '));
}

// The error of a line that no form of its verb takes whole: what is wrong
// where the line goes furthest along a form, and the forms that fit the line
// (those whose fixed words it has, once it has one; else all of the verb's).
// Every form of the table gets its errors from here.
QString misfitError(const QString& verb, const QStringList& words,
                    const std::vector<const ScenarioForm*>& forms)
{
    // Needs at least one form, as fits[best] is read from the first round on. The caller has
    // turned away a verb without forms and has tried each form, so none of them fits whole here.
    std::vector<FormFit> fits;
    size_t best = 0;
    for (size_t i = 0; i < forms.size(); ++i) {
        fits.push_back(fitOf(*forms[i], words));
        if (goesFurther(fits[i], fits[best]))
            best = i;
    }
    const FormFit& furthest = fits[best];
    // Forms that stopped at the same word for the same reason. They are equally likely to be the
    // one meant, so the error speaks for all of them and not just for the first.
    const auto tied = [&](size_t i) {
        return fits[i].reach == furthest.reach && fits[i].how == furthest.how;
    };
    QString problem;
    switch (furthest.how) {
    case FormFit::Whole:
        break;
    case FormFit::Misfit: {
        // A wrong choice lists what every form that came as far takes there.
        QStringList offered;
        // For "expect shown chats foo" all four forms stop at "foo", and the list becomes count,
        // message, none, on: "on" stands in two forms and is offered once. A tied Misfit has reach
        // below its form's size, so the index holds.
        for (size_t i = 0; i < forms.size(); ++i) {
            const std::vector<ScenarioWord>& formWords = forms[i]->words;
            if (tied(i) && formWords[size_t(furthest.reach)].kind == WordKind::Choice)
                for (const QString& choice : choicesOf(formWords[size_t(furthest.reach)]))
                    if (!offered.contains(choice))
                        offered << choice;
        }
        const ScenarioForm& form = *forms[best];
        const QString before =
            QStringList(QStringList{verb} + words.mid(0, furthest.reach)).join(QLatin1Char(' '));
        problem = checkWord(form.words[size_t(furthest.reach)], words.at(furthest.reach), quotedValue(before),
                            offered);
        // Each word fits alone, so it was checkTogether() that made this a Misfit in fitOf().
        // Without this second question the error would start with an empty problem.
        if (problem.isEmpty())
            problem = checkTogether(form, words);
        break;
    }
    case FormFit::Missing: {
        // For "move chats" the two forms give the scalings and NAME, joined as "..., or NAME".
        // Forms that lack the same words are named once.
        QStringList missing;
        for (size_t i = 0; i < forms.size(); ++i)
            if (tied(i) && !missing.contains(usageFrom(*forms[i], furthest.reach)))
                missing << usageFrom(*forms[i], furthest.reach);
        problem = QStringLiteral("missing after %1: %2")
                      .arg(lineUpTo(verb, words, furthest.reach), missing.join(QLatin1String(", or ")));
        break;
    }
    case FormFit::TooMany: {
        // At TooMany reach is the form's size, so the rest of the line is the surplus: "attach
        // now" gives "a word too many after 'attach': 'now'".
        const int extra = words.size() - furthest.reach;
        problem = QStringLiteral("%1 too many after %2: %3")
                      .arg(extra == 1 ? QStringLiteral("a word") : QStringLiteral("%1 words").arg(extra),
                           lineUpTo(verb, words, furthest.reach),
                           quotedValue(words.mid(furthest.reach).join(QLatin1Char(' '))));
        break;
    }
    }

    // A fixed word of the line's ("count", "buttons") picks the forms that have it.
    const auto hasFixedWordOf = [&](const ScenarioForm& form) {
        // Compares up to the shorter of form and line. One fixed word in its place is enough here;
        // literalsFit() is the stricter test, that each of them is there.
        for (size_t i = 0; i < form.words.size() && int(i) < words.size(); ++i)
            if (isLiteral(form.words[i]) && words.at(int(i)) == form.words[i].choices)
                return true;
        return false;
    };
    // Without a fixed word in the line there is nothing to choose by, and all the verb's forms are
    // listed. "expect shown chats count" has one, so the form with "count" after the window is
    // shown alone.
    const bool picked = std::any_of(forms.begin(), forms.end(),
                                    [&](const ScenarioForm* form) { return hasFixedWordOf(*form); });
    QStringList fitting;
    for (const ScenarioForm* form : forms)
        if (!picked || (hasFixedWordOf(*form) && literalsFit(*form, words, size_t(words.size()))))
            fitting << QLatin1Char('\'') + scenarioUsage(*form) + QLatin1Char('\'');
    // One arg() call for the three texts, as problem quotes the scenario's words and a "%2" among
    // them must stay as written.
    return QStringLiteral("%1; %2: %3")
        .arg(problem, fitting.size() == 1 ? QStringLiteral("its form") : QStringLiteral("its forms"),
             listed(fitting, "or"));
}

} // namespace

// The one table behind checks, errors, help and keywords. Its order counts: help and error lists
// follow it, and the first form that takes a line whole wins. Callers may keep pointers to its
// forms, since it is built once and not changed after. It copies the word constants at the top, so
// the first call must come after those are initialized.
const std::vector<ScenarioForm>& scenarioForms()
{
    using A = ScenarioAction;
    using K = WordKind;
    // Made by a lambda so that the taskbar's forms, which come from another table, can go in
    // between the fixed ones before the result becomes const.
    static const std::vector<ScenarioForm> forms = [] {
        std::vector<ScenarioForm> all{
            {A::Profile, "profile", {{K::ProfileName, "NAME"}}},
            {A::Windows,
             "windows",
             {{K::WindowsVersion, "vista|7|8|8.1|10|11|0xNN"}},
             "10 is 22H2 (build 19045), 11 is 24H2 (build 26100)"},
            {A::WindowsBuild,
             "windows",
             {{K::Choice, nullptr, "10|11", "Windows version"}, {K::Build, "BUILD"}},
             "that build: 11 before 22631 (23H2) always combines"},
            {A::Fail,
             "fail",
             {{K::Choice, nullptr, "taskbar|hrinit|bitmap|icon", "failure"}},
             "the next call of that kind fails"},
            {A::Attach, "attach", {}},
            {A::Detach, "detach", {}},
            {A::Unload, "unload", {}},
            // Before the plain open: its "hidden" picks it.
            {A::OpenHidden,
             "open",
             {kTabbedWindow, {K::Choice, nullptr, "hidden", "window state"}},
             "made, not shown: no button until show"},
            {A::Open, "open", {kTabbedWindow}, "made and shown"},
            {A::Close, "close", {kTabbedWindow}},
            {A::ContactListHidden,
             "contactlist",
             {{K::Choice, nullptr, "hidden", "contact list state"}},
             "the contact list is loaded, not shown"},
            {A::ContactList, "contactlist", {}, "the contact list is loaded and shown"},
            {A::Show,
             "show",
             {kAnyWindow},
             "a hidden window shown: WM_SHOWWINDOW, a new button, \"TaskbarButtonCreated\" sent"},
            {A::Hide,
             "hide",
             {kAnyWindow},
             "hidden, as to the tray: WM_SHOWWINDOW sent, no button until it is shown again"},
            {A::Layers, "layers", {}, "the host's layers are initialized"},
            {A::Alert, "alert", {kTabType, {K::Text, "TEXT1"}, {K::Text, "TEXT2"}, {K::Text, "TEXT3"}}},
            {A::Activate, "activate", {kTabType, {K::Text, "TEXT1"}, {K::Text, "TEXT2"}, {K::Text, "TEXT3"}}},
            {A::CloseTab, "closetab", {kTabType, {K::Text, "TEXT1"}, {K::Text, "TEXT2"}, {K::Text, "TEXT3"}}},
            {A::ShowContactList, "showcl", {kOnOff}, "through the settings page"},
            {A::ShowCount, "showcount", {kOnOff}, "through the settings page"},
            {A::Explorer,
             "explorer",
             {{K::Choice, nullptr, "restart", "explorer action"}},
             "buttons made anew, \"TaskbarButtonCreated\" sent"},
        };
        // One form a setting, all with the action Taskbar: this action stands for several forms,
        // so code that looks a form up by action finds the first of them.
        for (ScenarioForm& form : taskbarSettingForms())
            all.push_back(std::move(form));
        const std::vector<ScenarioForm> rest{
            {A::Regedit,
             "regedit",
             {{K::Choice, nullptr, explorerValueChoices(), "Explorer value"}, {K::Dword, "VALUE|absent"}},
             "a DWORD under Explorer's Advanced key, no broadcast: read at Explorer's restart"},
            {A::Scale,
             "scale",
             {kScaling},
             "every monitor, the main one too, and every window; WM_DPICHANGED to each whose scaling "
             "changed"},
            {A::Monitor,
             "monitor",
             {kMonitorName, kScaling},
             "a monitor added, or rescaled (primary: the main one); WM_DISPLAYCHANGE to every window when "
             "added, WM_DPICHANGED to each on it whose scaling changed"},
            // Before the move to a named monitor: a scaling is no name.
            {A::Move,
             "move",
             {kAnyWindow, kScaling},
             "to a monitor of that scaling: its own, the first that has it, or one added for it"},
            {A::MoveToMonitor,
             "move",
             {kAnyWindow, kMonitorName},
             "WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, and WM_DPICHANGED when its scaling "
             "changed"},
            {A::DesktopSwitch,
             "desktop",
             {{K::Choice, nullptr, "switch", "desktop action"}, kDesktop},
             "the desktop in use (Windows 10 and later); no program is told"},
            {A::DesktopMove,
             "desktop",
             {kAnyWindow, kDesktop},
             "the window to that desktop (Windows 10 and later); no program is told"},
            {A::Minimize,
             "minimize",
             {kAnyWindow},
             "it keeps its button; minimizing the contact list hands each shown tabbed window it owns "
             "WM_SHOWWINDOW with SW_PARENTCLOSING, and they stay shown"},
            {A::Restore,
             "restore",
             {kAnyWindow},
             "a minimised window restored; the contact list's hands each tabbed window it owns, hidden "
             "too, WM_SHOWWINDOW with SW_PARENTOPENING, and they stay as they are"},
            {A::Elevated,
             "elevated",
             {},
             "the messenger runs elevated from here: \"TaskbarButtonCreated\" from the non-elevated "
             "Explorer reaches only windows that let it through"},
            {A::MessageIcon,
             "message-icon",
             {{K::Choice, nullptr, "new", "message icon change"}},
             "the host's \"message\" icon gets a new picture (another icon theme)"},
            {A::SettingsOpen,
             "settings",
             {{K::Choice, nullptr, "open", "settings action"}},
             "the host's settings dialog shows dokk's page and keeps it: showcl, showcount and expect "
             "page-hint use it until settings close"},
            {A::SettingsClose,
             "settings",
             {{K::Choice, nullptr, "close", "settings action"}},
             "the dialog closes, and the page goes"},
            {A::ExpectAttach, "expect attach", {{K::Choice, nullptr, "true|false", "attach result"}}},
            // Before the plain overlay: its "count" picks it.
            {A::ExpectOverlayCount,
             "expect overlay",
             {kAnyWindow, {K::Choice, nullptr, "count", "overlay"}, {K::UnreadCount, "N"}},
             "what dokk last set for the window"},
            {A::ExpectOverlay,
             "expect overlay",
             {kAnyWindow, {K::Choice, nullptr, "message|none", "overlay"}},
             "what dokk last set for the window"},
            {A::ExpectOverlaySize, "expect overlay-size", {kAnyWindow, {K::Pixels, "N|none"}}},
            {A::ExpectShownCount,
             "expect shown",
             {kAnyWindow, {K::Choice, nullptr, "count", "overlay"}, {K::UnreadCount, "N"}},
             "what the user sees on the button that carries the window"},
            {A::ExpectShown,
             "expect shown",
             {kAnyWindow, {K::Choice, nullptr, "message|none", "overlay"}},
             "what the user sees on the button that carries the window"},
            {A::ExpectShownOnCount,
             "expect shown",
             {kAnyWindow,
              {K::Choice, nullptr, "on", "word"},
              kMonitor,
              {K::Choice, nullptr, "count", "overlay"},
              {K::UnreadCount, "N"}},
             "on that monitor's taskbar, on the desktop in use; none where it shows no button for the "
             "window"},
            {A::ExpectShownOn,
             "expect shown",
             {kAnyWindow,
              {K::Choice, nullptr, "on", "word"},
              kMonitor,
              {K::Choice, nullptr, "message|none", "overlay"}},
             "on that monitor's taskbar, on the desktop in use; none where it shows no button for the "
             "window"},
            {A::ExpectDescription, "expect description", {kAnyWindow, {K::Text, "TEXT|none"}}},
            {A::ExpectButton,
             "expect button",
             {kAnyWindow, {K::Choice, nullptr, "present|absent", "button state"}}},
            {A::ExpectSetting,
             "expect setting",
             {{K::Choice, nullptr, "showcl|showcount", "setting"},
              {K::Choice, nullptr, "true|false", "setting value"}}},
            {A::ExpectPageHint,
             "expect page-hint",
             {{K::Choice, nullptr, "shown|hidden", "page hint state"}},
             "the settings page, made now: its line on why Windows hides badges"},
            {A::ExpectLeaks, "expect leaks", {{K::Choice, nullptr, "none", "leak state"}}},
            {A::ExpectCalls,
             "expect calls",
             {{K::Choice, nullptr, "SetOverlayIcon|AddTab|DeleteTab", "taskbar call"}, {K::CallCount, "N"}},
             "how many calls of that name the last line before the expect lines made to the shell's "
             "taskbar"},
            {A::ExpectRefusedCalls,
             "expect calls",
             {{K::Choice, nullptr, "SetOverlayIcon|AddTab|DeleteTab", "taskbar call"},
              {K::Choice, nullptr, "refused", "word"},
              {K::CallCount, "N"}},
             "those of them that Windows refused: for no window, or one that is gone"},
        };
        // The forms are copied, but their texts are pointers to literals or to the static strings
        // above, so the copies stay valid once rest is gone.
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    }();
    return forms;
}

// The form as a scenario would write it, with labels for what varies: "expect overlay WINDOW count
// N". Help and errors both use it, so they show a form alike.
QString scenarioUsage(const ScenarioForm& form)
{
    QStringList words{QString::fromLatin1(form.verb)};
    for (const ScenarioWord& word : form.words)
        words << wordUsage(word);
    return words.join(QLatin1Char(' '));
}

QString scenarioHelp()
{
    // Each form gives one line, with its remark in brackets where it has one. A form added to the
    // table thus turns up here without a change to this function.
    QString help = QStringLiteral("Scenario lines (# starts a comment; \"double quotes\" hold blanks):\n");
    for (const ScenarioForm& form : scenarioForms()) {
        help += QStringLiteral("  ") + scenarioUsage(form);
        if (form.help)
            help += QStringLiteral("   (%1)").arg(QLatin1String(form.help));
        help += QLatin1Char('\n');
    }
    // The windows from the host's table of them.
    QStringList windows, untabbed;
    // Untabbed windows go into both lists: they can be shown, hidden or moved, but kTabbedWindow
    // leaves them out for open and close.
    for (const HostWindow& window : hostWindows) {
        windows << QLatin1String(window.word);
        if (!window.tabbed)
            untabbed << QLatin1String(window.word);
    }
    help += QStringLiteral("WINDOW is %1 (%2 not for open and close);\n")
                .arg(listed(windows, "or"), listed(untabbed, "and"));
    help += QStringLiteral(
        "TYPE is the tab's item type: chat (34, a chats window's tab), conf (2, a conferences\n"
        "window's) or a number from 0 to 255 (any other: a tab only the common window takes).\n"
        "0xNN is Qt's QSysInfo::WinVersion: 0x80 Vista, 0x90 7, 0xa0 8, 0xb0 8.1, 0xc0 10, 11.\n"
        "Windows' defaults: Windows 10 22H2, buttons combined and large, badges on, one monitor\n"
        "(primary) at 100 %, taskbars on every monitor showing every button, desktop 1 in use,\n"
        "each taskbar showing that desktop's buttons alone.");
    return help;
}

// True when the action's verb starts with "expect ". The first form found decides, which is enough
// because forms that share an action share their verb too. ScenarioAction::None has no form and
// gives false.
bool isExpectation(ScenarioAction action)
{
    for (const ScenarioForm& form : scenarioForms())
        if (form.action == action)
            return qstrncmp(form.verb, "expect ", 7) == 0;
    return false;
}

// The words a scenario writes literally: the parts of each verb and each choice, once and in the
// table's order. Labels such as WINDOW are left out, as are words that are checked by a rule and
// not by a list.
QStringList scenarioKeywords()
{
    QStringList keywords;
    auto add = [&keywords](const QString& word) {
        if (!keywords.contains(word))
            keywords << word;
    };
    for (const ScenarioForm& form : scenarioForms()) {
        // A verb of two words gives two keywords: "expect page-hint" adds "expect" and
        // "page-hint".
        for (const QString& word : QString::fromLatin1(form.verb).split(QLatin1Char(' ')))
            add(word);
        for (const ScenarioWord& word : form.words)
            if (word.kind == WordKind::Choice)
                for (const QString& choice : choicesOf(word))
                    add(choice);
    }
    return keywords;
}

// Finds the form for a line already split into words, and returns why there is none or an empty
// text. On success it sets the action and rewrites the numbers among the arguments; on an error
// the arguments stay as they were and the action is None.
QString checkScenarioCommand(ScenarioCommand* command)
{
    // Cleared first, so a command that fails below does not keep the action of an earlier check.
    command->action = ScenarioAction::None;
    // A copy, since "expect" takes its first word off below while command->args must keep it.
    QStringList words = command->args;
    QString verb = command->verb;
    if (verb == QLatin1String("expect")) {
        if (words.isEmpty())
            return QStringLiteral("'expect' needs what to check: %1").arg(listed(expectations(), "or"));
        if (!expectations().contains(words.first()))
            return QStringLiteral("cannot expect %1 (%2)")
                .arg(quotedValue(words.first()), listed(expectations(), "or"));
        // Joins what to check to the verb, as the table has it: "expect overlay chats none" looks
        // for the verb "expect overlay" with the words "chats" and "none".
        verb += QLatin1Char(' ') + words.takeFirst();
    }
    std::vector<const ScenarioForm*> forms;
    // Pointers into the static table, which stay valid after this loop.
    for (const ScenarioForm& form : scenarioForms())
        if (verb == QLatin1String(form.verb))
            forms.push_back(&form);
    // Only an unknown verb gets here, as what follows "expect" has been checked against the same
    // table. The error names the verb as the line has it.
    if (forms.empty())
        return QStringLiteral("unknown command %1 (one of: %2)")
            .arg(quotedValue(command->verb), verbs().join(QLatin1String(", ")));

    // The first form that takes the line whole is the line's.
    const ScenarioForm* found = nullptr;
    for (const ScenarioForm* form : forms)
        if (fitOf(*form, words).how == FormFit::Whole) {
            found = form;
            break;
        }
    if (!found)
        return misfitError(verb, words, forms);
    // A number is compared as the number it is: "0001" is 1.
    const int first = command->args.size() - words.size(); // after "expect" comes what it checks
    // For "expect calls AddTab 003" first is 1, as "calls" was taken off. The number is word 1 of
    // the form and argument 2 of the command, which becomes "3".
    for (size_t i = 0; i < found->words.size(); ++i) {
        const WordKind kind = found->words[i].kind;
        const QString& word = words.at(int(i));
        // "none" and "absent" are kept as they are: toUInt() would turn them into 0, which is a
        // value of its own.
        if ((kind == WordKind::UnreadCount || kind == WordKind::Pixels || kind == WordKind::Build ||
             kind == WordKind::Dword || kind == WordKind::CallCount) &&
            word != QLatin1String("none") && word != QLatin1String("absent"))
            command->args[first + int(i)] = QString::number(word.toUInt());
    }
    // Set last, once nothing can fail any more: an action other than None means that the whole
    // line fits.
    command->action = found->action;
    return QString();
}
