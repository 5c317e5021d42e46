#include "host/scenarioplayer.h"

#include "host/taskbarview.h"

ScenarioPlayer::ScenarioPlayer(PluginHost& host, QTextStream& out, QTextStream& err, const QString& fileName,
                               bool quiet)
    : host(host), out(out), err(err), fileName(fileName), quiet(quiet),
      trace([this](std::uintptr_t handle) { return windowName(handle); })
{
}

QString ScenarioPlayer::windowName(std::uintptr_t handle) const
{
    if (!handle)
        return QStringLiteral("no window");
    for (HostWindowName name :
         {HostWindowName::Common, HostWindowName::Chats, HostWindowName::Confs, HostWindowName::ContactList})
        if (reinterpret_cast<std::uintptr_t>(host.windowHandle(name)) == handle)
            return windowWord(name);
    const std::string title = winsim::windowTitle(reinterpret_cast<HWND>(handle));
    return title.empty() ? QStringLiteral("a window that is gone") : QString::fromStdString(title);
}

void ScenarioPlayer::start()
{
    trace.dropCalls();
}

void ScenarioPlayer::report(const ScenarioCommand& command, const QString& message)
{
    // The two streams may share a terminal: what was played comes first.
    out.flush();
    err << QStringLiteral("%1:%2: %3").arg(fileName).arg(command.line).arg(message) << '\n';
    err.flush();
}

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

QString ScenarioPlayer::noteOn(const ScenarioCommand& command, BadgesSet badges) const
{
    if (!isOneOf(command.verb,
                 {"open", "close", "explorer", "contactlist", "layers", "alert", "activate", "closetab"}))
        return QString();
    if (!host.isAttached())
        return QStringLiteral("dokk is not attached, so it is not told of this");
    // An alert that put a badge on no window: dokk asked for none, or for one
    // on no window at all. What the host knows of its windows says why; which
    // window takes which tab is dokk's to decide, not the host's.
    if (command.verb != QLatin1String("alert") || badges.onAWindow || (badges.anyCall && !badges.onNoWindow))
        return QString();
    bool anyOpen = false;
    for (HostWindowName window : {HostWindowName::Common, HostWindowName::Chats, HostWindowName::Confs}) {
        if (!host.windowHandle(window))
            continue;
        anyOpen = true;
        if (!host.pluginKnowsWindow(window))
            return QStringLiteral(
                       "the %1 window opened while dokk was not attached, so dokk does not know it")
                .arg(windowWord(window));
    }
    if (!anyOpen)
        return QStringLiteral("no chat window is open, so no button shows this alert");
    return QStringLiteral("no open window that dokk knows takes this tab, so no button shows it");
}

bool ScenarioPlayer::play(const ScenarioCommand& command)
{
    if (command.verb.isEmpty() || stopped)
        return !stopped;
    if (!quiet)
        out << QStringLiteral("%1  %2").arg(command.line, 4).arg(command.text) << '\n';
    if (command.verb == QLatin1String("expect")) {
        QString expected, found;
        if (!check(command, &expected, &found)) {
            ++failures;
            report(command, QStringLiteral("expected %1, found %2").arg(expected, found));
        }
        return true;
    }
    QString problem;
    const bool done = perform(command, &problem);
    const BadgesSet badges = quiet ? BadgesSet() : badgesSet();
    const QStringList calls = trace.takeNewCalls();
    if (!quiet) {
        for (const QString& call : calls)
            out << "        " << call << '\n';
        if (const QString note = done ? noteOn(command, badges) : QString(); !note.isEmpty())
            out << "        note: " << note << '\n';
    }
    if (!done) {
        report(command, QStringLiteral("error: ") + problem);
        stopped = true;
    }
    return done;
}

ScenarioPlayer::Outcome ScenarioPlayer::outcome() const
{
    if (stopped)
        return Outcome::Error;
    return failures ? Outcome::ExpectFailed : Outcome::Passed;
}

bool ScenarioPlayer::perform(const ScenarioCommand& command, QString* problem)
{
    const QString& verb = command.verb;
    const QStringList& args = command.args;
    const bool needsPlugin = verb == QLatin1String("attach") || verb == QLatin1String("detach") ||
                             verb == QLatin1String("showcl") || verb == QLatin1String("showcount") ||
                             verb == QLatin1String("unload");
    if (needsPlugin && !host.isLoaded()) {
        *problem = QStringLiteral("the plugin has been unloaded");
        return false;
    }
    HostWindowName window;
    quint8 type;
    if (verb == QLatin1String("profile")) {
        host.setProfile(args.at(0));
    } else if (verb == QLatin1String("windows")) {
        int version = 0;
        winsim::parseWindowsVersion(args.at(0).toStdString(), &version);
        winsim::setWindowsVersion(version);
    } else if (verb == QLatin1String("fail")) {
        winsim::Failure kind;
        winsim::parseFailure(args.at(0).toStdString(), &kind);
        winsim::failNext(kind);
    } else if (verb == QLatin1String("attach")) {
        const bool attached = host.attach();
        if (!quiet)
            out << "        attach -> " << (attached ? "true" : "false") << '\n';
    } else if (verb == QLatin1String("open") && parseWindowName(args.at(0), &window)) {
        host.openWindow(window);
    } else if (verb == QLatin1String("close") && parseWindowName(args.at(0), &window)) {
        host.closeWindow(window);
    } else if (verb == QLatin1String("contactlist")) {
        host.loadContactList();
    } else if (verb == QLatin1String("layers")) {
        host.initializeLayers();
    } else if ((verb == QLatin1String("alert") || verb == QLatin1String("activate") ||
                verb == QLatin1String("closetab")) &&
               parseItemType(args.at(0), &type)) {
        const auto event = verb == QLatin1String("alert")      ? PluginHost::TabEvent::Alert
                           : verb == QLatin1String("activate") ? PluginHost::TabEvent::Activated
                                                               : PluginHost::TabEvent::Closed;
        host.tabEvent(event, type, args.at(1), args.at(2), args.at(3));
    } else if (verb == QLatin1String("showcl")) {
        host.setShowContactList(args.at(0) == QLatin1String("on"));
    } else if (verb == QLatin1String("showcount")) {
        host.setShowCount(args.at(0) == QLatin1String("on"));
    } else if (verb == QLatin1String("explorer")) {
        QStringList names;
        for (HWND window : host.restartExplorer())
            names << windowName(reinterpret_cast<std::uintptr_t>(window));
        if (!quiet)
            out << "        Explorer: every button made anew, \"TaskbarButtonCreated\" sent to "
                << (names.isEmpty() ? QStringLiteral("no window") : names.join(QLatin1String(", "))) << '\n';
    } else if (verb == QLatin1String("scale")) {
        winsim::setDisplayScale(args.at(0).toInt());
    } else if (verb == QLatin1String("detach")) {
        host.detach();
    } else if (verb == QLatin1String("unload")) {
        host.unload();
    } else {
        *problem = QStringLiteral("cannot carry out '%1'").arg(command.text);
        return false;
    }
    return true;
}

bool ScenarioPlayer::check(const ScenarioCommand& command, QString* expected, QString* found)
{
    const QString& what = command.args.at(0);
    *expected = quotedWords(command.args);
    if (what == QLatin1String("attach")) {
        *found = QStringLiteral("attach %1").arg(host.lastAttachResult() ? "true" : "false");
    } else if (isOneOf(what, {"overlay", "button", "overlay-size", "description"})) {
        HostWindowName window;
        parseWindowName(command.args.at(1), &window);
        const HWND handle = host.windowHandle(window);
        const QString prefix = what + QLatin1Char(' ') + command.args.at(1) + QLatin1Char(' ');
        if (!handle || !winsim::isWindow(handle)) {
            *found = QStringLiteral("no %1 window").arg(command.args.at(1));
        } else if (what == QLatin1String("overlay")) {
            *found = prefix + overlayState(handle);
        } else if (what == QLatin1String("overlay-size")) {
            const auto overlay = winsim::overlay(handle);
            *found = prefix + (overlay ? QString::number(overlay->width) : QStringLiteral("none"));
        } else if (what == QLatin1String("description")) {
            const auto description = winsim::overlayDescription(handle);
            *found = prefix + (description ? quotedWords({QString::fromStdWString(*description)})
                                           : QStringLiteral("none"));
        } else {
            *found = prefix + (winsim::hasButton(handle) ? "present" : "absent");
        }
    } else if (what == QLatin1String("setting")) {
        const bool count = command.args.at(1) == QLatin1String("showcount");
        *found = QStringLiteral("setting %1 %2")
                     .arg(command.args.at(1),
                          (count ? host.storedShowCount() : host.storedShowContactList()) ? "true" : "false");
    } else {
        const int bitmaps = winsim::liveBitmaps(), icons = winsim::liveIcons();
        *found = bitmaps || icons
                     ? QStringLiteral("%1 bitmap(s) and %2 icon(s) alive").arg(bitmaps).arg(icons)
                     : QStringLiteral("leaks none");
    }
    return *expected == *found;
}
