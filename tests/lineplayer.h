// SPDX-License-Identifier: MIT

// A scenario played a line at a time in this process, dokk-host's own player
// with the built module, so that a test can plant a fault between a line's
// calls and the checks that judge it.
#pragma once

#include "host/messenger.h"
#include "host/scenario.h"
#include "host/scenarioplayer.h"

#include <QString>
#include <QTextStream>

struct LinePlayer
{
    QString outText, errText;
    QTextStream out{&outText}, err{&errText};
    Messenger host;
    ScenarioPlayer player;
    int line = 0;
    QString problem;

    // `fileName` is the scenario's name in what the player says; with
    // `rulesChecked` the rules oracle judges every line played.
    LinePlayer(const QString& fileName, bool rulesChecked) : player(host, out, err, fileName, true)
    {
        if (host.load(QString::fromLocal8Bit(qgetenv("DOKK_PLUGIN_PATH")), &problem))
            host.setProfile(QStringLiteral("default"));
        player.setRulesChecked(rulesChecked);
        player.start();
    }
    LinePlayer(const LinePlayer&) = delete;
    LinePlayer& operator=(const LinePlayer&) = delete;

    ScenarioCommand parsed(const QString& text)
    {
        ScenarioCommand command;
        problem = parseScenarioLine(text, ++line, &command);
        return command;
    }
    // False, with the problem, when a line is not well formed or cannot be played.
    bool operator()(const QString& text)
    {
        const ScenarioCommand command = parsed(text);
        return problem.isEmpty() && player.play(command);
    }
};
