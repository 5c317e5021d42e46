// SPDX-License-Identifier: MIT

// dokk-host: a stand-in of the kavor messenger that loads the real dokk module,
// plays a scenario of host actions on it, prints every Windows call the plugin
// makes, checks expectations, and can draw the resulting taskbar.

#include "host/commandline.h"
#include "host/interruption.h"
#include "host/messenger.h"
#include "host/runtimefolder.h"
#include "host/scenario.h"
#include "host/scenariolanguage.h"
#include "host/scenarioplayer.h"
#include "host/scenarioreader.h"
#include "host/settingspath.h"
#include "host/taskbarview.h"
#include "host/terminaltext.h"

#include "platform/winsim.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <optional>

#ifndef DOKK_DEFAULT_PLUGIN
#define DOKK_DEFAULT_PLUGIN ""
#endif

void say(QTextStream& stream, const QString& line);

namespace {

enum ExitStatus { Passed = 0, ExpectFailed = 1, Error = 2 };

const char* const kHelp = R"(Plays SCENARIO (or, without one, the built-in example, examples/tour.scn) on
the dokk plugin, as the kavor messenger would drive it, on a simulated Windows
taskbar.

Each scenario line is printed as it is played, and under it every Windows call
that it caused, and a note when the plugin cannot have heard of it; at the end
comes a table of the taskbar. All that goes to standard output. Every error
and every failed `expect` goes to standard error, one line each, as
FILE:LINE: error: ... or FILE:LINE: expected ..., found ...
What the plugin reports through Qt goes to standard error too, as
FILE:LINE: dokk: warning: ... (or dokk: warning: ... when its object goes at
the end); its debug messages, such as the badges it puts back, come as
dokk: debug: ... when QT_LOGGING_RULES="dokk.debug=true" asks for them.
With --check-rules, every taskbar button is held after every line against
the rules of docs/behaviour.md, by an oracle that reads nothing of dokk's: a
button that shows otherwise fails as an `expect` does, as
FILE:LINE: the button of WINDOWS: the rules say ..., found ...
Exit status: 0 when every `expect` held, 1 when one failed, 2 for every input
error (a bad scenario, option or environment variable, a settings folder that
is not safe to write), when the plugin cannot be loaded or when settings could
not be stored. A scenario is UTF-8 text, checked whole before it is played,
and played exactly as it was checked; no line may pass 64 KB. Words from the
scenario are shown with control and invisible characters escaped (\x1b).
SIGINT and SIGTERM end the run between two lines, once its own files are gone.
A scenario whose first line is "# dokk-host options: OPTIONS" (such as
examples/russian-host.scn) is written to be played with those options, as the
examples' tests play it: a run without them says so first, as FILE:1: note: ...

Settings live in a fresh folder for each run unless --settings names one.
Windows are always made on Qt's offscreen platform (QT_QPA_PLATFORM is not
read): the simulated Windows needs a distinct native id for each of them.
Qt's own scaling is off, as in most Qt 5 hosts, unless --qt-scaling turns it
on (Qt's QT_SCALE_FACTOR and related variables are not read).
)";

// Checks every line before any is played; keeps nothing but the position
// and the first line.
bool checkScenario(ScenarioReader& reader, QString* firstLine, QString* error)
{
    QString line;
    int number = 0;
    ScenarioCommand command;
    while (!interruption::caught()) {
        switch (reader.next(&line, &number, error)) {
        case ScenarioReader::Result::End:
            return reader.rewind(error);
        case ScenarioReader::Result::Error:
            return false;
        case ScenarioReader::Result::Line:
            break;
        }
        if (number == 1)
            *firstLine = line;
        if (const QString problem = parseScenarioLine(line, number, &command); !problem.isEmpty()) {
            *error = QStringLiteral("%1:%2: error: %3").arg(reader.fileName()).arg(number).arg(problem);
            return false;
        }
    }
    return false;
}

// A scenario whose first line is "# dokk-host options: ..." is written to be
// played with them (the examples' tests pass them); played without, its
// expectations would fail for no fault of the plugin's, so it is said first.
void noteOptionsNotGiven(const QString& firstLine, const CommandLine& commandLine, const QString& shownName,
                         QTextStream& err)
{
    const QLatin1String mark("# dokk-host options:");
    QStringList options;
    if (!firstLine.startsWith(mark) || !splitWords(firstLine.mid(mark.size()), &options))
        return;
    const QStringList missing = commandLine.notGiven(options);
    if (missing.isEmpty())
        return;
    say(err, QStringLiteral("%1:1: note: this scenario is played with %2, as its first line says; without "
                            "that its expectations may fail: dokk-host %2 %1")
                 .arg(shownName, missing.join(QLatin1Char(' '))));
    err.flush();
}

// The simulated Windows reads these itself; a typo there would go unnoticed.
bool checkEnvironment(QString* error)
{
    const std::string version = qEnvironmentVariable("DOKK_SIM_WINVER").toStdString();
    int parsed;
    if (!version.empty() && !winsim::parseWindowsVersion(version, &parsed)) {
        *error =
            QStringLiteral("DOKK_SIM_WINVER is %1, not a Windows version: it takes vista, 7, 8, 8.1, 10, 11 "
                           "or a number such as 0x80")
                .arg(quotedValue(QString::fromStdString(version)));
        return false;
    }
    for (const QString& name :
         qEnvironmentVariable("DOKK_SIM_FAIL").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        winsim::Failure kind;
        if (!winsim::parseFailure(name.toStdString(), &kind)) {
            *error = QStringLiteral("DOKK_SIM_FAIL names %1: it takes taskbar, hrinit, bitmap and icon, "
                                    "separated by commas")
                         .arg(quotedValue(name));
            return false;
        }
    }
    return true;
}

// The picture goes into a regular file, or a new one in a folder that exists and takes files.
bool checkPictureFile(const QString& path, QString* error)
{
    if (path.isEmpty()) {
        *error = QStringLiteral("--png needs a file name");
        return false;
    }
    const QFileInfo info(path);
    if (info.isDir()) {
        *error = QStringLiteral("cannot write %1: it is a folder").arg(path);
        return false;
    }
    // A pipe or a device would block or swallow the picture: only a file.
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("cannot write %1: it is not a regular file").arg(path);
        return false;
    }
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir() || !folder.isWritable()) {
        *error = QStringLiteral("cannot write %1: %2")
                     .arg(path, folder.isDir() ? QStringLiteral("its folder takes no files")
                                               : QStringLiteral("no such folder"));
        return false;
    }
    if (info.exists() && !info.isWritable()) {
        *error = QStringLiteral("cannot write %1: it may not be written").arg(path);
        return false;
    }
    return true;
}

// The settings folder must be one that takes files, or one that can be made:
// its nearest folder that exists takes new ones. Nothing is made here.
bool checkSettingsFolder(const QString& path, QString* error)
{
    if (path.isEmpty()) {
        *error = QStringLiteral("--settings needs a folder");
        return false;
    }
    QFileInfo info(path);
    if (info.exists() && !info.isDir()) {
        *error = QStringLiteral("--settings %1: not a folder").arg(path);
        return false;
    }
    if (info.exists()) {
        QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".dokk-host-XXXXXX")));
        if (!probe.open()) {
            *error = QStringLiteral("--settings %1: cannot write there: %2").arg(path, probe.errorString());
            return false;
        }
        return true;
    }
    QFileInfo existing(info.absoluteFilePath());
    while (!existing.exists())
        existing.setFile(existing.absolutePath());
    if (!existing.isDir() || !existing.isWritable()) {
        *error = QStringLiteral("--settings %1: cannot make the folder").arg(path);
        return false;
    }
    return true;
}

// Made once the plugin has loaded: a run that fails before leaves no folder.
bool makeSettingsFolder(const QString& path, QString* error)
{
    if (!QDir().mkpath(path)) {
        *error = QStringLiteral("--settings %1: cannot make the folder").arg(path);
        return false;
    }
    return true;
}

// The plugin is a file Qt can load: a folder, a device or a pipe would only
// give "The shared library was not found." or block. A name that is no file
// is Qt's to look up (it tries the library suffixes).
bool checkPluginFile(const QString& path, QString* error)
{
    if (path.isEmpty()) {
        *error = QStringLiteral("--plugin needs a file name");
        return false;
    }
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        *error =
            QStringLiteral("cannot load the plugin %1: it is %2")
                .arg(path, info.isDir() ? QStringLiteral("a folder") : QStringLiteral("not a regular file"));
        return false;
    }
    return true;
}

// Where the play is, for messages that come from the plugin meanwhile.
QString playingAt;
QTextStream* playOutput = nullptr;
QtMessageHandler qtHandler = nullptr;

// The plugin's own messages, and Qt's warnings on its behalf, said as the
// plugin's: "FILE:LINE: dokk: warning: TEXT" during a line, "dokk: warning:
// TEXT" when the plugin object goes at the end; its debug messages, which its
// "dokk" category gives only when QT_LOGGING_RULES asks, as "dokk: debug:".
// Everything else as Qt says it.
void labelPluginMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool pluginCategory = context.category && qstrcmp(context.category, "dokk") == 0;
    const bool onlyInformation = type == QtDebugMsg || type == QtInfoMsg;
    if (!pluginCategory && (!Messenger::insidePlugin() || onlyInformation)) {
        if (qtHandler)
            qtHandler(type, context, message);
        return;
    }
    if (playOutput)
        playOutput->flush(); // what was played comes first on a terminal
    const char* kind = type == QtDebugMsg      ? "debug"
                       : type == QtInfoMsg     ? "info"
                       : type == QtWarningMsg  ? "warning"
                       : type == QtCriticalMsg ? "critical"
                                               : "fatal";
    const QString place = playingAt.isEmpty() ? QString() : playingAt + QStringLiteral(": ");
    std::fprintf(
        stderr, "%s\n",
        qPrintable(terminalSafe(QStringLiteral("%1dokk: %2: %3").arg(place, QLatin1String(kind), message))));
    // The plugin interface's one warning looks like a fault to a newcomer: it
    // is what a plugin object that never attached says as it goes.
    if (message == QLatin1String("EventHandler: SystemsCity has no pointer to PluginSystemInterface"))
        std::fprintf(
            stderr, "%s\n",
            qPrintable(terminalSafe(
                place + QStringLiteral("dokk-host: note: the plugin object went without an attach that "
                                       "succeeded, so it had no plugin system to leave: the plugin "
                                       "interface says so with this warning; nothing failed"))));
    std::fflush(stderr);
    if (type == QtFatalMsg)
        std::abort();
}

// A Qt scale factor as a Qt 5 host may run with: from 1 to 4.
bool parseQtScaling(const QString& text, qreal* factor)
{
    bool ok = false;
    *factor = text.toDouble(&ok);
    return ok && *factor >= 1 && *factor <= 4;
}

} // namespace

// One line to a stream, escaped for the terminal: it may quote any word.
void say(QTextStream& stream, const QString& line)
{
    stream << terminalSafe(line) << '\n';
}

int runHost(int argc, char** argv)
{
    // The host's windows are simulated like the rest of Windows: no screen
    // needed, and only the offscreen platform gives each a native id of its own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt would make its folders and ours at the file system's root.
    if (const QString problem = temporaryFolderProblem(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(terminalSafe(problem)));
        return Error;
    }
    const PrivateRuntimeFolder runtimeFolder;
    // Qt's GUI takes some options for itself, --plugin among them: ours are
    // read here, once, and the application sees none of them.
    CommandLine commandLine(argc, argv, QString::fromLatin1(kHelp) + QLatin1Char('\n') + scenarioHelp(),
                            QString::fromLatin1(DOKK_DEFAULT_PLUGIN));
    QString readError;
    const bool readable = commandLine.read(&readError);
    // As a Qt 5 messenger with Qt's high-DPI support on: every QIcon::pixmap
    // then comes at the device pixel ratio.
    // Without it, Qt's scaling variables are not read either: a run is one of
    // the two kinds of host, whatever the environment says.
    for (const char* variable : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                                 "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY"})
        qunsetenv(variable);
    qreal qtScaling = 1;
    const bool qtScalingRight =
        !commandLine.hasQtScaling() || parseQtScaling(commandLine.qtScaling(), &qtScaling);
    if (readable && commandLine.hasQtScaling() && qtScalingRight) {
        qputenv("QT_SCALE_FACTOR", QByteArray::number(qtScaling));
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("dokk-host"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    playOutput = &out;
    qtHandler = qInstallMessageHandler(labelPluginMessages);

    if (!readable) {
        say(err, readError);
        err << "(dokk-host --help tells more)\n";
        return Error;
    }
    if (commandLine.helpAsked()) {
        out << commandLine.helpText();
        return Passed;
    }
    if (!qtScalingRight) {
        say(err, commandLine.qtScaling().isEmpty()
                     ? QStringLiteral("--qt-scaling needs a scale factor from 1 to 4")
                     : QStringLiteral("--qt-scaling takes a scale factor from 1 to 4, found %1")
                           .arg(quotedValue(commandLine.qtScaling())));
        return Error;
    }
    if (commandLine.scenarioCount() > 1) {
        err << "only one scenario at a time\n";
        return Error;
    }
    // Qt makes any name it does not know the C locale.
    const QLocale hostLanguage(commandLine.locale());
    if (hostLanguage == QLocale::c() && commandLine.locale() != QLatin1String("C")) {
        const QString wrong = QStringLiteral("--locale takes a locale such as ru, de or pt_BR, found %1")
                                  .arg(quotedValue(commandLine.locale()));
        say(err, wrong);
        return Error;
    }

    const QString scenarioPath =
        commandLine.hasScenario() ? commandLine.scenario() : QStringLiteral(":/host/examples/tour.scn");
    const QString shownName =
        commandLine.hasScenario() ? commandLine.scenario() : QStringLiteral("examples/tour.scn");
    QString problem;
    if (!checkEnvironment(&problem)) {
        say(err, problem);
        return Error;
    }
    // Every input and output is checked before anything is written: the
    // scenario whole, the picture's file, the settings folder, the plugin's
    // file; a new settings folder is made only once the plugin has loaded.
    ScenarioReader reader(scenarioPath, shownName, commandLine.nativeScenario());
    QString firstLine;
    if (!reader.open(&problem) || !checkScenario(reader, &firstLine, &problem)) {
        // A read that a signal broke off is no error of the scenario's: the
        // signal ends the run, as it would have ended a read that worked.
        if (!interruption::caught())
            say(err, problem);
        return Error;
    }
    noteOptionsNotGiven(firstLine, commandLine, shownName, err);
    if (commandLine.hasPng() && !checkPictureFile(commandLine.png(), &problem)) {
        say(err, problem);
        return Error;
    }
    if (commandLine.hasSettings() && !checkSettingsFolder(commandLine.settings(), &problem)) {
        say(err, problem);
        return Error;
    }
    if (!checkPluginFile(commandLine.plugin(), &problem)) {
        say(err, problem);
        return Error;
    }

    // Like the simulated Windows, the simulated user starts afresh: a run never
    // touches the real user's settings unless told where to keep them.
    std::optional<QTemporaryDir> freshSettings;
    if (!commandLine.hasSettings() && !freshSettings.emplace().isValid()) {
        say(err,
            QStringLiteral("cannot make a folder for the settings: %1").arg(freshSettings->errorString()));
        return Error;
    }
    const QString settingsDir = commandLine.hasSettings() ? commandLine.settings() : freshSettings->path();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir);

    // The profile a host starts with is checked as a `profile` line is.
    if (const QString unsafe = checkSettingsStore(settingsDir, QStringLiteral("default"));
        !unsafe.isEmpty()) {
        say(err, unsafe);
        return Error;
    }

    // The host's interface language, as a messenger sets it before it loads its plugins.
    QLocale::setDefault(hostLanguage);
    Messenger host;
    // A relative path means the current folder, not Qt's library search path.
    QString pluginPath = commandLine.plugin();
    if (QFileInfo::exists(pluginPath))
        pluginPath = QFileInfo(pluginPath).absoluteFilePath();
    if (!host.load(pluginPath, &problem)) {
        say(err, QStringLiteral("cannot load the plugin %1: %2").arg(pluginPath, problem));
        return Error;
    }
    if (commandLine.hasSettings() && !makeSettingsFolder(commandLine.settings(), &problem)) {
        say(err, problem);
        return Error;
    }
    const bool quiet = commandLine.quiet();
    if (!quiet) {
        say(out, commandLine.hasScenario()
                     ? QStringLiteral("Playing %1 on %2").arg(shownName, pluginPath)
                     : QStringLiteral("Playing the built-in example, %1, on %2").arg(shownName, pluginPath));
        out << '\n';
    }
    host.setProfile(QStringLiteral("default")); // a host always has a profile; `profile` replaces it

    ScenarioPlayer player(host, out, err, shownName, quiet);
    player.setSettingsFolder(settingsDir);
    player.setRulesChecked(commandLine.checkRules());
    player.start();
    QString line;
    int number = 0;
    ScenarioCommand command;
    for (bool playing = true; playing;) {
        if (interruption::caught())
            return Error; // the signal ends the run once all it made is gone
        switch (reader.next(&line, &number, &problem)) {
        case ScenarioReader::Result::Line:
            // Checked above, unless the file changed since: then it stops here.
            if (const QString bad = parseScenarioLine(line, number, &command); !bad.isEmpty()) {
                out.flush();
                say(err, QStringLiteral("%1:%2: error: %3").arg(shownName).arg(number).arg(bad));
                return Error;
            }
            playingAt = QStringLiteral("%1:%2").arg(shownName).arg(number);
            playing = player.play(command);
            playingAt.clear();
            break;
        case ScenarioReader::Result::End:
            playing = false;
            break;
        case ScenarioReader::Result::Error:
            out.flush();
            say(err, problem);
            return Error;
        }
    }
    const ScenarioPlayer::Outcome outcome = player.outcome();
    out.flush();

    const TaskbarView taskbar = taskbarView(host);
    out << '\n';
    for (const QString& line : taskbarTable(taskbar))
        out << line << '\n';
    if (commandLine.hasPng()) {
        if (!drawTaskbar(taskbar, commandLine.png(), &problem)) {
            say(err, problem);
            return Error;
        }
        if (!quiet) {
            out << '\n';
            say(out, QStringLiteral("Taskbar picture: ") + commandLine.png());
        }
    }
    if (outcome == ScenarioPlayer::Outcome::Error)
        return Error;
    if (outcome == ScenarioPlayer::Outcome::ExpectFailed) {
        out.flush();
        err << player.failedExpectations() << " expectation(s) failed\n";
        return ExpectFailed;
    }
    return Passed;
}

int main(int argc, char** argv)
{
    interruption::catchSignals();
    return interruption::endRun(runHost(argc, argv));
}
