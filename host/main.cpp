// dokk-host: a stand-in of the kavor messenger that loads the real dokk module,
// plays a scenario of host actions on it, prints every Windows call the plugin
// makes, checks expectations, and can draw the resulting taskbar.

#include "pluginhost.h"
#include "scenario.h"
#include "scenarioplayer.h"
#include "taskbarview.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#ifndef DOKK_DEFAULT_PLUGIN
#define DOKK_DEFAULT_PLUGIN ""
#endif

namespace {

enum ExitStatus { Passed = 0, ExpectFailed = 1, Error = 2 };

const char* const kHelp = R"(Plays SCENARIO (or, without one, the built-in example) on the dokk plugin,
as the kavor messenger would drive it, on a simulated Windows taskbar.

Each scenario line is printed as it is played, and under it every Windows call
that it caused; at the end comes a table of the taskbar. Exit status: 0 when
every `expect` held, 1 when one failed, 2 when the scenario has an error or the
plugin cannot be loaded.

Settings live in a fresh folder for each run unless --settings names one.

Scenario lines (# starts a comment; "double quotes" hold blanks):
  profile NAME                       windows vista|7|8|8.1|10|0xNN
  fail taskbar|hrinit|bitmap|icon    attach | detach | unload
  open WINDOW | close WINDOW         contactlist | layers
  alert|activate|closetab TYPE TEXT1 TEXT2 TEXT3
  showcl on|off
  expect attach true|false           expect overlay WINDOW message|none
  expect button WINDOW present|absent
  expect setting showcl true|false   expect leaks none
WINDOW is common, chats, confs (or contactlist for expect); TYPE is chat, conf
or a number from 0 to 255.)";

bool readScenario(const QString& path, QString* text, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    *text = QString::fromUtf8(file.readAll());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The host's windows are simulated like the rest of Windows: no screen needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's GUI takes some options for itself, --plugin among them: ours are
    // read here, and the application sees none of them.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("dokk-host"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kHelp));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("SCENARIO"),
                                 QStringLiteral("The scenario to play (default: the built-in example)."),
                                 QStringLiteral("[SCENARIO]"));
    QCommandLineOption pluginOption(
        QStringLiteral("plugin"),
        QStringLiteral("The dokk module to load (default: %1).").arg(QLatin1String(DOKK_DEFAULT_PLUGIN)),
        QStringLiteral("PATH"), QString::fromLatin1(DOKK_DEFAULT_PLUGIN));
    QCommandLineOption pngOption(QStringLiteral("png"),
                                 QStringLiteral("Draw the taskbar at the end into FILE."),
                                 QStringLiteral("FILE"));
    QCommandLineOption quietOption(QStringLiteral("quiet"),
                                   QStringLiteral("Print only failures and the final table."));
    QCommandLineOption settingsOption(
        QStringLiteral("settings"),
        QStringLiteral("Keep the simulated user's settings in DIR (default: a fresh folder for each run)."),
        QStringLiteral("DIR"));
    parser.addOption(pluginOption);
    parser.addOption(settingsOption);
    parser.addOption(pngOption);
    parser.addOption(quietOption);
    if (!parser.parse(arguments)) {
        err << parser.errorText() << "\n(dokk-host --help tells more)\n";
        return Error;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out << parser.helpText();
        return Passed;
    }
    if (parser.positionalArguments().size() > 1) {
        err << "only one scenario at a time\n";
        return Error;
    }

    const QString scenarioPath =
        parser.positionalArguments().value(0, QStringLiteral(":/host/examples/tour.scn"));
    const QString shownName = parser.positionalArguments().value(0, QStringLiteral("built-in example"));
    QString text, problem;
    if (!readScenario(scenarioPath, &text, &problem)) {
        err << problem << '\n';
        return Error;
    }
    Scenario scenario;
    ScenarioError parseError;
    if (!parseScenario(text, shownName, &scenario, &parseError)) {
        err << QStringLiteral("%1:%2: error: %3").arg(shownName).arg(parseError.line).arg(parseError.reason)
            << '\n';
        return Error;
    }

    // Like the simulated Windows, the simulated user starts afresh: a run never
    // touches the real user's settings unless told where to keep them.
    QTemporaryDir freshSettings;
    const QString settingsDir =
        parser.isSet(settingsOption) ? parser.value(settingsOption) : freshSettings.path();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir);

    PluginHost host;
    const QString pluginPath = parser.value(pluginOption);
    if (!host.load(pluginPath, &problem)) {
        err << QStringLiteral("cannot load the plugin %1: %2").arg(pluginPath, problem) << '\n';
        return Error;
    }
    const bool quiet = parser.isSet(quietOption);
    if (!quiet)
        out << QStringLiteral("Playing %1 on %2").arg(shownName, pluginPath) << "\n\n";
    host.setProfile(QStringLiteral("default")); // a host always has a profile; `profile` replaces it

    ScenarioPlayer player(host, out, quiet);
    const ScenarioPlayer::Outcome outcome = player.play(scenario);
    out.flush();

    const QList<TaskbarEntry> entries = taskbarEntries(host);
    out << '\n';
    for (const QString& line : taskbarTable(entries))
        out << line << '\n';
    if (parser.isSet(pngOption)) {
        if (!drawTaskbar(entries, parser.value(pngOption), &problem)) {
            err << problem << '\n';
            return Error;
        }
        if (!quiet)
            out << "\nTaskbar picture: " << parser.value(pngOption) << '\n';
    }
    if (outcome == ScenarioPlayer::Outcome::Error)
        return Error;
    if (outcome == ScenarioPlayer::Outcome::ExpectFailed) {
        out << player.failedExpectations() << " expectation(s) failed\n";
        return ExpectFailed;
    }
    return Passed;
}
