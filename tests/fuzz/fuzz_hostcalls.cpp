// SPDX-License-Identifier: MIT

// A libFuzzer target that plays its input on the real module as a host would,
// and as a faulty host might. The input is scenario text: every dokk-host
// command, plus what a careless host does (raw events with any id or argument,
// duplicated ids, settings page calls in any order, floods of tabs, very long
// texts, reloading the module). Lines that make no sense are skipped.
//
// After every line: no bitmap is alive in the simulated Windows, no icon
// beyond those an attached plugin keeps (none once it is detached), no call
// reached it with a handle that had been freed, no shell call named no
// window, the simulated shell did with dokk's calls what the fuzzer's own
// writing of Windows says (tests/fuzz/shellmodel.h), and every taskbar button
// shows what the rules oracle (host/rulesoracle.h) says it must.

#include "tests/fuzz/faultyverbs.h"
#include "tests/fuzz/fuzzdictionary.h"
#include "tests/fuzz/modelevents.h"
#include "tests/fuzz/shellmodel.h"

#include "tests/testiconengines.h"

#include "host/messenger.h"
#include "host/quietwarning.h"
#include "host/rulesoracle.h"
#include "host/scenario.h"
#include "host/scenarioplayer.h"
#include "host/taskbarview.h"
#include "platform/winsim.h"
#include "sdk/eventhandler.h"
#include "sdk/hostevent.h"
#include "sdk/plugininterface.h"

#include "host/explorersettings.h"
#include "host/hostpluginsystem.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <iterator>
#include <map>
#include <optional>
#include <set>

using kavor_sdk_0_2::EventHandler;

namespace {

constexpr int kEventCount = model::eventCount;

QString eventNamed(int event)
{
    return QString::fromLatin1(model::events[event].name);
}

QString pluginPath()
{
    return QString::fromLocal8Bit(DOKK_FUZZ_PLUGIN);
}

// The event a plugin takes an id for: the first, in subscription order, it
// was given that id for.
const model::Event* eventOf(const HostPluginSystem& system, quint16 id)
{
    std::array<int, model::eventCount> ids;
    ids.fill(-1);
    for (const auto& subscription : system.subscriptions())
        for (int row = 0; row < model::eventCount; ++row)
            if (subscription.eventName == QLatin1String(model::events[row].name))
                ids[row] = subscription.id;
    for (int row = 0; row < model::eventCount; ++row)
        if (ids[row] == id)
            return &model::events[row];
    return nullptr;
}

// The host's window that an event of the fuzzer's table tells of: the one
// whose created or deleted event has that name in the host's own table.
HostWindowName windowToldOfBy(const model::Event& event)
{
    for (const HostWindow& window : hostWindows)
        if (window.tabbed && (qstrcmp(hostevents::name(window.tabbed->created), event.name) == 0 ||
                              qstrcmp(hostevents::name(window.tabbed->deleted), event.name) == 0))
            return window.name;
    std::fprintf(stderr, "the fuzzer's event %s tells of no window in host/hostwindows.h\n", event.name);
    std::abort();
}

bool sameBitmap(const winsim::Bitmap& a, const winsim::Bitmap& b)
{
    return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel && a.bits == b.bits;
}

bool sameOverlay(const std::optional<winsim::IconImage>& a, const std::optional<winsim::IconImage>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->width == b->width && a->height == b->height && sameBitmap(a->mask, b->mask) &&
           bool(a->color) == bool(b->color) && (!a->color || sameBitmap(*a->color, *b->color));
}

// Events a plugin cannot tell apart by their argument: the same kind, or a
// handle that the rows which read nothing ignore.
bool sameConvention(model::Takes a, model::Takes b)
{
    auto noPointer = [](model::Takes takes) {
        return takes == model::Takes::Nothing || takes == model::Takes::Handle;
    };
    return a == b || (noPointer(a) && noPointer(b));
}

int number(const QStringList& args, int index, int fallback = 0)
{
    bool ok = false;
    const int value = args.value(index).toInt(&ok, 0);
    return ok ? value : fallback;
}

QString settingsFolder; // the simulated user's, emptied for every input

// The icons a host may hand out for "message" (hosticon NAME).
enum class HostIcon { Own, None, NoPixmap, Opaque, Large, Tall };
constexpr HostIcon kHostIcons[] = {HostIcon::Own,    HostIcon::None,  HostIcon::NoPixmap,
                                   HostIcon::Opaque, HostIcon::Large, HostIcon::Tall};

const char* iconName(HostIcon icon)
{
    switch (icon) {
    case HostIcon::Own:
        return "own";
    case HostIcon::None:
        return "none";
    case HostIcon::NoPixmap:
        return "nopixmap";
    case HostIcon::Opaque:
        return "opaque";
    case HostIcon::Large:
        return "large";
    case HostIcon::Tall:
        return "tall";
    }
    return "";
}

QIcon makeIcon(HostIcon icon)
{
    switch (icon) {
    case HostIcon::Opaque: {
        QPixmap opaque(32, 32);
        opaque.fill(Qt::darkCyan);
        return QIcon(opaque);
    }
    case HostIcon::NoPixmap:
        return QIcon(new NoPictureEngine);
    case HostIcon::Large:
        return QIcon(new PaintsLargeEngine);
    case HostIcon::Tall:
        return QIcon(new PaintsTallEngine);
    case HostIcon::Own:
    case HostIcon::None:
        break;
    }
    return QIcon();
}

// What a badge of the host's icon must show at `size` px, written from the
// rule (the icon's picture at that size, brought down to fit it with its
// shape kept when the icon paints more), not from the conversion's code: the
// host's own picture; a plain one of the colour the icon paints; none for an
// icon without a picture, which leaves the badge undrawn.
QImage messagePicture(HostIcon icon, int size)
{
    auto plain = [](int width, int height, Qt::GlobalColor colour) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(QColor(colour).rgba());
        return image;
    };
    switch (icon) {
    case HostIcon::Own:
        return HostPluginSystem::messagePicture(size);
    case HostIcon::Opaque: // a 32 px picture, smaller at a smaller size
        return plain(size, size, Qt::darkCyan);
    case HostIcon::Large: // 48x48 whatever it is asked
        return plain(size, size, Qt::darkRed);
    case HostIcon::Tall: // as wide as asked, 48 tall: as wide as size is to 48, rounded down
        return plain(size * size / 48, size, Qt::darkGreen);
    case HostIcon::None:
    case HostIcon::NoPixmap:
        break;
    }
    return QImage();
}

// The windows the host delivered WM_DPICHANGED to, as dokk's filter sees
// them: held to the shell model's rule of who hears a new scaling.
class DpiChangeWatch : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, long*) override
    {
        // The faulty host hands other kinds and none at all too.
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg && eventType == "windows_generic_MSG" && msg->message == WM_DPICHANGED)
            heard.insert(msg->hwnd);
        return false;
    }
    std::set<HWND> heard;
};

class FaultyHost
{
public:
    // One host for the whole process, with the module loaded once; each input
    // starts it afresh.
    FaultyHost() : host(&system, true), player(host, sink, sink, QStringLiteral("fuzz input"), true)
    {
        QString error;
        if (!host.load(pluginPath(), &error))
            fail(error);
        system.setDeliveryObserver([this](EventHandler* to, const kavor_sdk_0_2::HostEvent& event) {
            if (to == handler())
                tellModel(event);
        });
        qApp->installNativeEventFilter(&dpiChanges);
    }

    void startInput()
    {
        // Every input starts with a user who never saved a thing, so that a
        // finding replays alone.
        QDir(settingsFolder).removeRecursively();
        QDir().mkpath(settingsFolder);
        options.clear();
        pageOptions.reset();
        hostProfile.clear();
        windowsVersion = 0xc0;
        hiddenDpiFunction = false;
        registryWritten.clear();
        pendingTaskbarFailures = pendingHrInitFailures = 0;
        attachWanted = lastAttachWanted = false;
        system.setMessageIcon(QIcon(), false);
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, false);
        closedWindows.clear();
        QString error;
        if (!host.restart(&error))
            fail(error);
        delete page.data();
        floodDone = false;
        iconMade = false;
        shell.reset();
        books.clear();
        oracle.reset();
        attachedNow = false;
        messageIcon = HostIcon::Own;
        pluginProfile.clear();
        knownWindows.clear();
        reentered = letGo = attachedSince = false;
        deletedHandler = nullptr;
        lastTab = {34, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}};
    }

    // Once the host has called back into dokk, the rules say nothing more of
    // the input: the host's own word is taken then.
    bool isAttached() const { return reentered ? attachedSince : attachedNow; }

    void endInput()
    {
        // The host closes: its plugin object goes, as at the end of a session.
        if (QObject* object = host.pluginObject())
            delete object;
        detached();
        delete page.data();
        closeDialog();
    }

    // The host's settings dialog goes, and with it the pages it took, before
    // their code can leave with the module.
    void closeDialog()
    {
        if (page && page->parent() == &dialog)
            pageOptions.reset();
        qDeleteAll(dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    }

    void play(const QStringList& words)
    {
        ScenarioCommand command;
        command.verb = words.first();
        command.args = words.mid(1);
        command.text = words.join(QLatin1Char(' '));
        lineMark = winsim::calls().size();
        dpiChanges.heard.clear();
        remade = explorerRead = windowsSet = false;
        madeShown = true;
        firstShown = nullptr;
        const faulty::Verb* own = faulty::find(command.verb);
        if (own) {
            faultyAction(command);
        } else if (checkScenarioCommand(&command).isEmpty()) {
            // The faulty host's own page lines keep pages across lines as
            // they please; a dialog of the player's beside them would be a
            // second page dokk is not told of.
            if (command.action == ScenarioAction::SettingsOpen ||
                command.action == ScenarioAction::SettingsClose)
                return;
            QString ignored;
            if (isExpectation(command.action)) {
                checkExpectation(command);
            } else {
                beforePerform(command);
                // A command the player refuses (the plugin unloaded) did nothing.
                if (player.perform(command, &ignored))
                    tellModel(command);
            }
        }
        // Only the settings page writes the store.
        if (command.action == ScenarioAction::ShowContactList ||
            command.action == ScenarioAction::ShowCount || (own && own->action == faulty::Action::Page))
            checkStore(command.text);
    }

    // What the input says before a command is played: the Windows version and
    // the failures it set, what the settings page saves, what attach must say.
    void beforePerform(const ScenarioCommand& command)
    {
        using A = ScenarioAction;
        const QString word = command.args.value(0);
        switch (command.action) {
        case A::Windows:
        case A::WindowsBuild: {
            // "windows 10|11 BUILD" names the build; a version alone is its own.
            DWORD build = 0;
            winsim::parseWindowsVersion(word.toStdString(), &windowsVersion, &build);
            if (command.action == A::WindowsBuild)
                build = command.args.value(1).toUInt();
            shell.versionChanged(windowsVersion, build, writtenValues());
            explorerRead = windowsSet = true;
            break;
        }
        case A::Open:
        case A::OpenHidden:
        case A::ContactList:
        case A::ContactListHidden:
        case A::Show: {
            // A window the line makes is shown at once unless it says hidden;
            // one made hidden before is shown now, for the first time.
            madeShown = command.action != A::OpenHidden && command.action != A::ContactListHidden;
            HostWindowName name = HostWindowName::ContactList;
            if (command.action == A::Open || command.action == A::OpenHidden || command.action == A::Show)
                parseWindowName(word, &name);
            const HWND handle = host.windowHandle(name);
            firstShown = madeShown && handle && !shell.isShown(handle) ? handle : nullptr;
            break;
        }
        case A::Taskbar:
            // What the line writes in the registry, by the host's own table.
            for (const TaskbarSetting& row : taskbarSettings)
                for (const TaskbarSettingChoice& choice : row.choices) {
                    if (word != QLatin1String(row.word) || !choice.word ||
                        command.args.value(1) != QLatin1String(choice.word))
                        continue;
                    registryWritten[QString::fromWCharArray(choice.otherName ? choice.otherName : row.name)] =
                        long(choice.value);
                    if (row.switchedOn && !choice.otherName)
                        registryWritten[QString::fromWCharArray(row.switchedOn)] = 1;
                }
            break;
        case A::Regedit:
            // Written without a broadcast: Explorer reads it at its next start.
            if (command.args.value(1) == QLatin1String("absent"))
                registryWritten.erase(word);
            else
                registryWritten[word] = long(command.args.value(1).toUInt());
            break;
        case A::Fail:
            pendingTaskbarFailures += word == QLatin1String("taskbar");
            pendingHrInitFailures += word == QLatin1String("hrinit");
            break;
        case A::Attach:
            attachWanted = expectedAttach();
            // Past the version check, attach makes the icon the host may ask for.
            iconMade = iconMade || (host.isLoaded() && windowsVersion >= 0x90);
            break;
        case A::ShowContactList:
        case A::ShowCount:
            if (!host.isLoaded())
                break;
            // The host's round trip: a page made (replacing one held), its box
            // clicked, stored, destroyed.
            pageMade();
            (command.action == A::ShowContactList ? pageOptions->second.contactList
                                                  : pageOptions->second.count) = word == QLatin1String("on");
            pageSaved();
            pageOptions.reset();
            // A page the host's dialog took stays there, but the plugin holds
            // it no more: the round trip's page replaced it.
            page = nullptr;
            break;
        case A::Unload:
            closeDialog();
            pageOptions.reset();
            iconMade = false;
            break;
        case A::Profile:
            // Told before the plugin can call the host: a re-entrant page
            // round trip saves for this profile.
            pluginProfile = hostProfile = command.args.value(0);
            break;
        case A::Alert:
        case A::Activate:
        case A::CloseTab: // the tab a re-entrant read reads
            parseItemType(word, &lastTab.first);
            lastTab.second = command.args.mid(1);
            break;
        default:
            break; // the rest says nothing the model needs beforehand
        }
    }

    // An `expect` line holds wherever the rules say it must: when the model
    // agrees with what it expects, the simulated Windows must show it.
    void checkExpectation(const ScenarioCommand& command)
    {
        if (reentered)
            return;
        QString expected, found;
        if (player.check(command, &expected, &found))
            return;
        const QStringList& args = command.args;
        bool modelAgrees = false;
        if (command.action == ScenarioAction::ExpectAttach) {
            modelAgrees = (args.value(1) == QLatin1String("true")) == lastAttachWanted;
        } else if (command.action == ScenarioAction::ExpectSetting) {
            // dokk-host reads the store of the profile it last named, which
            // a reloaded plugin object may not have been told.
            const bool count = args.value(1) == QLatin1String("showcount");
            const Options stored = optionsOf(hostProfile);
            modelAgrees =
                (args.value(2) == QLatin1String("true")) == (count ? stored.count : stored.contactList);
        }
        if (!modelAgrees)
            return; // the input's own expectation was wrong, not the plugin
        std::fprintf(stderr, "\"%s\" does not hold: found %s\n", qPrintable(command.text), qPrintable(found));
        std::abort();
    }

    // The simulated Windows after a line: what its shell did with dokk's
    // calls, and what every button shows against the rules.
    void compareWithRules(const QString& line)
    {
        syncWindows();
        if (reentered) {
            checkNothingHalfMade(line);
            lineMark = winsim::calls().size();
            return;
        }
        // The shell takes the calls dokk made, as the fuzzer's writing of
        // Windows says; a call Windows refused (a window or an icon it does
        // not know) changes nothing. No tab that no open window holds and no
        // contact list without a window asks for a call on no window.
        const auto& calls = winsim::calls();
        // DOKK_FUZZ_TRACE follows a finding call by call too.
        static const bool traced = qEnvironmentVariableIsSet("DOKK_FUZZ_TRACE");
        for (std::size_t i = std::min(lineMark, calls.size()); traced && i < calls.size(); ++i) {
            std::fprintf(stderr, "  call %s", calls[i].function.c_str());
            for (std::uintptr_t arg : calls[i].args)
                std::fprintf(stderr, " 0x%llx", static_cast<unsigned long long>(arg));
            std::fprintf(stderr, " -> %lld %s\n", static_cast<long long>(calls[i].result),
                         calls[i].text.c_str());
        }
        for (std::size_t i = std::min(lineMark, calls.size()); i < calls.size(); ++i) {
            const auto& call = calls[i];
            const bool overlay = call.function == "SetOverlayIcon";
            if (!overlay && call.function != "AddTab" && call.function != "DeleteTab")
                continue;
            const HWND window = reinterpret_cast<HWND>(call.args.at(0));
            if (!window) {
                std::fprintf(stderr, "after \"%s\": %s on no window\n", qPrintable(line),
                             call.function.c_str());
                std::abort();
            }
            if (call.result < 0)
                continue;
            if (overlay)
                shell.setOverlay(window, call.args.at(1) != 0);
            else
                shell.setButton(window, call.function == "AddTab");
        }
        const std::vector<winsim::Call> lineCalls(
            calls.begin() + std::ptrdiff_t(std::min(lineMark, calls.size())), calls.end());
        lineMark = calls.size();
        // Every window has the button and the overlay the shell says.
        for (HWND window : knownWindows) {
            const bool button = winsim::hasButton(window), entry = winsim::overlay(window).has_value();
            if (button == shell.hasButton(window) && entry == shell.hasEntry(window))
                continue;
            std::fprintf(
                stderr,
                "after \"%s\": window \"%s\" has %s and %s; Windows with dokk's calls gives %s and %s\n",
                qPrintable(line), winsim::windowTitle(window).c_str(), button ? "a button" : "no button",
                entry ? "an overlay" : "no overlay", shell.hasButton(window) ? "a button" : "no button",
                shell.hasEntry(window) ? "an overlay" : "no overlay");
            std::abort();
        }
        compareTaskbar(line);
        // What every button shows, by the rules; DOKK_FUZZ_RULES=0 leaves it
        // out of a run that follows another fault (docs/fuzzing.md).
        static const bool rulesChecked = qEnvironmentVariable("DOKK_FUZZ_RULES") != QLatin1String("0");
        if (!rulesChecked)
            return;
        RulesOracle::Host truth;
        truth.books = &books;
        truth.attached = attachedNow;
        truth.counting = storedCount();
        truth.showContactList = storedOption();
        truth.language = QLocale();
        const HostIcon icon = messageIcon;
        truth.messagePicture = [icon](int size) { return messagePicture(icon, size); };
        truth.dpiFunctionMissing = hiddenDpiFunction;
        truth.buttonsRemade = remade;
        truth.explorerRead = explorerRead;
        truth.windowsSet = windowsSet;
        truth.calls = lineCalls;
        const QStringList wrong = oracle.check(truth);
        if (wrong.isEmpty())
            return;
        std::fprintf(stderr, "after \"%s\": %s\n", qPrintable(line),
                     qPrintable(wrong.join(QStringLiteral("; "))));
        std::abort();
    }

    // The buttons the user sees, each standing for the windows the shell
    // model says and showing the overlay last set on one of them that none
    // has cleared.
    void compareTaskbar(const QString& line) const
    {
        const std::vector<winsim::Taskbar> taskbars = winsim::taskbars();
        std::vector<std::string> monitors;
        for (const winsim::Taskbar& taskbar : taskbars)
            monitors.push_back(taskbar.monitor);
        if (monitors != shell.taskbars()) {
            std::fprintf(stderr, "after \"%s\": %zu taskbar(s); the shell model says %zu\n", qPrintable(line),
                         monitors.size(), shell.taskbars().size());
            std::abort();
        }
        for (const winsim::Taskbar& taskbar : taskbars) {
            const std::vector<winsim::Button>& found = taskbar.buttons;
            const std::vector<ShellModel::Button> wanted = shell.buttonsOn(taskbar.monitor);
            bool same = found.size() == wanted.size();
            for (std::size_t i = 0; same && i < found.size(); ++i)
                same = found[i].windows == wanted[i].windows;
            if (!same) {
                auto titles = [](const std::vector<HWND>& windows) {
                    QStringList names;
                    for (HWND window : windows)
                        names << QString::fromStdString(winsim::windowTitle(window));
                    return names.join(QStringLiteral(" + "));
                };
                QStringList foundText, wantedText;
                for (const auto& button : found)
                    foundText << titles(button.windows);
                for (const auto& button : wanted)
                    wantedText << titles(button.windows);
                std::fprintf(stderr,
                             "after \"%s\": the taskbar of %s has the buttons [%s]; the rules say [%s]\n",
                             qPrintable(line), taskbar.monitor.c_str(),
                             qPrintable(foundText.join(QStringLiteral(", "))),
                             qPrintable(wantedText.join(QStringLiteral(", "))));
                std::abort();
            }
            for (HWND window : knownWindows) {
                const auto button = shell.buttonOf(window, taskbar.monitor);
                const HWND top = button ? button->shows : nullptr;
                const auto overlay = winsim::shownOverlay(window, taskbar.monitor);
                const auto description = winsim::shownOverlayDescription(window, taskbar.monitor);
                if (sameOverlay(overlay, top ? winsim::overlay(top) : std::nullopt) &&
                    description == (top ? winsim::overlayDescription(top) : std::nullopt))
                    continue;
                std::fprintf(stderr,
                             "after \"%s\": the button carrying window \"%s\" on the taskbar of %s shows %s; "
                             "Windows shows %s\n",
                             qPrintable(line), winsim::windowTitle(window).c_str(), taskbar.monitor.c_str(),
                             qPrintable(overlayState(overlay, description)),
                             top ? qPrintable(QStringLiteral("the overlay of \"%1\"")
                                                  .arg(QString::fromStdString(winsim::windowTitle(top))))
                                 : "none");
                std::abort();
            }
        }
    }

private:
    // The options as this input set them, per profile: never read from the
    // store the plugin writes, so that a page saving the wrong thing shows.
    struct Options
    {
        bool contactList = true; // shown unless stored off
        bool count = false;      // off unless stored on
    };
    // Profiles are kept apart by the folder their settings live in: names
    // that differ only in how they spell that path ("a" and "a/") share it.
    static QString storeFolder(const QString& profile)
    {
        return QDir::cleanPath(QStringLiteral("kavor/kavor.") + profile);
    }
    Options optionsOf(const QString& profile) const
    {
        auto found = options.find(storeFolder(profile));
        return found == options.end() ? Options() : found->second;
    }
    bool storedOption() const { return optionsOf(pluginProfile).contactList; }
    bool storedCount() const { return optionsOf(pluginProfile).count; }

    // What the store holds must be what the input's clicks saved.
    void checkStore(const QString& line) const
    {
        for (const auto& [folder, wanted] : options) {
            QSettings store(QSettings::defaultFormat(), QSettings::UserScope, folder,
                            QStringLiteral("dokksettings"));
            const bool contactList = store.value(QStringLiteral("main/showcl"), true).toBool();
            const bool count = store.value(QStringLiteral("main/showcount"), false).toBool();
            if (contactList == wanted.contactList && count == wanted.count)
                continue;
            std::fprintf(stderr,
                         "after \"%s\": profile \"%s\" has showcl %d and showcount %d stored; the clicks "
                         "saved %d and %d\n",
                         qPrintable(line), qPrintable(folder), contactList, count, wanted.contactList,
                         wanted.count);
            std::abort();
        }
    }

    // A page made now shows what is stored for the plugin's profile.
    void pageMade() { pageOptions = std::make_pair(pluginProfile, optionsOf(pluginProfile)); }
    // The page writes both of its boxes for the profile it was made for.
    void pageSaved()
    {
        if (pageOptions)
            options[storeFolder(pageOptions->first)] = pageOptions->second;
    }

    // What attach must answer, from the input alone: a loaded plugin, not
    // attached yet, on Windows 7 or later, whose taskbar object can be made.
    bool expectedAttach()
    {
        if (!host.isLoaded() || windowsVersion < 0x90 || attachedNow)
            return false;
        if (pendingTaskbarFailures > 0) {
            --pendingTaskbarFailures;
            return false;
        }
        if (pendingHrInitFailures > 0) {
            --pendingHrInitFailures;
            return false;
        }
        return true;
    }

    // An attach that held subscribed exactly the host's events of the table in
    // tests/fuzz/modelevents.h, in its order, at priority 4096, for the
    // plugin's handler.
    void checkSubscriptions() const
    {
        const auto& subscriptions = host.system().subscriptions();
        bool right = subscriptions.size() == kEventCount;
        for (int i = 0; right && i < subscriptions.size(); ++i)
            right = subscriptions.at(i).eventName == QLatin1String(model::events[i].name) &&
                    subscriptions.at(i).priority == 4096 && subscriptions.at(i).handler == handler();
        if (right)
            return;
        std::fprintf(
            stderr,
            "attach subscribed %d event(s), not the %d of tests/fuzz/modelevents.h in order at 4096\n",
            int(subscriptions.size()), kEventCount);
        std::abort();
    }

    // Windows the host made or destroyed since the last look, before anything
    // the plugin does to them is booked: a host makes a window, then tells.
    void syncWindows()
    {
        std::set<HWND> now;
        for (HWND window : winsim::windows())
            now.insert(window);
        for (HWND window : knownWindows)
            if (!now.count(window)) {
                shell.windowDestroyed(window);
                closedWindows.insert(window);
                remade = true; // its overlay gone with its button
            }
        for (HWND window : winsim::windows()) // in the order made
            if (!knownWindows.count(window)) {
                shell.windowMade(window, madeShown);
                remade |= madeShown; // a new button
            }
        knownWindows = now;
    }

    void tellModel(const kavor_sdk_0_2::HostEvent& event)
    {
        if (reentered)
            return;
        syncWindows();
        if (attachedNow)
            book(event);
    }

    // The host's books of what dokk was told, from the event as the plugin
    // got it: the event its id is for, with the argument its convention asks.
    void book(const kavor_sdk_0_2::HostEvent& event)
    {
        const model::Event* which = eventOf(system, event.id);
        if (!which)
            return;
        void* first = event.args.isEmpty() ? nullptr : event.args.first();
        if (which->takes != model::Takes::Nothing &&
            (event.args.isEmpty() || (!first && which->takes != model::Takes::Handle)))
            return; // a host that broke its own convention: nothing to act on
        const auto* item = static_cast<const kavor_sdk_0_2::TabItem*>(first);
        switch (which->does) {
        case model::Does::Layers:
            books.layersReported();
            break;
        case model::Does::Created:
            books.windowOpened(windowToldOfBy(*which),
                               reinterpret_cast<HWND>(static_cast<QWidget*>(first)->winId()));
            break;
        case model::Does::Deleted:
            books.windowClosed(windowToldOfBy(*which));
            break;
        case model::Does::TabAlert:
            books.alert({item->itemType, item->text1, item->text2, item->text3});
            break;
        case model::Does::TabRead:
            books.read({item->itemType, item->text1, item->text2, item->text3});
            break;
        case model::Does::ContactList:
            books.windowOpened(HostWindowName::ContactList, static_cast<HWND>(first));
            break;
        }
    }

    void detached()
    {
        attachedNow = false;
        books.clear();
    }

    // What a scenario command did to the plugin, beyond the events it raised.
    void tellModel(const ScenarioCommand& command)
    {
        using A = ScenarioAction;
        if (command.action == A::Attach && host.lastAttachResult())
            attachedSince = true; // a second attach, refused, leaves the first in force
        if (command.action == A::Detach || command.action == A::Unload)
            attachedSince = false;
        if (reentered) {
            // A plugin object deleted meanwhile took the profile with it.
            if (command.action == A::Profile)
                pluginProfile = host.pluginProfileName();
            return;
        }
        syncWindows();
        switch (command.action) {
        case A::Attach:
            if (host.lastAttachResult() != attachWanted) {
                std::fprintf(stderr, "\"%s\" answered %s; the input says %s\n", qPrintable(command.text),
                             host.lastAttachResult() ? "true" : "false", attachWanted ? "true" : "false");
                std::abort();
            }
            if (attachWanted)
                checkSubscriptions();
            lastAttachWanted = attachWanted;
            if (attachWanted) { // a second attach, refused, leaves the first in force
                attachedNow = true;
                books.clear();
            }
            break;
        case A::Detach:
        case A::Unload:
            detached();
            break;
        case A::Profile:
            // Both options follow the new profile at once (the contact
            // list's once the layers are ready).
            pluginProfile = hostProfile = command.args.value(0);
            break;
        case A::Explorer:
            // Every shown window's button is made anew, whether the message
            // reaches it or not (elevated).
            restartExplorer();
            remade = explorerRead = true;
            break;
        case A::Hide: {
            HostWindowName name;
            parseWindowName(command.args.value(0), &name);
            if (const HWND handle = host.windowHandle(name))
                shell.hide(handle);
            remade = true; // its overlay gone with its button
            break;
        }
        case A::Open:
        case A::ContactList:
        case A::Show:
            // Shown for the first time: its button made, and "TaskbarButtonCreated"
            // delivered where it gets through (elevated: where dokk let it).
            if (firstShown && shell.show(firstShown))
                remade = true;
            break;
        case A::Taskbar:
            applyRegistry();
            remade = explorerRead = true;
            break;
        case A::Scale: {
            const std::vector<HWND> told = shell.setDisplayScale(command.args.value(0).toInt());
            checkDpiChanges(command, std::set<HWND>(told.begin(), told.end()));
            break;
        }
        case A::Move:
        case A::MoveToMonitor: {
            HostWindowName name;
            parseWindowName(command.args.value(0), &name);
            const HWND handle = host.windowHandle(name);
            std::set<HWND> told;
            if (handle &&
                (command.action == A::Move ? shell.moveWindow(handle, command.args.value(1).toInt())
                                           : shell.moveWindowTo(handle, command.args.value(1).toStdString())))
                told.insert(handle);
            checkDpiChanges(command, told);
            break;
        }
        case A::Monitor: {
            const std::vector<HWND> told =
                shell.setMonitor(command.args.value(0).toStdString(), command.args.value(1).toInt());
            checkDpiChanges(command, std::set<HWND>(told.begin(), told.end()));
            break;
        }
        case A::DesktopMove: {
            HostWindowName name;
            parseWindowName(command.args.value(0), &name);
            if (const HWND handle = host.windowHandle(name))
                shell.moveToDesktop(handle, command.args.value(1).toInt());
            break;
        }
        case A::DesktopSwitch:
            shell.switchDesktop(command.args.value(1).toInt());
            break;
        default:
            break; // the events it raised told the model already
        }
    }

    // The windows that heard WM_DPICHANGED on a scale or move line are those
    // whose scaling changed, from Windows 8.1 (the shell model's rule).
    void checkDpiChanges(const ScenarioCommand& command, const std::set<HWND>& told) const
    {
        if (told == dpiChanges.heard)
            return;
        auto names = [](const std::set<HWND>& windows) {
            QStringList named;
            for (HWND window : windows)
                named << QString::fromStdString(winsim::windowTitle(window));
            return named.isEmpty() ? QStringLiteral("none") : named.join(QLatin1String(", "));
        };
        std::fprintf(stderr, "\"%s\": WM_DPICHANGED reached %s; the shell model says %s\n",
                     qPrintable(command.text), qPrintable(names(dpiChanges.heard)), qPrintable(names(told)));
        std::abort();
    }

    // What the input wrote of one of Explorer's values; -1 where it wrote none.
    long written(const char* name) const
    {
        auto found = registryWritten.find(QLatin1String(name));
        return found == registryWritten.end() ? -1L : found->second;
    }

    ExplorerValues writtenValues() const
    {
        ExplorerValues values;
        values.glomLevel = written("TaskbarGlomLevel");
        values.smallIcons = written("TaskbarSmallIcons");
        values.badges = written("TaskbarBadges");
        values.everyMonitor = written("MMTaskbarEnabled");
        values.mode = written("MMTaskbarMode");
        values.otherGlomLevel = written("MMTaskbarGlomLevel");
        values.desktopFilter = written("VirtualDesktopTaskbarFilter");
        return values;
    }

    // Explorer applies the values the input wrote, and WM_SETTINGCHANGE
    // reaches every window, in the order they were made.
    void applyRegistry() { shell.applySettings(writtenValues()); }

    // Explorer starts again and reads the values, those written without a
    // broadcast included.
    void restartExplorer() { shell.explorerRestarted(writtenValues()); }

    // The texts every state must answer with, and the icon once attached.
    void checkIdentity()
    {
        auto* plugin = host.pluginInterface();
        if (!plugin)
            return;
        const bool right =
            plugin->pluginName() == QLatin1String("Dokk") &&
            plugin->pluginDescription() == QLatin1String("Windows 7 shell integration plugin") &&
            plugin->pluginType() == QLatin1String("integration") &&
            // No icon before an attach got past the version check; then one with a picture.
            (iconMade ? plugin->pluginIcon() && !plugin->pluginIcon()->isNull() : !plugin->pluginIcon());
        if (!right) {
            std::fprintf(stderr, "the plugin's name, description, type or icon is wrong\n");
            std::abort();
        }
    }

    EventHandler* handler() const
    {
        QObject* object = host.pluginObject();
        return object ? static_cast<EventHandler*>(object->qt_metacast("EventHandler")) : nullptr;
    }

    // The argument that the event's convention asks for.
    QVector<void*> properArgument(int event, kavor_sdk_0_2::TabItem* item)
    {
        switch (model::events[event].takes) {
        case model::Takes::Widget:
            return {&window};
        case model::Takes::Tab:
            return {item};
        case model::Takes::Handle:
            return {reinterpret_cast<void*>(window.winId())};
        case model::Takes::Nothing:
            break;
        }
        return {};
    }

    // Plays a line of the faulty host's own; false when the line is none of them.
    bool faultyAction(const ScenarioCommand& command)
    {
        const faulty::Verb* verb = faulty::find(command.verb);
        if (!verb)
            return false;
        const QStringList& args = command.args;
        switch (verb->action) {
        case faulty::Action::Raw: {
            // raw EVENT|ID none|null|proper: EVENT 0-10 uses that event's id,
            // anything else is taken as the id itself, with no or a null argument.
            EventHandler* target = handler();
            if (!target)
                return true;
            const int which = number(args, 0, -1);
            const QString mode = args.value(1);
            kavor_sdk_0_2::TabItem item;
            item.text1 = args.value(2, QStringLiteral("raw"));
            item.itemType = static_cast<quint8>(number(args, 3, 34));
            kavor_sdk_0_2::HostEvent event;
            if (which >= 0 && which < kEventCount) {
                event.id = host.system().eventId(eventNamed(which));
                if (mode == QLatin1String("proper"))
                    event.args = properArgument(which, &item);
            } else {
                event.id = static_cast<quint16>(which);
                if (subscribedId(event.id))
                    return true; // a known id needs its own kind of argument
            }
            if (mode == QLatin1String("null"))
                event.args = {nullptr};
            target->handleEvent(event);
            tellModel(event);
            return true;
        }
        case faulty::Action::DupId: {
            // Only events whose arguments follow one convention may share an id:
            // a plugin cannot tell a tab from a window behind an untyped pointer.
            const int from = number(args, 0), to = number(args, 1);
            if (from >= 0 && from < kEventCount && to >= 0 && to < kEventCount &&
                sameConvention(model::events[from].takes, model::events[to].takes))
                host.system().assignId(eventNamed(to), host.system().eventId(eventNamed(from)));
            return true;
        }
        case faulty::Action::Page: {
            auto* plugin = host.pluginInterface();
            if (!plugin)
                return true;
            const QString what = args.value(0);
            if (what == QLatin1String("create")) {
                page = plugin->createSettingsPage();
                pageMade();
            } else if (what == QLatin1String("destroy")) {
                plugin->destroySettingsPage();
                pageOptions.reset();
            } else if (what == QLatin1String("store")) {
                // The page writes its boxes first: a round trip of the host's
                // inside the store then starts from them.
                if (page)
                    pageSaved();
                plugin->storeSettings();
            } else if (what == QLatin1String("adopt")) { // the host's dialog takes the page as its own
                if (page)
                    page->setParent(&dialog);
            } else if (what == QLatin1String("delete")) { // the host's dialog takes the page with it
                delete page.data();
                pageOptions.reset();
            } else if (page && (what == QLatin1String("on") || what == QLatin1String("off"))) {
                if (auto* box = page->findChild<QCheckBox*>(QStringLiteral("showCLBox")))
                    box->setChecked(what == QLatin1String("on"));
                pageOptions->second.contactList = what == QLatin1String("on");
            } else if (page && (what == QLatin1String("counton") || what == QLatin1String("countoff"))) {
                if (auto* box = page->findChild<QCheckBox*>(QStringLiteral("showCountBox")))
                    box->setChecked(what == QLatin1String("counton"));
                pageOptions->second.count = what == QLatin1String("counton");
            }
            return true;
        }
        case faulty::Action::ManyTabs: {
            // manytabs COUNT TYPE: COUNT distinct tabs (at most 250, far past
            // the count's "9+") alerted, then all read. Once an input, so that
            // a run stays short: each alert makes an icon.
            if (floodDone)
                return true;
            floodDone = true;
            const int count = qBound(0, number(args, 0, 250), 250);
            quint8 type = 34;
            parseItemType(args.value(1, QStringLiteral("chat")), &type);
            for (int pass = 0; pass < 2; ++pass)
                for (int i = 0; i < count; ++i)
                    host.tabEvent(pass ? Messenger::TabEvent::Closed : Messenger::TabEvent::Alert, type,
                                  QStringLiteral("contact%1").arg(i), QStringLiteral("me"),
                                  QStringLiteral("net"));
            return true;
        }
        case faulty::Action::LongTab: {
            // longtab LENGTH TYPE: a tab whose texts are long and far from ASCII.
            // Counted with the floods: one of them an input.
            if (floodDone)
                return true;
            floodDone = true;
            const int length = qBound(0, number(args, 0, 10000), 100000);
            quint8 type = 34;
            parseItemType(args.value(1, QStringLiteral("chat")), &type);
            const QString text = QString(length, QChar(0x4e2d)) + QStringLiteral("%1\u00e9\U0001F600");
            host.tabEvent(Messenger::TabEvent::Alert, type, text, text, QStringLiteral("%2"));
            host.tabEvent(Messenger::TabEvent::Activated, type, text, text, QStringLiteral("%2"));
            return true;
        }
        case faulty::Action::Identity: {
            checkIdentity();
            return true;
        }
        case faulty::Action::HostIcon: {
            // hosticon own|none|nopixmap|opaque|large|tall: what the host hands
            // out for "message" from now on; the badges keep being compared.
            for (HostIcon icon : kHostIcons)
                if (args.value(0) == QLatin1String(iconName(icon))) {
                    if (icon == HostIcon::Own)
                        host.system().setMessageIcon(QIcon(), false);
                    else
                        host.system().setMessageIcon(makeIcon(icon));
                    messageIcon = icon;
                }
            return true;
        }
        case faulty::Action::QtPixmaps: {
            // As a host that turns Qt's high-DPI pixmaps on (at a ratio of 1 here).
            QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, args.value(0) == QLatin1String("on"));
            return true;
        }
        case faulty::Action::Native: {
            // native generic|dispatcher|xcb|nomessage created|other|dpi|setting
            // [nowindow]: a native message to the first window the host made (or
            // to none), of a kind Qt's platforms name: "TaskbarButtonCreated",
            // another registered one, WM_DPICHANGED at the window's scaling, or
            // WM_SETTINGCHANGE "TraySettings"; "nomessage" hands the filters none.
            const std::vector<HWND> made = winsim::windows();
            if (made.empty())
                return true;
            const HWND target = args.value(2) == QLatin1String("nowindow") ? nullptr : made.front();
            const QByteArray type = args.value(0) == QLatin1String("dispatcher") ? "windows_dispatcher_MSG"
                                    : args.value(0) == QLatin1String("xcb")      ? "xcb_generic_event_t"
                                                                                 : "windows_generic_MSG";
            const UINT created = RegisterWindowMessageW(L"TaskbarButtonCreated");
            const QString what = args.value(1);
            const UINT dpi = UINT(96 * shell.scaleOf(made.front()) / 100);
            RECT suggested{0, 0, 640, 480};
            MSG message{target, created + 1, 0, 0, 0, {0, 0}};
            if (what == QLatin1String("created")) {
                message.message = created;
                remade = true; // dokk takes it for a button made, and reads the settings
            } else if (what == QLatin1String("dpi"))
                message = {target, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested),
                           0,      {0, 0}};
            else if (what == QLatin1String("setting"))
                message = {target, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"TraySettings"), 0, {0, 0}};
            const bool noMessage = args.value(0) == QLatin1String("nomessage");
            long result = 0;
            syncWindows();
            QAbstractEventDispatcher::instance()->filterNativeEvent(type, noMessage ? nullptr : &message,
                                                                    &result);
            return true;
        }
        case faulty::Action::Registry: {
            // registry NAME NUMBER|text|delete: one of Explorer's values left
            // as a user or a tool may leave it, any number, text, or none;
            // Explorer applies it and tells every window.
            const QString name = args.value(0), value = args.value(1);
            if (!QString::fromLatin1(verb->words).split(QLatin1Char('|')).mid(0, 3).contains(name))
                return true;
            const std::wstring wide = name.toStdWString();
            bool number = false;
            const DWORD written = value.toUInt(&number, 0);
            if (value == QLatin1String("text")) {
                // Text whose bytes, misread as a DWORD, would say otherwise
                // than the default: U+0002 reads as 2, U+0001 as 1, an empty
                // text as 0.
                const wchar_t* text = name == QLatin1String("TaskbarGlomLevel")    ? L"\x02"
                                      : name == QLatin1String("TaskbarSmallIcons") ? L"\x01"
                                                                                   : L"";
                winsim::setRegistryString(winsim::kTaskbarSettingsKey, wide, text);
                registryWritten[name] = -1; // not a DWORD: Windows' default
            } else if (value == QLatin1String("delete")) {
                winsim::deleteRegistryValue(winsim::kTaskbarSettingsKey, wide);
                registryWritten.erase(name);
            } else if (number) {
                winsim::setRegistryDword(winsim::kTaskbarSettingsKey, wide, written);
                registryWritten[name] = long(written);
            } else {
                return true;
            }
            syncWindows();
            for (HWND window : winsim::applyTaskbarSettings()) {
                MSG message{window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"TraySettings"), 0,
                            {0, 0}};
                long result = 0;
                QAbstractEventDispatcher::instance()->filterNativeEvent("windows_generic_MSG", &message,
                                                                        &result);
            }
            applyRegistry();
            remade = explorerRead = true;
            return true;
        }
        case faulty::Action::NullAttach: {
            // A host that hands no plugin system: refused, nothing held.
            if (auto* plugin = host.pluginInterface(); plugin && plugin->attach(nullptr)) {
                std::fprintf(stderr, "attach(nullptr) answered true\n");
                std::abort();
            }
            return true;
        }
        case faulty::Action::Lack: {
            // lack dpi|metrics: a Windows without one of the per-window DPI
            // functions, from the next attach on. The badge's size stays: the
            // system's small-icon size follows the same display scaling.
            winsim::hideFunction(args.value(0) == QLatin1String("dpi") ? "GetDpiForWindow"
                                                                       : "GetSystemMetricsForDpi");
            hiddenDpiFunction = true;
            return true;
        }
        case faulty::Action::Reenter: {
            const QString what = args.value(1);
            if (!QStringList{"detach", "delete", "showcl", "showcount", "read"}.contains(what))
                return true;
            const auto where = args.value(0) == QLatin1String("subscribe")
                                   ? HostPluginSystem::CallBackPoint::SubscribeEvent
                                   : HostPluginSystem::CallBackPoint::IconByName;
            system.callBackFrom(
                where, [this, what] { reenter(what); }, qBound(0, number(args, 2), 10));
            return true;
        }
        case faulty::Action::Reload: {
            attachedSince = false;
            closeDialog();
            iconMade = false;
            host.unload();
            pageOptions.reset();
            detached();
            pluginProfile.clear();
            QString error;
            host.load(pluginPath(), &error);
            return true;
        }
        }
        return true;
    }

    // What the host does from inside its own call into dokk.
    void reenter(const QString& what)
    {
        reentered = true;
        reentryMark = winsim::calls().size();
        if (what == QLatin1String("detach")) {
            host.detach();
            letGo = true;
            attachedSince = false;
        } else if (what == QLatin1String("delete")) {
            deletedHandler = handler();
            host.deletePluginObject(); // its page goes with it
            pageOptions.reset();
            pluginProfile.clear();
            iconMade = false;
            letGo = true;
            attachedSince = false;
        } else if (what == QLatin1String("read")) {
            host.tabEvent(Messenger::TabEvent::Activated, lastTab.first, lastTab.second.value(0),
                          lastTab.second.value(1), lastTab.second.value(2));
        } else if (host.isLoaded()) {
            // The option switched through the page's round trip, as showcl does.
            const bool count = what == QLatin1String("showcount");
            const bool on = !(count ? storedCount() : storedOption());
            pageMade();
            (count ? pageOptions->second.count : pageOptions->second.contactList) = on;
            pageSaved();
            pageOptions.reset();
            page = nullptr;
            count ? host.setShowCount(on) : host.setShowContactList(on);
        }
    }

    // After the host called back into dokk: nothing half made. No badge set
    // once the host let go of dokk inside the call, no subscription left for
    // a deleted plugin object, and every badge's picture and text from one
    // state: the host's icon with "Unread messages", a counted badge with its
    // count.
    void checkNothingHalfMade(const QString& line)
    {
        const auto& calls = winsim::calls();
        if (letGo)
            for (std::size_t i = std::min(reentryMark, calls.size()); i < calls.size(); ++i)
                if (calls[i].function == "SetOverlayIcon" && calls[i].args.at(1)) {
                    std::fprintf(stderr, "after \"%s\": a badge set after the host let go of dokk\n",
                                 qPrintable(line));
                    std::abort();
                }
        letGo = false;
        if (deletedHandler && deletedHandler != handler())
            for (const auto& subscription : host.system().subscriptions())
                if (subscription.handler == deletedHandler) {
                    std::fprintf(stderr, "after \"%s\": a subscription of a deleted plugin object is left\n",
                                 qPrintable(line));
                    std::abort();
                }
        deletedHandler = nullptr;
        for (HWND window : knownWindows) {
            const auto description = winsim::overlayDescription(window);
            if (!winsim::overlay(window) || !description)
                continue;
            const bool countedText = !description->empty() && std::iswdigit(description->front());
            const bool countedPicture = overlayState(window).startsWith(QLatin1String("count "));
            if (countedText == countedPicture && (countedText || *description == L"Unread messages"))
                continue;
            std::fprintf(stderr, "after \"%s\": the badge of \"%s\" shows %s with the text \"%s\"\n",
                         qPrintable(line), winsim::windowTitle(window).c_str(),
                         qPrintable(overlayState(window)),
                         QString::fromStdWString(*description).toUtf8().constData());
            std::abort();
        }
    }

    bool subscribedId(quint16 id) const
    {
        for (const auto& subscription : host.system().subscriptions())
            if (subscription.id == id)
                return true;
        return false;
    }

    [[noreturn]] static void fail(const QString& error)
    {
        std::fprintf(stderr, "cannot load %s: %s\n", qPrintable(pluginPath()), qPrintable(error));
        std::abort();
    }

    // The host's plugin system lives as long as the process, as a real host's
    // does: the module's registry keeps pointing at it across inputs.
    HostPluginSystem system;
    Messenger host;
    QString sinkText;
    QTextStream sink{&sinkText};
    ScenarioPlayer player;
    QWidget window; // what "proper" window arguments point at
    QPointer<QWidget> page;
    QWidget dialog; // the host's settings dialog, for pages it takes as its own
    bool floodDone = false;
    bool iconMade = false;     // an attach of this plugin object got past the version check
    ShellModel shell;          // what Windows does with dokk's calls, the fuzzer's own writing of it
    DpiChangeWatch dpiChanges; // who heard WM_DPICHANGED during the line
    TabBooks books;            // what the host told dokk since it attached, booked by the rules
    RulesOracle oracle;        // what every button must show
    bool attachedNow = false;  // attached, by the input alone
    HostIcon messageIcon = HostIcon::Own;
    bool remade = false;       // the line made buttons anew, had Explorer apply its settings or hid a window
    bool explorerRead = false; // the line had Explorer read its settings
    bool windowsSet = false;   // the line set the Windows version, as at a boot
    QString pluginProfile;     // what the plugin object was told, which a reload forgets
    QString hostProfile;       // what the host last named
    std::map<QString, Options> options;                     // by storeFolder
    std::optional<std::pair<QString, Options>> pageOptions; // the page held, its profile and boxes
    int windowsVersion = 0xc0;
    bool hiddenDpiFunction = false;          // lack dpi|metrics in this input
    bool madeShown = true;                   // whether a window the line makes is shown
    HWND firstShown = nullptr;               // the window the line shows for the first time
    std::map<QString, long> registryWritten; // Explorer's values the input wrote
    int pendingTaskbarFailures = 0;
    int pendingHrInitFailures = 0;
    bool attachWanted = false;
    bool lastAttachWanted = false;
    std::set<HWND> closedWindows;
    std::size_t lineMark = 0;
    std::set<HWND> knownWindows;
    // The host has called back into dokk during this input; letGo: during
    // this line, by detaching or deleting it (at the call reentryMark).
    bool reentered = false;
    bool letGo = false;
    bool attachedSince = false; // the plugin object attached and not let go since, whatever the model says
    std::size_t reentryMark = 0;
    EventHandler* deletedHandler = nullptr;
    std::pair<quint8, QStringList> lastTab; // the tab of the last tab line, which "read" reads
};

FaultyHost* faultyHost = nullptr;

// No bitmap outlives the icon made of it; an attached plugin keeps the icons
// of the badges it showed, at most 32, and a detached one none.
void requireNothingLeft(const QString& line, bool attached)
{
    const int kept = attached ? 32 : 0;
    if (winsim::liveBitmaps() == 0 && winsim::liveIcons() <= kept && winsim::staleHandleUses() == 0)
        return;
    std::fprintf(stderr, "after \"%s\": %d bitmap(s) and %d icon(s) alive, %d use(s) of freed handles\n",
                 qPrintable(line), winsim::liveBitmaps(), winsim::liveIcons(), winsim::staleHandleUses());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // scripts/fuzz.sh asks for the dictionary first, made from the tables.
    if (const QByteArray path = qgetenv("DOKK_FUZZ_WRITE_DICTIONARY"); !path.isEmpty()) {
        QFile file(QFile::decodeName(path));
        const QByteArray dictionary = fuzzDictionary();
        const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                             file.write(dictionary) == dictionary.size() && file.flush();
        std::exit(written ? 0 : 1);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: libFuzzer ends with exit(), after which Qt cannot tear
    // down widgets any more.
    static int qtArgc = 1;
    static QApplication* app = new QApplication(qtArgc, *argv);
    // In memory where the system has a place for it: every page store syncs
    // the file to disk, which on a real disk costs more than the rest of a run.
    static QTemporaryDir settings(QDir(QStringLiteral("/dev/shm")).exists()
                                      ? QStringLiteral("/dev/shm/dokk-fuzz-XXXXXX")
                                      : QDir::tempPath() + QStringLiteral("/dokk-fuzz-XXXXXX"));
    (void)app;
    settingsFolder = settings.path();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    silencePluginWarnings();
    faultyHost = new FaultyHost; // lives until the process ends
    (void)argc;
    return 0;
}

// Qt's own leaks, as in tests/sanitizers/lsan.supp, so that the binary run by
// hand reports none of them.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return -1; // keep single runs short; long texts come from longtab
    FaultyHost* host = faultyHost;
    winsim::reset();
    host->startInput();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    int played = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QStringList words;
        if (!splitWords(line, &words) || words.isEmpty())
            continue;
        if (++played > 200)
            break;
        if (qEnvironmentVariableIsSet("DOKK_FUZZ_TRACE"))
            std::fprintf(stderr, "play: %s\n", qPrintable(line)); // to follow a finding line by line
        host->play(words);
        requireNothingLeft(line, host->isAttached());
        host->compareWithRules(line);
    }
    host->endInput();
    requireNothingLeft(QStringLiteral("the host's end"), false);
    host->compareWithRules(QStringLiteral("the host's end"));
    return 0;
}
