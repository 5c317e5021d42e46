// SPDX-License-Identifier: MIT

// The taskbar controller: its bookkeeping of windows, alerted tabs and counts,
// the overlay requests that follow from it, and its use of the shell.

#include "host/explorersettings.h"
#include "host/hostpluginsystem.h"
#include "host/hostwindows.h"
#include "host/taskbarview.h"
#include "platform/winsim.h"
#include "sdk/hostevent.h"
#include "sdk/systemscity.h"
#include "taskbar/dokktaskbar.h"
#include "taskbar/shellmessagefilter.h"
#include "taskbar/taskbarsettings.h"
#include "taskbar/windowkind.h"
#include "tests/simcalls.h"
#include "tests/simpicture.h"

#include <QBitmap>
#include <QIcon>
#include <QImage>
#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

using kavor_sdk_0_2::TabItem;

namespace {

// The host's icons, counting how often the controller asks for one.
class CountingSystem final : public kavor_sdk_0_2::PluginSystemInterface
{
public:
    quint16 subscribeEvent(const QString&, kavor_sdk_0_2::EventHandler*, int) override { return 0; }
    void unsubscribeHandler(kavor_sdk_0_2::EventHandler*) override {}
    QIcon iconByName(const QString& name) override
    {
        ++iconRequests;
        return host.iconByName(name);
    }
    void* hostService() override { return nullptr; }

    HostPluginSystem host;
    int iconRequests = 0;
};

CountingSystem& hostSystem()
{
    return *static_cast<CountingSystem*>(kavor_sdk_0_2::SystemsCity::instance().pluginSystem);
}

// A window kind by the word a scenario names its window with: the host's
// tabbed windows (host/hostwindows.h) and dokk's kinds of them, matched by
// the host's events; any other word is the contact list.
WindowKind kindNamed(const QString& name)
{
    for (const HostWindow& window : hostWindows)
        if (window.tabbed && name == QLatin1String(window.word))
            for (const TabbedWindowKind& kind : tabbedWindowKinds)
                if (kind.window == window.tabbed->window)
                    return kind.kind;
    return ContactListWindow;
}

TabItem tabFrom(const QStringList& words)
{
    TabItem item;
    const QString& type = words.at(1);
    item.itemType = type == QLatin1String("chat")   ? 34
                    : type == QLatin1String("conf") ? 2
                                                    : quint8(type.toUInt());
    item.text1 = words.at(2);
    item.text2 = words.at(3);
    item.text3 = words.at(4);
    return item;
}

// The host's "message" icon number n: 0 is the host's own picture, any other
// a plain square of a colour of its own, the same QIcon (and key) each time.
QIcon numberedHostIcon(int n)
{
    static QHash<int, QIcon> made;
    if (n > 0 && !made.contains(n)) {
        QPixmap square(32, 32);
        square.fill(QColor::fromHsv(n * 37 % 360, 255, 160 + n % 64));
        made.insert(n, QIcon(square));
    }
    return made.value(n);
}

// What an overlay shows: "message", "count N" (dokk's reference pictures),
// "picture N" for the numbered host icon N, "another icon", "none".
QString named(const std::optional<winsim::IconImage>& overlay, const std::optional<std::wstring>& description)
{
    const QString state = overlayState(overlay, description);
    if (state != QLatin1String("another icon") || !overlay || !overlay->color)
        return state;
    for (int n = 1; n <= 64; ++n) {
        const QRgb colour = numberedHostIcon(n).pixmap(32, 32).toImage().pixel(0, 0);
        if (pictureDifference(pictureOf(*overlay),
                              plainPicture(QSize(overlay->width, overlay->height), colour))
                .isEmpty())
            return QStringLiteral("picture %1").arg(n);
    }
    return state;
}

// What the window's own overlay shows, as named() names it.
QString shownOn(HWND window)
{
    return named(winsim::overlay(window), winsim::overlayDescription(window));
}

HWND handleIn(const QString& hex)
{
    return reinterpret_cast<HWND>(hex.toULongLong(nullptr, 16));
}

// The registry value behind a step's word, or none.
const wchar_t* taskbarSettingOf(const QString& word)
{
    return word == QLatin1String("combine")        ? L"TaskbarGlomLevel"
           : word == QLatin1String("small")        ? L"TaskbarSmallIcons"
           : word == QLatin1String("badges")       ? L"TaskbarBadges"
           : word == QLatin1String("othercombine") ? L"MMTaskbarGlomLevel"
                                                   : nullptr;
}

// The display scaling changes, and the controller hears of it as dokk's
// native filter tells it of WM_DPICHANGED, for each window whose DPI changed.
void rescale(dokktaskbar& taskbar, int percent)
{
    std::vector<HWND> changed;
    winsim::setDisplayScale(percent, &changed);
    for (HWND window : changed)
        taskbar.scaleChanged(window);
}

// What Windows sends a window as it moves, handed to dokk's own native
// filter as Qt hands it a window's message.
winsim::Deliver deliverTo(dokktaskbar& taskbar)
{
    return [&taskbar](const winsim::SentMessage& sent) {
        ShellMessageFilter::Handlers handlers;
        handlers.moved = [&taskbar](HWND handle) { taskbar.windowMoved(handle); };
        handlers.dpiChanged = [&taskbar](HWND handle) { taskbar.scaleChanged(handle); };
        ShellMessageFilter filter(0, std::move(handlers));
        MSG message{sent.window, sent.message, sent.wParam, sent.lParam, 0, {}};
        filter.nativeEventFilter(QByteArrayLiteral("windows_generic_MSG"), &message, nullptr);
    };
}

// The windows the steps made, by handle, so that "win KIND 0" closes the
// window the kind had, as a host destroys the window it told of.
QHash<int, HWND>& windowsOfKinds()
{
    static QHash<int, HWND> windows;
    return windows;
}

// Steps, separated by ";": "win KIND HANDLE" (the window made and shown if
// it does not exist yet; handle 0: the kind's window told gone and destroyed),
// "tell KIND HANDLE" (dokk told so, and no window made or destroyed),
// "alert TYPE T1 T2 T3", "read TYPE T1 T2 T3", "count on|off", "restore
// HANDLE" (its button made anew), "detach" (badges cleared), "failicon"
// (Windows cannot make the next icon), "hosticon N" (the host's icon is
// numberedHostIcon(N) from now on), "scale PERCENT" (display scaling, told as
// WM_DPICHANGED to each window whose scaling changed), "quietscale PERCENT"
// (the same, untold), "settings" (WM_SETTINGCHANGE), "display"
// (WM_DISPLAYCHANGE), and, as Windows and Explorer would tell the host's
// windows: "hidden HANDLE" (a window made, not yet shown), "show HANDLE"
// (shown: WM_SHOWWINDOW, its button made and "TaskbarButtonCreated" sent),
// "hide HANDLE" (to the tray: its button gone, WM_SHOWWINDOW sent), "move
// HANDLE PERCENT" (to a monitor of that scaling, with WM_DPICHANGED),
// "combine always|full|never", "small on|off", "badges on|off", "displays
// primary|all|main|own", "othercombine always|full|never" (the user's
// taskbar settings, with WM_SETTINGCHANGE to every window), "monitor NAME
// PERCENT" (a monitor added, WM_DISPLAYCHANGE to every window), "moveto
// HANDLE NAME" (to that monitor, with what a move sends), "listbutton
// on|off" (the contact list's option applied), "regedit
// SETTING VALUE" (one written to the registry with no broadcast), "explorer"
// (Explorer restarts, "TaskbarButtonCreated" to every window it reaches). A
// text "-" stands for an empty one.
void play(dokktaskbar& taskbar, const QString& steps)
{
    for (const QString& step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QStringList words = step.simplified().split(QLatin1Char(' '));
        for (QString& word : words)
            if (word == QLatin1String("-"))
                word.clear();
        if (words.first().isEmpty())
            continue;
        if (words.first() == QLatin1String("win")) {
            const WindowKind kind = kindNamed(words.at(1));
            const HWND handle = handleIn(words.at(2));
            const HWND old = windowsOfKinds().value(kind, nullptr);
            if (handle && !winsim::isWindow(handle))
                winsim::createWindow(handle, words.at(1).toStdString());
            taskbar.setWindow(handle, kind);
            windowsOfKinds().insert(kind, handle);
            if (old && old != handle && !windowsOfKinds().values().contains(old))
                winsim::destroyWindow(old);
        } else if (words.first() == QLatin1String("tell")) {
            taskbar.setWindow(handleIn(words.at(2)), kindNamed(words.at(1)));
        } else if (words.first() == QLatin1String("count"))
            taskbar.setCountShown(words.at(1) == QLatin1String("on"));
        else if (words.first() == QLatin1String("restore"))
            taskbar.restoreBadge(handleIn(words.at(1)));
        else if (words.first() == QLatin1String("detach"))
            taskbar.clearBadges();
        else if (words.first() == QLatin1String("failicon"))
            winsim::failNext(winsim::Failure::Icon);
        else if (words.first() == QLatin1String("hosticon"))
            hostSystem().host.setMessageIcon(numberedHostIcon(words.at(1).toInt()), words.at(1) != "0");
        else if (words.first() == QLatin1String("scale"))
            rescale(taskbar, words.at(1).toInt());
        else if (words.first() == QLatin1String("quietscale"))
            winsim::setDisplayScale(words.at(1).toInt());
        else if (words.first() == QLatin1String("hidden"))
            winsim::createWindow(handleIn(words.at(1)), "hidden", false);
        else if (words.first() == QLatin1String("show")) {
            const winsim::ButtonMade made = winsim::showWindow(handleIn(words.at(1)));
            if (made.showMessageSent)
                taskbar.windowShown(handleIn(words.at(1)), true);
            if (made.reached)
                taskbar.restoreBadge(handleIn(words.at(1)));
        } else if (words.first() == QLatin1String("hide")) {
            if (winsim::hideWindow(handleIn(words.at(1))))
                taskbar.windowShown(handleIn(words.at(1)), false);
        } else if (words.first() == QLatin1String("listbutton")) {
            taskbar.showContactListButton(ContactListWindow, words.at(1) == QLatin1String("on"));
        } else if (words.first() == QLatin1String("monitor")) {
            bool added = false;
            QVERIFY(winsim::setMonitor(words.at(1).toStdString(), words.at(2).toInt(), nullptr, &added));
            if (added)
                taskbar.windowMoved(nullptr);
        } else if (words.first() == QLatin1String("moveto")) {
            QVERIFY(
                winsim::moveWindowTo(handleIn(words.at(1)), words.at(2).toStdString(), deliverTo(taskbar)));
        } else if (words.first() == QLatin1String("move")) {
            bool changed = false;
            if (winsim::moveWindow(handleIn(words.at(1)), words.at(2).toInt(), &changed) && changed)
                taskbar.scaleChanged(handleIn(words.at(1)));
        } else if (taskbarSettingOf(words.first()) || words.first() == QLatin1String("displays")) {
            static const QHash<QString, DWORD> values{{"always", 0}, {"full", 1}, {"never", 2}, {"on", 1},
                                                      {"off", 0},    {"all", 0},  {"main", 1},  {"own", 2}};
            if (words.first() == QLatin1String("displays")) {
                const bool one = words.at(1) == QLatin1String("primary");
                winsim::setRegistryDword(winsim::kTaskbarSettingsKey, L"MMTaskbarEnabled", one ? 0 : 1);
                if (!one)
                    winsim::setRegistryDword(winsim::kTaskbarSettingsKey, L"MMTaskbarMode",
                                             values.value(words.at(1)));
            } else {
                winsim::setRegistryDword(winsim::kTaskbarSettingsKey, taskbarSettingOf(words.first()),
                                         values.value(words.at(1)));
            }
            // Qt's own hidden top-level window hears of it too, first.
            taskbar.taskbarSettingsChanged(handleIn(QStringLiteral("f00")));
            for (HWND told : winsim::applyTaskbarSettings())
                taskbar.taskbarSettingsChanged(told);
        } else if (words.first() == QLatin1String("regedit")) {
            static const QHash<QString, DWORD> values{
                {"always", 0}, {"full", 1}, {"never", 2}, {"on", 1}, {"off", 0}};
            winsim::setRegistryDword(winsim::kTaskbarSettingsKey, taskbarSettingOf(words.at(1)),
                                     values.value(words.at(2)));
        } else if (words.first() == QLatin1String("explorer")) {
            for (HWND reached : winsim::restartExplorer().reached)
                taskbar.restoreBadge(reached);
        } else if (words.first() == QLatin1String("settings")) {
            taskbar.taskbarSettingsChanged(nullptr);
        } else if (words.first() == QLatin1String("display")) {
            taskbar.forgetSystemOverlaySizes();
        } else if (words.first() == QLatin1String("alert")) {
            taskbar.tabAlerted(tabFrom(words));
        } else {
            QCOMPARE(words.first(), QStringLiteral("read"));
            taskbar.tabSeenOrClosed(tabFrom(words));
        }
    }
}

// "HANDLE what" for every window that carries an overlay, handles in hex, in
// the order the windows were made; what: as shownOn names it, with " at N"
// when it is not 16 px.
QString carried()
{
    QStringList carrying;
    for (HWND window : winsim::windows()) {
        const QString what = shownOn(window);
        if (what == QLatin1String("none"))
            continue;
        const int size = winsim::overlay(window)->width;
        carrying << QString::number(reinterpret_cast<quintptr>(window), 16) + QLatin1Char(' ') + what +
                        (size == 16 ? QString() : QStringLiteral(" at %1").arg(size));
    }
    return carrying.join(QStringLiteral(", "));
}

// What the user sees on the taskbar: "HANDLE+HANDLE what" a button, as
// overlayState names its overlay from its picture and its text.
QString buttonsShown()
{
    QStringList buttons;
    for (const winsim::Button& button : winsim::taskbarButtons()) {
        QStringList handles;
        for (HWND window : button.windows)
            handles << QString::number(reinterpret_cast<quintptr>(window), 16);
        const QString what = named(button.overlay, button.overlayDescription);
        const QString size = button.overlay && button.overlay->width != 16
                                 ? QStringLiteral(" at %1").arg(button.overlay->width)
                                 : QString();
        buttons << handles.join(QLatin1Char('+')) + QLatin1Char(' ') + what + size;
    }
    return buttons.join(QStringLiteral(", "));
}

// Calls of SetOverlayIcon that Windows refused: a call for no window, or one
// that is gone.
int refusedOverlayCalls()
{
    int refused = 0;
    for (const auto& call : winsim::calls())
        refused += call.function == "SetOverlayIcon" && call.result != S_OK;
    return refused;
}

int overlayCalls()
{
    int calls = 0;
    for (const auto& call : winsim::calls())
        calls += call.function == "SetOverlayIcon";
    return calls;
}

} // namespace

class tst_taskbar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { kavor_sdk_0_2::SystemsCity::instance().pluginSystem = &system; }
    void init()
    {
        winsim::reset();
        windowsOfKinds().clear();
        system.iconRequests = 0;
        system.host.setMessageIcon(QIcon(), false);
    }
    void cleanup()
    {
        QCOMPARE(winsim::liveBitmaps(), 0);
        QCOMPARE(winsim::liveIcons(), 0);
        QCOMPARE(winsim::staleHandleUses(), 0);
    }

    void badgesWhereNoHostGoes_data();
    void badgesWhereNoHostGoes();
    void callsOfAChange_data();
    void callsOfAChange();
    void tabKeyIsTheTypeAndTheTexts_data();
    void tabKeyIsTheTypeAndTheTexts();
    void countedDescriptions_data();
    void countedDescriptions();
    void overlayHasTheHostsMessagePicture();
    void unconvertibleIconKeepsTheBadge();
    void nativeIconsAreKept_data();
    void nativeIconsAreKept();
    void overlaySizeIsKept_data();
    void overlaySizeIsKept();
    void countOptionReadAtTheFirstAlert_data();
    void countOptionReadAtTheFirstAlert();
    void clearBadgesTakesOffWhatAlertsPutOn();
    void taskbarSettingsAreRead_data();
    void taskbarSettingsAreRead();
    void monitorSettingsAreReadAsEachVersionReadsThem_data();
    void monitorSettingsAreReadAsEachVersionReadsThem();
    void everyTaskbarChoiceIsReadAsExplorerReadsIt_data();
    void everyTaskbarChoiceIsReadAsExplorerReadsIt();
    void whatEveryWindowCarries_data();
    void whatEveryWindowCarries();
    void overlaySizeFollowsTheWindowsDpi_data();
    void overlaySizeFollowsTheWindowsDpi();
    void restoreBadgeOnAButtonMadeAnew_data();
    void restoreBadgeOnAButtonMadeAnew();
    void descriptionIsTranslated();
    void windowsLetTheButtonMessageThrough();
    void connectFailures_data();
    void connectFailures();
    void contactListButton();
    void destructionOnlyReleases();

private:
    CountingSystem system;
};

void tst_taskbar::badgesWhereNoHostGoes_data()
{
    // What each window carries, and each button shows, where the host does
    // what no scenario's host can: one window under two kinds, a window told
    // closed while Windows keeps it, one replaced by a window not yet shown,
    // a host without an icon. The rest of what users see is in
    // tests/scenarios/ (a host picture Windows refuses to make:
    // refused-icon-stops-no-other-badge.scn), judged by the rules.
    // The chats window 20 and the conferences window 30.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("carried");
    QTest::addColumn<QString>("shown");
    const QString on = QStringLiteral("count on; win chats 20; win confs 30; ");
    QTest::newRow("one window for two kinds shows their tabs together, each once")
        << "combine never; count on; win chats 20; win confs 20; alert chat a b c; alert conf r o m; "
           "alert conf r o m"
        << "20 count 2"
        << "20 count 2";
    QTest::newRow("a window told closed that stays, hidden to the tray: its badge comes off")
        << on + "alert chat a b c; alert conf r o m; tell chats 0"
        << "30 count 1"
        << "20+30 count 1";
    QTest::newRow("a window replaced by one not shown: the old one's badge comes off")
        << "count on; win chats 20; alert chat a b c; hidden 21; tell chats 21"
        << ""
        << "20 none";
    QTest::newRow("a badge not put back on a button made anew comes at the next change")
        << on + "alert chat a b c; hosticon -1; count off; explorer; count on"
        << "20 count 1, 30 count 1"
        << "20+30 count 1";
}

void tst_taskbar::badgesWhereNoHostGoes()
{
    QFETCH(QString, steps);
    QFETCH(QString, carried);
    QFETCH(QString, shown);
    const auto connected = dokktaskbar::connect();
    QVERIFY(connected);
    play(*connected, steps);
    QCOMPARE(::carried(), carried);
    QCOMPARE(buttonsShown(), shown);
    QCOMPARE(refusedOverlayCalls(), 0); // never a call for no window
}

void tst_taskbar::callsOfAChange_data()
{
    // How many overlay calls the last step makes: those in which what dokk
    // set differs from what the change wants, no more. The rest of these
    // counts are scenarios (tests/scenarios/calls-*.scn); these two depend on
    // which of Qt's windows hear a setting's change (its own hidden window
    // first), and the host icon of -1 no scenario line makes.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("calls");
    const QString counting = QStringLiteral("count on; win chats 20; win confs 30; ");
    QTest::newRow("a badge not put back on a button made anew comes at the next change")
        << counting + "alert chat a b c; hosticon -1; count off; explorer"
        << "count on" << 2;
    QTest::newRow("combining switched off: each badge its own count")
        << counting + "alert chat a b c; alert conf r o m"
        << "combine never" << 4;
    QTest::newRow("combining switched on: the one button says the total")
        << "combine never; " + counting + "alert chat a b c; alert conf r o m"
        << "combine always" << 4;
}

void tst_taskbar::callsOfAChange()
{
    QFETCH(QString, steps);
    QFETCH(QString, last);
    QFETCH(int, calls);
    const auto connected = dokktaskbar::connect();
    QVERIFY(connected);
    play(*connected, steps);
    winsim::clearCalls();
    play(*connected, last);
    QCOMPARE(overlayCalls(), calls);
    QCOMPARE(refusedOverlayCalls(), 0);
}

void tst_taskbar::tabKeyIsTheTypeAndTheTexts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<QString>("text3");
    QTest::addColumn<bool>("sameTab");
    // Each row against a chat with bob, on the account me@work, over jabber.
    QTest::newRow("the same four") << 34 << "bob"
                                   << "me@work"
                                   << "jabber" << true;
    QTest::newRow("a conference with the same texts") << 2 << "bob"
                                                      << "me@work"
                                                      << "jabber" << false;
    QTest::newRow("another contact") << 34 << "eve"
                                     << "me@work"
                                     << "jabber" << false;
    QTest::newRow("the same contact on another account") << 34 << "bob"
                                                         << "me@home"
                                                         << "jabber" << false;
    QTest::newRow("another network") << 34 << "bob"
                                     << "me@work"
                                     << "icq" << false;
    QTest::newRow("another case") << 34 << "Bob"
                                  << "me@work"
                                  << "jabber" << false;
}

void tst_taskbar::tabKeyIsTheTypeAndTheTexts()
{
    // Equal only when all four are; equal tabs hash alike, as a set needs.
    QFETCH(int, type);
    QFETCH(QString, text1);
    QFETCH(QString, text2);
    QFETCH(QString, text3);
    QFETCH(bool, sameTab);
    using Tab = BadgeBooks::Tab;
    const Tab chat{34, QStringLiteral("bob"), QStringLiteral("me@work"), QStringLiteral("jabber")};
    const Tab other{quint8(type), text1, text2, text3};
    QCOMPARE(chat == other, sameTab);
    QCOMPARE(other == chat, sameTab);
    if (sameTab)
        QCOMPARE(qHash(chat), qHash(other));
    QCOMPARE(QSet<Tab>({chat, other}).size(), sameTab ? 1 : 2);
}

void tst_taskbar::countedDescriptions_data()
{
    QTest::addColumn<int>("tabs");
    QTest::addColumn<QString>("translated");
    QTest::newRow("one") << 1 << "[1 unread chat]";
    QTest::newRow("two") << 2 << "[2 unread chats|2]";
}

void tst_taskbar::countedDescriptions()
{
    // Both go through Qt's translation in the "dokk" context, the plural with n.
    class Marking final : public QTranslator
    {
    public:
        QString translate(const char* context, const char* text, const char*, int n) const override
        {
            if (qstrcmp(context, "dokk") != 0)
                return QString();
            QString marked = QStringLiteral("[") + QString::fromUtf8(text);
            if (n >= 0)
                marked += QStringLiteral("|%1").arg(n);
            return marked.replace(QStringLiteral("%n"), QString::number(n)) + QLatin1Char(']');
        }
        bool isEmpty() const override { return false; }
    } translator;
    QFETCH(int, tabs);
    QFETCH(QString, translated);
    HWND chats = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    winsim::createWindow(chats, "Chats");
    const auto connected = dokktaskbar::connect();
    QVERIFY(connected);
    dokktaskbar& taskbar = *connected;
    QCoreApplication::installTranslator(&translator);
    play(taskbar, "count on; win chats 20");
    for (int tab = 0; tab < tabs; ++tab)
        play(taskbar, QStringLiteral("alert chat %1 me jabber").arg(tab));
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(winsim::overlayDescription(chats), std::optional<std::wstring>(translated.toStdWString()));
}

void tst_taskbar::overlayHasTheHostsMessagePicture()
{
    HWND chats = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    winsim::createWindow(chats, "Chats");
    const auto connected = dokktaskbar::connect();
    QVERIFY(connected);
    dokktaskbar& taskbar = *connected;
    play(taskbar, "win chats 20; alert chat a b c");

    const auto overlay = winsim::overlay(chats);
    QVERIFY(overlay.has_value());
    QCOMPARE(overlay->width, 16);
    QCOMPARE(overlay->height, 16);
    const QImage expected = system.host.iconByName("message").pixmap(16, 16).toImage();
    DOKK_COMPARE_PICTURE(pictureOf(*overlay), expected);
    QVERIFY(expected.pixelColor(0, 0).alpha() == 0); // the host's picture has see-through corners
    QCOMPARE(winsim::overlayDescription(chats), std::optional<std::wstring>(L"Unread messages"));

    // The next request hands the shell the same icon again: it keeps a copy
    // of its own, and the icon stays dokk's until the controller goes.
    play(taskbar, "alert chat a b c");
    QStringList made, given;
    for (const auto& call : winsim::calls()) {
        if (call.function == "CreateIconIndirect" || call.function == "DestroyIcon")
            made << QString::fromStdString(call.function);
        if (call.function == "SetOverlayIcon")
            given << QString::number(call.args.at(1), 16);
    }
    QCOMPARE(made, QStringList{"CreateIconIndirect"});
    QCOMPARE(given.size(), 2);
    QCOMPARE(given.first(), given.last());

    play(taskbar, "read chat a b c");
    QVERIFY(!winsim::overlay(chats).has_value());
}

void tst_taskbar::unconvertibleIconKeepsTheBadge()
{
    HWND chats = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    winsim::createWindow(chats, "Chats");
    const auto connected = dokktaskbar::connect();
    QVERIFY(connected);
    dokktaskbar& taskbar = *connected;
    play(taskbar, "win chats 20; alert chat a b c");
    QVERIFY(winsim::overlay(chats).has_value());
    // A new picture of the host's, which Windows cannot make an icon of.
    play(taskbar, "hosticon 1; failicon; alert chat d e f");
    QCOMPARE(overlayCalls(), 1); // nothing sent for the failed one
    QCOMPARE(shownOn(chats), QStringLiteral("message"));
    // Nothing was kept for it: the next alert tries again.
    play(taskbar, "alert chat d e f");
    QCOMPARE(shownOn(chats), QStringLiteral("picture 1"));
}

void tst_taskbar::nativeIconsAreKept_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("made");      // icons Windows made
    QTest::addColumn<int>("kept");      // icons alive before the controller goes
    QTest::addColumn<QString>("shown"); // what the chats window's badge shows at the end
    QTest::addColumn<int>("size");      // its size
    QTest::newRow("a second alert makes no icon")
        << "win chats 20; alert chat a b c; alert chat a b c; alert chat d e f; read chat a b c" << 1 << 1
        << "message" << 16;
    QTest::newRow("windows of one size share the icon")
        << "win chats 20; win confs 30; alert chat a b c; alert conf r o m" << 1 << 1 << "message" << 16;
    QTest::newRow("a new host icon makes one")
        << "win chats 20; alert chat a b c; hosticon 1; alert chat a b c" << 2 << 2 << "picture 1" << 16;
    QTest::newRow("the host's icon back: its icon again")
        << "win chats 20; alert chat a b c; hosticon 1; alert chat a b c; hosticon 0; alert chat a b c" << 2
        << 2 << "message" << 16;
    QTest::newRow("a DPI change makes one at the new size")
        << "win chats 20; alert chat a b c; scale 150; alert chat a b c" << 2 << 2 << "message" << 24;
    QTest::newRow("back at 100 %: the first icon again")
        << "win chats 20; alert chat a b c; scale 150; alert chat a b c; scale 100; alert chat a b c" << 2
        << 2 << "message" << 16;
    QTest::newRow("a count change uses the count's own icon")
        << "count on; win chats 20; alert chat a b c; alert chat d e f; read chat d e f; alert chat g h i"
        << 2 << 2 << "count 2" << 16;
    QString twelve = QStringLiteral("count on; win chats 20");
    for (int tab = 1; tab <= 12; ++tab)
        twelve += QStringLiteral("; alert chat %1 x x").arg(tab);
    QTest::newRow("ten and more share the picture of 9+") << twelve << 10 << 10 << "count 12" << 16;
    QTest::newRow("the host's picture and the count are two icons")
        << "win chats 20; alert chat a b c; count on; count off; alert chat d e f" << 2 << 2 << "message"
        << 16;
    QTest::newRow("an icon Windows could not make is not kept")
        << "win chats 20; failicon; alert chat a b c; alert chat a b c" << 1 << 1 << "message" << 16;
    QTest::newRow("badges cleared: the icons stay for the next alert")
        << "win chats 20; alert chat a b c; detach; alert chat a b c" << 1 << 1 << "message" << 16;
    // 32 pictures fill the cache; the first, used again, is no longer the
    // least recently used, so the 33rd drops the second.
    QString bound = QStringLiteral("win chats 20");
    for (int n = 1; n <= 32; ++n)
        bound += QStringLiteral("; hosticon %1; alert chat a b c").arg(n);
    bound += QStringLiteral("; hosticon 1; alert chat a b c; hosticon 33; alert chat a b c"
                            "; hosticon 1; alert chat a b c; hosticon 2; alert chat a b c");
    QTest::newRow("the bound drops the least recently used") << bound << 34 << 32 << "picture 2" << 16;
}

void tst_taskbar::nativeIconsAreKept()
{
    QFETCH(QString, steps);
    QFETCH(int, made);
    QFETCH(int, kept);
    QFETCH(QString, shown);
    QFETCH(int, size);
    HWND chats = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    winsim::createWindow(chats, "Chats");
    winsim::createWindow(reinterpret_cast<HWND>(std::uintptr_t(0x30)), "Conferences");
    {
        const auto taskbar = dokktaskbar::connect();
        QVERIFY(taskbar);
        play(*taskbar, steps);
        int icons = 0;
        for (const auto& call : winsim::calls())
            icons += call.function == "CreateIconIndirect" && call.result;
        QCOMPARE(icons, made);
        QCOMPARE(winsim::liveIcons(), kept);
        QCOMPARE(shownOn(chats), shown);
        QCOMPARE(winsim::overlay(chats)->width, size);
    }
    // Detach (the controller goes) frees every icon it kept, each once, and
    // none was used after it was freed.
    QCOMPARE(winsim::liveIcons(), 0);
    QCOMPARE(winsim::staleHandleUses(), 0);
}

void tst_taskbar::overlaySizeIsKept_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("asked"); // times Windows was asked the overlay's size
    QTest::addColumn<int>("size");  // the chats window's badge at the end
    const QString alert = QStringLiteral("alert chat a b c");
    QTest::newRow("10: asked at the first badge only")
        << 0xc0 << "win chats 20; " + alert + "; alert chat d e f; read chat d e f; " + alert << 1 << 16;
    QTest::newRow("10: asked again after WM_DPICHANGED")
        << 0xc0 << "win chats 20; " + alert + "; scale 150; " + alert + "; " + alert << 2 << 24;
    QTest::newRow("10: a settings change keeps the window's own size")
        << 0xc0 << "win chats 20; " + alert + "; settings; " + alert << 1 << 16;
    QTest::newRow("10: a scaling Windows did not tell of changes nothing")
        << 0xc0 << "win chats 20; " + alert + "; quietscale 150; " + alert << 1 << 16;
    QTest::newRow("7: the system's size asked again after a settings change")
        << 0x90 << "win chats 20; " + alert + "; quietscale 150; " + alert + "; settings; " + alert << 2
        << 24;
    QTest::newRow("8: the system's size asked again after a display change")
        << 0xa0 << "win chats 20; " + alert + "; quietscale 125; " + alert + "; display; " + alert << 2 << 20;
    QTest::newRow("10: a display change keeps the window's own size")
        << 0xc0 << "win chats 20; " + alert + "; display; " + alert << 1 << 16;
    QTest::newRow("8.1: asked again after WM_DPICHANGED")
        << 0xb0 << "win chats 20; " + alert + "; scale 125; " + alert << 2 << 20;
    QTest::newRow("a window that went: asked anew for the next one")
        << 0xc0 << "win chats 20; " + alert + "; win chats 0; quietscale 150; win chats 20; " + alert << 2
        << 24;
}

void tst_taskbar::overlaySizeIsKept()
{
    QFETCH(int, version);
    QFETCH(QString, steps);
    QFETCH(int, asked);
    QFETCH(int, size);
    winsim::setWindowsVersion(version);
    HWND chats = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    winsim::createWindow(chats, "Chats");
    const auto taskbar = dokktaskbar::connect();
    QVERIFY(taskbar);
    winsim::clearCalls();
    play(*taskbar, steps);
    const QStringList calls = calledFunctions();
    QCOMPARE(calls.count(version >= 0xc0 ? "GetDpiForWindow" : "GetSystemMetrics"), asked);
    QCOMPARE(winsim::overlay(chats)->width, size);
    QCOMPARE(shownOn(chats), QStringLiteral("message")); // the host's picture at that size
}

void tst_taskbar::countOptionReadAtTheFirstAlert_data()
{
    QTest::addColumn<QString>("before"); // steps before the first alert
    QTest::addColumn<int>("reads");      // reads of the option by the end
    QTest::addColumn<QString>("shown");  // what the chats window's badge shows at the end
    QTest::newRow("read at the first alert, once")
        << "win chats 20; read chat x y z; restore 20" << 1 << "count 2";
    QTest::newRow("told before it was needed: never read") << "win chats 20; count off" << 0 << "message";
    QTest::newRow("told on before it was needed") << "win chats 20; count on" << 0 << "count 2";
}

void tst_taskbar::countOptionReadAtTheFirstAlert()
{
    QFETCH(QString, before);
    QFETCH(int, reads);
    QFETCH(QString, shown);
    HWND chats = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    winsim::createWindow(chats, "Chats");
    const auto taskbar = dokktaskbar::connect();
    QVERIFY(taskbar);
    int read = 0;
    taskbar->readCountShownWhenNeeded([&read] { return ++read > 0; }); // stored on
    play(*taskbar, before);
    QCOMPARE(read, 0); // nothing before needed it
    play(*taskbar, "alert chat a b c; alert chat d e f");
    QCOMPARE(read, reads);
    QCOMPARE(shownOn(chats), shown);
}

void tst_taskbar::clearBadgesTakesOffWhatAlertsPutOn()
{
    HWND chats = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    HWND confs = reinterpret_cast<HWND>(std::uintptr_t(0x30));
    HWND contactList = reinterpret_cast<HWND>(std::uintptr_t(0x50));
    winsim::createWindow(chats, "Chats");
    winsim::createWindow(confs, "Conferences");
    winsim::createWindow(contactList, "Contacts");
    const auto connected = dokktaskbar::connect();
    QVERIFY(connected);
    dokktaskbar& taskbar = *connected;
    play(taskbar, "win chats 20; win confs 30; alert chat a b c; alert conf d e f; read conf d e f");
    taskbar.setWindow(contactList, ContactListWindow);
    taskbar.showContactListButton(ContactListWindow, false);
    winsim::clearCalls();

    taskbar.clearBadges();
    // Only the windows that had one: the contact list's went with its button.
    QCOMPARE(overlayCalls(), 2);
    QVERIFY(!winsim::overlay(chats).has_value());
    QVERIFY(!winsim::hasButton(contactList));
}

void tst_taskbar::connectFailures_data()
{
    // What the host's log gets: the step that failed, with Windows' text of why.
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("warning");
    QTest::newRow("taskbar object cannot be made")
        << int(winsim::Failure::Taskbar)
        << "cannot be made: CoCreateInstance failed with 0x80040154 \\(.+\\)$";
    QTest::newRow("HrInit fails") << int(winsim::Failure::HrInit)
                                  << "cannot be initialised: HrInit failed with 0x80004005 \\(.+\\)$";
}

void tst_taskbar::connectFailures()
{
    QFETCH(int, failure);
    QFETCH(QString, warning);
    winsim::failNext(winsim::Failure(failure));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^the shell's taskbar object ") + warning));
    QVERIFY(!dokktaskbar::connect());
    // Nothing of the shell is held: a taskbar object half made is released.
    QCOMPARE(winsim::liveTaskbarObjects(), 0);

    // The next attempt starts again from creation.
    const auto connected = dokktaskbar::connect();
    QVERIFY(connected);
    QCOMPARE(winsim::liveTaskbarObjects(), 1);
}

void tst_taskbar::contactListButton()
{
    HWND contactList = reinterpret_cast<HWND>(std::uintptr_t(0x50));
    winsim::createWindow(contactList, "Contacts");
    const auto connected = dokktaskbar::connect();
    QVERIFY(connected);
    dokktaskbar& taskbar = *connected;
    winsim::clearCalls();

    taskbar.showContactListButton(ContactListWindow, false); // no handle yet
    taskbar.setWindow(nullptr, ContactListWindow);
    taskbar.showContactListButton(ContactListWindow, false); // handle zero
    QVERIFY(winsim::calls().empty());

    taskbar.setWindow(contactList, ContactListWindow);
    taskbar.showContactListButton(ContactListWindow, false);
    QVERIFY(!winsim::hasButton(contactList));
    taskbar.showContactListButton(ContactListWindow, false);
    taskbar.showContactListButton(ContactListWindow, true);
    QVERIFY(winsim::hasButton(contactList));
    QCOMPARE(calledFunctions().filter(QRegularExpression(QStringLiteral("Tab$"))),
             (QStringList{"DeleteTab", "DeleteTab", "AddTab"}));
}

void tst_taskbar::destructionOnlyReleases()
{
    HWND chats = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    HWND contactList = reinterpret_cast<HWND>(std::uintptr_t(0x50));
    winsim::createWindow(chats, "Chats");
    winsim::createWindow(contactList, "Contacts");
    {
        const auto connected = dokktaskbar::connect();
        QVERIFY(connected);
        dokktaskbar& taskbar = *connected;
        play(taskbar, "win chats 20; alert chat a b c");
        taskbar.setWindow(contactList, ContactListWindow);
        taskbar.showContactListButton(ContactListWindow, false);
        winsim::clearCalls();
    }
    // Of the shell only its object is released; the icon kept for the badge
    // goes with the controller.
    QCOMPARE(calledFunctions(), (QStringList{"Release", "DestroyIcon"}));
    QCOMPARE(winsim::liveTaskbarObjects(), 0);
    QCOMPARE(winsim::liveIcons(), 0);
    QVERIFY(winsim::overlay(chats).has_value()); // what was set stays set
    QVERIFY(!winsim::hasButton(contactList));
}

void tst_taskbar::taskbarSettingsAreRead_data()
{
    // Explorer's values on each Windows, as dokk reads them and as the user
    // then sees them. "name=value" DWORDs, "name=\"text\"" strings,
    // "name=TYPE:BYTES" values of another type in hexadecimal bytes.
    QTest::addColumn<int>("version");
    QTest::addColumn<DWORD>("build");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("combined");
    QTest::addColumn<bool>("hidesBadges");
    QTest::newRow("10 22H2: nothing set: Windows' defaults")
        << 0xc0 << 19045u << QStringList{} << true << false;
    QTest::newRow("10 22H2: always combine")
        << 0xc0 << 19045u << QStringList{"TaskbarGlomLevel=0"} << true << false;
    QTest::newRow("10 22H2: combine when full")
        << 0xc0 << 19045u << QStringList{"TaskbarGlomLevel=1"} << false << false;
    QTest::newRow("10 22H2: never combine")
        << 0xc0 << 19045u << QStringList{"TaskbarGlomLevel=2"} << false << false;
    QTest::newRow("10 22H2: a level Windows does not know")
        << 0xc0 << 19045u << QStringList{"TaskbarGlomLevel=7"} << true << false;
    QTest::newRow("10 22H2: small buttons")
        << 0xc0 << 19045u << QStringList{"TaskbarSmallIcons=1"} << true << true;
    QTest::newRow("10 22H2: small buttons of an unknown number")
        << 0xc0 << 19045u << QStringList{"TaskbarSmallIcons=2"} << true << false;
    QTest::newRow("10 22H2: badges off") << 0xc0 << 19045u << QStringList{"TaskbarBadges=0"} << true << true;
    QTest::newRow("10 22H2: badges on") << 0xc0 << 19045u << QStringList{"TaskbarBadges=1"} << true << false;
    // A value of another type is no setting: Windows' default, as if it
    // were absent. Each one's bytes read as a DWORD would say otherwise than
    // the default (an empty one leaves a buffer of 0 as it was), so a value
    // misread tells from one refused.
    QTest::newRow("10 22H2: never combine as REG_BINARY 02 00 00 00")
        << 0xc0 << 19045u << QStringList{"TaskbarGlomLevel=REG_BINARY:02000000"} << true << false;
    QTest::newRow("10 22H2: when full as REG_BINARY 01 00 00 00")
        << 0xc0 << 19045u << QStringList{"TaskbarGlomLevel=REG_BINARY:01000000"} << true << false;
    QTest::newRow("10 22H2: never combine as the text U+0002")
        << 0xc0 << 19045u << QStringList{"TaskbarGlomLevel=REG_SZ:02000000"} << true << false;
    QTest::newRow("10 22H2: never combine as REG_EXPAND_SZ U+0002")
        << 0xc0 << 19045u << QStringList{"TaskbarGlomLevel=REG_EXPAND_SZ:02000000"} << true << false;
    QTest::newRow("10 22H2: never combine as REG_QWORD 2")
        << 0xc0 << 19045u << QStringList{"TaskbarGlomLevel=REG_QWORD:0200000000000000"} << true << false;
    QTest::newRow("10 22H2: never combine as REG_DWORD_BIG_ENDIAN bytes 02 00 00 00")
        << 0xc0 << 19045u << QStringList{"TaskbarGlomLevel=REG_DWORD_BIG_ENDIAN:02000000"} << true << false;
    QTest::newRow("10 22H2: small buttons as REG_BINARY 01 00 00 00")
        << 0xc0 << 19045u << QStringList{"TaskbarSmallIcons=REG_BINARY:01000000"} << true << false;
    QTest::newRow("10 22H2: small buttons as the text U+0001")
        << 0xc0 << 19045u << QStringList{"TaskbarSmallIcons=REG_SZ:01000000"} << true << false;
    QTest::newRow("10 22H2: small buttons as REG_QWORD 1")
        << 0xc0 << 19045u << QStringList{"TaskbarSmallIcons=REG_QWORD:0100000000000000"} << true << false;
    QTest::newRow("10 22H2: badges off as an empty text")
        << 0xc0 << 19045u << QStringList{"TaskbarBadges=\"\""} << true << false;
    QTest::newRow("10 22H2: badges off as REG_BINARY 00 00 00 00")
        << 0xc0 << 19045u << QStringList{"TaskbarBadges=REG_BINARY:00000000"} << true << false;
    QTest::newRow("10 22H2: badges off as an empty REG_BINARY")
        << 0xc0 << 19045u << QStringList{"TaskbarBadges=REG_BINARY:"} << true << false;
    QTest::newRow("10 22H2: badges off as REG_NONE 00 00 00 00")
        << 0xc0 << 19045u << QStringList{"TaskbarBadges=REG_NONE:00000000"} << true << false;
    QTest::newRow("10 22H2: badges off as REG_QWORD 0")
        << 0xc0 << 19045u << QStringList{"TaskbarBadges=REG_QWORD:0000000000000000"} << true << false;
    // A REG_DWORD is four bytes: Explorer takes one of another length for
    // no number, though RegGetValueW hands over the bytes that fit.
    QTest::newRow("10 22H2: never combine as a REG_DWORD of two bytes")
        << 0xc0 << 19045u << QStringList{"TaskbarGlomLevel=REG_DWORD:0200"} << true << false;
    QTest::newRow("10 22H2: small buttons as a REG_DWORD of three bytes")
        << 0xc0 << 19045u << QStringList{"TaskbarSmallIcons=REG_DWORD:010000"} << true << false;
    QTest::newRow("10 22H2: badges off as an empty REG_DWORD")
        << 0xc0 << 19045u << QStringList{"TaskbarBadges=REG_DWORD:"} << true << false;
    QTest::newRow("10 22H2: badges off as a REG_DWORD of eight bytes")
        << 0xc0 << 19045u << QStringList{"TaskbarBadges=REG_DWORD:0000000000000000"} << true << false;
    QTest::newRow("10 22H2: names in another case")
        << 0xc0 << 19045u << QStringList{"taskbarglomlevel=2", "TASKBARBADGES=0"} << false << true;
    QTest::newRow("7: small buttons") << 0x90 << 7601u << QStringList{"TaskbarSmallIcons=1"} << true << true;
    QTest::newRow("7 has no badges setting")
        << 0x90 << 7601u << QStringList{"TaskbarBadges=0"} << true << false;
    QTest::newRow("8.1: never combine")
        << 0xb0 << 9600u << QStringList{"TaskbarGlomLevel=2"} << false << false;
    QTest::newRow("10 22H2: small buttons")
        << 0xc0 << 19045u << QStringList{"TaskbarSmallIcons=1"} << true << true;
    QTest::newRow("10 22H2: badges off") << 0xc0 << 19045u << QStringList{"TaskbarBadges=0"} << true << true;
    QTest::newRow("11 24H2: a TaskbarSmallIcons left from 10 changes nothing")
        << 0xc0 << 26100u << QStringList{"TaskbarSmallIcons=1"} << true << false;
    QTest::newRow("11 24H2: its own smaller buttons show badges")
        << 0xc0 << 26100u << QStringList{"IconSizePreference=0", "IconSizePreference=1"} << true << false;
    QTest::newRow("11 24H2: badges off") << 0xc0 << 26100u << QStringList{"TaskbarBadges=0"} << true << true;
    QTest::newRow("11 24H2: never combine")
        << 0xc0 << 26100u << QStringList{"TaskbarGlomLevel=2"} << false << false;
    QTest::newRow("11 23H2: when full")
        << 0xc0 << 22631u << QStringList{"TaskbarGlomLevel=1"} << false << false;
    QTest::newRow("11 22H2 always combines")
        << 0xc0 << 22621u << QStringList{"TaskbarGlomLevel=2"} << true << false;
    QTest::newRow("11 21H2 always combines")
        << 0xc0 << 22000u << QStringList{"TaskbarGlomLevel=1"} << true << false;
}

void tst_taskbar::taskbarSettingsAreRead()
{
    QFETCH(int, version);
    QFETCH(DWORD, build);
    QFETCH(QStringList, values);
    QFETCH(bool, combined);
    QFETCH(bool, hidesBadges);
    winsim::setWindowsVersion(version, build);
    static const std::pair<const char*, DWORD> types[] = {
        {"REG_NONE", REG_NONE},     {"REG_SZ", REG_SZ},       {"REG_EXPAND_SZ", REG_EXPAND_SZ},
        {"REG_BINARY", REG_BINARY}, {"REG_QWORD", REG_QWORD}, {"REG_DWORD_BIG_ENDIAN", REG_DWORD_BIG_ENDIAN},
        {"REG_DWORD", REG_DWORD}};
    for (const QString& value : values) {
        const std::wstring name = value.section(QLatin1Char('='), 0, 0).toStdWString();
        const QString data = value.section(QLatin1Char('='), 1);
        if (data.startsWith(QLatin1Char('"'))) {
            winsim::setRegistryString(winsim::kTaskbarSettingsKey, name,
                                      data.mid(1, data.size() - 2).toStdWString());
        } else if (data.startsWith(QLatin1String("REG_"))) {
            const QString typeName = data.section(QLatin1Char(':'), 0, 0);
            const QByteArray bytes = QByteArray::fromHex(data.section(QLatin1Char(':'), 1).toLatin1());
            const auto type = std::find_if(std::begin(types), std::end(types), [&](const auto& known) {
                return typeName == QLatin1String(known.first);
            });
            QVERIFY2(type != std::end(types), qPrintable(typeName));
            winsim::setRegistryValue(winsim::kTaskbarSettingsKey, name, type->second,
                                     std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        } else {
            winsim::setRegistryDword(winsim::kTaskbarSettingsKey, name, data.toUInt());
        }
    }
    // The controller reads the build from Windows' own answer: the rows
    // differ by build alone where Windows 11's versions read the same values
    // otherwise.
    const auto connected = dokktaskbar::connect();
    QVERIFY(connected);
    QCOMPARE(connected->taskbarSettings().combined, combined);
    QCOMPARE(connected->taskbarSettings().hidesBadges(), hidesBadges);
    // And what it reads is what the user sees: two windows, one alerted.
    winsim::applyTaskbarSettings();
    const HWND chats = reinterpret_cast<HWND>(std::uintptr_t(0x20)),
               confs = reinterpret_cast<HWND>(std::uintptr_t(0x30));
    winsim::createWindow(chats, "Chats");
    winsim::createWindow(confs, "Conferences");
    connected->setWindow(chats, ChatsWindow);
    connected->setWindow(confs, ConfsWindow);
    connected->readTaskbarSettings();
    connected->tabAlerted(tabFrom({"alert", "chat", "ann", "me", "jabber"}));
    QCOMPARE(winsim::taskbarButtons().size(), std::size_t(combined ? 1 : 2));
    QCOMPARE(winsim::shownOverlay(chats).has_value(), !hidesBadges);
    QCOMPARE(winsim::shownOverlay(confs).has_value(), combined && !hidesBadges);
}

void tst_taskbar::monitorSettingsAreReadAsEachVersionReadsThem_data()
{
    // `own`: a window's button shows only on its own monitor's taskbar;
    // `other`: the other monitors' taskbars combine; `decides`: so a
    // window's monitor can change what it carries.
    QTest::addColumn<int>("version");
    QTest::addColumn<DWORD>("build");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("combined");
    QTest::addColumn<bool>("other");
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("decides");
    const int w10 = 0xc0;
    QTest::newRow("10: nothing set: every button on every taskbar, all combined")
        << w10 << 19045u << QStringList{} << true << true << false << false;
    QTest::newRow("10: the window's own taskbar only")
        << w10 << 19045u << QStringList{"MMTaskbarMode=2"} << true << true << true << false;
    QTest::newRow("10: own taskbar only, the others never combine")
        << w10 << 19045u << QStringList{"MMTaskbarMode=2", "MMTaskbarGlomLevel=2"} << true << false << true
        << true;
    QTest::newRow("10: own taskbar only, the others when full")
        << w10 << 19045u << QStringList{"MMTaskbarMode=2", "MMTaskbarGlomLevel=1"} << true << false << true
        << true;
    QTest::newRow("10: own taskbar only, the main one never combines")
        << w10 << 19045u << QStringList{"MMTaskbarMode=2", "TaskbarGlomLevel=2"} << false << true << true
        << true;
    QTest::newRow("10: main and own taskbar: the main one shows every button")
        << w10 << 19045u << QStringList{"MMTaskbarMode=1", "MMTaskbarGlomLevel=2"} << true << false << false
        << false;
    QTest::newRow("10: all taskbars: the main one shows every button")
        << w10 << 19045u << QStringList{"MMTaskbarMode=0", "MMTaskbarGlomLevel=2"} << true << false << false
        << false;
    QTest::newRow("10: a mode Windows does not know is every taskbar")
        << w10 << 19045u << QStringList{"MMTaskbarMode=3", "MMTaskbarGlomLevel=2"} << true << false << false
        << false;
    QTest::newRow("10: one taskbar whatever the mode")
        << w10 << 19045u << QStringList{"MMTaskbarEnabled=0", "MMTaskbarMode=2", "MMTaskbarGlomLevel=2"}
        << true << false << false << false;
    QTest::newRow("10: taskbars on every monitor said so")
        << w10 << 19045u << QStringList{"MMTaskbarEnabled=1", "MMTaskbarMode=2", "MMTaskbarGlomLevel=2"}
        << true << false << true << true;
    QTest::newRow("10: an MMTaskbarEnabled Windows does not know is taskbars on every monitor")
        << w10 << 19045u << QStringList{"MMTaskbarEnabled=7", "MMTaskbarMode=2", "MMTaskbarGlomLevel=2"}
        << true << false << true << true;
    QTest::newRow("10: a level Windows does not know combines")
        << w10 << 19045u << QStringList{"MMTaskbarMode=2", "MMTaskbarGlomLevel=9"} << true << true << true
        << false;
    QTest::newRow("8: own taskbar only, the others never combine")
        << 0xa0 << 9200u << QStringList{"MMTaskbarMode=2", "MMTaskbarGlomLevel=2"} << true << false << true
        << true;
    QTest::newRow("7 has one taskbar")
        << 0x90 << 7601u << QStringList{"MMTaskbarMode=2", "MMTaskbarGlomLevel=2"} << true << true << false
        << false;
    QTest::newRow("11 22H2 combines every taskbar")
        << w10 << 22621u << QStringList{"MMTaskbarMode=2", "MMTaskbarGlomLevel=2"} << true << true << true
        << false;
    QTest::newRow("11 23H2: the others never combine")
        << w10 << 22631u << QStringList{"MMTaskbarMode=2", "MMTaskbarGlomLevel=2"} << true << false << true
        << true;
    QTest::newRow("11 24H2: own taskbar only, the main one when full")
        << w10 << 26100u << QStringList{"MMTaskbarMode=2", "TaskbarGlomLevel=1"} << false << true << true
        << true;
}

void tst_taskbar::monitorSettingsAreReadAsEachVersionReadsThem()
{
    QFETCH(int, version);
    QFETCH(DWORD, build);
    QFETCH(QStringList, values);
    QFETCH(bool, combined);
    QFETCH(bool, other);
    QFETCH(bool, own);
    QFETCH(bool, decides);
    winsim::setWindowsVersion(version, build);
    for (const QString& value : values)
        winsim::setRegistryDword(winsim::kTaskbarSettingsKey,
                                 value.section(QLatin1Char('='), 0, 0).toStdWString(),
                                 value.section(QLatin1Char('='), 1).toUInt());
    const TaskbarSettings settings = TaskbarSettings::read(build);
    QCOMPARE(settings.combined, combined);
    QCOMPARE(settings.otherTaskbarsCombined, other);
    QCOMPARE(settings.ownTaskbarOnly, own);
    QCOMPARE(settings.monitorDecides(), decides);
    // A window on the main monitor is the main taskbar's; one elsewhere its
    // own taskbar's only where its button shows there alone.
    QCOMPARE(settings.combinedFor(true), combined);
    QCOMPARE(settings.combinedFor(false), own ? other : combined);
}

// Every choice of every setting a scenario switches (host/explorersettings.h),
// on each Windows: what dokk makes of it is what the simulated Explorer does
// with it. The rows come from the table, so a setting added there that one
// side reads and the other does not fails here, naming both readings.
void tst_taskbar::everyTaskbarChoiceIsReadAsExplorerReadsIt_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<DWORD>("build");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("dword"); // -1: absent
    const struct
    {
        const char* name;
        int version;
        DWORD build;
    } windows[] = {{"7", 0x90, 7601},        {"8.1", 0xb0, 9600},      {"10 22H2", 0xc0, 19045},
                   {"11 21H2", 0xc0, 22000}, {"11 22H2", 0xc0, 22621}, {"11 23H2", 0xc0, 22631},
                   {"11 24H2", 0xc0, 26100}};
    for (const auto& each : windows)
        for (const TaskbarSetting& setting : taskbarSettings) {
            const QString value = QString::fromWCharArray(setting.name);
            QTest::addRow("%s: %s absent", each.name, setting.word)
                << each.version << each.build << value << -1;
            for (const TaskbarSettingChoice& choice : setting.choices)
                if (choice.word) // "taskbar displays primary" writes MMTaskbarEnabled
                    QTest::addRow("%s: %s %s", each.name, setting.word, choice.word)
                        << each.version << each.build
                        << (choice.otherName ? QString::fromWCharArray(choice.otherName) : value)
                        << int(choice.value);
        }
}

void tst_taskbar::everyTaskbarChoiceIsReadAsExplorerReadsIt()
{
    QFETCH(int, version);
    QFETCH(DWORD, build);
    QFETCH(QString, value);
    QFETCH(int, dword);
    winsim::setWindowsVersion(version, build);
    QVERIFY(winsim::setMonitor("side", 100)); // a second monitor, whose taskbar the values may change
    if (dword >= 0)
        winsim::setRegistryDword(winsim::kTaskbarSettingsKey, value.toStdWString(), DWORD(dword));
    winsim::applyTaskbarSettings();
    const TaskbarSettings dokk = TaskbarSettings::read(build);
    QVERIFY2(dokk.combined == winsim::buttonsCombined() && dokk.hidesBadges() == winsim::overlaysHidden(),
             qPrintable(QStringLiteral("dokk reads combined %1, badges hidden %2; the simulated Explorer "
                                       "combines %3, hides overlays %4: taskbar/taskbarsettings.cpp "
                                       "(TaskbarSettings::read) and platform/sim/registry.cpp "
                                       "(explorerReads) must read %5 alike")
                            .arg(dokk.combined)
                            .arg(dokk.hidesBadges())
                            .arg(winsim::buttonsCombined())
                            .arg(winsim::overlaysHidden())
                            .arg(value)));
    // The other monitors' taskbars too: how they combine, and whether a
    // window's button shows on its own monitor's only (a taskbar on every
    // monitor, MMTaskbarMode 2).
    const bool ownOnly = winsim::taskbarOnEveryMonitor() && winsim::otherTaskbarsShow() == 2;
    QVERIFY2(
        dokk.ownTaskbarOnly == ownOnly && (!winsim::taskbarOnEveryMonitor() ||
                                           dokk.otherTaskbarsCombined == winsim::taskbarCombined("side")),
        qPrintable(QStringLiteral("dokk reads own taskbar only %1, the others combined %2; the simulated "
                                  "Explorer says %3, %4 (%5)")
                       .arg(dokk.ownTaskbarOnly)
                       .arg(dokk.otherTaskbarsCombined)
                       .arg(ownOnly)
                       .arg(winsim::taskbarCombined("side"))
                       .arg(value)));
    // And Windows shows what it says it does: an alerted window's badge on
    // its button unless overlays are hidden, one button for both when combined.
    const auto connected = dokktaskbar::connect();
    QVERIFY(connected);
    const HWND chats = reinterpret_cast<HWND>(std::uintptr_t(0x20)),
               confs = reinterpret_cast<HWND>(std::uintptr_t(0x30));
    winsim::createWindow(chats, "Chats");
    winsim::createWindow(confs, "Conferences");
    connected->setWindow(chats, ChatsWindow);
    connected->setWindow(confs, ConfsWindow);
    connected->tabAlerted(tabFrom({"alert", "chat", "ann", "me", "jabber"}));
    QCOMPARE(winsim::taskbarButtons().size(), std::size_t(winsim::buttonsCombined() ? 1 : 2));
    // platform/sim/machine.cpp: shownOverlay and taskbarButtons ask what hides overlays too.
    QCOMPARE(winsim::shownOverlay(chats).has_value(), !winsim::overlaysHidden());
    QCOMPARE(winsim::taskbarButtons().front().overlay.has_value(), !winsim::overlaysHidden());
    // Set while Windows hid overlays, the badge was ignored: the setting
    // switched back, the button shows nothing until dokk sets it again.
    if (winsim::overlaysHidden()) {
        winsim::deleteRegistryValue(winsim::kTaskbarSettingsKey, value.toStdWString());
        winsim::applyTaskbarSettings();
        QVERIFY(!winsim::overlaysHidden());
        QVERIFY2(!winsim::shownOverlay(chats),
                 "an overlay set while Explorer hides them must be dropped (SetOverlayIcon in "
                 "platform/sim/taskbar.cpp asks what hides them)");
    }
}

void tst_taskbar::whatEveryWindowCarries_data()
{
    // The chats window 20, the conferences window 30, the contact list 40.
    // `carried`: what each window carries after the last step; `calls`: the
    // overlay calls the last step made.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("carried");
    QTest::addColumn<int>("calls");
    const QString three = QStringLiteral("win chats 20; win confs 30; win list 40; ");
    const QString separate = QStringLiteral("combine never; count on; ") + three;
    const QString tabs = QStringLiteral("alert chat a b c; alert chat d e f; alert conf r o m; ");
    QTest::newRow("combined: every window with a button, the contact list's too, the total")
        << "count on; " + three + "alert chat a b c; alert conf r o m"
        << "alert chat d e f"
        << "20 count 3, 30 count 3, 40 count 3" << 3;
    QTest::newRow("combined: an alert sets every badge again, with the host's new picture")
        << three + "alert chat a b c; hosticon 2"
        << "alert chat a b c"
        << "20 picture 2, 30 picture 2, 40 picture 2" << 3;
    QTest::newRow("combined: a window hidden, nothing to move") << "count on; " + three + tabs << "hide 20"
                                                                << "30 count 3, 40 count 3" << 0;
    QTest::newRow("separate: the chats window in the tray, its tabs on the contact list")
        << separate + tabs << "hide 20"
        << "30 count 1, 40 count 2" << 1;
    QTest::newRow("separate: shown again, its tabs back on its own button") << separate + tabs + "hide 20"
                                                                            << "show 20"
                                                                            << "20 count 2, 30 count 1" << 2;
    QTest::newRow("separate: an alert in the tray sets the contact list's badge again, with the new picture")
        << "combine never; " + three + "alert chat a b c; hide 20; hosticon 3"
        << "alert chat a b c"
        << "40 picture 3" << 1;
    QTest::newRow("separate: every tabbed window in the tray, all on the contact list")
        << separate + tabs + "hide 20"
        << "hide 30"
        << "40 count 3" << 1;
    QTest::newRow("separate: the contact list in the tray too, nothing shows them")
        << separate + tabs + "hide 20"
        << "hide 40"
        << "30 count 1" << 0;
    QTest::newRow("separate: the contact list's button taken away by its option, nothing shows them")
        << separate + tabs + "hide 20"
        << "listbutton off"
        << "30 count 1" << 0;
    // Several taskbars: the taskbar that decides for each window.
    const QString desk = QStringLiteral("monitor desk 100; othercombine never; count on; ") + three + tabs;
    QTest::newRow("own taskbar only: a window moved to a monitor whose taskbar never combines")
        << "displays own; " + desk << "moveto 30 desk"
        << "20 count 3, 30 count 1, 40 count 3" << 1;
    QTest::newRow("own taskbar only: moved back to the main monitor, the total again")
        << "displays own; " + desk + "moveto 30 desk"
        << "moveto 30 primary"
        << "20 count 3, 30 count 3, 40 count 3" << 1;
    QTest::newRow("own taskbar only: the setting given after the move")
        << desk + "moveto 30 desk"
        << "displays own"
        << "20 count 3, 30 count 1, 40 count 3" << 4;
    QTest::newRow("main and own taskbar: the main one decides, a move changes nothing")
        << "displays main; " + desk << "moveto 30 desk"
        << "20 count 3, 30 count 3, 40 count 3" << 0;
    QTest::newRow("every taskbar: the main one decides") << "displays all; " + desk << "moveto 30 desk"
                                                         << "20 count 3, 30 count 3, 40 count 3" << 0;
    QTest::newRow("one taskbar: the main one decides") << "displays primary; " + desk << "moveto 30 desk"
                                                       << "20 count 3, 30 count 3, 40 count 3" << 0;
    QTest::newRow("own taskbar only, the main one never combines: the other way round")
        << "displays own; combine never; monitor desk 100; othercombine always; count on; " + three + tabs
        << "moveto 20 desk"
        << "20 count 3, 30 count 1" << 1;
}

void tst_taskbar::whatEveryWindowCarries()
{
    QFETCH(QString, steps);
    QFETCH(QString, last);
    QFETCH(QString, carried);
    QFETCH(int, calls);
    const auto connected = dokktaskbar::connect();
    QVERIFY(connected);
    play(*connected, steps);
    winsim::clearCalls();
    play(*connected, last);
    QCOMPARE(::carried(), carried);
    QCOMPARE(overlayCalls(), calls);
    QCOMPARE(refusedOverlayCalls(), 0);
}

void tst_taskbar::overlaySizeFollowsTheWindowsDpi_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("perWindow");  // asked GetDpiForWindow rather than the system
    QTest::addColumn<QString>("missing"); // a function the system lacks
    QTest::newRow("10 at 100 %") << 0xc0 << 100 << 16 << true << "";
    QTest::newRow("10 at 125 %") << 0xc0 << 125 << 20 << true << "";
    QTest::newRow("10 at 150 %") << 0xc0 << 150 << 24 << true << "";
    QTest::newRow("10 at 175 %") << 0xc0 << 175 << 28 << true << "";
    QTest::newRow("10 at 200 %") << 0xc0 << 200 << 32 << true << "";
    QTest::newRow("7 at 100 %: the system's size") << 0x90 << 100 << 16 << false << "";
    QTest::newRow("8.1 at 150 %: the system's size") << 0xb0 << 150 << 24 << false << "";
    // One of the pair is no use without the other.
    QTest::newRow("10 without GetDpiForWindow: the system's size")
        << 0xc0 << 150 << 24 << false << "GetDpiForWindow";
    QTest::newRow("10 without GetSystemMetricsForDpi: the system's size")
        << 0xc0 << 150 << 24 << false << "GetSystemMetricsForDpi";
}

void tst_taskbar::overlaySizeFollowsTheWindowsDpi()
{
    QFETCH(int, version);
    QFETCH(int, scale);
    QFETCH(int, size);
    QFETCH(bool, perWindow);
    QFETCH(QString, missing);
    winsim::setWindowsVersion(version);
    if (!missing.isEmpty())
        winsim::hideFunction(missing.toStdString());
    QVERIFY(winsim::setDisplayScale(scale));
    HWND chats = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    winsim::createWindow(chats, "Chats");
    const auto connected = dokktaskbar::connect();
    QVERIFY(connected);
    dokktaskbar& taskbar = *connected;
    winsim::clearCalls();
    play(taskbar, "win chats 20; alert chat a b c");

    const auto overlay = winsim::overlay(chats);
    QVERIFY(overlay.has_value());
    // The host's own picture at that size, not a smaller one blown up.
    const QImage expected = system.host.iconByName("message").pixmap(size, size).toImage();
    QCOMPARE(expected.size(), QSize(size, size));
    DOKK_COMPARE_PICTURE(pictureOf(*overlay), expected);
    QCOMPARE(calledFunctions().contains("GetDpiForWindow"), perWindow);
    QCOMPARE(calledFunctions().contains("GetSystemMetrics"), !perWindow);
}

void tst_taskbar::restoreBadgeOnAButtonMadeAnew_data()
{
    // Explorer restarts, and one window hears "TaskbarButtonCreated".
    // `badge`: whether that window carries a badge again.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<quintptr>("madeAnew");
    QTest::addColumn<bool>("badge");
    QTest::newRow("alerted chats window") << "win chats 20; alert chat a b c" << quintptr(0x20) << true;
    QTest::newRow("alerted conferences window") << "win confs 30; alert conf r o m" << quintptr(0x30) << true;
    QTest::newRow("alerted common window") << "win common 10; alert 7 a b c" << quintptr(0x10) << true;
    QTest::newRow("never combined: a window without alerts")
        << "combine never; win chats 20; win confs 30; alert conf r o m" << quintptr(0x20) << false;
    QTest::newRow("alerts read before")
        << "win chats 20; alert chat a b c; read chat a b c" << quintptr(0x20) << false;
    QTest::newRow("a window dokk does not know")
        << "win chats 20; alert chat a b c" << quintptr(0x99) << false;
    QTest::newRow("one window for two alerted kinds: one badge")
        << "win chats 20; win confs 20; alert chat a b c; alert conf r o m" << quintptr(0x20) << true;
}

void tst_taskbar::restoreBadgeOnAButtonMadeAnew()
{
    QFETCH(QString, steps);
    QFETCH(quintptr, madeAnew);
    QFETCH(bool, badge);
    winsim::createWindow(reinterpret_cast<HWND>(std::uintptr_t(0x99)), "another program's");
    const auto connected = dokktaskbar::connect();
    QVERIFY(connected);
    dokktaskbar& taskbar = *connected;
    play(taskbar, steps);
    const QString before = carried();
    winsim::restartExplorer();
    QCOMPARE(carried(), QString());
    taskbar.restoreBadge(reinterpret_cast<HWND>(madeAnew));
    QCOMPARE(winsim::overlay(reinterpret_cast<HWND>(madeAnew)).has_value(), badge);
    // Every window restored: all is as it was, and the books unchanged.
    for (HWND window : winsim::windows())
        taskbar.restoreBadge(window);
    QCOMPARE(carried(), before);
}

void tst_taskbar::descriptionIsTranslated()
{
    // A translator that knows dokk's context only.
    class Translator final : public QTranslator
    {
    public:
        bool isEmpty() const override { return false; }
        QString translate(const char* context, const char* text, const char*, int) const override
        {
            return qstrcmp(context, "dokk") == 0 && qstrcmp(text, "Unread messages") == 0
                       ? QStringLiteral("Ungelesene Nachrichten")
                       : QString();
        }
    } german;
    QCoreApplication::installTranslator(&german);
    HWND chats = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    winsim::createWindow(chats, "Chats");
    const auto connected = dokktaskbar::connect();
    QVERIFY(connected);
    dokktaskbar& taskbar = *connected;
    play(taskbar, "win chats 20; alert chat a b c");
    QCoreApplication::removeTranslator(&german);
    QCOMPARE(winsim::overlayDescription(chats), std::optional<std::wstring>(L"Ungelesene Nachrichten"));
    play(taskbar, "read chat a b c");
    QCOMPARE(winsim::overlayDescription(chats), std::optional<std::wstring>());
}

void tst_taskbar::windowsLetTheButtonMessageThrough()
{
    // An elevated messenger hears a non-elevated Explorer only through the filter.
    winsim::setElevated(true);
    HWND chats = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    HWND contactList = reinterpret_cast<HWND>(std::uintptr_t(0x50));
    winsim::createWindow(chats, "Chats");
    winsim::createWindow(contactList, "Contacts");
    const auto connected = dokktaskbar::connect();
    QVERIFY(connected);
    dokktaskbar& taskbar = *connected;
    const UINT message = taskbar.buttonCreatedMessage();
    QCOMPARE(message, RegisterWindowMessageW(L"TaskbarButtonCreated"));
    taskbar.setWindow(contactList, ContactListWindow);
    play(taskbar, "win chats 20");
    QCOMPARE(winsim::messageFilter(chats, message), DWORD(MSGFLT_ALLOW));
    QCOMPARE(winsim::messageFilter(contactList, message), DWORD(MSGFLT_ALLOW));
    QCOMPARE(winsim::restartExplorer().reached, (std::vector<HWND>{chats, contactList}));
}

QTEST_MAIN(tst_taskbar)
#include "tst_taskbar.moc"
