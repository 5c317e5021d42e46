#pragma once

#include "calltrace.h"
#include "pluginhost.h"
#include "scenario.h"

#include <QTextStream>

// Plays a scenario on a host: each line is carried out, the Windows calls it
// caused are printed under it, and every `expect` is checked.
class ScenarioPlayer
{
public:
    enum class Outcome { Passed, ExpectFailed, Error };

    ScenarioPlayer(PluginHost& host, QTextStream& out, bool quiet);

    // Stops at the first line that cannot be carried out (an Error).
    Outcome play(const Scenario& scenario);
    int failedExpectations() const { return failures; }

    // One line on its own, as the fuzzer plays them. perform is for actions:
    // false, with a reason, when the line cannot be carried out. check is for
    // `expect`: false when it does not hold.
    bool perform(const ScenarioCommand& command, QString* problem);
    bool check(const ScenarioCommand& command, QString* expected, QString* found);

private:
    QString windowName(std::uintptr_t handle) const;

    PluginHost& host;
    QTextStream& out;
    bool quiet;
    CallTrace trace;
    int failures = 0;
};
