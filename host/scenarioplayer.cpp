// SPDX-License-Identifier: MIT

#include "host/scenarioplayer.h"

#include "host/hostpluginsystem.h"
#include "host/settingspath.h"
#include "host/taskbarview.h"
#include "host/terminaltext.h"

#include "platform/displayscales.h"

#include <algorithm>

// Carries out a scenario line by line against a host messenger on a simulated Windows, prints what
// each line caused and counts what came out wrong. play sends an action to perform and an `expect`
// line to check. The action's Windows calls stay in lineCalls for the `expect` lines after it and
// for the rules oracle, while delivered and lineNote carry what perform learned to the printed
// note. A failed expectation is only counted, but an error stops the play for good. The player
// keeps references to the host and both streams, so all three must outlive it.
ScenarioPlayer::ScenarioPlayer(Messenger& host, QTextStream& out, QTextStream& err, const QString& fileName,
                               bool quiet)
    : host(host), out(out), err(err), fileName(fileName), quiet(quiet),
      trace([this](std::uintptr_t handle) { return windowName(handle); })
{
}

// Turns a handle into the word a scenario uses for it. The call trace, told and the oracle all
// name windows through here, so one window reads the same in the trace, the notes and the
// failures.
QString ScenarioPlayer::windowName(std::uintptr_t handle) const
{
    // Zero has to be answered first: a host window that is not open may have a null handle too,
    // and the loop below would then match it and give its name to no window at all.
    if (!handle)
        return QStringLiteral("no window");
    for (const HostWindow& window : hostWindows)
        if (reinterpret_cast<std::uintptr_t>(host.windowHandle(window.name)) == handle)
            return QLatin1String(window.word);
    // A window that is none of the host's is named by its title. An empty title is taken to mean
    // that the window no longer exists.
    const std::string title = winsim::windowTitle(reinterpret_cast<HWND>(handle));
    return title.empty() ? QStringLiteral("a window that is gone") : QString::fromStdString(title);
}

void ScenarioPlayer::told(const QString& what, const QList<HWND>& windows)
{
    // Set before the quiet return, because it is more than output: noteOn and rulesTruth read it,
    // and the oracle must judge a quiet play as it does a printed one. An empty list means that no
    // window got the message, so delivered is false.
    delivered = !windows.isEmpty();
    if (quiet)
        return;
    QStringList names;
    for (HWND window : windows)
        names << windowName(reinterpret_cast<std::uintptr_t>(window));
    out << "        " << what << ' '
        << (names.isEmpty() ? QStringLiteral("no window") : names.join(QLatin1String(", "))) << '\n';
}

void ScenarioPlayer::start()
{
    trace.dropCalls();
    // The oracle starts over together with the trace, so that the first line is not judged by what
    // was remembered from before it.
    oracle.reset();
}

void ScenarioPlayer::report(const ScenarioCommand& command, const QString& message)
{
    // The two streams may share a terminal: what was played comes first.
    out.flush();
    err << terminalSafe(QStringLiteral("%1:%2: %3").arg(fileName).arg(command.line).arg(message)) << '\n';
    err.flush();
}

// Sorts the recorded SetOverlayIcon calls by their first two arguments, the window and the icon. A
// call with icon 0 takes a badge away, so it counts as a call but not as a badge. For example, a
// lone call with a window and icon 0 gives anyCall alone, and noteOn then stays silent for an
// alert.
ScenarioPlayer::BadgesSet ScenarioPlayer::badgesSet()
{
    BadgesSet seen;
    for (const winsim::Call& call : winsim::calls()) {
        seen.anyCall = true;
        if (call.function == "SetOverlayIcon" && call.args.at(1))
            (call.args.at(0) ? seen.onAWindow : seen.onNoWindow) = true;
    }
    return seen;
}

// Works from the general to the particular: a line of no concern to dokk gets no note, then a
// detached dokk explains everything, and only then is an alert without a visible badge looked
// into. The first reason that fits is the one given.
QString ScenarioPlayer::noteOn(const ScenarioCommand& command, BadgesSet badges) const
{
    using A = ScenarioAction;
    const A action = command.action;
    // These actions reach dokk whether or not a window was sent a message. Any other action, such
    // as a scale or a move, counts only when told found a window to deliver to.
    const bool toldToDokk = action == A::Open || action == A::OpenHidden || action == A::Close ||
                            action == A::Explorer || action == A::ContactList ||
                            action == A::ContactListHidden || action == A::Layers || action == A::Alert ||
                            action == A::Activate || action == A::CloseTab || delivered;
    if (!toldToDokk)
        return QString();
    // Has to come before the alert's reasons below, which suppose a dokk that could have answered.
    if (!host.isAttached())
        return QStringLiteral("dokk is not attached, so it is not told of this");
    // An alert that put a badge on no window: dokk asked for none, or for one
    // on no window at all. What the host knows of its windows says why; which
    // window takes which tab is dokk's to decide, not the host's.
    if (action != A::Alert || badges.onAWindow || (badges.anyCall && !badges.onNoWindow))
        return QString();
    bool anyOpen = false;
    // Only tabbed windows that are open can take an alert. The first one that dokk does not know
    // settles the note, even if others are known to it.
    for (const HostWindow& window : hostWindows) {
        if (!window.tabbed || !host.windowHandle(window.name))
            continue;
        anyOpen = true;
        if (!host.pluginKnowsWindow(window.name))
            return QStringLiteral(
                       "the %1 window opened while dokk was not attached, so dokk does not know it")
                .arg(QLatin1String(window.word));
    }
    if (!anyOpen)
        return QStringLiteral("no chat window is open, so no button shows this alert");
    return QStringLiteral("no open window that dokk knows takes this tab, so no button shows it");
}

// The order within a line matters: echo the line, carry it out, keep its calls, print calls and
// note, then report an error or ask the oracle. The result is false only when the play has
// stopped, so a failed expectation still returns true and the next line is played.
bool ScenarioPlayer::play(const ScenarioCommand& command)
{
    // A blank line or comment is passed over without an echo and returns true. Once the play has
    // stopped, every further line returns false and changes nothing.
    if (command.action == ScenarioAction::None || stopped)
        return !stopped;
    if (!quiet)
        out << QStringLiteral("%1  %2").arg(command.line, 4).arg(command.text) << '\n';
    if (isExpectation(command.action)) {
        // A monitor no line made is the scenario's mistake, as for a move.
        if ((command.action == ScenarioAction::ExpectShownOn ||
             command.action == ScenarioAction::ExpectShownOnCount) &&
            !winsim::isMonitor(command.args.at(3).toStdString())) {
            report(command, QStringLiteral("error: no monitor is named %1: '%2' needs a 'monitor %1 PERCENT' "
                                           "line first")
                                .arg(command.args.at(3), command.text));
            // A missing monitor ends the play instead of counting as a failed expectation, so
            // outcome gives Error and not ExpectFailed.
            stopped = true;
            return false;
        }
        QString expected, found;
        // Drops a page hint left from earlier lines, so that the one rulesTruth takes further down
        // can only come from this line's check.
        host.takePageHintSeen();
        if (!check(command, &expected, &found)) {
            ++failures;
            report(command, QStringLiteral("expected %1, found %2").arg(expected, found));
        }
        // `expect page-hint` made a settings page: the oracle judges its line.
        if (rulesChecked)
            for (const QString& wrong : oracle.checkPageHint(rulesTruth(command))) {
                ++failures;
                report(command, wrong);
            }
        return true;
    }
    QString problem;
    // Both are reset before perform, which sets them only in some cases. Without this, a line that
    // delivers nothing would be judged and explained by the line before it.
    delivered = false;
    lineNote.clear();
    host.takePageHintSeen();
    const bool done = perform(command, &problem);
    // The badges serve the printed note alone, so a quiet play does not gather them. They and
    // lineCalls are read before the trace takes the new calls.
    const BadgesSet badges = quiet ? BadgesSet() : badgesSet();
    lineCalls = winsim::calls();
    // Taken in a quiet play too, although nothing is printed then, so that the trace moves on with
    // every action line.
    const QStringList calls = trace.takeNewCalls();
    if (!quiet) {
        for (const QString& call : calls)
            out << "        " << call << '\n';
        // A line that failed gets no note, as its error says why. What perform wrote in lineNote
        // goes before noteOn's guess, since it knows what the line itself met.
        if (const QString note = !done                ? QString()
                                 : lineNote.isEmpty() ? noteOn(command, badges)
                                                      : lineNote;
            !note.isEmpty())
            out << "        note: " << note << '\n';
    }
    // Comes after the calls are printed, so that those made before the failure are still seen, and
    // before the oracle, which does not judge a line that was left half done.
    if (!done) {
        report(command, QStringLiteral("error: ") + problem);
        stopped = true;
        return false;
    }
    if (rulesChecked)
        for (const QString& wrong : checkRules(command)) {
            ++failures;
            report(command, wrong);
        }
    return done;
}

// Gathers the state as it is at the line's end, so it must be called after the line and before the
// next one. It takes the page hint seen, which makes it more than a plain read. The result points
// into the host and its windowName calls back into this player, so it must not outlive either.
RulesOracle::Host ScenarioPlayer::rulesTruth(const ScenarioCommand& command)
{
    using A = ScenarioAction;
    RulesOracle::Host truth;
    truth.books = &host.tabBooks();
    truth.attached = host.isAttached();
    truth.counting = host.pluginShowsCount();
    truth.showContactList = host.pluginShowsContactList();
    truth.language = QLocale();
    truth.messagePicture = [](int size) { return HostPluginSystem::messagePicture(size); };
    const A action = command.action;
    // A closed window, as a hidden one, takes its overlay with its button.
    truth.buttonsRemade = action == A::Explorer || action == A::Taskbar || action == A::Show ||
                          action == A::Hide || action == A::Close || action == A::Open ||
                          action == A::ContactList;
    // Setting the Windows version also counts as Explorer reading its settings, through
    // explorerRead below. A registry edit is in neither, because nothing reads it until Explorer
    // restarts.
    truth.windowsSet = action == A::Windows || action == A::WindowsBuild;
    truth.explorerRead = action == A::Explorer || action == A::Taskbar || truth.windowsSet;
    truth.windowName = [this](HWND window) { return windowName(reinterpret_cast<std::uintptr_t>(window)); };
    // Needs both a fitting action and a window that got the message: a `taskbar` line with no
    // window open leaves this false.
    truth.settingsHeard = delivered && (action == A::Taskbar || action == A::Explorer || action == A::Show);
    truth.pageHint = host.takePageHintSeen();
    truth.settingsPage = host.openSettingsPageWidget();
    // An `expect` line makes no action's calls, while lineCalls still holds those of the action
    // before it. The empty list keeps the oracle from judging these a second time.
    truth.calls = isExpectation(command.action) ? std::vector<winsim::Call>() : lineCalls;
    return truth;
}

ScenarioPlayer::Outcome ScenarioPlayer::outcome() const
{
    // An error outweighs failed expectations: after two failures and then an error the outcome is
    // Error, and failedExpectations still says 2.
    if (stopped)
        return Outcome::Error;
    return failures ? Outcome::ExpectFailed : Outcome::Passed;
}

// Expects a command that checkScenarioCommand has passed: words are taken by position with no
// check of their number, and the results of the parse functions are not looked at. What cannot
// have any effect, such as hiding a hidden window, succeeds with a lineNote; false is for what the
// scenario cannot go on from. play, not this method, resets delivered and lineNote and fills
// lineCalls.
bool ScenarioPlayer::perform(const ScenarioCommand& command, QString* problem)
{
    using A = ScenarioAction;
    const QStringList& args = command.args;
    const A action = command.action;
    const bool needsPlugin = action == A::Attach || action == A::Detach || action == A::ShowContactList ||
                             action == A::ShowCount || action == A::Unload;
    // Asked once for all the actions that call into the plugin, before the switch reaches any of
    // them. `unload` is among them, so a second one is an error.
    if (needsPlugin && !host.isLoaded()) {
        *problem = QStringLiteral("the plugin has been unloaded");
        return false;
    }
    HostWindowName window;
    quint8 type = 0;
    switch (action) {
    case A::Profile:
        // The store is checked before the host changes its profile, so a refused one leaves the
        // host on the profile it had. checkSettingsStore's text becomes the problem, and an empty
        // text lets the profile through.
        if (!settingsFolder.isEmpty()) {
            *problem = checkSettingsStore(settingsFolder, args.at(0));
            if (!problem->isEmpty())
                return false;
        }
        host.setProfile(args.at(0));
        return true;
    case A::Windows: {
        int version = 0;
        DWORD build = 0;
        winsim::parseWindowsVersion(args.at(0).toStdString(), &version, &build);
        winsim::setWindowsVersion(version, build);
        return true;
    }
    case A::WindowsBuild:
        winsim::setWindowsVersion(0xc0, args.at(1).toUInt());
        return true;
    case A::Fail: {
        winsim::Failure kind;
        winsim::parseFailure(args.at(0).toStdString(), &kind);
        winsim::failNext(kind);
        return true;
    }
    case A::Attach: {
        // An attach that returns false is a result and not an error: the line succeeds, and
        // `expect attach` can check it afterwards.
        const bool attached = host.attach();
        if (!quiet)
            out << "        attach -> " << (attached ? "true" : "false") << '\n';
        return true;
    }
    case A::Detach:
        host.detach();
        return true;
    case A::Unload:
        host.unload();
        return true;
    case A::Open:
    case A::OpenHidden:
        parseWindowName(args.at(0), &window);
        host.openWindow(window, action == A::Open);
        return true;
    case A::Close:
        parseWindowName(args.at(0), &window);
        host.closeWindow(window);
        return true;
    case A::ContactList:
    case A::ContactListHidden:
        host.loadContactList(action == A::ContactList);
        return true;
    case A::Show:
    case A::Hide: {
        parseWindowName(args.at(0), &window);
        const bool show = action == A::Show;
        // A window that was never made points to a missing line in the scenario, so this is an
        // error. One that was made and closed since only gets the note below.
        if (!host.everMade(window)) {
            *problem =
                QStringLiteral("no %1 window was ever made: '%2' needs an open or contactlist line first")
                    .arg(args.at(0), command.text);
            return false;
        }
        // The handle is asked for first, as the shown state means something only for an open
        // window. Then isShown equal to show means nothing would change: for `hide` on a hidden
        // window both are false, so the note says it is hidden already. Only the last two branches
        // call the host and can set delivered.
        if (!host.windowHandle(window))
            lineNote = QStringLiteral("no %1 window is open, so none is %2")
                           .arg(args.at(0), show ? QStringLiteral("shown") : QStringLiteral("hidden"));
        else if (host.isShown(window) == show)
            lineNote = show ? QStringLiteral("the %1 window is shown: its button is there").arg(args.at(0))
                            : QStringLiteral("the %1 window is hidden already").arg(args.at(0));
        else if (show)
            told(QStringLiteral("Windows: WM_SHOWWINDOW, a new button, \"TaskbarButtonCreated\" sent to"),
                 host.showWindow(window));
        else
            told(QStringLiteral("Windows: its button gone, WM_SHOWWINDOW sent to"), host.hideWindow(window));
        return true;
    }
    case A::Layers:
        host.initializeLayers();
        return true;
    case A::Alert:
    case A::Activate:
    case A::CloseTab: {
        parseItemType(args.at(0), &type);
        const auto event = action == A::Alert      ? Messenger::TabEvent::Alert
                           : action == A::Activate ? Messenger::TabEvent::Activated
                                                   : Messenger::TabEvent::Closed;
        host.tabEvent(event, type, args.at(1), args.at(2), args.at(3));
        return true;
    }
    case A::ShowContactList:
    case A::ShowCount: {
        const bool on = args.at(0) == QLatin1String("on");
        // The host returns false when the setting could not be written. That stops the play, since
        // later lines would otherwise run with a setting the scenario believes changed.
        if (!(action == A::ShowCount ? host.setShowCount(on) : host.setShowContactList(on))) {
            *problem = QStringLiteral("the settings could not be stored in %1").arg(host.settingsFile());
            return false;
        }
        return true;
    }
    case A::Explorer:
        // The host restarts Explorer while the arguments are worked out, so told is given the
        // windows that really got the message. The other told calls that wrap a host call work the
        // same way.
        told(QStringLiteral("Explorer: every button made anew, \"TaskbarButtonCreated\" sent to"),
             host.restartExplorer());
        return true;
    case A::Taskbar:
        told(QStringLiteral("Explorer: the setting applied, WM_SETTINGCHANGE \"TraySettings\" sent to"),
             host.changeTaskbarSetting(args.at(0), args.at(1)));
        return true;
    case A::Regedit:
        // "absent" and 0 are different: "absent" hands over no value at all, while 0 is a value
        // like any other. The largest DWORD, 4294967295, still fits in the quint32.
        host.editRegistry(args.at(0), args.at(1) == QLatin1String("absent")
                                          ? std::nullopt
                                          : std::optional<quint32>(args.at(1).toUInt()));
        lineNote = QStringLiteral("written without a broadcast: Explorer reads it when it restarts");
        return true;
    case A::Scale:
        // The dpi is only for the printed text; the host is given the percentage as the line has
        // it.
        told(QStringLiteral("Windows: WM_DPICHANGED (%1 dpi) sent to").arg(dpiAtPercent(args.at(0).toInt())),
             host.setDisplayScale(args.at(0).toInt()));
        return true;
    case A::Monitor: {
        bool added = false;
        // Called ahead of told and not inside its arguments, because added must be filled in
        // before the text is chosen, and C++ does not fix the order in which arguments are worked
        // out.
        const QList<HWND> windows = host.setMonitor(args.at(0), args.at(1).toInt(), &added);
        told(added ? QStringLiteral("Windows: a monitor added, WM_DISPLAYCHANGE sent to")
                   : QStringLiteral("Windows: WM_DPICHANGED (%1 dpi) sent to")
                         .arg(dpiAtPercent(args.at(1).toInt())),
             windows);
        return true;
    }
    case A::Move:
    case A::MoveToMonitor: {
        parseWindowName(args.at(0), &window);
        // An unknown monitor is an error even when the window is closed, as this test comes first.
        // A closed window alone is just a note.
        if (action == A::MoveToMonitor && !winsim::isMonitor(args.at(1).toStdString())) {
            *problem = QStringLiteral("no monitor is named %1: '%2' needs a 'monitor %1 PERCENT' line first")
                           .arg(args.at(1), command.text);
            return false;
        }
        if (!host.windowHandle(window)) {
            lineNote = QStringLiteral("no %1 window is open, so none moves").arg(args.at(0));
            return true;
        }
        // The host returns the names of the messages it sent, in place of a list of windows. No
        // names means the window did not change monitors, so told is not called and delivered
        // stays false.
        const QStringList sent = action == A::Move ? host.moveWindow(window, args.at(1).toInt())
                                                   : host.moveWindowTo(window, args.at(1));
        if (sent.isEmpty())
            lineNote =
                QStringLiteral("the %1 window is on %2 already: nothing moves")
                    .arg(args.at(0), QString::fromStdString(winsim::monitorOf(host.windowHandle(window))));
        else
            told(QStringLiteral("Windows: %1 sent to").arg(sent.join(QLatin1String(", "))),
                 {host.windowHandle(window)});
        return true;
    }
    case A::DesktopMove:
    case A::DesktopSwitch: {
        const int desktop = args.at(1).toInt();
        bool done = false;
        // Switching concerns no single window, so only the move parses a window name and needs an
        // open one.
        if (action == A::DesktopSwitch) {
            done = winsim::switchDesktop(desktop);
        } else {
            parseWindowName(args.at(0), &window);
            const HWND handle = host.windowHandle(window);
            if (!handle) {
                lineNote = QStringLiteral("no %1 window is open, so none moves").arg(args.at(0));
                return true;
            }
            done = winsim::moveToDesktop(handle, desktop);
        }
        // false from the simulated Windows means it has no virtual desktops, and even then the
        // line succeeds. told is not used, as no window gets a message either way.
        lineNote = done ? QStringLiteral("Windows tells no program of it")
                        : QStringLiteral("this Windows has no virtual desktops (Windows 10 and later have)");
        return true;
    }
    case A::Minimize:
    case A::Restore: {
        parseWindowName(args.at(0), &window);
        const HWND handle = host.windowHandle(window);
        const bool minimize = action == A::Minimize;
        // A null handle ends the test before the window functions are called with it. The last
        // part compares the state with the wish: for `restore` on a window that is not minimised
        // both sides are false, so there is nothing to do. The note below goes through the same
        // cases in the same order.
        if (!handle || !winsim::isShown(handle) || winsim::isMinimized(handle) == minimize) {
            lineNote = !handle                    ? QStringLiteral("no %1 window is open").arg(args.at(0))
                       : !winsim::isShown(handle) ? QStringLiteral("the %1 window is hidden").arg(args.at(0))
                       : minimize ? QStringLiteral("the %1 window is minimised already").arg(args.at(0))
                                  : QStringLiteral("the %1 window is not minimised").arg(args.at(0));
            return true;
        }
        const QList<HWND> owned = minimize ? host.minimizeWindow(window) : host.restoreWindow(window);
        // Only the contact list has an owner whose change is passed on to it as a message. For
        // other windows nothing is told, so delivered stays false.
        if (window == HostWindowName::ContactList)
            told(minimize
                     ? QStringLiteral("Windows: its owner minimised, WM_SHOWWINDOW SW_PARENTCLOSING sent to")
                     : QStringLiteral("Windows: its owner restored, WM_SHOWWINDOW SW_PARENTOPENING sent to"),
                 owned);
        return true;
    }
    case A::Elevated:
        host.runElevated();
        return true;
    case A::MessageIcon:
        host.system().newMessagePicture();
        lineNote = QStringLiteral("dokk hears of it at the next badge it sets");
        return true;
    case A::SettingsOpen:
        // An unloaded plugin is a note here and not an error, unlike for the actions in
        // needsPlugin. isLoaded is asked first, so an unloaded plugin is not asked for a page.
        if (!host.isLoaded() || !host.openSettingsPage())
            lineNote = QStringLiteral("no page: the plugin gives none");
        return true;
    case A::SettingsClose:
        // Asked before the page is closed, since afterwards there would be no telling whether one
        // had been open.
        if (!host.openSettingsPageWidget())
            lineNote = QStringLiteral("no settings dialog is open");
        host.closeSettingsPage();
        return true;
    // Listed one by one without a default, so that the compiler can warn of an action added to the
    // enum and forgotten here. All of these end in the error after the switch.
    case A::None:
    case A::ExpectAttach:
    case A::ExpectPageHint:
    case A::ExpectOverlayCount:
    case A::ExpectOverlay:
    case A::ExpectOverlaySize:
    case A::ExpectShownCount:
    case A::ExpectShown:
    case A::ExpectShownOnCount:
    case A::ExpectShownOn:
    case A::ExpectDescription:
    case A::ExpectButton:
    case A::ExpectSetting:
    case A::ExpectLeaks:
    case A::ExpectRefusedCalls:
    case A::ExpectCalls:
        break;
    }
    *problem = QStringLiteral("cannot carry out '%1'").arg(command.text);
    return false;
}

// Compares text with text: expected is the line's own words, and found is written in the same
// words and order with the real state put in. For `expect button chats absent` on a window that
// has a button, found is "button chats present" and the result is false. A change in the wording
// of found would therefore make expectations fail.
bool ScenarioPlayer::check(const ScenarioCommand& command, QString* expected, QString* found)
{
    using A = ScenarioAction;
    const QStringList& args = command.args;
    *expected = quotedWords(args);
    // The window that an expectation of a button names: false, with what was
    // found, when it is not there.
    HWND handle = nullptr;
    QString prefix;
    // On success it also fills handle and prefix, which the cases use right after it, so it must
    // run before either is read.
    auto windowThere = [&] {
        HostWindowName window;
        parseWindowName(args.at(1), &window);
        handle = host.windowHandle(window);
        prefix = args.at(0) + QLatin1Char(' ') + args.at(1) + QLatin1Char(' ');
        // The host's handle is not enough: the simulated Windows must still have the window as
        // well.
        if (handle && winsim::isWindow(handle))
            return true;
        *found = QStringLiteral("no %1 window").arg(args.at(1));
        return false;
    };
    // Every action has its case: a new expectation that is not checked here
    // does not build.
    switch (command.action) {
    case A::ExpectAttach:
        *found = QStringLiteral("attach %1").arg(host.lastAttachResult() ? "true" : "false");
        break;
    case A::ExpectOverlayCount:
    case A::ExpectOverlay:
        if (!windowThere())
            return false;
        *found = prefix + overlayState(handle);
        break;
    case A::ExpectShownCount:
    case A::ExpectShown:
        if (!windowThere())
            return false;
        *found = prefix + shownOverlayState(handle);
        break;
    case A::ExpectShownOnCount:
    case A::ExpectShownOn:
        if (!windowThere())
            return false;
        // Lengthens the prefix windowThere has just made, so that found has the words "on MONITOR"
        // where the line has them.
        prefix += QStringLiteral("on %1 ").arg(args.at(3));
        *found = winsim::isMonitor(args.at(3).toStdString())
                     ? prefix + shownOverlayState(handle, args.at(3))
                     : QStringLiteral("no monitor named %1").arg(args.at(3));
        break;
    // An overlay of 32 by 20 is found as 32, and a window without one as "none".
    case A::ExpectOverlaySize: {
        if (!windowThere())
            return false;
        // Its larger side: a picture of another shape is brought down to
        // fit the size, its shape kept.
        const auto overlay = winsim::overlay(handle);
        *found = prefix + (overlay ? QString::number(std::max(overlay->width, overlay->height))
                                   : QStringLiteral("none"));
        break;
    }
    case A::ExpectDescription: {
        if (!windowThere())
            return false;
        // The description goes through quotedWords just as the line's words did, so one that needs
        // quotes gets them on both sides and compares equal.
        const auto description = winsim::overlayDescription(handle);
        *found = prefix + (description ? quotedWords({QString::fromStdWString(*description)})
                                       : QStringLiteral("none"));
        break;
    }
    case A::ExpectButton:
        // A window that does not exist is not the same as one whose button is absent: `absent`
        // fails too when the window is closed.
        if (!windowThere())
            return false;
        *found = prefix + (winsim::hasButton(handle) ? "present" : "absent");
        break;
    case A::ExpectSetting: {
        // Reads the stored settings and not what the plugin shows at the moment. Any word but
        // "showcount" stands for the contact list setting.
        const bool count = args.at(1) == QLatin1String("showcount");
        *found = QStringLiteral("setting %1 %2")
                     .arg(args.at(1),
                          (count ? host.storedShowCount() : host.storedShowContactList()) ? "true" : "false");
        break;
    }
    case A::ExpectPageHint: {
        // Has three answers: without a settings page there is no value, and the expectation fails
        // whether it asks for shown or hidden.
        const std::optional<bool> shown = host.pageHintShown();
        *found = shown ? QStringLiteral("page-hint %1").arg(*shown ? "shown" : "hidden")
                       : QStringLiteral("no settings page");
        break;
    }
    case A::ExpectLeaks: {
        // No bitmap outlives the icon made of it. An attached dokk keeps the
        // native icons of the badges it showed, at most 32, and no other: an
        // icon never handed to the shell is one it lost. A detached dokk
        // leaves none.
        const int bitmaps = winsim::liveBitmaps(), icons = winsim::liveIcons();
        // After detach no icon is excused, so badges is 0 and every live icon becomes a stray.
        // With 5 icons alive, 4 of them given to the shell, an attached dokk has 1 stray and a
        // detached one has 5.
        const int badges = host.isAttached() ? winsim::liveIconsGivenToTheShell() : 0;
        const int strays = icons - badges, badgesBeyond = badges - 32;
        // Nor does a screen's device context outlive its use; shcore.dll,
        // loaded on Windows 8.1 for the monitors' DPI, is freed at detach.
        const int contexts = winsim::liveScreenContexts(), libraries = winsim::loadedLibraries();
        // An upper limit and not an exact number: an attached dokk that has loaded no library
        // passes as well. Above the limit the message gives the full count, so 2 loads while
        // attached read as 2 and not as 1.
        const int keptLibraries = host.isAttached() ? 1 : 0;
        // Every kind of leak is collected before the answer is made, so one failed line names them
        // all.
        QStringList leaked;
        if (bitmaps)
            leaked << QStringLiteral("%1 bitmap(s) alive").arg(bitmaps);
        if (strays)
            leaked << (host.isAttached() ? QStringLiteral("%1 icon(s) alive that no badge showed").arg(strays)
                                         : QStringLiteral("%1 icon(s) alive after detach").arg(strays));
        if (badgesBeyond > 0)
            leaked << QStringLiteral("%1 badge icon(s) alive, 32 at most").arg(badges);
        if (contexts)
            leaked << QStringLiteral("%1 screen device context(s) alive").arg(contexts);
        if (libraries > keptLibraries)
            leaked << QStringLiteral("%1 library load(s) alive").arg(libraries);
        *found = leaked.isEmpty() ? QStringLiteral("leaks none") : leaked.join(QLatin1String(", "));
        break;
    }
    case A::ExpectRefusedCalls:
    case A::ExpectCalls: {
        // Counted from what the simulated Windows recorded, not from what
        // dokk says it did.
        const std::string function = args.at(1).toStdString();
        const bool refused = command.action == A::ExpectRefusedCalls;
        // lineCalls still belongs to the last action, so several `expect` lines in a row count the
        // same calls. A call is refused when its result is below 0, as a failed HRESULT is. With
        // three calls of a function and one of them refused, `calls` finds 3 and `refused` finds
        // 1.
        const auto calls = std::count_if(lineCalls.begin(), lineCalls.end(), [&](const winsim::Call& call) {
            return call.function == function && (!refused || call.result < 0);
        });
        *found = QStringLiteral("calls %1 %2%3").arg(args.at(1), refused ? "refused " : "").arg(calls);
        break;
    }
    // play sends no action here, as isExpectation parts the two kinds first. Only a direct call of
    // check with an action gets this answer.
    case A::None:
    case A::Profile:
    case A::Windows:
    case A::WindowsBuild:
    case A::Fail:
    case A::Attach:
    case A::Detach:
    case A::Unload:
    case A::Open:
    case A::OpenHidden:
    case A::Close:
    case A::ContactList:
    case A::ContactListHidden:
    case A::Show:
    case A::Hide:
    case A::Layers:
    case A::Alert:
    case A::Activate:
    case A::CloseTab:
    case A::ShowContactList:
    case A::ShowCount:
    case A::Explorer:
    case A::Taskbar:
    case A::Regedit:
    case A::Scale:
    case A::Monitor:
    case A::Move:
    case A::MoveToMonitor:
    case A::DesktopMove:
    case A::DesktopSwitch:
    case A::Minimize:
    case A::Restore:
    case A::Elevated:
    case A::MessageIcon:
    case A::SettingsOpen:
    case A::SettingsClose:
        *found = QStringLiteral("nothing that can be checked");
        break;
    }
    return *expected == *found;
}
