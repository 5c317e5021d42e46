// SPDX-License-Identifier: MIT

#include "host/commandline.h"

namespace {

// Marks a stand-in: a character of the private use area that no option and no
// sensible file name starts with, followed by the word's place.
constexpr QChar kStandIn(0xE000);

} // namespace

// Only gathers the words and registers the options. Nothing is parsed until read() runs, and the
// getters answer from that parse. The three lists filled here stay the same length and share
// argv's numbering, which is what lets text() and nativeScenario() find a word again by its
// number.
CommandLine::CommandLine(int argc, char** argv, const QString& description, const QString& defaultPlugin)
    : pluginOption(QStringLiteral("plugin"),
                   QStringLiteral("The dokk module to load (default: %1).").arg(defaultPlugin),
                   QStringLiteral("PATH"), defaultPlugin),
      pngOption(QStringLiteral("png"), QStringLiteral("Draw the taskbar at the end into FILE."),
                QStringLiteral("FILE")),
      quietOption(QStringLiteral("quiet"),
                  QStringLiteral("Print only the final table, errors and failures.")),
      rulesOption(QStringLiteral("check-rules"),
                  QStringLiteral("After every line, hold every taskbar button against the rules "
                                 "(docs/behaviour.md): one that shows otherwise fails as an expect does.")),
      settingsOption(
          QStringLiteral("settings"),
          QStringLiteral("Keep the simulated user's settings in DIR (default: a fresh folder for each run)."),
          QStringLiteral("DIR")),
      qtScalingOption(
          QStringLiteral("qt-scaling"),
          QStringLiteral("Run as a Qt host with Qt's high-DPI scaling on (Qt::AA_EnableHighDpiScaling, "
                         "Qt::AA_UseHighDpiPixmaps) at this scale factor, from 1 to 4 (e.g. 1.5)."),
          QStringLiteral("FACTOR")),
      localeOption(
          QStringLiteral("locale"),
          QStringLiteral("Run as a host whose interface is in this language, a Qt locale name such as "
                         "ru or pt_BR: the default locale, set before the plugin is loaded (default: en, "
                         "whatever the environment's LANG or LANGUAGE say)."),
          QStringLiteral("NAME"), QStringLiteral("en"))
{
    bool optionsEnded = false;
    // Word 0, the program's name, is kept and passed on as it is, because Qt's parse() skips the
    // first entry of its list.
    for (int i = 0; i < argc; ++i) {
        const QByteArray word(argv[i]);
        bytes << word;
        texts << QString::fromLocal8Bit(word);
        // Words that are not options, and all after "--", may be file names.
        const bool mayBeAName = i > 0 && (optionsEnded || !word.startsWith('-') || word == "-");
        // For "dokk-host --png out.png tour.scn" the parser gets "dokk-host", "--png", the mark
        // with "2" and the mark with "3". It then reports the mark with "2" as the value of --png,
        // and text() turns that into texts[2], "out.png".
        arguments << (mayBeAName ? kStandIn + QString::number(i) : texts.last());
        // Set after the word is stored, so that the first "--" still reaches the parser as itself
        // and ends the options there too.
        optionsEnded = optionsEnded || (i > 0 && word == "--");
    }
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("SCENARIO"),
        QStringLiteral("The scenario to play (default: the built-in example, examples/tour.scn)."),
        QStringLiteral("[SCENARIO]"));
    // The help text lists options in the order they are added.
    parser.addOption(pluginOption);
    parser.addOption(settingsOption);
    parser.addOption(qtScalingOption);
    parser.addOption(localeOption);
    parser.addOption(pngOption);
    parser.addOption(quietOption);
    parser.addOption(rulesOption);
}

bool CommandLine::read(QString* error)
{
    // parse(), unlike process(), neither prints nor exits, so the caller decides how to report an
    // error. On success *error is left as it was.
    if (parser.parse(arguments))
        return true;
    *error = parser.errorText();
    return false;
}

bool CommandLine::helpAsked() const
{
    // Parsing merely records a request for help; the caller has to act on it.
    return parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"));
}

QString CommandLine::helpText() const
{
    return parser.helpText();
}

QString CommandLine::text(const QString& parsed) const
{
    // Defaults and values joined to their option, as in "--png=out.png", were never replaced and
    // come back unchanged.
    if (!parsed.startsWith(kStandIn))
        return parsed;
    return texts.value(parsed.midRef(1).toInt());
}

bool CommandLine::hasScenario() const
{
    return !parser.positionalArguments().isEmpty();
}

int CommandLine::scenarioCount() const
{
    // The parser accepts more than one positional argument, so refusing extras is left to the
    // caller.
    return parser.positionalArguments().size();
}

QString CommandLine::scenario() const
{
    return hasScenario() ? text(parser.positionalArguments().first()) : QString();
}

QByteArray CommandLine::nativeScenario() const
{
    if (!hasScenario())
        return QByteArray();
    const QString parsed = parser.positionalArguments().first();
    // Takes the word from bytes rather than texts, since decoding to text can lose bytes that are
    // invalid in the locale's encoding.
    return parsed.startsWith(kStandIn) ? bytes.value(parsed.midRef(1).toInt()) : parsed.toLocal8Bit();
}

QString CommandLine::plugin() const
{
    return text(parser.value(pluginOption));
}

bool CommandLine::hasPng() const
{
    return parser.isSet(pngOption);
}

QString CommandLine::png() const
{
    return text(parser.value(pngOption));
}

bool CommandLine::hasSettings() const
{
    return parser.isSet(settingsOption);
}

QString CommandLine::settings() const
{
    return text(parser.value(settingsOption));
}

bool CommandLine::hasQtScaling() const
{
    return parser.isSet(qtScalingOption);
}

QString CommandLine::qtScaling() const
{
    // Empty when the option is absent, as it has no default. The number and its range are not
    // checked here.
    return text(parser.value(qtScalingOption));
}

QString CommandLine::locale() const
{
    return text(parser.value(localeOption));
}

bool CommandLine::quiet() const
{
    return parser.isSet(quietOption);
}

bool CommandLine::checkRules() const
{
    return parser.isSet(rulesOption);
}

QStringList CommandLine::notGiven(const QStringList& options) const
{
    QStringList missing;
    for (int i = 0; i < options.size(); ++i) {
        if (!options.at(i).startsWith(QLatin1String("--")))
            continue;
        QString name = options.at(i).mid(2), value;
        bool hasValue = name.contains(QLatin1Char('='));
        if (hasValue) {
            // Splits at the first "=" only, so a value may itself contain "=".
            value = name.section(QLatin1Char('='), 1);
            name = name.section(QLatin1Char('='), 0, 0);
        } else if (i + 1 < options.size() && !options.at(i + 1).startsWith(QLatin1String("--"))) {
            // Moves i past the value, so the loop does not look at it again as an option.
            value = options.at(++i);
            hasValue = true;
        }
        bool known = false;
        for (const QCommandLineOption* option : {&pluginOption, &pngOption, &quietOption, &rulesOption,
                                                 &settingsOption, &qtScalingOption, &localeOption})
            known = known || option->names().contains(name);
        // Values are compared as text, so "1.50" does not match "1.5". A default does not count as
        // given: "--locale en" is reported missing unless --locale was on the command line.
        const bool given = known && parser.isSet(name) && (!hasValue || text(parser.value(name)) == value);
        if (!given)
            missing << QStringLiteral("--") + name + (hasValue ? QLatin1Char(' ') + value : QString());
    }
    return missing;
}
