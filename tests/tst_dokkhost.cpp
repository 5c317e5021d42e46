// SPDX-License-Identifier: MIT

// dokk-host, the main program: its scenario language, exit statuses, messages
// and picture.

#include "host/explorersettings.h"
#include "host/hostpluginsystem.h"
#include "host/hostwindows.h"
#include "host/interruption.h"
#include "host/messenger.h"
#include "host/scenario.h"
#include "host/scenariolanguage.h"
#include "host/scenarioreader.h"
#include "host/taskbarview.h"
#include "host/terminaltext.h"
#include "platform/displayscales.h"
#include "platform/win32.h"
#include "platform/winsim.h"
#include "taskbar/iconconversion.h"
#include "tests/fuzz/faultyverbs.h"
#include "tests/fuzz/fuzzdictionary.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A line in the form that passes its checks: the first choice, or a word of the kind.
QString sampleLine(const ScenarioForm& form)
{
    // Starts from the verb, which may itself be several words, and appends one word for each entry
    // of the form's table row in the row's order, joined by single blanks. No sample word holds a
    // blank, a quote or a hash, so the line splits back into exactly these words.
    QStringList words{QString::fromLatin1(form.verb)};
    // The switch has no default: a kind without a case here appends nothing, and the sample line
    // comes out a word short. everyFormIsCheckedPlayedAndShown would then fail at the parse of
    // that form, not later in the play.
    for (const ScenarioWord& word : form.words) {
        switch (word.kind) {
        case WordKind::Choice:
            // The choices are one string with '|' between them, and section 0 is the first, so
            // "message|none" gives "message". A sample line therefore tries one choice of the
            // word, not all of them.
            words << QString::fromLatin1(word.choices).section(QLatin1Char('|'), 0, 0);
            break;
        case WordKind::ProfileName:
            words << QStringLiteral("evening");
            break;
        case WordKind::WindowsVersion:
            words << QStringLiteral("10");
            break;
        case WordKind::TabType:
            words << QStringLiteral("chat");
            break;
        case WordKind::Text:
            words << QStringLiteral("word");
            break;
        case WordKind::MonitorName:
            // The sample lines are played as well as parsed, and a monitor name that does not
            // exist at that point ends a run with status 2. A name such as "laptop" would need a
            // monitor line before it.
            words << QStringLiteral("primary");
            break;
        case WordKind::UnreadCount:
        case WordKind::Pixels:
        case WordKind::Dword:
        case WordKind::CallCount:
            // One number that suits all four kinds: an unread count starts at 1, so 0 would be
            // refused there, and 2 also lies within a DWORD, a number of pixels and a number of
            // calls.
            words << QStringLiteral("2");
            break;
        case WordKind::Build:
            words << QStringLiteral("19044"); // Windows 10's, as the first choice is
            break;
        }
    }
    return words.join(QLatin1Char(' '));
}

// What the host's message loop hands the native event filters, as dokk's
// filter would see it.
struct Delivered
{
    // The window the message was addressed to. The tests compare these in order, so the list shows
    // which window heard first as well as what it heard.
    HWND window;
    UINT message;
    WPARAM wParam;
    // A copy of the rectangle, not the pointer: lParam points to memory that belongs to the sender
    // and is sure to hold the rectangle only while the message is being handled. It stays all
    // zeros for other messages.
    RECT suggested; // WM_DPICHANGED's lParam
    QString text;   // WM_SETTINGCHANGE's lParam
};

// Installs itself as a native event filter for as long as it lives and keeps a copy of each
// Windows message it is handed. A test makes its windows first and the recorder after them when it
// wants the list to start with the step under test, and clears the list between steps.
class MessageRecorder : public QAbstractNativeEventFilter
{
public:
    // Needs the application object to exist, because the event dispatcher comes with it;
    // QTEST_MAIN sees to that. The destructor takes the filter out again, so the dispatcher keeps
    // no pointer to a recorder that has gone.
    MessageRecorder() { QAbstractEventDispatcher::instance()->installNativeEventFilter(this); }
    ~MessageRecorder() override { QAbstractEventDispatcher::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& eventType, void* message, long*) override
    {
        // Qt passes messages of other platforms' types through the same call, with a pointer to
        // something that is no MSG. The type has to be checked before the cast below.
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG& msg = *static_cast<MSG*>(message);
        Delivered seen{msg.hwnd, msg.message, msg.wParam, {0, 0, 0, 0}, QString()};
        // For this message lParam is the address of the suggested window rectangle; for other
        // messages the same field means something else, so it is read as a pointer in this case
        // alone.
        if (msg.message == WM_DPICHANGED)
            seen.suggested = *reinterpret_cast<const RECT*>(msg.lParam);
        // A settings broadcast may come without a section name, with lParam 0. The text then stays
        // null, which no comparison with "TraySettings" takes for a match.
        if (msg.message == WM_SETTINGCHANGE && msg.lParam)
            seen.text = QString::fromWCharArray(reinterpret_cast<const wchar_t*>(msg.lParam));
        delivered << seen;
        // False lets the message go on to the other filters and to the window. Returning true
        // would swallow it, and the recorder would change what it is there to watch.
        return false;
    }
    QList<Delivered> delivered;
};

} // namespace

class tst_dokkhost : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before the other test functions and runs none of them if it fails. All of
    // them may therefore take the temporary folder as given.
    void initTestCase() { QVERIFY(dir.isValid()); }
    void splitsWords_data();
    void splitsWords();
    void badLineGivesExit2WithItsLine_data();
    void badLineGivesExit2WithItsLine();
    void lineThatCannotBePlayedStopsThePlay();
    void failedExpectGivesExit1AndPlaysOn();
    void notesUnderLinesThePluginCannotHaveHeardOf_data();
    void notesUnderLinesThePluginCannotHaveHeardOf();
    void scenarioFromAPipe();
    void pipeIsBounded();
    void nothingIsWrittenOnABadRun_data();
    void nothingIsWrittenOnABadRun();
    void scenarioNameThatIsNotText();
    void settingsFolderKeepsSettingsFromRunToRun_data();
    void settingsFolderKeepsSettingsFromRunToRun();
    void pluginWarningsAreThePlugins_data();
    void pluginWarningsAreThePlugins();
    void environmentSetsUpTheSimulatedWindows_data();
    void environmentSetsUpTheSimulatedWindows();
    void pictureShowsTheButtonsWindowsShows_data();
    void pictureShowsTheButtonsWindowsShows();
    void hostDeliversTaskbarSettings_data();
    void hostDeliversTaskbarSettings();
    void hostDeliversFirstShowAndScaling();
    void registryEditIsReadAtExplorersRestart();
    void pageHintIsThePagesLine();
    void countNeedsItsPictureAndItsText_data();
    void countNeedsItsPictureAndItsText();
    void unloadablePluginGivesExit2();
    void badInputGivesExit2_data();
    void badInputGivesExit2();
    void inputsThatMustWork_data();
    void inputsThatMustWork();
    void builtInExamplePasses();
    void readmesFirstScenarioPlays();
    void localeIsTheHostsLanguage();
    void optionsTheScenarioAsksForAreNoted_data();
    void optionsTheScenarioAsksForAreNoted();
    void everyFormIsCheckedPlayedAndShown();
    void everyTabbedWindowTakesTheTabsTheRulesGiveIt_data();
    void everyTabbedWindowTakesTheTabsTheRulesGiveIt();
    void everyDisplayScaleHasItsPictures_data();
    void everyDisplayScaleHasItsPictures();
    void manualListsEveryDisplayScale();
    void fuzzerDictionaryHasEveryKeyword();
    void pictureIsWrittenWholeOrNotAtAll();
    void hostileSettingsFolderIsRefused_data();
    void hostileSettingsFolderIsRefused();
    void settingsThatCannotBeStoredAreAnError();
    void signalLeavesNothingBehind_data();
    void signalLeavesNothingBehind();
    void playsOnlyWhatWasChecked_data();
    void playsOnlyWhatWasChecked();
    void echoedWordsCannotDriveTheTerminal_data();
    void echoedWordsCannotDriveTheTerminal();
    // Last: it leaves this process with a signal caught.
    void signalBeforeAFifosWriterComesIsHeard();

private:
    // What one run of dokk-host left behind. The status is the exit code of a run that ended
    // normally, and -1 for one that crashed, was stopped by a signal, did not finish in time or
    // could not be given its scenario file; err then explains the last two.
    struct Run
    {
        int status;
        QString out;
        QString err;
    };
    Run run(const QString& scenario, QStringList extra = {}, const QStringList& environment = {});
    // The same as run() for scenarios that are not valid text, such as those with a NUL byte or
    // broken UTF-8, which a QString could not carry through unchanged.
    Run runBytes(const QByteArray& scenario, QStringList extra = {}, const QStringList& environment = {});

    // Holds the scenarios, settings folders and pictures of all the tests; it is deleted with its
    // contents when the test object goes. Tests that list a folder's contents make one of their
    // own instead, because this one fills up as the tests run.
    QTemporaryDir dir;
    // The number of scenario files written so far. Names are built from it, so two tests cannot
    // pick the same file. Tests also work with it from outside: before a run, runs + 1 is the
    // number the next scenario gets, and after it, runs is the number it got.
    int runs = 0;
};

tst_dokkhost::Run tst_dokkhost::run(const QString& scenario, QStringList arguments,
                                    const QStringList& extraEnvironment)
{
    // A null scenario and an empty one mean different things: null runs dokk-host without a
    // scenario argument, while "" writes an empty file and plays that. The null is carried over
    // explicitly so that runBytes can tell them apart.
    return runBytes(scenario.isNull() ? QByteArray() : scenario.toUtf8(), arguments, extraEnvironment);
}

// Writes the scenario to a numbered file, puts its path before the other arguments, and runs the
// real dokk-host program to its end with an environment of its own. The result holds the whole of
// both output streams, decoded as UTF-8.
tst_dokkhost::Run tst_dokkhost::runBytes(const QByteArray& scenario, QStringList arguments,
                                         const QStringList& extraEnvironment)
{
    // isNull and not isEmpty: an empty scenario is still a file to be played. With null no file is
    // written and no path is passed, which is how the tests get the built-in example and --help.
    if (!scenario.isNull()) {
        const QString path = dir.filePath(QStringLiteral("scenario%1.scn").arg(++runs));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {-1, QString(), file.errorString()};
        // The file object goes out of scope at the closing brace, which flushes and closes it.
        // That has to come before the process starts, or dokk-host could read a file that is still
        // partly in this process's buffer.
        file.write(scenario);
        arguments.prepend(path);
    }
    // Every run holds every button against the rules after every line.
    arguments.append(QStringLiteral("--check-rules"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Settings a run stores by default go to a folder numbered like its scenario, so one run does
    // not find what an earlier one kept. A run without a scenario does not raise the counter and
    // shares the folder of the run before it.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config%1").arg(runs)));
    // No display is needed, so the tests also run on a machine without one.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Applied after the two settings above, so a test can override them, as the row with
    // QT_QPA_PLATFORM=minimal does. Only the first '=' splits: "QT_LOGGING_RULES=dokk.debug=true"
    // sets QT_LOGGING_RULES to "dokk.debug=true".
    for (const QString& setting : extraEnvironment)
        environment.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(DOKK_HOST_PATH), arguments);
    // False comes back after a minute and also when the program could not be started at all, so a
    // wrong DOKK_HOST_PATH shows up with this message too. A process still running is killed as
    // the QProcess object is destroyed on return.
    if (!process.waitForFinished(60000))
        return {-1, QString(), QStringLiteral("dokk-host did not finish")};
    // exitCode() means nothing after a crash, so a run that did not end normally is reported as
    // -1, a value no comparison with 0, 1 or 2 can match.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

void tst_dokkhost::splitsWords_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("words");
    // Blanks and tabs in any number separate words, and those at either end of the line give no
    // empty word.
    QTest::newRow("blanks") << " alert  chat\ta b c " << QStringList{"alert", "chat", "a", "b", "c"};
    // An empty pair of quotes is a word of its own, an empty one. Without that rule a scenario
    // could not pass an empty text in the middle of a line.
    QTest::newRow("quotes hold blanks")
        << "alert chat \"book club\" x \"\"" << QStringList{"alert", "chat", "book club", "x", ""};
    // A hash outside quotes ends the line, so the comment's words are not split off; the next row
    // holds the other side of the rule, that a hash inside quotes is text.
    QTest::newRow("comment") << "layers # initialised" << QStringList{"layers"};
    QTest::newRow("hash in quotes") << "alert chat \"#dokk\" a b"
                                    << QStringList{"alert", "chat", "#dokk", "a", "b"};
    QTest::newRow("only a comment") << "   # nothing" << QStringList{};
}

void tst_dokkhost::splitsWords()
{
    QFETCH(QString, line);
    QFETCH(QStringList, words);
    QStringList split;
    // The return value is checked apart from the words: all of these lines have to split. The line
    // that cannot be split, one with an open quote, is tested through the whole program in
    // badLineGivesExit2WithItsLine.
    QVERIFY(splitWords(line, &split));
    QCOMPARE(split, words);
}

void tst_dokkhost::badLineGivesExit2WithItsLine_data()
{
    // What an error lists from the tables (the scalings, the taskbar's
    // settings and their values, Explorer's values), taken from them here, so
    // that a new row changes no line of this test.
    QStringList scalings, settings, allSettings, values;
    for (const DisplayScale& scale : displayScales)
        scalings << QString::number(scale.percent);
    // Collects the values a taskbar setting takes, by the setting's word, in the order of the
    // table. Entries of the table without a word are passed over, and a setting the table does not
    // know gives an empty list.
    auto choicesOf = [](const char* word) {
        QStringList choices;
        for (const TaskbarSetting& setting : taskbarSettings)
            if (qstrcmp(setting.word, word) == 0)
                for (const TaskbarSettingChoice& choice : setting.choices)
                    if (choice.word)
                        choices << QLatin1String(choice.word);
        return choices;
    };
    // Fills two lists side by side: the bare names, for the error on an unknown setting, and each
    // name followed by its values joined with '|', for the error on a taskbar line that stops
    // after its first word.
    for (const TaskbarSetting& setting : taskbarSettings) {
        settings << QLatin1String(setting.word);
        allSettings << QLatin1String(setting.word) + QLatin1Char(' ') +
                           choicesOf(setting.word).join(QLatin1Char('|'));
    }
    for (const char* value : explorerValues)
        values << QLatin1String(value);
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reason");
    const QString windowsForms = "its forms: 'windows vista|7|8|8.1|10|11|0xNN' or 'windows 10|11 BUILD'";
    const QString overlayForms =
        "its forms: 'expect overlay WINDOW count N' or 'expect overlay WINDOW message|none'";
    // The forms that share a beginning are listed together, which is why an error about "expect
    // shown" names four of them. Once the words typed fit one form alone, the error says "its
    // form" and lists just that one; several rows below depend on this difference.
    const QString shownForms = "its forms: 'expect shown WINDOW count N', 'expect shown WINDOW "
                               "message|none', 'expect shown WINDOW on "
                               "MONITOR count N' or 'expect shown WINDOW on MONITOR message|none'";
    QStringList taskbarForms;
    for (const TaskbarSetting& setting : taskbarSettings)
        taskbarForms << "'taskbar " + QLatin1String(setting.word) + ' ' + choicesOf(setting.word).join('|') +
                            "'";
    // Joins all forms but the last with commas and puts "or" before the last, so forms a, b and c
    // read "a, b or c". It relies on the table holding at least one setting, since last() may not
    // be called on an empty list.
    const QString everyTaskbarForm =
        "its forms: " + QStringList(taskbarForms.mid(0, taskbarForms.size() - 1)).join(", ") + " or " +
        taskbarForms.last();
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reason");
    // The expected text is looked for inside the error, so a row may give just the part that
    // matters. Here the list of commands is cut off after its first two.
    QTest::newRow("unknown command") << "wave hello"
                                     << "unknown command 'wave' (one of: profile, windows, ";
    // The expect forms are several, but the list names commands, so the word has to appear once,
    // as the last entry before the bracket closes.
    QTest::newRow("unknown command lists expect once")
        << "wave hello"
        << ", desktop, minimize, restore, elevated, message-icon, settings, expect)";
    QTest::newRow("missing word") << "alert chat a b"
                                  << "missing after 'alert chat a b': TEXT3; its form: 'alert TYPE TEXT1 "
                                     "TEXT2 TEXT3'";
    QTest::newRow("extra word") << "attach now"
                                << "a word too many after 'attach': 'now'; its form: 'attach'";
    // More than one surplus word is counted and the whole tail is quoted, where the row above has
    // the singular wording.
    QTest::newRow("two words too many") << "layers now and"
                                        << "2 words too many after 'layers': 'now and'";
    QTest::newRow("unknown expect") << "expect weather sunny"
                                    << "cannot expect 'weather'";
    QTest::newRow("expect without state")
        << "expect overlay chats"
        << "missing after 'expect overlay chats': count N, or message|none; " + overlayForms;
    QTest::newRow("unknown window") << "open kitchen"
                                    << "unknown tabbed window 'kitchen'";
    QTest::newRow("contact list is not opened") << "open contactlist"
                                                << "unknown tabbed window";
    // Tab types given as numbers run from 0 to 255, so 256 is the first one out of range.
    QTest::newRow("type out of range") << "alert 256 a b c"
                                       << "unknown tab type '256'";
    QTest::newRow("unknown version") << "windows xp"
                                     << "unknown Windows version 'xp' (vista, 7, 8, 8.1, 10, 11 or a number "
                                        "such as 0x80); " +
                                            windowsForms;
    // Version 11 takes a build, so the second word is read as one and the error speaks of builds.
    // After "windows 8" the same position allows nothing, and the rows further down expect "a word
    // too many" there instead.
    QTest::newRow("a build in words")
        << "windows 11 moment4"
        << "a Windows build is a number, such as 19045 or 26100; found 'moment4'; " + windowsForms;
    QTest::newRow("a negative build")
        << "windows 10 -19045"
        << "a Windows build is a number, such as 19045 or 26100; found '-19045'";
    // A version that takes no build is the plain form's, with a word too many.
    QTest::newRow("a build of a version with none")
        << "windows 8 9200"
        << "a word too many after 'windows 8': '9200'; " + windowsForms;
    QTest::newRow("a build of Windows 8.1") << "windows 8.1 9600"
                                            << "a word too many after 'windows 8.1': '9600'; " + windowsForms;
    QTest::newRow("a word after the build")
        << "windows 10 19045 extra"
        << "a word too many after 'windows 10 19045': 'extra'; " + windowsForms;
    QTest::newRow("windows without a version")
        << "windows"
        << "missing after 'windows': vista|7|8|8.1|10|11|0xNN, or 10|11 BUILD; " + windowsForms;
    // Windows 10 and 11 divide the build numbers at 22000. 22631 lies above the border and is
    // refused for 10; the next row has 19045, which lies below it and is refused for 11. Each
    // message gives the range the version does take.
    QTest::newRow("Windows 10 at Windows 11's build")
        << "windows 10 22631"
        << "Windows 10's builds run from 10240 to 21999, found '22631' (from 22000: windows 11); " +
               windowsForms;
    QTest::newRow("Windows 11 at Windows 10's build") << "windows 11 19045"
                                                      << "Windows 11's builds start at 22000, found '19045'";
    QTest::newRow("a value Explorer does not read")
        << "regedit TaskbarAl 0"
        << "unknown Explorer value 'TaskbarAl' (one of: " + values.join(QLatin1String(", ")) + ")";
    QTest::newRow("a value not a DWORD")
        << "regedit TaskbarGlomLevel two"
        << "'regedit TaskbarGlomLevel' takes a number from 0 to 4294967295 or absent, found 'two'";
    // 4294967296 is 2 to the power of 32, one more than a DWORD can hold. It must be refused, not
    // wrapped round to 0.
    QTest::newRow("a value past a DWORD") << "regedit TaskbarBadges 4294967296"
                                          << "takes a number from 0 to 4294967295 or absent";
    QTest::newRow("regedit without a value")
        << "regedit TaskbarBadges"
        << "missing after 'regedit TaskbarBadges': VALUE|absent; its form: 'regedit " + values.join('|') +
               " VALUE|absent'";
    QTest::newRow("page hint in another word") << "expect page-hint visible"
                                               << "unknown page hint state 'visible'";
    QTest::newRow("hide what") << "hide tray"
                               << "unknown window 'tray'";
    QTest::newRow("unknown failure") << "fail network"
                                     << "unknown failure 'network'";
    QTest::newRow("unknown setting state") << "showcl maybe"
                                           << "unknown setting 'maybe'";
    QTest::newRow("scaling nobody has") << "scale 110"
                                        << "unknown display scaling '110'";
    QTest::newRow("explorer does what") << "explorer crash"
                                        << "unknown explorer action 'crash'";
    QTest::newRow("overlay size in words") << "expect overlay-size chats big"
                                           << "'expect overlay-size chats' takes a number of pixels or none, "
                                              "found 'big'";
    QTest::newRow("calls in words") << "expect calls SetOverlayIcon two"
                                    << "'expect calls SetOverlayIcon' takes a number from 0, found 'two'";
    // A minus sign is refused as no number from 0 upwards, so a negative count cannot turn into a
    // large unsigned one.
    QTest::newRow("calls of a negative number") << "expect calls SetOverlayIcon -1"
                                                << "takes a number from 0, found '-1'";
    QTest::newRow("calls of a function not counted")
        << "expect calls SetProgressValue 1"
        << "unknown taskbar call 'SetProgressValue' (one of: SetOverlayIcon, AddTab, DeleteTab)";
    QTest::newRow("calls without a number")
        << "expect calls AddTab"
        << "missing after 'expect calls AddTab': N, or refused N; its forms: 'expect calls "
           "SetOverlayIcon|AddTab|DeleteTab N' or 'expect calls SetOverlayIcon|AddTab|DeleteTab refused N'";
    QTest::newRow("refused calls in words")
        << "expect calls DeleteTab refused some"
        << "'expect calls DeleteTab refused' takes a number from 0, found 'some'";
    QTest::newRow("description without a text") << "expect description chats"
                                                << "missing after 'expect description chats': TEXT|none";
    QTest::newRow("count setting state") << "showcount maybe"
                                         << "unknown setting 'maybe'";
    QTest::newRow("count without a number")
        << "expect overlay chats count"
        << "missing after 'expect overlay chats count': N; its form: 'expect overlay WINDOW count N'";
    // A count of 0 would mean that there is no badge, which the language says with "none"; a
    // number given to "count" therefore starts at 1.
    QTest::newRow("count of none") << "expect overlay chats count 0"
                                   << "'expect overlay chats count' takes a number from 1, found '0'";
    QTest::newRow("count in words") << "expect overlay chats count two"
                                    << "takes a number from 1, found 'two'";
    QTest::newRow("unknown setting to expect") << "expect setting showbadge true"
                                               << "unknown setting 'showbadge'";
    QTest::newRow("open quote") << "alert chat \"a b c"
                                << "double quote is not closed";
    QTest::newRow("empty first word") << "\"\" attach"
                                      << "unknown command ''";
    QTest::newRow("count with two numbers") << "expect overlay chats count 1 2"
                                            << "a word too many after 'expect overlay chats count 1': '2'; "
                                               "its form: 'expect overlay WINDOW count N'";
    // A window made hidden, shown later; the taskbar's settings; monitors.
    QTest::newRow("hidden misspelt")
        << "open chats hiden"
        << "unknown window state 'hiden' (one of: hidden); its forms: 'open WINDOW hidden' or "
           "'open WINDOW'";
    // The contact list has a command of its own, so "open" refuses it with or without "hidden",
    // and the complaint is about the window, not about the state after it.
    QTest::newRow("the contact list is not opened hidden") << "open contactlist hidden"
                                                           << "unknown tabbed window 'contactlist'";
    QTest::newRow("contact list shown how") << "contactlist shown"
                                            << "unknown contact list state 'shown' (one of: hidden)";
    QTest::newRow("show without a window") << "show"
                                           << "missing after 'show': WINDOW; its form: 'show WINDOW'";
    QTest::newRow("show what") << "show kitchen"
                               << "unknown window 'kitchen'";
    QTest::newRow("taskbar setting nobody has")
        << "taskbar colour blue"
        << "unknown taskbar setting 'colour' (one of: " + settings.join(QLatin1String(", ")) + "); " +
               everyTaskbarForm;
    QTest::newRow("combine how") << "taskbar combine sometimes"
                                 << "unknown 'taskbar combine' value 'sometimes' (one of: " +
                                        choicesOf("combine").join(QLatin1String(", ")) +
                                        "); its form: 'taskbar combine " + choicesOf("combine").join('|') +
                                        "'";
    QTest::newRow("a value of another setting")
        << "taskbar buttons on"
        << "unknown 'taskbar buttons' value 'on' (one of: " + choicesOf("buttons").join(QLatin1String(", ")) +
               ")";
    QTest::newRow("setting without its value")
        << "taskbar badges"
        << "missing after 'taskbar badges': " + choicesOf("badges").join('|') +
               "; its form: 'taskbar badges " + choicesOf("badges").join('|') + "'";
    QTest::newRow("taskbar without a setting")
        << "taskbar"
        << "missing after 'taskbar': " + allSettings.join(", or ") + "; " + everyTaskbarForm;
    QTest::newRow("setting with two values")
        << "taskbar buttons small large"
        << "a word too many after 'taskbar buttons small': 'large'; its form: 'taskbar buttons " +
               choicesOf("buttons").join(QLatin1Char('|')) + "'";
    // The third word of "move" may be a scaling or a monitor's name, so the error offers both and
    // lists both forms.
    QTest::newRow("move without a scaling")
        << "move chats"
        << "missing after 'move chats': " + scalings.join(QLatin1Char('|')) +
               ", or NAME; its forms: 'move WINDOW " + scalings.join(QLatin1Char('|')) +
               "' or 'move WINDOW NAME'";
    QTest::newRow("move to a scaling nobody has") << "move chats 110"
                                                  << "unknown display scaling '110'";
    QTest::newRow("move what") << "move kitchen 150"
                               << "unknown window 'kitchen'";
    QTest::newRow("shown without a state") << "expect shown chats"
                                           << "missing after 'expect shown chats': count N, or message|none, "
                                              "or on MONITOR count N, or on MONITOR "
                                              "message|none; " +
                                                  shownForms;
    QTest::newRow("shown in words") << "expect shown chats lit"
                                    << "unknown overlay 'lit' (one of: count, message, none, on); " +
                                           shownForms;
    QTest::newRow("shown count without a number")
        << "expect shown chats count"
        << "missing after 'expect shown chats count': N; its form: 'expect shown WINDOW count N'";
    QTest::newRow("shown count of none") << "expect shown chats count 0"
                                         << "takes a number from 1, found '0'";
    QTest::newRow("overlay state and a word after it")
        << "expect overlay chats message extra"
        << "a word too many after 'expect overlay chats message': 'extra'; " + overlayForms;
    QTest::newRow("shown state and a word after it")
        << "expect shown chats none x"
        << "a word too many after 'expect shown chats none': 'x'; " + shownForms;
    // With two things wrong in one line, the misspelt word is the one reported and the surplus
    // word after it is not mentioned. Two rows up the state is spelt correctly, and there the
    // surplus word is the error.
    QTest::newRow("overlay misspelt and a word after it")
        << "expect overlay chats mesage extra"
        << "unknown overlay 'mesage' (one of: count, message, none); " + overlayForms;
    QTest::newRow("shown count with two numbers")
        << "expect shown chats count 1 2"
        << "a word too many after 'expect shown chats count 1': '2'; its form: 'expect shown WINDOW count N'";
    // Monitors and desktops.
    QTest::newRow("a monitor at a scaling Windows does not offer")
        << "monitor laptop 110"
        << "unknown display scaling '110' (one of: " + scalings.join(", ") + ")";
    // "move WINDOW" takes a scaling or a monitor name in the same place. Because a name has to
    // start with a letter, it cannot be mistaken for a number such as 150.
    QTest::newRow("a monitor named by a number")
        << "monitor 2 150"
        << "a monitor's name is a word of letters, digits, '-' and '_' that starts with a letter";
    QTest::newRow("a monitor without its scaling") << "monitor laptop"
                                                   << "missing after 'monitor laptop'";
    // Desktops are the single digits 1 to 9. This row and the next try the numbers just outside at
    // either end, 10 and 0.
    QTest::newRow("a desktop past the ninth") << "desktop switch 10"
                                              << "unknown desktop '10' (one of: 1, 2, 3, 4, 5, 6, 7, 8, 9)";
    QTest::newRow("a window to desktop 0") << "desktop chats 0"
                                           << "unknown desktop '0'";
    QTest::newRow("an unknown displays choice")
        << "taskbar displays both"
        << "unknown 'taskbar displays' value 'both' (one of: primary, all, main, own)";
    QTest::newRow("shown on a monitor, no state")
        << "expect shown chats on laptop"
        << "missing after 'expect shown chats on laptop': count N, or message|none";
    QTest::newRow("a regedit of the filter that is no number")
        << "regedit VirtualDesktopTaskbarFilter on"
        << "takes a number from 0 to 4294967295 or absent, found 'on'";
    // Words quoted in an error are cut to 40 characters and an ellipsis, so the 50 letters typed
    // here come back as 40 followed by the one character U+2026.
    QTest::newRow("a long word cut") << "open " + QString(50, QLatin1Char('k'))
                                     << "unknown tabbed window '" + QString(40, QLatin1Char('k')) + "\u2026'";
}

void tst_dokkhost::badLineGivesExit2WithItsLine()
{
    QFETCH(QString, line);
    QFETCH(QString, reason);
    // The bad line is always the third, between lines that are correct. The attach before it could
    // be played, which is what makes the last check below meaningful.
    const Run result = run(QStringLiteral("# a scenario\nattach\n%1\nexpect attach false\n").arg(line));
    QCOMPARE(result.status, 2);
    QVERIFY2(result.err.contains(QStringLiteral(".scn:3: error: ")), qPrintable(result.err));
    QVERIFY2(result.err.contains(reason), qPrintable(result.err));
    QVERIFY2(!result.out.contains(QStringLiteral("attach -> ")),
             "a line was played"); // checked before playing
}

// These scenarios are correct line by line and pass the check; they go wrong through what earlier
// lines did or did not do, which shows only in the play. The lines before the error are therefore
// played and the ones after it are not.
void tst_dokkhost::lineThatCannotBePlayedStopsThePlay()
{
    const Run result = run(QStringLiteral("attach\nunload\nattach\nlayers\n"));
    QCOMPARE(result.status, 2);
    QVERIFY2(result.err.contains(QStringLiteral(".scn:3: error: the plugin has been unloaded")),
             qPrintable(result.err));
    QVERIFY(!result.out.contains(QStringLiteral("   4  layers")));

    // A monitor no line made, moved to or looked at: the scenario is wrong.
    for (const char* line : {"move chats laptop", "expect shown chats on laptop message"}) {
        // Both lines run into the same error, the one that moves a window to the monitor and the
        // one that merely asks about it. A failed question of this kind is an error with status 2,
        // not a failed expectation with status 1.
        const Run nowhere = run(QStringLiteral("attach\nopen chats\n%1\nlayers\n").arg(line));
        QCOMPARE(nowhere.status, 2);
        QVERIFY2(nowhere.err.contains(QStringLiteral(".scn:3: error: no monitor is named laptop")),
                 qPrintable(nowhere.err));
        QVERIFY(!nowhere.out.contains(QStringLiteral("   4  layers")));
    }

    // A window shown or hidden that no line made: the scenario is wrong.
    for (const char* verb : {"show", "hide"}) {
        // The confs window was not made by any line, although chats was. A window that was made
        // and later closed is treated more mildly: the line gets a note and the run goes on, as
        // the rows of notesUnderLinesThePluginCannotHaveHeardOf show.
        const Run never = run(QStringLiteral("attach\nopen chats\n%1 confs\nlayers\n").arg(verb));
        QCOMPARE(never.status, 2);
        QVERIFY2(
            never.err.contains(
                QStringLiteral(".scn:3: error: no confs window was ever made: '%1 confs' needs an open or "
                               "contactlist line first")
                    .arg(verb)),
            qPrintable(never.err));
        QVERIFY(!never.out.contains(QStringLiteral("   4  layers")));
    }
}

void tst_dokkhost::failedExpectGivesExit1AndPlaysOn()
{
    const Run result = run(QStringLiteral("attach\nexpect attach false\nopen chats\nalert chat a b c\n"
                                          "expect overlay chats none\nexpect overlay confs none\n"
                                          "expect setting showcl true\n"));
    // Status 1 stands for expectations that failed in a play that ran to its end; 2 is kept for
    // scenarios, arguments and surroundings that are wrong.
    QCOMPARE(result.status, 1);
    // Failures go to stderr, each on its own line; the play goes to stdout.
    const QStringList failures = result.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(failures.size(), 4);
    QVERIFY2(failures.at(0).endsWith(QStringLiteral(".scn:2: expected attach false, found attach true")),
             qPrintable(result.err));
    QVERIFY(failures.at(1).endsWith(
        QStringLiteral(".scn:5: expected overlay chats none, found overlay chats message")));
    QVERIFY(failures.at(2).endsWith(
        QStringLiteral(".scn:6: expected overlay confs none, found no confs window")));
    QCOMPARE(failures.at(3), QStringLiteral("3 expectation(s) failed"));
    QVERIFY(!result.out.contains(QStringLiteral("expected")));
    // Icons are shown by a running number in place of their handles, so the trace reads the same
    // from run to run.
    QVERIFY(
        result.out.contains(QStringLiteral("SetOverlayIcon(chats, icon #1, \"Unread messages\") -> S_OK")));
    QVERIFY(!result.out.contains(QStringLiteral("0x"))); // no internal pointers

    // A counted badge is held to its reference picture and its number.
    const Run counted = run(QStringLiteral("attach\nopen chats\nshowcount on\nalert chat a b c\n"
                                           "expect overlay chats count 2\nexpect overlay chats message\n"
                                           "expect setting showcount false\nexpect overlay chats count 1\n"));
    // With showcount on, one alert gives a badge that counts 1. The expectations of count 2, of
    // the plain message and of showcount false fail, and the one of count 1 on the last line
    // holds.
    QCOMPARE(counted.status, 1);
    QVERIFY2(
        counted.err.contains(QStringLiteral(".scn:5: expected overlay chats count 2, found overlay chats "
                                            "count 1\n")),
        qPrintable(counted.err));
    QVERIFY(counted.err.contains(QStringLiteral(".scn:6: expected overlay chats message, found overlay chats "
                                                "count 1\n")));
    QVERIFY(counted.err.contains(QStringLiteral(".scn:7: expected setting showcount false, found setting "
                                                "showcount true\n")));
    QVERIFY(counted.err.contains(QStringLiteral("3 expectation(s) failed")));

    const Run quiet = run(QStringLiteral("attach\nexpect attach false\nopen chats\n"), {"--quiet"});
    QCOMPARE(quiet.status, 1);
    // --quiet leaves out the play's listing, seen here by the missing CoCreateInstance call, but
    // keeps the failures on stderr and the closing table on stdout.
    QVERIFY(quiet.err.contains(QStringLiteral("expected attach false")));
    QVERIFY(!quiet.out.contains(QStringLiteral("CoCreateInstance")));
    QVERIFY(quiet.out.contains(QStringLiteral("Taskbar at the end:")));
}

void tst_dokkhost::notesUnderLinesThePluginCannotHaveHeardOf_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("note"); // under the last line; empty: no note at all
    const QString notAttached = QStringLiteral("dokk is not attached, so it is not told of this");
    // A note tells the reader of the trace why a line had no effect on dokk. It is no failure: all
    // of these runs are expected to end with status 0.
    QTest::newRow("window before attach") << "open chats" << notAttached;
    QTest::newRow("tab event after detach") << "attach\nopen chats\ndetach\nalert chat a b c" << notAttached;
    // Vista turns the attach down, so dokk is as little attached after it as before, and the line
    // that follows gets the same note as if no attach had been there.
    QTest::newRow("refused attach") << "windows vista\nattach\nlayers" << notAttached;
    QTest::newRow("alert before any window") << "attach\nalert conf r o m"
                                             << "no chat window is open, so no button shows this alert";
    // Attached in time for the alert, but not for the opening of the window. dokk learns of a
    // window from being told that it opens, so the note gives a different reason from the one
    // above.
    QTest::newRow("alert in a window opened before attach")
        << "open chats\nattach\nalert chat a b c"
        << "the chats window opened while dokk was not attached, so dokk does not know it";
    // A chats window is open, yet a tab of type 7 does not belong in it. The row "what dokk hears"
    // opens the common window for the same alert and gets no note.
    QTest::newRow("a type only the common window takes")
        << "attach\nopen chats\nalert 7 a b c"
        << "no open window that dokk knows takes this tab, so no button shows it";
    QTest::newRow("an alert whose window is gone")
        << "attach\nopen chats\nclose chats\nopen confs\nalert chat a b c"
        << "no open window that dokk knows takes this tab, so no button shows it";
    // dokk does hear of this alert and fails later, at the picture, so a note that it was not told
    // would be wrong. An empty note here means that the whole output holds none.
    QTest::newRow("a badge whose picture failed") << "attach\nopen chats\nfail icon\nalert chat a b c"
                                                  << "";
    QTest::newRow("what dokk hears") << "attach\nopen common\nalert 7 a b c\nactivate chat x y z"
                                     << "";
    // The window did exist once, so this is a note and the play goes on; a window that no line
    // ever made is an error.
    QTest::newRow("a window shown after it closed") << "attach\nopen chats\nclose chats\nshow chats"
                                                    << "no chats window is open, so none is shown";
    QTest::newRow("a window hidden after it closed") << "attach\nopen chats\nclose chats\nhide chats"
                                                     << "no chats window is open, so none is hidden";
    QTest::newRow("a window shown twice") << "attach\nopen chats\nshow chats"
                                          << "the chats window is shown: its button is there";
    QTest::newRow("a window hidden twice") << "attach\nopen chats\nhide chats\nhide chats"
                                           << "the chats window is hidden already";
    QTest::newRow("a hide before attach") << "open chats\nhide chats" << notAttached;
    QTest::newRow("a registry edit") << "attach\nregedit TaskbarGlomLevel 2"
                                     << "written without a broadcast: Explorer reads it when it restarts";
    QTest::newRow("what dokk hears of a window hidden and shown")
        << "attach\nopen chats\nhide chats\nshow chats"
        << "";
    QTest::newRow("a window moved before it is open") << "attach\nmove confs 150"
                                                      << "no confs window is open, so none moves";
    QTest::newRow("a first show before attach") << "open chats hidden\nshow chats" << notAttached;
    QTest::newRow("a scaling change before attach") << "open chats\nscale 150" << notAttached;
    QTest::newRow("a settings change before attach") << "contactlist\ntaskbar buttons small" << notAttached;
    // No window exists when the scaling changes, so nobody misses a message and there is nothing
    // to note, although dokk is not attached yet.
    QTest::newRow("a scaling change before any window") << "scale 150\nattach"
                                                        << "";
    QTest::newRow("what dokk hears of Windows")
        << "attach\nopen chats hidden\nshow chats\nmove chats 150\nscale 125\ntaskbar combine never"
        << "";
}

void tst_dokkhost::notesUnderLinesThePluginCannotHaveHeardOf()
{
    QFETCH(QString, scenario);
    QFETCH(QString, note);
    const Run result = run(scenario + QLatin1Char('\n'));
    // The status is checked first: if the scenario itself were refused, there would be no listing
    // to look for a note in.
    QCOMPARE(result.status, 0);
    const QStringList lines = result.out.split(QLatin1Char('\n'));
    const int last = scenario.count(QLatin1Char('\n')) + 1;
    int at = -1;
    // Goes through the whole output and keeps the last line that starts with that number, padded
    // to four columns. A line of a table that happened to look alike earlier on would be passed
    // over.
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).startsWith(QStringLiteral("%1  ").arg(last, 4)))
            at = i;
    QVERIFY2(at >= 0, qPrintable(result.out));
    // An empty note forbids notes anywhere in the output, not just under the last line, so the
    // lines leading up to it are tested as well.
    if (note.isEmpty()) {
        QVERIFY2(!result.out.contains(QStringLiteral("note:")), qPrintable(result.out));
        return;
    }
    // The note follows the line and its calls, before the next line.
    int i = at + 1;
    // Whatever belongs to a scenario line is indented by eight blanks. The loop steps over the
    // calls made during the line and stops at the note, or at the first line that is not indented,
    // where the comparison below then fails.
    while (i < lines.size() && lines.at(i).startsWith(QStringLiteral("        ")) &&
           !lines.at(i).contains(QStringLiteral("note:")))
        ++i;
    QVERIFY2(i < lines.size(), qPrintable(result.out));
    QCOMPARE(lines.at(i), QStringLiteral("        note: ") + note);
    // The same scenario is run once more to see that --quiet drops the note together with the
    // listing it belongs to.
    QVERIFY(!run(scenario + QLatin1Char('\n'), {"--quiet"}).out.contains(QStringLiteral("note:")));
}

void tst_dokkhost::environmentSetsUpTheSimulatedWindows_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("attaches");
    QTest::newRow("Windows 10 by default") << "DOKK_SIM_WINVER=" << true;
    QTest::newRow("Windows 7") << "DOKK_SIM_WINVER=7" << true;
    QTest::newRow("Vista refuses") << "DOKK_SIM_WINVER=vista" << false;
    QTest::newRow("no taskbar object") << "DOKK_SIM_FAIL=taskbar" << false;
    // The variable takes a list with commas. The failure that stops the attach stands second here,
    // so the row also shows that the names after the first are read.
    QTest::newRow("HrInit fails") << "DOKK_SIM_FAIL=bitmap,hrinit" << false;
}

void tst_dokkhost::environmentSetsUpTheSimulatedWindows()
{
    QFETCH(QString, setting);
    QFETCH(bool, attaches);
    // The expected outcome is written into the scenario itself as an expect line, so status 0
    // means that attach went the way the row says.
    const Run result =
        run(QStringLiteral("attach\nexpect attach %1\n").arg(attaches ? "true" : "false"), {}, {setting});
    QVERIFY2(result.status == 0, qPrintable(result.out + result.err));
}

namespace {

// How many window icons the taskbar picture shows: the most runs of an
// icon's own colour, 12 pixels or longer at 100 % (drawn at the scaling:
// `zoom` times that), that one row holds.
int iconsIn(const QImage& image, int zoom)
{
    // Counts row by row and keeps the largest number found. An icon covers many rows, so adding
    // the rows up would count it again and again; the row that cuts through the most icons at once
    // gives their number.
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        int runs = 0, length = 0;
        // Goes one step past the right edge, where the pixel counts as black. That ends a run
        // which reaches the edge, so an icon there is counted like any other.
        for (int x = 0; x <= image.width(); ++x) {
            // Drops the alpha byte, so the comparison below is of the colour alone.
            const QRgb pixel = x < image.width() ? image.pixel(x, y) & 0xffffff : 0;
            if (pixel == 0x2d6cc0 || pixel == 0x3c9d4a) {
                ++length;
                continue;
            }
            // Adds 1 for a run that is long enough and 0 for a shorter one, such as a stray patch
            // of the same colour. The limit grows with the picture: at 200 % zoom is 2 and a run
            // needs 24 pixels.
            runs += length >= 12 * zoom;
            length = 0;
        }
        most = qMax(most, runs);
    }
    return most;
}

// How many times the picture shows the host's "message" overlay of `size`
// pixels: every opaque pixel of it, in place, pixel for pixel.
int messageOverlaysIn(const QImage& image, int size)
{
    // In this format the colour values are stored as they are, not multiplied by the alpha, and
    // each pixel has an alpha to test below.
    const QImage overlay = HostPluginSystem::messagePicture(size).convertToFormat(QImage::Format_ARGB32);
    int found = 0;
    // Tries every position at which the overlay fits completely. The comparisons use <= so that a
    // position flush with the bottom or right edge is tried as well.
    for (int top = 0; top + overlay.height() <= image.height(); ++top)
        for (int left = 0; left + overlay.width() <= image.width(); ++left) {
            // One pixel that differs rules the position out and ends both inner loops. Pixels of
            // the overlay that are not fully opaque pass whatever lies beneath, since they are
            // blended with the button there and cannot be compared.
            bool all = true;
            for (int y = 0; y < overlay.height() && all; ++y)
                for (int x = 0; x < overlay.width() && all; ++x)
                    all = qAlpha(overlay.pixel(x, y)) < 255 ||
                          (image.pixel(left + x, top + y) & 0xffffff) == (overlay.pixel(x, y) & 0xffffff);
            found += all;
        }
    return found;
}

} // namespace

void tst_dokkhost::pictureShowsTheButtonsWindowsShows_data()
{
    QTest::addColumn<QString>("scenario"); // after the contact list, chats and confs, and a conference alert
    // iconsIn takes the fullest row, so for two taskbars, one under the other, this is the number
    // on one of them. The overlays in the next column are counted over the whole picture, so the
    // same badge on two taskbars counts twice.
    QTest::addColumn<int>("icons");
    QTest::addColumn<int>("overlays");
    QTest::addColumn<QString>("buttonLine"); // in the closing table
    QTest::newRow("combined: the program's one button, with the overlay")
        << "" << 1 << 1 << "kavor (chats, confs)";
    // Drawn at the scaling: the taskbar twice as large, the 32 px overlay
    // dokk made for it pixel for pixel, no 16 px one.
    QTest::newRow("at 200 %") << "scale 200" << 1 << 1 << "kavor (chats, confs)";
    // Reading the one alert takes the badge away and leaves the button, which shows that the
    // overlay counted in the first row came from that alert.
    QTest::newRow("combined, the alert read") << "activate conf r o om" << 1 << 0 << "kavor (chats, confs)";
    QTest::newRow("never combined: a button per window")
        << "taskbar combine never" << 2 << 1 << "Conferences (confs)";
    QTest::newRow("combined when full: the taskbar is never full")
        << "taskbar combine full" << 2 << 1 << "Conferences (confs)";
    // The alert is still there and so is the button, but Windows draws no badge on small buttons.
    // The table at the end has to say "none" too, because it tells what can be seen.
    QTest::newRow("small buttons: no overlay") << "taskbar buttons small" << 1 << 0 << "kavor (chats, confs)";
    QTest::newRow("badges off: no overlay") << "taskbar badges off" << 1 << 0 << "kavor (chats, confs)";
    QTest::newRow("a window not yet shown has no part in it")
        << "open common hidden\ntaskbar combine never" << 2 << 1 << "Conferences (confs)";
    // A second monitor: its taskbar under the main one, every button on both.
    // (The icons counted are those of the fullest row: the main taskbar's.)
    QTest::newRow("two monitors: two taskbars")
        << "monitor side 100\ntaskbar combine never" << 2 << 2 << "Conferences (confs)";
    // Nothing is said about combining, so the two windows share one button, and with the taskbar
    // on the primary monitor alone both that button and its badge appear once.
    QTest::newRow("two monitors, one taskbar")
        << "monitor side 100\ntaskbar displays primary" << 1 << 1 << "kavor (chats, confs)";
}

void tst_dokkhost::pictureShowsTheButtonsWindowsShows()
{
    QFETCH(QString, scenario);
    QFETCH(int, icons);
    QFETCH(int, overlays);
    QFETCH(QString, buttonLine);
    // run() raises the counter before it names its file, so runs + 1 gives the picture the number
    // its scenario will get.
    const QString png = dir.filePath(QStringLiteral("taskbar%1.png").arg(runs + 1));
    const Run result = run(QStringLiteral("attach\ncontactlist\nopen chats\nopen confs\nshowcl off\n"
                                          "alert conf r o om\n%1\n")
                               .arg(scenario),
                           {"--png", png});
    QCOMPARE(result.status, 0);
    const QImage image(png);
    QVERIFY(!image.isNull());
    const int zoom = scenario == QLatin1String("scale 200") ? 2 : 1;
    // Windows' taskbar, 40 px high at 100 % with large buttons, 30 with
    // small, each under a line of 20 px naming its monitor, all under one
    // saying which desktop is in use.
    const int bars =
        scenario.contains(QLatin1String("monitor side")) && !scenario.contains(QLatin1String("primary")) ? 2
                                                                                                         : 1;
    // Worked through: one bar with large buttons at 100 % is 20 + 20 + 40 = 80 pixels high, with
    // small buttons 70, at 200 % 20 + 20 + 80 = 120, and two bars at 100 % are 20 + 2 * 60 = 140.
    // The lines of text do not grow with the scaling.
    QCOMPARE(image.height(), 20 + bars * (20 + (scenario.contains(QLatin1String("small")) ? 30 : 40) * zoom));
    QCOMPARE(iconsIn(image, zoom), icons); // the contact list's button is gone
    // The overlay is compared pixel for pixel at the size that fits the scaling, 16 or 32. A 16
    // pixel overlay stretched to 32 would not match the picture drawn for 32.
    QCOMPARE(messageOverlaysIn(image, 16 * zoom), overlays);
    if (zoom == 2)
        QCOMPARE(messageOverlaysIn(image, 16), 0);
    const QString shows = overlays ? QStringLiteral("message") : QStringLiteral("none");
    // The button's text is escaped because its brackets would otherwise form a group. One or more
    // blanks may stand before the state, so the width of the table's column is free to change.
    QVERIFY2(
        QRegularExpression(QStringLiteral("\n  %1 +%2\n").arg(QRegularExpression::escape(buttonLine), shows))
            .match(result.out)
            .hasMatch(),
        qPrintable(result.out));
}

void tst_dokkhost::hostDeliversTaskbarSettings_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("value"); // under Explorer's Advanced key
    // The exact number expected in the registry; the two columns after it say how the simulated
    // Explorer must act on that number.
    QTest::addColumn<uint>("dword");
    QTest::addColumn<bool>("combined");
    QTest::addColumn<bool>("overlaysHidden");
    // The numbers Explorer keeps, as Windows documents them.
    QTest::newRow("combine always") << "combine"
                                    << "always"
                                    << "TaskbarGlomLevel" << 0u << true << false;
    QTest::newRow("combine when full") << "combine"
                                       << "full"
                                       << "TaskbarGlomLevel" << 1u << false << false;
    QTest::newRow("combine never") << "combine"
                                   << "never"
                                   << "TaskbarGlomLevel" << 2u << false << false;
    // Only the size of the buttons is set here. Combining was not touched after the reset, so it
    // is still on, while overlays are hidden as a result of the small buttons.
    QTest::newRow("small buttons") << "buttons"
                                   << "small"
                                   << "TaskbarSmallIcons" << 1u << true << true;
    QTest::newRow("large buttons") << "buttons"
                                   << "large"
                                   << "TaskbarSmallIcons" << 0u << true << false;
    QTest::newRow("badges on") << "badges"
                               << "on"
                               << "TaskbarBadges" << 1u << true << false;
    QTest::newRow("badges off") << "badges"
                                << "off"
                                << "TaskbarBadges" << 0u << true << true;
}

void tst_dokkhost::hostDeliversTaskbarSettings()
{
    QFETCH(QString, setting);
    QFETCH(QString, choice);
    QFETCH(QString, value);
    QFETCH(uint, dword);
    QFETCH(bool, combined);
    QFETCH(bool, overlaysHidden);
    // The simulated Windows lives in this process and outlasts a test function, so windows,
    // registry values and scalings of an earlier test are cleared first. Tests that start
    // dokk-host as a program do not need this.
    winsim::reset();
    Messenger host;
    host.openWindow(HostWindowName::Chats);
    host.loadContactList(false); // a hidden window is a top-level window all the same
    // Made after the windows were opened, so the messages of their opening are not in the list and
    // the two that follow can be counted exactly.
    const MessageRecorder recorder;
    const QList<HWND> told = host.changeTaskbarSetting(setting, choice);

    // The odd starting value makes it plain if the call reports success without writing. The size
    // goes in as the room available, and has to be set before the call.
    DWORD read = 0xdead, size = sizeof read;
    QCOMPARE(RegGetValueW(HKEY_CURRENT_USER, winsim::kTaskbarSettingsKey, value.toStdWString().c_str(),
                          RRF_RT_REG_DWORD, nullptr, &read, &size),
             LSTATUS(ERROR_SUCCESS));
    QCOMPARE(uint(read), dword);
    QCOMPARE(winsim::buttonsCombined(), combined);
    QCOMPARE(winsim::overlaysHidden(), overlaysHidden);
    // Reads the setting back as the scenario's word, so the table is used in both directions: from
    // word to number when it is set, and from number to word here.
    QCOMPARE(host.taskbarChoice(setting), choice);

    // Both the list returned and the messages recorded have to follow the order in which the
    // windows were made, chats first and the contact list second.
    const QList<HWND> windows{host.windowHandle(HostWindowName::Chats),
                              host.windowHandle(HostWindowName::ContactList)};
    QCOMPARE(told, windows);
    QCOMPARE(recorder.delivered.size(), 2);
    // Each window gets one message and no more, with the text that a program watching for taskbar
    // changes compares with.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(recorder.delivered.at(i).window, windows.at(i));
        QCOMPARE(recorder.delivered.at(i).message, UINT(WM_SETTINGCHANGE));
        QCOMPARE(recorder.delivered.at(i).wParam, WPARAM(0));
        QCOMPARE(recorder.delivered.at(i).text, QStringLiteral("TraySettings"));
    }
}

void tst_dokkhost::registryEditIsReadAtExplorersRestart()
{
    winsim::reset();
    Messenger host;
    host.openWindow(HostWindowName::Chats);
    host.openWindow(HostWindowName::Confs);
    const HWND chats = host.windowHandle(HostWindowName::Chats);
    MessageRecorder recorder;
    // Two values are written so that the silence checked next does not depend on which value is
    // edited.
    host.editRegistry(QStringLiteral("TaskbarGlomLevel"), 2u);
    host.editRegistry(QStringLiteral("IconSizePreference"), 1u);
    // Written, not broadcast: nobody hears, Explorer goes on combining.
    QVERIFY(recorder.delivered.isEmpty());
    // The simulated Explorer still acts on what it read before, although the registry already
    // holds the 2 that means not to combine. The next checks show that the registry and
    // taskbarChoice give the new value at the same moment.
    QVERIFY(winsim::buttonsCombined());
    QCOMPARE(winsim::registryDword(winsim::kTaskbarSettingsKey, L"TaskbarGlomLevel"),
             std::optional<DWORD>(2));
    QCOMPARE(host.taskbarChoice(QStringLiteral("combine")),
             QStringLiteral("never")); // what the registry holds
    // The restart reads it, and tells each window of its button, no more.
    QCOMPARE(host.restartExplorer().size(), 2);
    QVERIFY(!winsim::buttonsCombined());
    QCOMPARE(recorder.delivered.size(), 2);
    for (const Delivered& each : qAsConst(recorder.delivered))
        QCOMPARE(each.message, RegisterWindowMessageW(L"TaskbarButtonCreated"));
    QCOMPARE(recorder.delivered.at(0).window, chats);
    // std::nullopt removes the value instead of writing a number. With no value in the registry
    // the choice falls back to "always", which is what a fresh Windows has.
    host.editRegistry(QStringLiteral("TaskbarGlomLevel"), std::nullopt);
    QCOMPARE(winsim::registryDword(winsim::kTaskbarSettingsKey, L"TaskbarGlomLevel"), std::nullopt);
    QCOMPARE(host.taskbarChoice(QStringLiteral("combine")), QStringLiteral("always"));
    host.editRegistry(QStringLiteral("TaskbarSmallIcons"), 7u);
    // A number that the table has no word for is shown as it is, instead of being taken for one of
    // the known choices.
    QCOMPARE(host.taskbarChoice(QStringLiteral("buttons")), QStringLiteral("value 7"));
}

void tst_dokkhost::pageHintIsThePagesLine()
{
    // Windows 10: small buttons hide badges, and the page says so, as dokk
    // hears of it through a window of kavor's; without a plugin there is no
    // page to look at.
    const Run shown = run(QStringLiteral("attach\nopen chats\ntaskbar buttons small\nexpect page-hint shown\n"
                                         "taskbar buttons large\nexpect page-hint hidden\n"));
    // The hint has to follow the setting in both directions within one attach: shown with small
    // buttons and hidden again once they are large.
    QCOMPARE(shown.status, 0);
    const Run wrong =
        run(QStringLiteral("attach\nexpect page-hint shown\nunload\nexpect page-hint hidden\n"));
    // Both expectations fail, for different reasons: with large buttons the page shows no hint,
    // and after unload there is no page, so even "hidden" does not hold.
    QCOMPARE(wrong.status, 1);
    QVERIFY2(wrong.err.contains(QStringLiteral(".scn:2: expected page-hint shown, found page-hint hidden")),
             qPrintable(wrong.err));
    QVERIFY2(wrong.err.contains(QStringLiteral(".scn:4: expected page-hint hidden, found no settings page")),
             qPrintable(wrong.err));
    // Made and destroyed, never stored: the options stay as they were.
    const Run stored =
        run(QStringLiteral("attach\nshowcl off\nexpect page-hint hidden\nexpect setting showcl false\n"));
    // Looking at the page between the change and the question must not write the options back:
    // showcl was turned off and has to be off still after the page has gone.
    QCOMPARE(stored.status, 0);
}

void tst_dokkhost::hostDeliversFirstShowAndScaling()
{
    winsim::reset();
    Messenger host;
    // Opened without being shown. The window exists and has a handle, but no taskbar button until
    // the first show further down.
    host.openWindow(HostWindowName::Chats, false);
    host.openWindow(HostWindowName::Confs);
    const HWND chats = host.windowHandle(HostWindowName::Chats);
    const HWND confs = host.windowHandle(HostWindowName::Confs);
    QVERIFY(!winsim::hasButton(chats));
    MessageRecorder recorder;

    // The first show: WM_SHOWWINDOW from ShowWindow itself, the button, then
    // "TaskbarButtonCreated"; nothing while it stays shown.
    const UINT buttonCreated = RegisterWindowMessageW(L"TaskbarButtonCreated");
    // Reduces the recorded messages to what is compared: the number, and wParam for WM_SHOWWINDOW,
    // where it tells a show from a hide. For other messages wParam is set to 0, so the expected
    // lists need not state values that are not under test at that place.
    auto messages = [&recorder] {
        QList<QPair<UINT, WPARAM>> seen;
        for (const Delivered& each : qAsConst(recorder.delivered))
            seen << qMakePair(each.message, each.message == WM_SHOWWINDOW ? each.wParam : WPARAM(0));
        return seen;
    };
    using Seen = QList<QPair<UINT, WPARAM>>;
    // The host returns the windows whose state it changed. For a window that is shown already, and
    // for one that was not made, a few lines down, the list is empty and the recorder hears
    // nothing more.
    QCOMPARE(host.showWindow(HostWindowName::Chats), QList<HWND>{chats});
    QVERIFY(winsim::hasButton(chats));
    QCOMPARE(messages(), (Seen{{UINT(WM_SHOWWINDOW), TRUE}, {buttonCreated, 0}}));
    QCOMPARE(recorder.delivered.at(0).window, chats);
    QCOMPARE(recorder.delivered.at(1).window, chats);
    QCOMPARE(host.showWindow(HostWindowName::Chats), QList<HWND>{});
    QCOMPARE(host.showWindow(HostWindowName::Common), QList<HWND>{});
    QCOMPARE(recorder.delivered.size(), 2);

    // To the tray and back, twice: WM_SHOWWINDOW each way, a new button and
    // "TaskbarButtonCreated" at each show.
    for (int time = 0; time < 2; ++time) {
        // Starts each round with an empty list, so the same three messages are expected both
        // times. The second round shows that a new button is made at every show and not just at
        // the first.
        recorder.delivered.clear();
        QCOMPARE(host.hideWindow(HostWindowName::Chats), QList<HWND>{chats});
        QVERIFY(!winsim::hasButton(chats));
        QVERIFY(!host.isShown(HostWindowName::Chats));
        // Hiding what is hidden changes nothing. If it did send a message, the list compared at
        // the end of the round would have one entry more.
        QCOMPARE(host.hideWindow(HostWindowName::Chats), QList<HWND>{});
        QCOMPARE(host.showWindow(HostWindowName::Chats), QList<HWND>{chats});
        QVERIFY(host.isShown(HostWindowName::Chats));
        QCOMPARE(messages(),
                 (Seen{{UINT(WM_SHOWWINDOW), FALSE}, {UINT(WM_SHOWWINDOW), TRUE}, {buttonCreated, 0}}));
    }
    recorder.delivered.clear();

    // A move to 150 %: the move's messages as Windows sends them, each as
    // it is sent, then WM_DPICHANGED with 144 dpi in both words and the
    // window's size brought to 150 %.
    recorder.delivered.clear();
    QCOMPARE(
        host.moveWindow(HostWindowName::Chats, 150),
        (QStringList{"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED", "WM_MOVE", "WM_DPICHANGED (144 dpi)"}));
    // Scaling belongs to the window and the monitor it is on: moving chats must leave confs at 100
    // %.
    QCOMPARE(winsim::windowScale(chats), 150);
    QCOMPARE(winsim::windowScale(confs), 100);
    QCOMPARE(messages(), (Seen{{UINT(WM_WINDOWPOSCHANGING), 0},
                               {UINT(WM_WINDOWPOSCHANGED), 0},
                               {UINT(WM_MOVE), 0},
                               {UINT(WM_DPICHANGED), 0}}));
    const Delivered moved = recorder.delivered.at(3);
    QCOMPARE(moved.window, chats);
    // 100 % is 96 dpi, so 150 % is 144. Windows puts the horizontal value in the low word and the
    // vertical one in the high word, and both are the same.
    QCOMPARE(moved.wParam, WPARAM(144 | 144 << 16));
    // The suggested size is the old one times the change of scaling: 800 * 1.5 = 1200 wide and 600
    // * 1.5 = 900 high.
    QCOMPARE(moved.suggested.right - moved.suggested.left, LONG(1200)); // 800 x 600 at 100 %
    QCOMPARE(moved.suggested.bottom - moved.suggested.top, LONG(900));
    QCOMPARE(host.moveWindow(HostWindowName::Chats, 150), QStringList()); // where it is: nothing sent
    QCOMPARE(recorder.delivered.size(), 4);
    // To a monitor of the same scaling: the move's messages, no WM_DPICHANGED.
    bool added = false;
    // A new monitor is announced to both top-level windows, whichever monitor they are on, and the
    // flag tells the caller that the name was new and not an existing monitor set to another
    // scaling.
    QCOMPARE(host.setMonitor(QStringLiteral("side"), 150, &added), (QList<HWND>{chats, confs}));
    QVERIFY(added);
    // Entry 4 is the fifth message, the first one after the four of the move above; the list was
    // not cleared in between.
    QCOMPARE(recorder.delivered.at(4).message, UINT(WM_DISPLAYCHANGE));
    recorder.delivered.clear();
    // chats was at 150 % before this move and the monitor "side" is at 150 % as well, so the
    // scaling stays the same and the fourth message of the earlier move is missing.
    QCOMPARE(host.moveWindowTo(HostWindowName::Chats, QStringLiteral("side")),
             (QStringList{"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED", "WM_MOVE"}));
    QCOMPARE(winsim::monitorOf(chats), std::string("side"));
    QCOMPARE(recorder.delivered.size(), 3);
    recorder.delivered.clear();

    // The primary monitor at 150 %: only the window whose scaling changes hears of it.
    recorder.delivered.clear();
    QCOMPARE(host.setDisplayScale(150), QList<HWND>{confs});
    QCOMPARE(winsim::displayScale(), 150);
    QCOMPARE(recorder.delivered.size(), 1);
    QCOMPARE(recorder.delivered.at(0).window, confs);
    QCOMPARE(recorder.delivered.at(0).wParam, WPARAM(144 | 144 << 16));
    recorder.delivered.clear();
    // Both windows stand at 150 % by now, chats since its move and confs since the change just
    // before, so a change to 200 % concerns both. 192 dpi is 96 * 2.
    QCOMPARE(host.setDisplayScale(200), (QList<HWND>{chats, confs}));
    QCOMPARE(recorder.delivered.size(), 2);
    QCOMPARE(recorder.delivered.at(1).wParam, WPARAM(192 | 192 << 16));
    QCOMPARE(recorder.delivered.at(1).suggested.right - recorder.delivered.at(1).suggested.left, LONG(853));
}

void tst_dokkhost::countNeedsItsPictureAndItsText_data()
{
    // Pictures exist for 1 to 9 and one for "9+", which is asked for as 10. The column is
    // therefore the number of the picture, while the text beside it gives the true count.
    QTest::addColumn<int>("pictured"); // the count whose reference picture is shown
    QTest::addColumn<QString>("text"); // its text for screen readers; null for none
    QTest::addColumn<QString>("state");
    QTest::newRow("1, said") << 1 << "1 unread chat"
                             << "count 1";
    QTest::newRow("2, said") << 2 << "2 unread chats"
                             << "count 2";
    // The picture can say no more than "9+", so the exact number comes from the text: 12 is
    // accepted because it is one of the counts drawn that way.
    QTest::newRow("12, drawn as 9+") << 10 << "12 unread chats"
                                     << "count 12";
    QTest::newRow("1 without its text") << 1 << QString() << "picture of count 1, no text";
    // Picture and text contradict each other, so neither is believed, and the state describes
    // both. Such a state equals no "count N", and an expectation of either number fails.
    QTest::newRow("1, said to be 2") << 1 << "2 unread chats"
                                     << "picture of count 1, text \"2 unread chats\"";
    // The text is compared as a whole, grammar included: 1 goes with "chat" and larger numbers
    // with "chats". The row after this one has the opposite mistake.
    QTest::newRow("1 in the plural") << 1 << "1 unread chats"
                                     << "picture of count 1, text \"1 unread chats\"";
    QTest::newRow("2 in the singular") << 2 << "2 unread chat"
                                       << "picture of count 2, text \"2 unread chat\"";
    // 9 has a picture of its own, and "9+" stands for 10 and more, so this pair does not fit
    // although the two look alike.
    QTest::newRow("9+, said to be 9") << 10 << "9 unread chats"
                                      << "picture of count 9+, text \"9 unread chats\"";
    QTest::newRow("2 with the host's icon's text") << 2 << "Unread messages"
                                                   << "picture of count 2, text \"Unread messages\"";
}

void tst_dokkhost::countNeedsItsPictureAndItsText()
{
    // `expect overlay WINDOW count N` reads the overlay through this.
    QFETCH(int, pictured);
    QFETCH(QString, text);
    QFETCH(QString, state);
    winsim::reset();
    // A made-up handle will do: the simulated Windows is told of it on the next line, and nothing
    // here uses it as an address.
    const HWND window = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    winsim::createWindow(window, "Chats");
    ITaskbarList3* taskbar = nullptr;
    QVERIFY(SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                       reinterpret_cast<void**>(&taskbar))));
    // Made from the reference picture by the conversion in taskbar/iconconversion.h, at 16 pixels,
    // the size of an overlay at 100 %.
    HICON icon = imageToHicon(countedBadgePicture(pictured, 16));
    QVERIFY(icon);
    // Kept in a variable of its own, because c_str() points into it and has to stay valid during
    // the call below.
    const std::wstring wide = text.toStdWString();
    taskbar->SetOverlayIcon(window, icon, text.isNull() ? nullptr : wide.c_str());
    // The icon and the taskbar object are both given up before the overlay is read. What
    // overlayState reports must therefore not depend on the caller keeping its icon alive, just as
    // with the real taskbar.
    DestroyIcon(icon);
    taskbar->Release();
    QCOMPARE(overlayState(window), state);
}

void tst_dokkhost::unloadablePluginGivesExit2()
{
    const QString notAPlugin = dir.filePath(QStringLiteral("nothing.so"));
    // Opening for writing creates the file, and the temporary object closes it at the end of the
    // statement. An existing, empty file with a library's name is left, so the failure comes from
    // loading it and not from a missing file.
    QFile(notAPlugin).open(QIODevice::WriteOnly);
    const Run result = run(QStringLiteral("attach\n"), {"--plugin", notAPlugin});
    QCOMPARE(result.status, 2);
    QVERIFY2(result.err.contains(QStringLiteral("cannot load the plugin")), qPrintable(result.err));
}

void tst_dokkhost::badInputGivesExit2_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("firstLine");
    const QStringList none;
    QTest::newRow("NUL byte") << QByteArray("attach\nexpect attach true\n\0\nexpect attach false\n", 48)
                              << none << none << ".scn:3: error: a NUL byte: a scenario is UTF-8 text";
    QTest::newRow("UTF-16 byte-order mark") << QByteArray("\xff\xfe"
                                                          "a\0t\0t\0a\0c\0h\0",
                                                          14)
                                            << none << none << ".scn:1: error: a UTF-16 byte-order mark";
    // The first two bytes are the same as those of the UTF-16 mark above; the two zero bytes after
    // them make the difference. The longer mark has to be looked for first, or this file would be
    // reported as UTF-16.
    QTest::newRow("UTF-32 byte-order mark") << QByteArray("\xff\xfe\0\0a\0\0\0t\0\0\0", 12) << none << none
                                            << ".scn:1: error: a UTF-32 byte-order mark";
    QTest::newRow("UTF-32 big-endian byte-order mark")
        << QByteArray("\0\0\xfe\xff\0\0\0a", 8) << none << none << ".scn:1: error: a UTF-32 byte-order mark";
    // Refused at its number, without a line's worth of memory for the rest.
    QTest::newRow("line of a megabyte")
        << QByteArray("attach\nlayers\n") + QByteArray(1024 * 1024, 'w') + "\nlayers\n"
        << none << none << ".scn:3: error: the line is longer than 65536 bytes";
    const QByteArray longestLine = '#' + QByteArray(64 * 1024 - 1, 'w'); // what --help allows, 64 KB
    // The longest line allowed is '#' and 65535 letters, 65536 bytes in all; one more letter makes
    // it 65537. inputsThatMustWork has the same line without that letter.
    QTest::newRow("line a byte past 64 KB")
        << "attach\n" + longestLine + "w\nlayers\n"
        << none << none << ".scn:2: error: the line is longer than 65536 bytes";
    // The three bytes of the mark are not counted towards the line, so the limit for the first
    // line is the same as for the others. The mark must not shift the line's number either.
    QTest::newRow("first line a byte past 64 KB after a byte-order mark")
        << "\xef\xbb\xbf" + longestLine + "w\nlayers\n"
        << none << none << ".scn:1: error: the line is longer than 65536 bytes";
    QTest::newRow("invalid UTF-8") << QByteArray("attach\n\xc3\x28\n") << none << none
                                   << ".scn:2: error: invalid UTF-8";
    QTest::newRow("UTF-8 byte-order mark on line 2")
        << QByteArray("attach\n\xef\xbb\xbfopen chats\n") << none << none
        << ".scn:2: error: a byte-order mark after the start of the file";
    QTest::newRow("profile out of the settings folder")
        << QByteArray("attach\nprofile ../../../../x\nshowcl off\n") << none << none
        << ".scn:2: error: profile '../../../../x' would keep its settings outside the settings folder";
    // The settings folder of a profile is called "kavor." and the profile's name. 250 letters make
    // that 256, one more than the 255 bytes that common Linux file systems allow for a name.
    QTest::newRow("profile too long for a folder")
        << QByteArray("profile ") + QByteArray(250, 'p') + "\nattach\n"
        << none << none
        << ".scn:1: error: profile '" + QString(40, QLatin1Char('p')) +
               "\u2026' is too long for the folder that keeps its settings";
    // Taking off one "0x" leaves another, which a forgiving number parser might accept in turn.
    // The word has to be a plain number after a single prefix.
    QTest::newRow("version with two prefixes") << QByteArray("windows 0x0x90\n") << none << none
                                               << ".scn:1: error: unknown Windows version '0x0x90'";
    QTest::newRow("version with a blank") << QByteArray("windows \"0x 10\"\n") << none << none
                                          << ".scn:1: error: unknown Windows version '0x 10'";
    QTest::newRow("huge word quoted short")
        << (QByteArray(60000, 'w') + '\n') << none << none
        << ".scn:1: error: unknown command '" + QString(40, QLatin1Char('w')) + "\u2026' (one of: ";
    QTest::newRow("control bytes escaped")
        << QByteArray("\x1b[31mred\n") << none << none << ".scn:1: error: unknown command '\\x1b[31mred'";
    QTest::newRow("empty settings folder")
        << QByteArray("attach\n") << QStringList{"--settings", ""} << none << "--settings needs a folder";
    // The program itself serves as a path that is sure to exist and is not a folder.
    QTest::newRow("settings folder is a file")
        << QByteArray("attach\n") << QStringList{"--settings", QStringLiteral(DOKK_HOST_PATH)} << none
        << "not a folder";
    QTest::newRow("picture on a full disk")
        << QByteArray("attach\n") << QStringList{"--png", "/dev/full"} << none << "cannot write /dev/full";
    QTest::newRow("plugin a folder") << QByteArray("attach\n") << QStringList{"--plugin", "/tmp"} << none
                                     << "cannot load the plugin /tmp: it is a folder";
    QTest::newRow("plugin a device") << QByteArray("attach\n") << QStringList{"--plugin", "/dev/zero"} << none
                                     << "cannot load the plugin /dev/zero: it is not a regular file";
    QTest::newRow("plugin without a name")
        << QByteArray("attach\n") << QStringList{"--plugin="} << none << "--plugin needs a file name";
    QTest::newRow("Qt scaling without a factor") << QByteArray("attach\n") << QStringList{"--qt-scaling", ""}
                                                 << none << "--qt-scaling needs a scale factor from 1 to 4";
    QTest::newRow("temporary folder that is none")
        << QByteArray("attach\n") << none << QStringList{"TMPDIR=/nonexistent"}
        << "TMPDIR=/nonexistent names no folder that takes files";
    QTest::newRow("Qt scaling below 1")
        << QByteArray("attach\n") << QStringList{"--qt-scaling", "0.5"} << none
        << "--qt-scaling takes a scale factor from 1 to 4, found '0.5'";
    QTest::newRow("Qt scaling in words") << QByteArray("attach\n") << QStringList{"--qt-scaling=big"} << none
                                         << "--qt-scaling takes a scale factor from 1 to 4, found 'big'";
    QTest::newRow("unknown locale") << QByteArray("attach\n") << QStringList{"--locale", "xx"} << none
                                    << "--locale takes a locale such as ru, de or pt_BR, found 'xx'";
    QTest::newRow("locale with control bytes")
        << QByteArray("attach\n") << QStringList{"--locale", "\x1b]0;TITLE\x07xx"} << none
        << "--locale takes a locale such as ru, de or pt_BR, found '\\x1b]0;TITLE\\x07xx'";
    QTest::newRow("empty locale") << QByteArray("attach\n") << QStringList{"--locale="} << none
                                  << "--locale takes a locale such as ru, de or pt_BR, found ''";
    QTest::newRow("version typo in the environment")
        << QByteArray("attach\n") << none << QStringList{"DOKK_SIM_WINVER=12"}
        << "DOKK_SIM_WINVER is '12', not a Windows version";
    // The list holds one valid name and one misspelt one. The error names the second alone, and
    // the whole run is refused, not just that entry ignored.
    QTest::newRow("failure typo in the environment")
        << QByteArray("attach\n") << none << QStringList{"DOKK_SIM_FAIL=icon,taskbr"}
        << "DOKK_SIM_FAIL names 'taskbr'";
}

void tst_dokkhost::badInputGivesExit2()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, firstLine);
    const Run result = runBytes(scenario, arguments, environment);
    QCOMPARE(result.status, 2);
    // Only the first line of stderr is examined: the reason must come first, ahead of any warning
    // that follows it.
    const QString first = result.err.section(QLatin1Char('\n'), 0, 0);
    // The failure message quotes just the beginning, since for some rows the input itself has tens
    // of thousands of characters.
    QVERIFY2(first.contains(firstLine), qPrintable(result.err.left(300)));
    // The forms it lists take room; a huge word must not.
    QVERIFY2(first.size() < 400, "the error line quotes too much");
}

void tst_dokkhost::inputsThatMustWork_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    // Only confs gets an alert, yet both windows are expected to carry the badge: while the
    // buttons are combined the two share one button, and each window of it is given the badge.
    const QByteArray twoWindows("attach\nopen chats\nopen confs\nalert conf r me x\n"
                                "expect overlay confs message\nexpect overlay chats message\n");
    QTest::newRow("CR line endings") << QByteArray(twoWindows).replace('\n', '\r') << QStringList{}
                                     << QStringList{};
    QTest::newRow("CRLF line endings")
        << QByteArray(twoWindows).replace("\n", "\r\n") << QStringList{} << QStringList{};
    // The reader takes 64 KiB at a time: a CRLF split between two reads is one line end.
    QByteArray straddling = QByteArray("# ") + QByteArray(64 * 1024 - 3, 'x') + "\r\n" + twoWindows;
    // "# " and 65533 letters are 65535 bytes, so the CR is the last byte of the first 64 KiB and
    // the LF the first of the next. Turning every LF into CRLF would double the CR that is there
    // already, and the second replacement takes the extra one out again.
    QTest::newRow("CRLF across two reads")
        << straddling.replace("\n", "\r\n").replace("\r\r", "\r") << QStringList{} << QStringList{};
    QTest::newRow("UTF-8 byte-order mark") << "\xef\xbb\xbf" + twoWindows << QStringList{} << QStringList{};
    // A line as long as --help allows, 64 KB, wherever it is: a byte-order
    // mark is no part of the first line.
    const QByteArray longestLine = '#' + QByteArray(64 * 1024 - 1, 'w');
    QTest::newRow("a line of 64 KB") << "attach\n" + longestLine + '\n' + twoWindows << QStringList{}
                                     << QStringList{};
    QTest::newRow("a first line of 64 KB after a byte-order mark")
        << "\xef\xbb\xbf" + longestLine + "\r\n" + twoWindows << QStringList{} << QStringList{};
    // The line ends with the file and not with a line feed, so the limit must not depend on
    // finding one.
    QTest::newRow("a last line of 64 KB without a line end")
        << twoWindows + longestLine << QStringList{} << QStringList{};
    // This replaces the platform that runBytes sets, because a test's own settings are put in
    // last.
    QTest::newRow("another Qt platform asked for")
        << twoWindows << QStringList{} << QStringList{"QT_QPA_PLATFORM=minimal"};
    QTest::newRow("no runtime folder") << twoWindows << QStringList{} << QStringList{"XDG_RUNTIME_DIR="};
    // A host with Qt's high-DPI scaling on gets its icons from Qt at 1.5 times
    // the size asked; the overlay is the host's own picture all the same.
    const QByteArray scaledOverlays("attach\nopen chats\nalert chat a b c\nexpect overlay chats message\n"
                                    "expect overlay-size chats 16\nscale 150\nalert chat a b c\n"
                                    "expect overlay chats message\nexpect overlay-size chats 24\n"
                                    "scale 200\nalert chat a b c\nexpect overlay chats message\n"
                                    "expect overlay-size chats 32\n");
    // kavor's profile names are the user's words: anything that stays inside.
    for (const char* name : {"\"J\xc3\xbcrgen's profile (2)\"", "work/home", "..hidden", "a/../b"})
        QTest::addRow("profile %s", name) << QByteArray("profile ") + name +
                                                 "\nattach\nshowcl off\n"
                                                 "expect setting showcl false\n"
                                          << QStringList{} << QStringList{};
    // Leading zeros do not make a number octal: "016" means 16 and not 14, and "0001" is 1.
    QTest::newRow("numbers with leading zeros")
        << QByteArray("attach\nopen chats\nshowcount on\nalert chat a b c\n"
                      "expect overlay chats count 0001\nexpect overlay-size chats 016\n")
        << QStringList{} << QStringList{};
    // Without a catalogue for its language the host hears English, and no warning.
    const QByteArray english(
        "attach\nopen chats\nalert chat a b c\nexpect description chats \"Unread messages\"\n");
    // dokk-host takes the locale's name as valid, unlike "xx" in badInputGivesExit2, and falls
    // back to English texts. That stderr stays empty is checked for all rows in the test below.
    QTest::newRow("locale without a catalogue")
        << english << QStringList{"--locale", "pt_BR"} << QStringList{};
    // The environment asks for German in three variables, but without --locale the texts stay
    // English. A scenario's expected texts therefore hold on any user's machine.
    QTest::newRow("English whatever the environment")
        << english << QStringList{} << QStringList{"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8", "LANGUAGE=de"};
    // A window made hidden and opened again is shown then, as a host shows a
    // window it made earlier; its badge follows it.
    QTest::newRow("a hidden window opened again")
        << QByteArray("attach\nopen chats hidden\nalert chat a b c\nexpect button chats absent\n"
                      "open chats\nexpect button chats present\nexpect shown chats message\n")
        << QStringList{} << QStringList{};
    // What dokk set on a window and what its button shows part while combined.
    QTest::newRow("a combined button's windows each carry its badge")
        << QByteArray("attach\nopen chats\nopen confs\nalert chat a b c\nalert conf r o om\n"
                      "closetab conf r o om\nexpect overlay confs message\nexpect shown confs message\n"
                      "taskbar combine never\nexpect shown confs none\nexpect shown chats message\n")
        << QStringList{} << QStringList{};
    // The overlay sizes expected in this scenario, 16, 24 and 32, follow the simulated display
    // scaling of 100, 150 and 200 %. The factor given to Qt, here and in the two rows below, must
    // not multiply them once more.
    QTest::newRow("Qt scaling 1.5") << scaledOverlays << QStringList{"--qt-scaling", "1.5"} << QStringList{};
    QTest::newRow("Qt scaling 2") << scaledOverlays << QStringList{"--qt-scaling=2"} << QStringList{};
    QTest::newRow("Qt scaling 1.25") << scaledOverlays << QStringList{"--qt-scaling", "1.25"}
                                     << QStringList{};
}

void tst_dokkhost::inputsThatMustWork()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    const Run result = runBytes(scenario, arguments, environment);
    QVERIFY2(result.status == 0, qPrintable(result.out + result.err));
    // A run can succeed and still warn. These inputs are ordinary ones, so nothing at all may be
    // written to stderr.
    QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
}

// A Russian host: the trace shows what a screen reader hears, and --help says how.
void tst_dokkhost::localeIsTheHostsLanguage()
{
    const Run russian =
        run(QStringLiteral("attach\nopen chats\nshowcount on\nalert chat a b c\nalert chat d e f\n"
                           "alert chat g h i\nalert chat j k l\nalert chat m n o\n"
                           "expect overlay chats count 5\n"),
            {QStringLiteral("--locale"), QStringLiteral("ru")});
    QVERIFY2(russian.status == 0, qPrintable(russian.err));
    QVERIFY2(russian.err.isEmpty(), qPrintable(russian.err));
    // Russian has three plural forms: one for 1, another for 2 to 4 and a third for 5. Five alerts
    // in five different tabs bring the count to the third, which shows that the catalogue's plural
    // rules are used and not a mere singular and plural.
    QVERIFY2(russian.out.contains(QStringLiteral(", \"5 непрочитанных чатов\") -> S_OK")),
             qPrintable(russian.out));

    // A null scenario passes no file name, so --help is asked for without anything to play.
    const Run help = run(QString(), {QStringLiteral("--help")});
    QCOMPARE(help.status, 0);
    QVERIFY(help.out.contains(QStringLiteral("--locale <NAME>")));
}

void tst_dokkhost::scenarioFromAPipe()
{
    // A pipe is read once, yet the whole scenario is still checked before play.
    QProcess process;
    // Started directly and not through run(), which would write the scenario to a file; here it
    // has to come through standard input.
    process.start(QStringLiteral(DOKK_HOST_PATH), {QStringLiteral("/dev/stdin")});
    QVERIFY(process.waitForStarted());
    process.write("attach\nopen chats\nalert chat a b c\nexpect overlay chats message\n");
    // Closing the channel is what ends the scenario. Without it dokk-host would go on waiting for
    // more lines, as nothing is played until the last one has been checked.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());

    QProcess broken;
    broken.start(QStringLiteral(DOKK_HOST_PATH), {QStringLiteral("/dev/stdin")});
    QVERIFY(broken.waitForStarted());
    broken.write("attach\nwave\n");
    broken.closeWriteChannel();
    QVERIFY(broken.waitForFinished(60000));
    QCOMPARE(broken.exitCode(), 2);
    // The valid first line has reached the program by the time the bad one is found, and must not
    // have been played even so.
    QVERIFY(!broken.readAllStandardOutput().contains("attach -> "));
    QVERIFY(broken.readAllStandardError().startsWith("/dev/stdin:2: error: unknown command 'wave'"));
}

void tst_dokkhost::pipeIsBounded()
{
    // An endless pipe is refused once it passes the bound, before any play.
    QProcess shell;
    // "yes" writes the same valid line without end, so there is no mistake to stop at except the
    // amount. The program's path is passed as $0 and not pasted into the command, so blanks in it
    // do no harm.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("yes layers | \"$0\" /dev/stdin"),
                 QStringLiteral(DOKK_HOST_PATH)});
    QVERIFY(shell.waitForFinished(120000));
    // The shell reports the status of the last command in the pipe, which is dokk-host; how "yes"
    // ends once its reader has gone does not matter.
    QCOMPARE(shell.exitCode(), 2);
    // Each of the lines is one that could be played, so a single "layers" in the output would show
    // that the play began before the bound was reached.
    QVERIFY(!shell.readAllStandardOutput().contains("layers"));
    const QByteArray err = shell.readAllStandardError();
    QVERIFY2(err.startsWith("/dev/stdin holds more than 256 MB"), err.constData());
}

void tst_dokkhost::nothingIsWrittenOnABadRun_data()
{
    // "@" stands for the test's folder.
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QStringList>("untouched");
    // Two places are watched: the settings folder, which the run would have had to create, and the
    // one outside it that the profile's name points to.
    QTest::newRow("profile climbing out")
        << QByteArray("attach\nprofile ../../../../escaped\nshowcl off\n")
        << QStringList{"--settings", "@/s1/a/b"} << "would keep its settings outside the settings folder"
        << QStringList{"@/s1", "@/escaped"};
    QTest::newRow("bad scenario, new settings folder")
        << QByteArray("attach\nwave\n") << QStringList{"--settings", "@/s2"} << "unknown command 'wave'"
        << QStringList{"@/s2"};
    QTest::newRow("picture in no folder")
        << QByteArray("attach\nshowcl off\n") << QStringList{"--settings", "@/s3", "--png", "@/nowhere/t.png"}
        << "cannot write @/nowhere/t.png: no such folder" << QStringList{"@/s3", "@/nowhere"};
    QTest::newRow("picture is a folder")
        << QByteArray("attach\nshowcl off\n") << QStringList{"--settings", "@/s4", "--png", "@"}
        << "cannot write @: it is a folder" << QStringList{"@/s4"};
    // The folder asked for has a parent that does not exist either. Checking the parent shows that
    // not even the first part of the path was created.
    QTest::newRow("plugin that cannot be loaded, new settings folder")
        << QByteArray("attach\nshowcl off\n")
        << QStringList{"--settings", "@/s5/deeper", "--plugin", "@/none.so"} << "cannot load the plugin"
        << QStringList{"@/s5"};
    QTest::newRow("plugin that is a folder, new settings folder")
        << QByteArray("attach\nshowcl off\n") << QStringList{"--settings", "@/s6", "--plugin", "@"}
        << "is a folder" << QStringList{"@/s6"};
}

void tst_dokkhost::nothingIsWrittenOnABadRun()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstLine);
    QFETCH(QStringList, untouched);
    // A fresh folder for each row, so a path found in it afterwards can only have come from this
    // run.
    QTemporaryDir place;
    for (QString& argument : arguments)
        argument.replace(QLatin1Char('@'), place.path());
    const Run result = runBytes(scenario, arguments);
    QCOMPARE(result.status, 2);
    QVERIFY2(result.err.section(QLatin1Char('\n'), 0, 0)
                 .contains(firstLine.replace(QLatin1Char('@'), place.path())),
             qPrintable(result.err));
    QVERIFY(!result.out.contains(QStringLiteral("attach -> ")));
    // Takes each path by value because replace() changes it in place; the message then shows the
    // full path that should not be there.
    for (QString path : untouched)
        QVERIFY2(!QFileInfo::exists(path.replace(QLatin1Char('@'), place.path())), qPrintable(path));
}

void tst_dokkhost::scenarioNameThatIsNotText()
{
    // A file name is bytes: one that is not UTF-8 still names its file.
    const QByteArray name = QFile::encodeName(dir.path()) + "/caf\xe9.scn";
    // Made with the system call, since QFile takes a QString, and the lone byte 0xe9 is not UTF-8
    // and might not survive the way to text and back.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    const QByteArray scenario("attach\nopen chats\nalert chat a b c\nexpect overlay chats message\n");
    QCOMPARE(::write(fd, scenario.constData(), scenario.size()), ssize_t(scenario.size()));
    ::close(fd);
    QProcess shell; // the name goes through the shell as bytes
    // printf writes the octal 351, which is the byte 0xe9, so the file's name is put together
    // inside the shell and reaches dokk-host's arguments unchanged.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("exec \"$0\" --quiet \"$1\"/\"$(printf 'caf\\351.scn')\""),
                 QStringLiteral(DOKK_HOST_PATH), dir.path()});
    QVERIFY(shell.waitForFinished(60000));
    QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
    ::unlink(name.constData());
}

void tst_dokkhost::settingsFolderKeepsSettingsFromRunToRun_data()
{
    // How the second run is started after a first that stored both options
    // through the settings page; its status says whether it read them.
    QTest::addColumn<QStringList>("secondRun");
    // 0 when the second run must find what the first stored, 1 when it starts from defaults and
    // its expectations fail.
    QTest::addColumn<int>("status");
    QTest::newRow("the same folder") << QStringList{"--settings", "@"} << 0;
    QTest::newRow("the same folder, named with =") << QStringList{"--settings=@"} << 0;
    QTest::newRow("without --settings: a fresh folder") << QStringList{} << 1;
    QTest::newRow("another folder") << QStringList{"--settings", "@-other"} << 1;
}

// Two runs of dokk-host: the second reads, in the plugin and on its page, what
// the first stored.
void tst_dokkhost::settingsFolderKeepsSettingsFromRunToRun()
{
    QFETCH(QStringList, secondRun);
    QFETCH(int, status);
    // Each row stores in a folder of its own, named after the row without its blanks, so the first
    // run of one row cannot supply the settings of another.
    const QString folder =
        dir.filePath(QStringLiteral("kept%1").arg(QTest::currentDataTag()).remove(QLatin1Char(' ')));
    const Run first = run(QStringLiteral("profile evening\nattach\nshowcl off\nshowcount on\n"
                                         "expect setting showcl false\nexpect setting showcount true\n"),
                          {"--quiet", "--settings", folder});
    QVERIFY2(first.status == 0, qPrintable(first.err));

    for (QString& argument : secondRun)
        argument.replace(QLatin1Char('@'), folder);
    // Asks for the two options in two ways: directly on the settings page, and through their
    // effect, a contact list without a button and a badge that counts. The plugin and its page
    // both have to have read the store.
    const Run second = run(QStringLiteral("profile evening\nattach\ncontactlist\nlayers\nopen chats\n"
                                          "alert chat ann@example.org me jabber\n"
                                          "expect setting showcl false\nexpect setting showcount true\n"
                                          "expect button contactlist absent\nexpect overlay chats count 1\n"),
                           QStringList{"--quiet"} + secondRun);
    // In a fresh folder showcl is on and showcount off, which makes all four expectations fail:
    // two about the settings, one about the button and one about the count.
    QVERIFY2(second.status == status, qPrintable(second.err));
    // Every expectation depends on what was kept: none holds in a fresh folder.
    if (status != 0)
        QCOMPARE(second.err.count(QStringLiteral(": expected ")), 4);
}

void tst_dokkhost::pluginWarningsAreThePlugins_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("err"); // "@" stands for the scenario's path
    // Builds both lines, the plugin's warning and the host's explanation of it, each with the same
    // place in front. Qt's warning alone would look like a fault to someone whose scenario did
    // nothing wrong.
    const auto unattachedAt = [](const QString& place) {
        return place + "dokk: warning: EventHandler: SystemsCity has no pointer to PluginSystemInterface\n" +
               place +
               "dokk-host: note: the plugin object went without an attach that succeeded, so it had no "
               "plugin "
               "system to leave: the plugin interface says so with this warning; nothing failed\n";
    };
    // With no place in front, for an object that goes at the end of the run when no line is being
    // played.
    const QString unattached = unattachedAt("");
    // A plugin object that never attached says so when it goes.
    QTest::newRow("empty scenario") << "" << QStringList{} << unattached;
    QTest::newRow("refused on Vista") << "windows vista\nattach\nexpect attach false\n"
                                      << QStringList{} << unattached;
    QTest::newRow("during a line") << "layers\nunload\n" << QStringList{} << unattachedAt("@:2: ");
    QTest::newRow("attached: nothing to say") << "attach\n" << QStringList{} << "";
    // Windows refusing the plugin, in its "dokk" category, with the HRESULT.
    QTest::newRow("taskbar object cannot be made")
        << "attach\nexpect attach false\n"
        << QStringList{"DOKK_SIM_FAIL=taskbar"}
        << "@:1: dokk: warning: the shell's taskbar object cannot be made: CoCreateInstance failed with "
           "0x80040154 (Class not registered)\n";
    QTest::newRow("HrInit fails")
        << "attach\nexpect attach false\n"
        << QStringList{"DOKK_SIM_FAIL=hrinit"}
        << "@:1: dokk: warning: the shell's taskbar object cannot be initialised: HrInit failed with "
           "0x80004005 (Unspecified error)\n";
    // The second alert meets the same failure and warns again under its own line number; the
    // warning is not held back after the first time.
    QTest::newRow("no icon for an alert")
        << "attach\nopen chats\nalert chat a b c\nalert chat d e f\n"
        << QStringList{"DOKK_SIM_FAIL=icon"}
        << "@:3: dokk: warning: cannot make a 16 px overlay icon of the host's \"message\" icon\n"
           "@:4: dokk: warning: cannot make a 16 px overlay icon of the host's \"message\" icon\n";
    // A badge put back is said only at debug level, when the rules ask.
    const QString restart = QStringLiteral(
        "attach\nopen chats\nalert chat a b c\nexplorer restart\nexpect overlay chats message\n");
    QTest::newRow("badge put back, debug off") << restart << QStringList{} << "";
    // The same scenario as the row above and the same success, but with debug messages switched on
    // for the "dokk" category. The two rows together show that the message belongs to that level.
    QTest::newRow("badge put back, debug on")
        << restart << QStringList{"QT_LOGGING_RULES=dokk.debug=true"}
        << "@:4: dokk: debug: the taskbar button of window 0x1 was made anew: its badge goes back on\n";
}

void tst_dokkhost::pluginWarningsAreThePlugins()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, environment);
    QFETCH(QString, err);
    const Run result = run(scenario, {"--quiet"}, environment);
    QCOMPARE(result.status, 0);
    QString said = result.err;
    // runBytes has just raised the counter, so the name built here is that of the scenario just
    // played. Replacing the path lets the expected text stay the same wherever the temporary
    // folder is.
    said.replace(dir.filePath(QStringLiteral("scenario%1.scn").arg(runs)), QStringLiteral("@"));
    // Compared as a whole and not searched, so one unexpected line from Qt, the host or the plugin
    // makes the test fail.
    QCOMPARE(said, err);
}

// README's "Play your own": its six lines play, its expectation holds, and
// they are what the text says they are.
void tst_dokkhost::readmesFirstScenarioPlays()
{
    QFile file(QStringLiteral(DOKK_SOURCE_DIR "/README.md"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString readme = QString::fromUtf8(file.readAll());
    // The line feeds on both sides make sure that the heading itself is found, and not a mention
    // of it within a sentence.
    const int section = readme.indexOf(QStringLiteral("\n## Play your own\n"));
    QVERIFY(section >= 0);
    QStringList lines;
    // A code block is indented by four blanks. The loop passes over the text before the first such
    // line, collects the block without its indentation, and stops at the first line after it that
    // is not indented.
    for (const QString& line : readme.mid(section).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("    ")))
            lines << line.mid(4);
        else if (!lines.isEmpty())
            break; // the first block ends
    }
    QCOMPARE(lines.size(), 6);
    QVERIFY(lines.contains(QStringLiteral("layers")));
    const Run result = run(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    QVERIFY2(result.status == 0, qPrintable(result.err));
    // The sixth line has to appear in the listing with its number, which shows that the play went
    // through to the expectation.
    QVERIFY2(result.out.contains(QStringLiteral("   6  expect overlay chats message")),
             qPrintable(result.out));
}

void tst_dokkhost::builtInExamplePasses()
{
    // A null scenario gives dokk-host no file name, and it plays the example it carries. The
    // status tells that all of that example's expectations hold.
    const Run result = run(QString());
    QCOMPARE(result.status, 0);
    QVERIFY(result.out.contains(QStringLiteral("Playing the built-in example, examples/tour.scn, on ")));
    const Run help = run(QString(), {"--help"});
    QCOMPARE(help.status, 0);
    QVERIFY(help.out.contains(QStringLiteral("--png")));
    const Run helpAll = run(QString(), {"--help-all"});
    QCOMPARE(helpAll.status, 0);
    QVERIFY(helpAll.out.contains(QStringLiteral("--png")));
    // --help-all must print and stop. Without a scenario argument, going on would play the
    // built-in example.
    QVERIFY(!helpAll.out.contains(QStringLiteral("Playing")));

    // A plugin named relative to the current folder is found there.
    QProcess process;
    // The working folder becomes the plugin's own, and only the file name is passed below, so the
    // plugin is found through the current folder. DOKK_PLUGIN_PATH has to be set in the
    // environment the test runs in.
    process.setWorkingDirectory(QFileInfo(QString::fromLocal8Bit(qgetenv("DOKK_PLUGIN_PATH"))).path());
    process.start(QStringLiteral(DOKK_HOST_PATH),
                  {QStringLiteral("--quiet"), QStringLiteral("--plugin"),
                   QFileInfo(QString::fromLocal8Bit(qgetenv("DOKK_PLUGIN_PATH"))).fileName()});
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
}

// The checker, the player and --help all follow the one table of forms: a
// form the checker takes but the player cannot carry out, or that --help
// leaves out, fails here.
void tst_dokkhost::optionsTheScenarioAsksForAreNoted_data()
{
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("missing"); // what the note names; none: no note
    const QString locale = "# dokk-host options: --locale ru";
    QTest::newRow("not given") << locale << QStringList{} << "--locale ru";
    QTest::newRow("given") << locale << QStringList{"--locale", "ru"} << "";
    QTest::newRow("given with =") << locale << QStringList{"--locale=ru"} << "";
    // The option is given but with a different value, which counts as missing: the scenario was
    // written for Russian texts.
    QTest::newRow("another value") << locale << QStringList{"--locale", "de"} << "--locale ru";
    // Only what is missing is named; --quiet was given and is left out of the note.
    QTest::newRow("one of two") << "# dokk-host options: --qt-scaling 1.5 --quiet" << QStringList{"--quiet"}
                                << "--qt-scaling 1.5";
    QTest::newRow("a flag") << "# dokk-host options: --quiet" << QStringList{} << "--quiet";
    // The request is read from the first line alone, so the same words further down are an
    // ordinary comment.
    QTest::newRow("on a later line") << "# a scenario\n# dokk-host options: --locale ru" << QStringList{}
                                     << "";
    QTest::newRow("a comment like it") << "# dokk-host options are none here" << QStringList{} << "";
}

void tst_dokkhost::optionsTheScenarioAsksForAreNoted()
{
    QFETCH(QString, firstLine);
    QFETCH(QStringList, arguments);
    QFETCH(QString, missing);
    // A missing option does not stop the run or change its status. The user gets a note on stderr
    // and the scenario is played all the same.
    const Run result = run(firstLine + "\nattach\n", arguments);
    QCOMPARE(result.status, 0);
    // The missing options appear twice: once in the explanation and once as the beginning of a
    // command that can be typed.
    const QString note = ".scn:1: note: this scenario is played with " + missing +
                         ", as its first line says; without that its expectations may fail: dokk-host " +
                         missing + " ";
    if (missing.isEmpty())
        QVERIFY2(!result.err.contains("note:"), qPrintable(result.err));
    else
        QVERIFY2(result.err.contains(note), qPrintable(result.err));
}

void tst_dokkhost::everyFormIsCheckedPlayedAndShown()
{
    const QString help = run(QString(), {"--help"}).out;
    // Opens every kind of window first, so the sample lines that name a window find one there and
    // do not end the run with an error.
    QString scenario = QStringLiteral("attach\nopen chats\nopen confs\nopen common\ncontactlist\n");
    QSet<QString> usages;
    for (const ScenarioForm& form : scenarioForms()) {
        const QString line = sampleLine(form);
        ScenarioCommand command;
        // The parser returns the reason for a refusal, and an empty text when the line is
        // accepted.
        QCOMPARE(parseScenarioLine(line, 1, &command), QString());
        // The action has to be the one of the same table row. This would catch a line that also
        // fits an earlier form and is taken for that one.
        QCOMPARE(int(command.action), int(form.action));
        // Two forms with the same usage text would look like one in --help, so each has to be new.
        QVERIFY2(!usages.contains(scenarioUsage(form)), qPrintable(line));
        usages.insert(scenarioUsage(form));
        QVERIFY2(help.contains(QStringLiteral("  ") + scenarioUsage(form)), qPrintable(scenarioUsage(form)));
        // After unload the plugin is gone and later lines such as attach could not be played, so
        // this form is left out here and added once as the very last line.
        if (form.action != ScenarioAction::Unload)
            scenario += line + QLatin1Char('\n');
    }
    scenario += QStringLiteral("unload\n");
    // And what WINDOW may be: every window of the host's, by its word.
    const QString windows = help.section(QStringLiteral("WINDOW is "), 1).section(QLatin1Char(';'), 0, 0);
    for (const HostWindow& window : hostWindows)
        QVERIFY2(windows.contains(QLatin1String(window.word)), qPrintable(windows));
    // Expectations may fail here (exit 1); a line that cannot be played is an error (exit 2).
    const Run result = run(scenario);
    QVERIFY2(result.status == 0 || result.status == 1, qPrintable(result.err));
    QVERIFY2(!result.err.contains(QStringLiteral("error:")), qPrintable(result.err));
    // Catches a form that the checker accepts and the player reaches, but for which there is
    // nothing to compare with.
    QVERIFY2(!result.err.contains(QStringLiteral("nothing that can be checked")), qPrintable(result.err));
}

// Each of the host's tabbed windows, open alone, alerted with a tab of every
// type: the rules oracle gives each tab a window as dokk does, so a window
// that one of them learnt to take tabs into and the other did not fails here.
void tst_dokkhost::everyTabbedWindowTakesTheTabsTheRulesGiveIt_data()
{
    QTest::addColumn<QString>("window");
    for (const HostWindow& window : hostWindows)
        if (window.tabbed)
            QTest::newRow(window.word) << QString::fromLatin1(window.word);
}

void tst_dokkhost::everyTabbedWindowTakesTheTabsTheRulesGiveIt()
{
    QFETCH(QString, window);
    QString scenario = QStringLiteral("attach\nopen %1\n").arg(window);
    // Two lines for each of the 256 types, the alert and the reading of the same tab, so each type
    // begins without a badge left over from the one before. runBytes adds --check-rules, and that
    // is what compares the buttons with the rules after each line.
    for (int type = 0; type <= 255; ++type)
        scenario += QStringLiteral("alert %1 tab%1 me jabber\nactivate %1 tab%1 me jabber\n").arg(type);
    const Run result = run(scenario);
    QVERIFY2(result.status == 0,
             qPrintable(QStringLiteral("the rules oracle (host/rulesoracle.cpp, TabBooks::alert) gives the "
                                       "%1 window other tabs than dokk (taskbar/windowkind.h) does:\n%2")
                            .arg(window, result.err.section(QLatin1Char('\n'), 0, 2))));
    // Not a window that nothing takes a tab into, where both would agree.
    QVERIFY2(result.out.contains(QStringLiteral("SetOverlayIcon(%1, icon").arg(window)), qPrintable(window));
}

// A display scaling is its row in platform/displayscales.h, the host's
// "message" icon drawn at its small-icon size, and the counted badges'
// reference pictures at that size; without them the host's icon comes at the
// nearest size it has, a 32 px icon in a 40 px place, and nothing else says so.
void tst_dokkhost::everyDisplayScaleHasItsPictures_data()
{
    QTest::addColumn<int>("size");
    for (const DisplayScale& scale : displayScales)
        QTest::addRow("%d %%", scale.percent) << scale.smallIcon;
}

void tst_dokkhost::everyDisplayScaleHasItsPictures()
{
    QFETCH(int, size);
    // The 16 pixel picture has no size in its file name. The name serves the message below alone,
    // to say which file is to be drawn.
    const QString icon = size == 16 ? QStringLiteral("host/icons/message.png")
                                    : QStringLiteral("host/icons/message-%1.png").arg(size);
    QVERIFY2(HostPluginSystem::messagePicture(size).size() == QSize(size, size),
             qPrintable(QStringLiteral("the scaling needs the host's message icon drawn at %1x%1 px in %2")
                            .arg(size)
                            .arg(icon)));
    // The QIcon shares its data, so it stays usable after the temporary plugin system has gone at
    // the end of this statement.
    const QIcon hostIcon = HostPluginSystem().iconByName(QStringLiteral("message"));
    // QIcon gives a smaller pixmap, and does not enlarge one, when it has no picture of the size
    // asked for. A missing drawing therefore shows up here as a wrong size.
    QCOMPARE(hostIcon.pixmap(size, size).size(), QSize(size, size));
    // 10 stands for the "9+" picture, whose file is named 9plus, so ten pictures are needed at
    // each size.
    for (int count = 1; count <= 10; ++count) {
        const QString form = count > 9 ? QStringLiteral("9plus") : QString::number(count);
        QVERIFY2(
            countedBadgePicture(count, size).size() == QSize(size, size),
            qPrintable(QStringLiteral("the scaling needs the counted badges' reference pictures at %1 px, "
                                      "tests/data/badges/count-%2-%1.png and the others: run "
                                      "dokk-drawbadges tests/data/badges docs/badges.png")
                           .arg(size)
                           .arg(form)));
    }
}

// docs/dokk-host.md writes the scalings out, and the sizes the host's icon
// comes drawn at: a row added to platform/displayscales.h changes both.
void tst_dokkhost::manualListsEveryDisplayScale()
{
    QFile file(QStringLiteral(DOKK_SOURCE_DIR "/docs/dokk-host.md"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    // simplified() turns line breaks and runs of blanks into single blanks, so the phrases below
    // are found even where the manual wraps them over two lines.
    const QString manual = QString::fromUtf8(file.readAll()).simplified();
    QStringList percents, sizes;
    for (const DisplayScale& scale : displayScales) {
        percents << QString::number(scale.percent);
        sizes << QString::number(scale.smallIcon);
    }
    const QString usage = QStringLiteral("`scale %1`").arg(percents.join(QLatin1Char('|')));
    // Written out as a sentence has it, commas between the sizes and "and" before the last, in the
    // order of the table.
    const QString drawn =
        QStringLiteral("drawn at %1 and %2 px")
            .arg(QStringList(sizes.mid(0, sizes.size() - 1)).join(QLatin1String(", ")), sizes.last());
    QVERIFY2(manual.contains(usage), qPrintable(QStringLiteral("docs/dokk-host.md must say ") + usage));
    QVERIFY2(manual.contains(drawn), qPrintable(QStringLiteral("docs/dokk-host.md must say ") + drawn));
}

// The fuzzer's dictionary, made from the tables: every line one entry as
// libFuzzer reads it, and every verb and choice of the scenario language and
// of the faulty host among its words.
void tst_dokkhost::fuzzerDictionaryHasEveryKeyword()
{
    QSet<QString> words;
    bool lineFeed = false;
    // One entry is a quoted text of printable ASCII. A quote and a backslash may stand in it only
    // as \" or \\, and other bytes only as \x with two small hexadecimal digits; the pattern
    // leaves 0x22 and 0x5c out of its plain ranges for that reason.
    const QRegularExpression entry(
        QStringLiteral("^\"((?:[\\x20-\\x21\\x23-\\x5b\\x5d-\\x7e]|\\\\[\\\\\"]|\\\\x[0-9a-f]{2})*)\"$"));
    for (const QByteArray& line : fuzzDictionary().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const auto match = entry.match(QString::fromLatin1(line));
        QVERIFY2(match.hasMatch(), line.constData());
        const QString text = match.captured(1);
        // The text is compared as written in the dictionary, with its escape. A scenario is made
        // of lines, so the fuzzer needs the line feed as an entry to put several commands
        // together.
        lineFeed = lineFeed || text == QLatin1String("\\x0a");
        // An entry may hold a phrase such as a verb of two words; each of its words counts as
        // present.
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            words.insert(word);
    }
    QVERIFY(lineFeed);
    QStringList keywords;
    for (const ScenarioForm& form : scenarioForms()) {
        keywords << QString::fromLatin1(form.verb).split(QLatin1Char(' '));
        for (const ScenarioWord& word : form.words)
            if (word.kind == WordKind::Choice)
                keywords << QString::fromLatin1(word.choices).split(QLatin1Char('|'));
    }
    for (const faulty::Verb& verb : faulty::verbs) {
        keywords << QLatin1String(verb.verb);
        // Some of the faulty host's verbs take no words and have a null pointer here.
        if (verb.words)
            keywords << QString::fromLatin1(verb.words).split(QLatin1Char('|'));
    }
    QStringList missing;
    // Collects all the missing keywords before failing, each one once, so a new table row can be
    // put right in a single go.
    for (const QString& keyword : qAsConst(keywords))
        if (!words.contains(keyword) && !missing.contains(keyword))
            missing << keyword;
    QVERIFY2(missing.isEmpty(),
             qPrintable("not in the fuzzer's dictionary (tests/fuzz/fuzzdictionary.cpp): " +
                        missing.join(QLatin1String(", "))));
}

void tst_dokkhost::pictureIsWrittenWholeOrNotAtAll()
{
    // A folder of its own, because its whole contents are listed below to find any part of a
    // picture left lying about.
    QTemporaryDir place;
    // A pipe would block the run for good: refused before anything is played.
    const QString fifo = place.filePath(QStringLiteral("fifo.png"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const Run toPipe = run(QStringLiteral("attach\n"), {"--png", fifo});
    QCOMPARE(toPipe.status, 2);
    QVERIFY2(toPipe.err.startsWith(QStringLiteral("cannot write %1: it is not a regular file").arg(fifo)),
             qPrintable(toPipe.err));
    QVERIFY(!toPipe.out.contains(QStringLiteral("attach -> ")));
    // Has to go before the listings further down, which allow nothing in the folder but the
    // picture.
    QVERIFY(QFile::remove(fifo));

    // A picture that cannot be written whole (here: no file may pass 1 KB)
    // leaves the old one as it was, or none, and no part of it.
    const QString png = place.filePath(QStringLiteral("taskbar.png"));
    const QString scenario = QStringLiteral("attach\nopen chats\nopen confs\nalert chat a b c\n");
    QCOMPARE(run(QStringLiteral("attach\n"), {"--png", png}).status, 0);
    QFile written(png);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The bytes of the earlier picture, kept for comparison. The next check makes sure they form a
    // real picture, so the test does not compare two equally broken files.
    const QByteArray old = written.readAll();
    written.close();
    QVERIFY(!QImage::fromData(old).isNull());
    // The order matters: the first round needs the picture written above, and the second removes
    // it.
    for (const bool oldOneThere : {true, false}) {
        if (!oldOneThere)
            QVERIFY(QFile::remove(png));
        const QString path = dir.filePath(QStringLiteral("limited%1.scn").arg(++runs));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(scenario.toUtf8());
        file.close();
        QProcess shell;
        shell.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        // Ignoring XFSZ carries over through exec, so a write past the limit fails with an error
        // that dokk-host can report, where the signal would kill it. The program, the scenario and
        // the picture are passed as $0, $1 and $2, so their paths need no quoting in the command.
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("trap '' XFSZ; ulimit -f 2; exec \"$0\" \"$1\" --png \"$2\""),
                     QStringLiteral(DOKK_HOST_PATH), path, png});
        QVERIFY(shell.waitForFinished(60000));
        QCOMPARE(shell.exitCode(), 2);
        QVERIFY(shell.readAllStandardError().startsWith("cannot write " + QFile::encodeName(png)));
        // Hidden entries are listed as well, since a temporary file beside the picture could have
        // a name that starts with a dot.
        QCOMPARE(QDir(place.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 oldOneThere ? QStringList{QStringLiteral("taskbar.png")} : QStringList{});
        if (oldOneThere) {
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), old);
            written.close();
        }
    }
}

void tst_dokkhost::hostileSettingsFolderIsRefused_data()
{
    // What the settings folder "@" holds before the run: "dir:PATH",
    // "file:PATH:TEXT" or "link:PATH:TARGET", with "^" for a folder outside it.
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("firstLine");
    // "@" becomes the settings folder and %1 the profile. A scenario that names no profile uses
    // "default".
    const QString store = QStringLiteral("@/kavor/kavor.%1/dokksettings.conf");
    QTest::newRow("the lock a folder, which Qt waits on for good")
        << QStringList{"dir:kavor/kavor.default/dokksettings.conf.lock"} << "attach\nshowcl off\n"
        << "cannot keep the settings in " + store.arg("default") + ": " + store.arg("default") +
               ".lock is not a regular file";
    QTest::newRow("a lock that holds no lock, which Qt waits on for half a minute")
        << QStringList{"file:kavor/kavor.g/dokksettings.conf.lock:garbage"}
        << "attach\nprofile g\nshowcl off\n"
        << ".scn:2: error: cannot keep the settings in " + store.arg("g") + ": " + store.arg("g") +
               ".lock is a lock that names no program holding it";
    QTest::newRow("the store a link to a file outside")
        << QStringList{"dir:kavor/kavor.x", "file:^/victim:mine",
                       "link:kavor/kavor.x/dokksettings.conf:^/victim"}
        << "profile x\nattach\nshowcl off\n"
        << ".scn:1: error: cannot keep the settings in " + store.arg("x") + ": " + store.arg("x") +
               " is a symbolic link";
    QTest::newRow("a folder of the path a link to a folder outside")
        << QStringList{"link:kavor:^"} << "attach\nshowcl off\n"
        << "cannot keep the settings in " + store.arg("default") + ": @/kavor is a symbolic link";
    // The profile "w/inner" needs kavor.w as a folder, and a file of that name is in the way. The
    // message names the store that was wanted and the part of its path that is the obstacle.
    QTest::newRow("a folder of the path a file")
        << QStringList{"dir:kavor", "file:kavor/kavor.w:text"} << "attach\nprofile w/inner\nshowcl off\n"
        << ".scn:2: error: cannot keep the settings in @/kavor/kavor.w/inner/dokksettings.conf: "
           "@/kavor/kavor.w is not a folder";
}

void tst_dokkhost::hostileSettingsFolderIsRefused()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, scenario);
    QFETCH(QString, firstLine);
    QTemporaryDir settings, outside;
    // Turns a path from the table into a real one: with "^" it becomes an absolute path in the
    // outside folder and is kept, and anything else is taken as relative to the settings folder.
    auto place = [&](QString path) {
        path.replace(QLatin1Char('^'), outside.path());
        return path.startsWith(QLatin1Char('/')) ? path : settings.filePath(path);
    };
    // The steps are carried out in the order given, which matters where a link needs its folder to
    // exist already.
    for (const QString& step : setup) {
        const QStringList parts = step.split(QLatin1Char(':'));
        if (parts.at(0) == QLatin1String("dir")) {
            QVERIFY(QDir().mkpath(place(parts.at(1))));
        } else if (parts.at(0) == QLatin1String("file")) {
            QFile file(place(parts.at(1)));
            QVERIFY(QDir().mkpath(QFileInfo(file).path()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(parts.at(2).toUtf8());
        } else {
            // QFile::link takes the target first and the name of the link second, the reverse of
            // their order in the table.
            QVERIFY(QFile::link(place(parts.at(2)), place(parts.at(1))));
        }
    }
    const Run result = run(scenario, {"--settings", settings.path()});
    QCOMPARE(result.status, 2);
    QVERIFY2(result.err.section(QLatin1Char('\n'), 0, 0)
                 .contains(firstLine.replace(QLatin1Char('@'), settings.path())),
             qPrintable(result.err));
    // The showcl line would be the first to store something. It must not even have been played, as
    // the folder is refused before.
    QVERIFY(!result.out.contains(QStringLiteral("showcl off")));
    // Nothing outside the settings folder was written.
    QFile victim(outside.filePath(QStringLiteral("victim")));
    // The outside folder may hold the victim file that the row itself put there and nothing else,
    // so a store or a lock written through a link would show.
    QCOMPARE(QDir(outside.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             victim.exists() ? QStringList{QStringLiteral("victim")} : QStringList{});
    // Only one of the rows makes this file, hence the condition. Its contents must still be the
    // ones written during the setup.
    if (victim.open(QIODevice::ReadOnly))
        QCOMPARE(victim.readAll(), QByteArray("mine"));
}

void tst_dokkhost::settingsThatCannotBeStoredAreAnError()
{
    // No file may grow past 0 bytes: the store writes nothing.
    const QString path = dir.filePath(QStringLiteral("nostore%1.scn").arg(++runs));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("attach\nshowcl on\nshowcount on\nexpect attach true\n");
    file.close();
    QTemporaryDir settings;
    QProcess shell;
    // The limit of 0 lets files be created but not filled. As XFSZ is ignored, the failed write
    // comes back to the program as an error to be reported and does not kill it.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$1\" --settings \"$2\""),
                 QStringLiteral(DOKK_HOST_PATH), path, settings.path()});
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.exitCode(), 2);
    const QString err = QString::fromUtf8(shell.readAllStandardError());
    const QString store = settings.filePath(QStringLiteral("kavor/kavor.default/dokksettings.conf"));
    // "showcl on" reads back as stored (on is what a missing store says);
    // "showcount on" does not, and ends the run at its line.
    QVERIFY2(
        err.contains(QStringLiteral(".scn:3: error: the settings could not be stored in ") + store + '\n'),
        qPrintable(err));
    QVERIFY(!err.contains(QStringLiteral(".scn:2: error:")));
    // The plugin says so too, as the store tells it.
    QVERIFY2(err.contains(
                 QStringLiteral(".scn:3: dokk: warning: the setting main/showcount could not be stored in ") +
                 store),
             qPrintable(err));
    QVERIFY(!shell.readAllStandardOutput().contains("expect attach"));
}

void tst_dokkhost::signalLeavesNothingBehind_data()
{
    // Where the scenario comes from: a pipe or a FIFO still being read, or a
    // long scenario stopped in the middle of its play.
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("settingsNamed");
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM while a pipe is read") << QStringLiteral("pipe") << false << int(SIGTERM);
    QTest::newRow("SIGINT while a FIFO is read") << QStringLiteral("fifo") << false << int(SIGINT);
    QTest::newRow("SIGTERM while a FIFO waits for its writer")
        << QStringLiteral("fifo without a writer") << false << int(SIGTERM);
    QTest::newRow("SIGINT in the middle of the play") << QStringLiteral("file") << false << int(SIGINT);
    QTest::newRow("SIGTERM in the middle of the play, settings named")
        << QStringLiteral("file") << true << int(SIGTERM);
}

void tst_dokkhost::signalLeavesNothingBehind()
{
    QFETCH(QString, source);
    QFETCH(bool, settingsNamed);
    QFETCH(int, signal);
    // The first of the two is given to dokk-host as TMPDIR, so anything it makes for its own use
    // appears there and can be looked for after the signal.
    QTemporaryDir temporary, settings;
    QStringList arguments{QStringLiteral("--settings"), settings.path()};
    if (!settingsNamed)
        arguments.clear();
    const QString fifo = dir.filePath(QStringLiteral("fifo%1.scn").arg(++runs));
    if (source == QLatin1String("pipe")) {
        arguments << QStringLiteral("/dev/stdin");
    } else if (source.startsWith(QLatin1String("fifo"))) {
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        arguments << fifo;
    } else {
        const QString path = dir.filePath(QStringLiteral("long%1.scn").arg(++runs));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("attach\nopen chats\n");
        // 90000 lines, far more than are played before the signal arrives, so the run is sure to
        // be in the middle. The showcl lines keep the settings store busy at the same time.
        for (int i = 0; i < 30000; ++i)
            file.write("alert chat a b c\nshowcl off\nactivate chat a b c\n");
        arguments << path;
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    // Without a runtime folder of the environment's, dokk-host makes one there too.
    if (settingsNamed)
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    else
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(DOKK_HOST_PATH), arguments);
    QVERIFY(process.waitForStarted());
    const QDir folder(temporary.path());
    // Lists what dokk-host has made in its temporary folder, hidden entries included. It is used
    // first as a sign that the run is under way and at the end to see that all of it has gone.
    const auto made = [&] {
        return folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    int writer = -1; // the FIFO's, held open until the end
    if (source == QLatin1String("pipe")) {
        // The write channel stays open, so dokk-host has read one line and waits for more when the
        // signal comes.
        process.write("attach\n");
        QTRY_VERIFY_WITH_TIMEOUT(!made().isEmpty(), 20000);
    } else if (source == QLatin1String("fifo")) {
        // Opened once dokk-host has it open to read.
        writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC);
        // Opening for writing blocks until somebody has the FIFO open for reading, so getting here
        // means that dokk-host has reached its read.
        QVERIFY(writer >= 0);
        QCOMPARE(::write(writer, "attach\n", 7), ssize_t(7));
        QTRY_VERIFY_WITH_TIMEOUT(!made().isEmpty(), 20000);
    } else if (source == QLatin1String("fifo without a writer")) {
        // Here nobody opens the FIFO for writing. The temporary folder is the one sign that the
        // program has started up.
        QTRY_VERIFY_WITH_TIMEOUT(!made().isEmpty(), 20000);
    } else {
        // Gathers the output over several reads, because the words looked for may be split between
        // two of them.
        QByteArray played;
        QTRY_VERIFY_WITH_TIMEOUT((played += process.readAllStandardOutput()).contains("showcl off"), 90000);
        // With the settings named, the run makes no folder of its own for them.
        QCOMPARE(made().isEmpty(), settingsNamed);
    }
    // A run that ended early has no id: kill(0) would signal this test's own
    // process group, and the ctest or script above it.
    const pid_t pid = pid_t(process.processId());
    QVERIFY2(pid > 0, "dokk-host ended before the signal");
    QCOMPARE(::kill(pid, signal), 0);
    // The result is kept and checked later, so the FIFO's writer is closed even when the run did
    // not end.
    const bool finished = process.waitForFinished(20000);
    // Closed only after the wait: closing it earlier would end the input, and the run might stop
    // for that reason and not because of the signal.
    if (writer >= 0)
        ::close(writer);
    QVERIFY(finished);
    // After tidying up, the program has to die of the signal itself. An ordinary exit code would
    // hide from a calling shell that the run was interrupted.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit); // ended by the signal, as the shell expects
    QCOMPARE(made(), QStringList());
    if (settingsNamed) // the store's lock went with its write
        QVERIFY(!QFileInfo::exists(
            settings.filePath(QStringLiteral("kavor/kavor.default/dokksettings.conf.lock"))));
    // Ended as the user asked, with no word of a read that went wrong.
    const QByteArray said = process.readAllStandardError();
    // stderr may hold other remarks, but none that speaks of an error or of something that cannot
    // be done.
    QVERIFY2(!said.contains("error") && !said.contains("cannot"), said.constData());
}

// The reader's second pass, the play, hands out exactly the bytes its first
// pass checked, or an error before the first one that is not.
void tst_dokkhost::playsOnlyWhatWasChecked_data()
{
    QTest::addColumn<QByteArray>("change"); // "append" or "rewrite"
    QTest::addColumn<bool>("beforeThePlay");
    QTest::addColumn<int>("linesPlayed"); // -1: refused before the first
    // Two pieces of the reader's: the first lines fill one, "layers" ends the second.
    QTest::newRow("lines appended before the play") << QByteArray("append") << true << -1;
    QTest::newRow("a byte rewritten before the play") << QByteArray("rewrite") << true << -1;
    // What is appended was not checked, so it is left out and the play ends as if the file still
    // ended where it did: three lines and no error.
    QTest::newRow("lines appended during the play") << QByteArray("append") << false << 3;
    QTest::newRow("a byte rewritten during the play") << QByteArray("rewrite") << false << 2;
}

void tst_dokkhost::playsOnlyWhatWasChecked()
{
    QFETCH(QByteArray, change);
    QFETCH(bool, beforeThePlay);
    QFETCH(int, linesPlayed);
    const QString path = dir.filePath(QStringLiteral("changing%1.scn").arg(++runs));
    const QByteArray comment = "# " + QByteArray(60000, 'c') + '\n';
    // 7 + 60003 + 8000 + 7 = 68017 bytes, more than the 65536 the reader takes at a time, so
    // "layers" lies in the second piece. The 8000 line feeds are empty lines, which the count of
    // played lines below leaves out.
    const QByteArray scenario = "attach\n" + comment + QByteArray(8000, '\n') + "layers\n";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(scenario);
    }
    auto alter = [&] {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (change == "append") {
            QVERIFY(file.seek(file.size()));
            file.write("wave\n");
        } else {
            // The last three bytes are "r", "s" and the line feed, so the "r" is overwritten. The
            // length stays the same, and a comparison of sizes alone would not notice.
            QVERIFY(file.seek(scenario.size() - 3)); // "layers" becomes "layeus", in the second piece
            file.write("u");
        }
    };
    ScenarioReader reader(path, QStringLiteral("changing.scn"));
    QString error, line;
    int number = 0;
    QVERIFY2(reader.open(&error), qPrintable(error));
    ScenarioReader::Result result;
    // The first pass, in which every line is read and thrown away. It has to run to the end,
    // because rewind() starts the play from what this pass has checked.
    while ((result = reader.next(&line, &number, &error)) == ScenarioReader::Result::Line) {
    }
    QCOMPARE(result, ScenarioReader::Result::End);
    if (beforeThePlay)
        alter();
    // Going back for the second pass is the point where a file changed in the meantime is noticed,
    // so no line of it is handed out.
    const bool rewound = reader.rewind(&error);
    if (linesPlayed < 0) {
        QVERIFY(!rewound);
        QVERIFY2(error.startsWith(QStringLiteral("changing.scn changed after it was checked")),
                 qPrintable(error));
        return;
    }
    QVERIFY2(rewound, qPrintable(error));
    // Altered after rewind() has succeeded, so the change has to be noticed, or passed over, while
    // the lines are being read.
    alter();
    QStringList played;
    // Keeps the first six characters of each line that is not empty: "attach", the start of the
    // comment and "layers". Those are enough to recognise them without keeping 60000 letters.
    while ((result = reader.next(&line, &number, &error)) == ScenarioReader::Result::Line)
        if (!line.isEmpty())
            played << line.left(6);
    QCOMPARE(played.size(), linesPlayed);
    QVERIFY(!played.contains(QStringLiteral("wave")));
    QVERIFY(!played.contains(QStringLiteral("layeus")));
    if (linesPlayed == 3) {
        QCOMPARE(result, ScenarioReader::Result::End);
    } else {
        // The first piece was unchanged and its two lines were handed out. The second no longer
        // matches what was checked, so the error comes before any line of it.
        QCOMPARE(result, ScenarioReader::Result::Error);
        QVERIFY2(error.contains(QStringLiteral("changed after it was checked")), qPrintable(error));
    }
}

// Whatever a scenario holds, what reaches the terminal holds no character
// that a terminal obeys or that a reader cannot see: each is shown escaped.
void tst_dokkhost::echoedWordsCannotDriveTheTerminal_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("shown"); // in the listing or the error
    // Control sequences can stand inside quotes, where the scenario language takes them as text.
    // The play's listing repeats the line, so it has to escape them there.
    QTest::newRow("title and clear screen in the listing")
        << QStringLiteral("attach\nalert chat \"\x1b]0;TITLE\x07\x1b[2J\" me jabber\n")
        << QStringLiteral("\\x1b]0;TITLE\\x07\\x1b[2J");
    QTest::newRow("C1 CSI in an error")
        << QStringLiteral("\u009b2Jwave\n") << QStringLiteral("'\\x9b2Jwave'");
    QTest::newRow("bidi override in an error")
        << QStringLiteral("\u202eevaw\n") << QStringLiteral("'\\u202eevaw'");
    QTest::newRow("bidi isolate in the listing")
        << QStringLiteral("alert chat a\u2067b me x\n") << QStringLiteral("a\\u2067b");
    QTest::newRow("zero-width space in the listing")
        << QStringLiteral("alert chat a\u200bb me x\n") << QStringLiteral("a\\u200bb");
    QTest::newRow("DEL and a line separator in an expectation")
        << QStringLiteral("attach\nopen chats\nexpect description chats \"a\x7f\u2028b\"\n")
        << QStringLiteral("expected description chats a\\x7f\\u2028b");
    // This character lies beyond 16 bits and takes two units in a QString. It has to be shown as
    // one escape with eight digits, not as two halves.
    QTest::newRow("a format character beyond 16 bits")
        << QStringLiteral("alert chat \U000e0001x me x\n") << QStringLiteral("\\U000e0001x");
}

void tst_dokkhost::echoedWordsCannotDriveTheTerminal()
{
    QFETCH(QString, scenario);
    QFETCH(QString, shown);
    const Run result = run(scenario);
    // Some rows fail their check or their expectation and others pass. Any normal end will do
    // here, since only the output is under test.
    QVERIFY2(result.status >= 0, qPrintable(result.err));
    const QString both = result.out + result.err;
    QVERIFY2(both.contains(shown), qPrintable(both.left(2000)));
    // Covers control characters except the line feed, DEL with the C1 range, and characters that
    // are invisible or change the direction of the text. A tab is on the list too, so the output
    // must not hold one.
    auto obeyedOrInvisible = [](uint c) {
        return (c < 0x20 && c != '\n') || (c >= 0x7f && c <= 0x9f) || (c >= 0x200b && c <= 0x200f) ||
               (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0x061c || c == 0xfeff ||
               c == 0xe0001;
    };
    // Goes by whole characters and not by 16-bit units, or U+E0001 would appear as two surrogates
    // and slip through the check.
    for (const uint c : both.toUcs4())
        QVERIFY2(!obeyedOrInvisible(c),
                 qPrintable(QStringLiteral("U+%1 reached the terminal").arg(c, 4, 16, QLatin1Char('0'))));
    // Escaping what is escaped changes nothing, so a line may be escaped whole.
    QCOMPARE(terminalSafe(terminalSafe(scenario)), terminalSafe(scenario));
}

// A signal that comes before a FIFO is opened, while dokk-host starts, ends
// the run as one that comes during its read does: the open waits for no
// writer, and no read error is said.
void tst_dokkhost::signalBeforeAFifosWriterComesIsHeard()
{
    const QString fifo = dir.filePath(QStringLiteral("unwritten%1.scn").arg(++runs));
    const QByteArray fifoName = QFile::encodeName(fifo);
    QCOMPARE(::mkfifo(fifoName.constData(), 0600), 0);
    interruption::catchSignals();
    // The signal is raised before the FIFO is opened, so it cannot interrupt the open. The reader
    // has to find out for itself that a signal was caught.
    QCOMPARE(std::raise(SIGTERM), 0);
    QVERIFY(interruption::caught());
    std::signal(SIGINT, SIG_DFL); // SIGTERM's went back to the default as it was caught
    // Should the open wait for a writer, one comes after ten seconds, so that
    // the test ends and says so.
    std::atomic<bool> opened{false}, writerNeeded{false};
    // Waits up to ten seconds, 100 steps of 100 ms, for the open to return. If it does not, the
    // thread opens the FIFO for writing, which lets a blocked reader go on, and leaves a mark that
    // this was needed.
    std::thread rescue([&] {
        for (int tenths = 0; tenths < 100 && !opened; ++tenths)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (opened)
            return;
        writerNeeded = true;
        const int writer = ::open(fifoName.constData(), O_WRONLY | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    });
    QString error;
    bool read = false;
    {
        // Gets the name as bytes as well, in the third argument, besides the text to show in
        // messages.
        ScenarioReader reader(fifo, QStringLiteral("unwritten.scn"), fifoName);
        read = reader.open(&error);
        // Set as soon as open() has returned, so that the thread stops waiting within a tenth of a
        // second and does not open the FIFO itself.
        opened = true;
    }
    // The thread uses variables of this function by reference, so it has to be finished before
    // they are checked and before the function returns.
    rescue.join();
    QVERIFY(!writerNeeded);
    QVERIFY(!read); // and main() says nothing of it: the signal ends the run
}

// Makes the Qt application before the tests run, and with it the event dispatcher that
// MessageRecorder installs itself in.
QTEST_MAIN(tst_dokkhost)
#include "tst_dokkhost.moc"
