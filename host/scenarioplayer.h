// SPDX-License-Identifier: MIT

#pragma once

#include "host/calltrace.h"
#include "host/messenger.h"
#include "host/rulesoracle.h"
#include "host/scenario.h"

#include <QTextStream>

#include <vector>

// Plays a scenario on a host a line at a time. The play goes to `out`: each
// line, the Windows calls it caused and notes on it. Every failed `expect` and
// every error goes to `err`, one line each, "FILE:LINE: ...".
class ScenarioPlayer
{
public:
    enum class Outcome { Passed, ExpectFailed, Error };

    ScenarioPlayer(Messenger& host, QTextStream& out, QTextStream& err, const QString& fileName, bool quiet);

    // Where the settings live: a `profile` whose store there could not be
    // opened safely is refused at its line. Unset, every profile is taken.
    void setSettingsFolder(const QString& folder) { settingsFolder = folder; }
    // After every line, every taskbar button is held against the rules
    // oracle; a button that shows otherwise fails as an `expect` does.
    void setRulesChecked(bool checked) { rulesChecked = checked; }
    // Forgets the Windows calls made so far, so that the first line shows its own.
    void start();
    // Plays one line; false when it cannot be carried out, and the play stops.
    bool play(const ScenarioCommand& command);
    Outcome outcome() const;
    int failedExpectations() const { return failures; }

    // One line on its own, as the fuzzer plays them. perform is for actions:
    // false, with a reason, when the line cannot be carried out. check is for
    // `expect`: false when it does not hold.
    bool perform(const ScenarioCommand& command, QString* problem);
    bool check(const ScenarioCommand& command, QString* expected, QString* found);
    // The rules oracle after a line the host played: what every button shows
    // that the rules say it must not, and the settings page's line where the
    // line made a page.
    QStringList checkRules(const ScenarioCommand& command) { return checkRules(rulesTruth(command)); }
    // The host's truth at the line's end, as checkRules hands it to the
    // oracle; and the oracle's judgement of a truth, which a test may change.
    RulesOracle::Host rulesTruth(const ScenarioCommand& command);
    QStringList checkRules(const RulesOracle::Host& truth) { return oracle.check(truth); }

private:
    QString windowName(std::uintptr_t handle) const;
    // What the shell was asked to show for the line's calls: a badge on a
    // window, one on no window (handle 0), and whether any call was made.
    struct BadgesSet
    {
        bool onAWindow = false;
        bool onNoWindow = false;
        bool anyCall = false;
    };
    static BadgesSet badgesSet();
    // Why the plugin cannot have heard of what the line did, or nothing.
    QString noteOn(const ScenarioCommand& command, BadgesSet badges) const;
    void report(const ScenarioCommand& command, const QString& message);
    // "Windows: ... sent to chats, confs": what the line had the host's
    // message loop hand to the native event filters.
    void told(const QString& what, const QList<HWND>& windows);

    Messenger& host;
    QTextStream& out;
    QTextStream& err;
    QString fileName;
    QString settingsFolder;
    bool quiet;
    bool rulesChecked = false;
    RulesOracle oracle;
    CallTrace trace;
    int failures = 0;
    bool stopped = false;
    bool delivered = false;              // the line handed dokk's filters a message
    std::vector<winsim::Call> lineCalls; // the Windows calls of the line played last
    QString lineNote;                    // what the line itself says of what it could not do
};
