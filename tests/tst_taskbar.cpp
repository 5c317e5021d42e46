// SPDX-License-Identifier: MIT

// The taskbar controller: its bookkeeping of windows, alerted tabs and counts,
// the overlay requests that follow from it, and its use of the shell.

#include "host/hostpluginsystem.h"
#include "host/taskbarview.h"
#include "platform/winsim.h"
#include "sdk/hostevent.h"
#include "sdk/systemscity.h"
#include "taskbar/dokktaskbar.h"
#include "taskbar/taskbarsettings.h"
#include "tests/simcalls.h"
#include "tests/simpicture.h"
#include "tests/taskbarbooks.h"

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

int kindNamed(const QString& name)
{
    if (name == QLatin1String("common"))
        return CommonWindow;
    if (name == QLatin1String("chats"))
        return ChatsWindow;
    if (name == QLatin1String("confs"))
        return ConfsWindow;
    return ContactListWindow;
}

QString kindName(int kind)
{
    switch (kind) {
    case CommonWindow:
        return QStringLiteral("common");
    case ChatsWindow:
        return QStringLiteral("chats");
    case ConfsWindow:
        return QStringLiteral("confs");
    default:
        return QString::number(kind);
    }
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

// What the window's overlay shows: "message", "count N" (dokk's reference
// pictures), "picture N" for the numbered host icon N, "another icon", "none".
QString shownOn(HWND window)
{
    const QString state = overlayState(window);
    const auto overlay = winsim::overlay(window);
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

HWND handleIn(const QString& hex)
{
    return reinterpret_cast<HWND>(hex.toULongLong(nullptr, 16));
}

// The registry value behind a step's word, or none.
const wchar_t* taskbarSettingOf(const QString& word)
{
    return word == QLatin1String("combine")  ? L"TaskbarGlomLevel"
           : word == QLatin1String("small")  ? L"TaskbarSmallIcons"
           : word == QLatin1String("badges") ? L"TaskbarBadges"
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

// Steps, separated by ";": "win KIND HANDLE", "alert TYPE T1 T2 T3", "read TYPE T1 T2 T3",
// "count on|off", "restore HANDLE" (its button made anew), "detach" (badges cleared),
// "failicon" (Windows cannot make the next icon), "hosticon N" (the host's
// icon is numberedHostIcon(N) from now on), "scale PERCENT" (display scaling,
// told as WM_DPICHANGED to each window whose scaling changed), "quietscale
// PERCENT" (the same, untold), "settings" (WM_SETTINGCHANGE), "display"
// (WM_DISPLAYCHANGE), and, as Windows and Explorer would tell the host's
// windows: "hidden HANDLE" (a window made, not yet shown), "show HANDLE"
// (first shown: its button made and "TaskbarButtonCreated" sent), "move
// HANDLE PERCENT" (to a monitor of that scaling, with WM_DPICHANGED),
// "combine always|full|never", "small on|off", "badges on|off" (the user's
// taskbar settings, with WM_SETTINGCHANGE to every window). A text "-"
// stands for an empty one.
void play(dokktaskbar& taskbar, const QString& steps)
{
    for (const QString& step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QStringList words = step.simplified().split(QLatin1Char(' '));
        for (QString& word : words)
            if (word == QLatin1String("-"))
                word.clear();
        if (words.first() == QLatin1String("win"))
            taskbar.setWindow(reinterpret_cast<HWND>(words.at(2).toULongLong(nullptr, 16)),
                              kindNamed(words.at(1)));
        else if (words.first() == QLatin1String("count"))
            taskbar.setCountShown(words.at(1) == QLatin1String("on"));
        else if (words.first() == QLatin1String("restore"))
            taskbar.restoreBadge(reinterpret_cast<HWND>(words.at(1).toULongLong(nullptr, 16)));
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
            if (winsim::showWindow(handleIn(words.at(1))).reached)
                taskbar.restoreBadge(handleIn(words.at(1)));
        } else if (words.first() == QLatin1String("move")) {
            bool changed = false;
            if (winsim::moveWindow(handleIn(words.at(1)), words.at(2).toInt(), &changed) && changed)
                taskbar.scaleChanged(handleIn(words.at(1)));
        } else if (taskbarSettingOf(words.first())) {
            static const QHash<QString, DWORD> values{
                {"always", 0}, {"full", 1}, {"never", 2}, {"on", 1}, {"off", 0}};
            winsim::setRegistryDword(winsim::kTaskbarSettingsKey, taskbarSettingOf(words.first()),
                                     values.value(words.at(1)));
            // Qt's own hidden top-level window hears of it too, first.
            taskbar.taskbarSettingsChanged(handleIn(QStringLiteral("f00")));
            for (HWND told : winsim::applyTaskbarSettings())
                taskbar.taskbarSettingsChanged(told);
        } else if (words.first() == QLatin1String("settings")) {
            taskbar.taskbarSettingsChanged(nullptr);
        } else if (words.first() == QLatin1String("display")) {
            taskbar.forgetSystemOverlaySizes();
        } else
            taskbar.updateTabAlert(tabFrom(words), words.first() == QLatin1String("alert"));
    }
}

QString countsText(const QHash<int, int>& counts)
{
    QStringList entries;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        entries << kindName(it.key()) + QLatin1Char('=') + QString::number(it.value());
    entries.sort();
    return entries.join(QLatin1Char(' '));
}

// "HANDLE message" or "HANDLE clear" for each SetOverlayIcon, handles in hex;
// a counted badge is "HANDLE count N", read from its text for screen readers.
// A badge goes with its text, a clear request without one.
QStringList overlayRequests()
{
    QStringList requests;
    const QRegularExpression counted(QStringLiteral("^(\\d+) unread chats?$"));
    for (const auto& call : winsim::calls())
        if (call.function == "SetOverlayIcon") {
            const bool badge = call.args.at(1), described = call.args.at(2);
            const QString text = QString::fromStdString(call.text);
            const QRegularExpressionMatch count = counted.match(text);
            requests << QString::number(call.args.at(0), 16) +
                            (badge ? (!described ? " message without a description"
                                      : text == QLatin1String("Unread messages") ? " message"
                                      : count.hasMatch() ? " count " + count.captured(1)
                                                         : " described " + text)
                                   : (described ? " clear with a description" : " clear"));
        }
    return requests;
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
        system.iconRequests = 0;
        system.host.setMessageIcon(QIcon(), false);
    }
    void cleanup()
    {
        QCOMPARE(winsim::liveBitmaps(), 0);
        QCOMPARE(winsim::liveIcons(), 0);
        QCOMPARE(winsim::staleHandleUses(), 0);
    }

    void bookkeeping_data();
    void bookkeeping();
    void tabKeyIsTheTypeAndTheTexts_data();
    void tabKeyIsTheTypeAndTheTexts();
    void countedBadges_data();
    void countedBadges();
    void countedBadgeIsTheReferencePicture_data();
    void countedBadgeIsTheReferencePicture();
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
    void taskbarSettingsAreReadAsWindowsReadsThem_data();
    void taskbarSettingsAreReadAsWindowsReadsThem();
    void whatUsersSee_data();
    void whatUsersSee();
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

void tst_taskbar::bookkeeping_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QStringList>("overlays");

    QTest::newRow("first alert, no window yet") << "alert chat a b c"
                                                << "chats=1" << QStringList{"0 message"};
    QTest::newRow("repeated alert counts once, requests each time")
        << "win chats 20; alert chat a b c; alert chat a b c"
        << "chats=1" << QStringList{"20 message", "20 message"};
    QTest::newRow("alerted tab read clears") << "win chats 20; alert chat a b c; read chat a b c"
                                             << "" << QStringList{"20 message", "20 clear"};
    QTest::newRow("one of two read keeps the overlay")
        << "win chats 20; alert chat a b c; alert chat d e f; read chat a b c"
        << "chats=1" << QStringList{"20 message", "20 message"};
    QTest::newRow("unalerted tab read, kind without alerts, clears") << "win chats 20; read chat x y z"
                                                                     << "" << QStringList{"20 clear"};
    QTest::newRow("unalerted tab read, no window: clear with handle 0") << "read conf x y z"
                                                                        << "" << QStringList{"0 clear"};
    QTest::newRow("unalerted tab read while others pend: no clear")
        << "win chats 20; alert chat a b c; read chat x y z"
        << "chats=1" << QStringList{"20 message"};
    QTest::newRow("conference tab goes to the conferences window")
        << "win chats 20; win confs 30; alert conf r o om"
        << "confs=1" << QStringList{"30 message"};
    QTest::newRow("other type without common window is passed over")
        << "win chats 20; alert 7 a b c; read 7 a b c"
        << "" << QStringList{};
    QTest::newRow("common window takes every type")
        << "win common 10; win chats 20; alert 7 a b c; alert conf d e f"
        << "common=2" << QStringList{"10 message", "10 message"};
    QTest::newRow("deleted window drops its alerts, no request")
        << "win chats 20; alert chat a b c; win chats 0"
        << "" << QStringList{"20 message"};
    QTest::newRow("old tab read in a recreated window counts nothing down")
        << "win chats 20; alert chat a b c; alert chat d e f; win chats 0; win chats 21; read chat a b c"
        << "" << QStringList{"20 message", "20 message", "21 clear"};
    QTest::newRow("a recreated window's own alert is cleared by reading it")
        << "win chats 20; alert chat a b c; win chats 0; win chats 21; read chat a b c; alert chat g h i; "
           "read chat g h i"
        << "" << QStringList{"20 message", "21 clear", "21 message", "21 clear"};
    QTest::newRow("booked under chats, read after a common window came: both cleared")
        << "win chats 20; alert chat a b c; win common 10; read chat a b c; alert chat d e f; read chat d e f"
        << "" << QStringList{"20 message", "10 clear", "20 clear", "10 message", "10 clear"};
    QTest::newRow("one tab booked under two kinds is read from both")
        << "alert chat a b c; win common 10; alert chat a b c; read chat a b c"
        << "" << QStringList{"0 message", "10 message", "10 clear", "0 clear"};
    QTest::newRow("type 34 while the common window's handle is zero")
        << "win common 10; win common 0; win chats 20; alert chat a b c"
        << "chats=1" << QStringList{"20 message"};
    QTest::newRow("texts that join to the same text are two tabs")
        << "win chats 20; alert chat a.b c d; alert chat a b.c d; read chat a b.c d"
        << "chats=1" << QStringList{"20 message", "20 message"};
    QTest::newRow("place markers in texts are plain text")
        << "win chats 20; alert chat a%1 b c; alert chat ab c %3; read chat ab c %3"
        << "chats=1" << QStringList{"20 message", "20 message"};
    QTest::newRow("a chat and a conference with the same texts are two tabs")
        << "win common 10; alert chat a b c; alert conf a b c; read conf a b c"
        << "common=1" << QStringList{"10 message", "10 message"};
    QTest::newRow("empty texts") << "win chats 20; alert chat - - -; read chat - - -"
                                 << "" << QStringList{"20 message", "20 clear"};
    QTest::newRow("the same contact on two accounts is two tabs")
        << "win chats 20; alert chat bob me@work jabber; alert chat bob me@home jabber; "
           "read chat bob me@work jabber"
        << "chats=1" << QStringList{"20 message", "20 message"};
    QTest::newRow("tabs differ by case") << "win chats 20; alert chat A b c; read chat a b c"
                                         << "chats=1" << QStringList{"20 message"};
}

void tst_taskbar::bookkeeping()
{
    QFETCH(QString, steps);
    QFETCH(QString, counts);
    QFETCH(QStringList, overlays);

    {
        const auto connected = dokktaskbar::connect();
        QVERIFY(connected);
        dokktaskbar& taskbar = *connected;
        play(taskbar, steps);
        QCOMPARE(countsText(dokktaskbarBooks(taskbar).pendingCounts()), counts);
        QCOMPARE(overlayRequests(), overlays);
        int named = overlays.filter(QStringLiteral("message")).size();
        QCOMPARE(system.iconRequests, named); // nothing cached: one fetch a request
    }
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
    // Equal only when all four are, and the hash reads all four: a field the
    // hash leaves out gives these pairs one hash.
    QFETCH(int, type);
    QFETCH(QString, text1);
    QFETCH(QString, text2);
    QFETCH(QString, text3);
    QFETCH(bool, sameTab);
    using Tab = dokktaskbar::Tab;
    const Tab chat{34, QStringLiteral("bob"), QStringLiteral("me@work"), QStringLiteral("jabber")};
    const Tab other{quint8(type), text1, text2, text3};
    QCOMPARE(chat == other, sameTab);
    QCOMPARE(other == chat, sameTab);
    QCOMPARE(qHash(chat) == qHash(other), sameTab);
    QCOMPARE(QSet<Tab>({chat, other}).size(), sameTab ? 1 : 2);
}

void tst_taskbar::countedBadges_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("overlays");
    const QString on = QStringLiteral("count on; win chats 20; win confs 30; ");
    QTest::newRow("off: the host's icon, call for call as ever")
        << "win chats 20; alert chat a b c; alert chat d e f; read chat a b c; read chat d e f"
        << QStringList{"20 message", "20 message", "20 clear"};
    QTest::newRow("first alert") << on + "alert chat a b c" << QStringList{"20 count 1"};
    QTest::newRow("second tab") << on + "alert chat a b c; alert chat d e f"
                                << QStringList{"20 count 1", "20 count 2"};
    QTest::newRow("same tab again sets the same badge")
        << on + "alert chat a b c; alert chat a b c" << QStringList{"20 count 1", "20 count 1"};
    QTest::newRow("reading one of two counts down")
        << on + "alert chat a b c; alert chat d e f; read chat a b c"
        << QStringList{"20 count 1", "20 count 2", "20 count 1"};
    QTest::newRow("reading the last clears")
        << on + "alert chat a b c; read chat a b c" << QStringList{"20 count 1", "20 clear"};
    QTest::newRow("reading a tab never alerted changes nothing")
        << on + "alert chat a b c; read chat x y z" << QStringList{"20 count 1"};
    QTest::newRow("each window its own count, never combined")
        << "combine never; " + on + "alert chat a b c; alert conf r o m; alert chat d e f; read conf r o m"
        << QStringList{"20 count 1", "30 count 1", "20 count 2", "30 clear"};
    QTest::newRow("ten and more")
        << on + "alert chat 1 x x; alert chat 2 x x; alert chat 3 x x; alert chat 4 x x; "
                "alert chat 5 x x; alert chat 6 x x; alert chat 7 x x; alert chat 8 x x; "
                "alert chat 9 x x; alert chat 10 x x; alert chat 11 x x; read chat 1 x x"
        << QStringList{"20 count 1", "20 count 2", "20 count 3", "20 count 4",  "20 count 5",  "20 count 6",
                       "20 count 7", "20 count 8", "20 count 9", "20 count 10", "20 count 11", "20 count 10"};
    QTest::newRow("window deleted: its count goes with it")
        << on + "alert chat a b c; alert chat d e f; win chats 0; win chats 21; alert chat g h i"
        << QStringList{"20 count 1", "20 count 2", "21 count 1"};
    QTest::newRow("the common window takes all")
        << "count on; win common 10; win chats 20; alert chat a b c; alert conf r o m; alert 7 x y z"
        << QStringList{"10 count 1", "10 count 2", "10 count 3"};
    QTest::newRow("one window for two kinds counts their tabs once each")
        << "count on; win chats 20; win confs 20; alert chat a b c; alert conf r o m; read chat a b c"
        << QStringList{"20 count 1", "20 count 2", "20 clear"};
    QTest::newRow("restore puts the count back")
        << on + "alert chat a b c; alert chat d e f; restore 20; restore 30"
        << QStringList{"20 count 1", "20 count 2", "20 count 2"};
    QTest::newRow("restore on one window for two kinds puts back the window's count")
        << "count on; win chats 20; win confs 20; alert chat a b c; alert conf r o m; restore 20"
        << QStringList{"20 count 1", "20 count 2", "20 count 2"};
    QTest::newRow("detach clears") << on + "alert chat a b c; alert conf r o m; detach"
                                   << QStringList{"20 count 1", "30 count 2", "20 count 2", "20 clear",
                                                  "30 clear"};
    QTest::newRow("combined: every badge says the total")
        << on + "alert chat a b c; alert chat d e f; alert chat g h i; alert conf r o m; read chat a b c"
        << QStringList{"20 count 1", "20 count 2", "20 count 3", "30 count 4",
                       "20 count 4", "20 count 3", "30 count 3"};
    QTest::newRow("combined: the last chat read leaves the conference's total")
        << on + "alert chat a b c; alert conf r o m; read chat a b c"
        << QStringList{"20 count 1", "30 count 2", "20 count 2", "20 clear", "30 count 1"};
    QTest::newRow("combined: the same tab again redraws no other badge")
        << on + "alert chat a b c; alert conf r o m; alert conf r o m"
        << QStringList{"20 count 1", "30 count 2", "20 count 2", "30 count 2"};
    QTest::newRow("combined: a tab booked under two kinds counts once")
        << "count on; win chats 20; alert chat a b c; win common 10; alert chat a b c"
        << QStringList{"20 count 1", "10 count 1"};
    QTest::newRow("combined when full is each its own: dokk cannot tell a full taskbar")
        << "combine full; " + on + "alert chat a b c; alert conf r o m"
        << QStringList{"20 count 1", "30 count 1"};
    QTest::newRow("switched on while badges are shown: drawn again, counted")
        << "combine never; win chats 20; win confs 30; alert chat a b c; alert chat d e f; alert conf r o m; "
           "count on; "
           "count on"
        << QStringList{"20 message", "20 message", "30 message", "20 count 2", "30 count 1"};
    QTest::newRow("switched off: the host's icon again, nothing more")
        << on + "alert chat a b c; alert chat d e f; count off; read chat a b c"
        << QStringList{"20 count 1", "20 count 2", "20 message"};
    QTest::newRow("switched on with nothing shown draws nothing")
        << "win chats 20; count on" << QStringList{};
    QTest::newRow("switched on: tabs alerted before their window came show no badge, nor after")
        << "alert conf r o m; win confs 30; count on; count off" << QStringList{"0 message"};
    QTest::newRow("a button made anew whose badge could not be put back: none to redraw")
        << "win chats 20; alert chat a b c; hosticon 1; failicon; restore 20; count on"
        << QStringList{"20 message"};
    QTest::newRow("a window another kind still has keeps its badge to redraw")
        << "win chats 20; win confs 20; alert chat a b c; win confs 0; count on"
        << QStringList{"20 message", "20 count 1"};
    QTest::newRow("switched on after the window went and came: none")
        << "win chats 20; alert chat a b c; win chats 0; alert chat d e f; win chats 21; count on"
        << QStringList{"20 message", "0 message"};
}

void tst_taskbar::countedBadges()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, overlays);
    const auto connected = dokktaskbar::connect();
    QVERIFY(connected);
    dokktaskbar& taskbar = *connected;
    play(taskbar, steps);
    QCOMPARE(overlayRequests(), overlays);
    // The host's icon only for the badges that show it (and one that Windows
    // could not make).
    QCOMPARE(system.iconRequests,
             overlays.filter(QStringLiteral(" message")).size() + steps.count(QStringLiteral("failicon")));
}

void tst_taskbar::countedBadgeIsTheReferencePicture_data()
{
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("description");
    // Every count that has a picture of its own, and "9+", each at least once,
    // over every size.
    QTest::newRow("1 at 100 %") << 1 << 100 << "count-1-16.png"
                                << "1 unread chat";
    QTest::newRow("2 at 125 %") << 2 << 125 << "count-2-20.png"
                                << "2 unread chats";
    QTest::newRow("3 at 150 %") << 3 << 150 << "count-3-24.png"
                                << "3 unread chats";
    QTest::newRow("4 at 175 %") << 4 << 175 << "count-4-28.png"
                                << "4 unread chats";
    QTest::newRow("5 at 200 %") << 5 << 200 << "count-5-32.png"
                                << "5 unread chats";
    QTest::newRow("6 at 100 %") << 6 << 100 << "count-6-16.png"
                                << "6 unread chats";
    QTest::newRow("7 at 150 %") << 7 << 150 << "count-7-24.png"
                                << "7 unread chats";
    QTest::newRow("8 at 125 %") << 8 << 125 << "count-8-20.png"
                                << "8 unread chats";
    QTest::newRow("9 at 175 %") << 9 << 175 << "count-9-28.png"
                                << "9 unread chats";
    QTest::newRow("10 at 200 %") << 10 << 200 << "count-9plus-32.png"
                                 << "10 unread chats";
    QTest::newRow("12 at 100 %") << 12 << 100 << "count-9plus-16.png"
                                 << "12 unread chats";
}

void tst_taskbar::countedBadgeIsTheReferencePicture()
{
    QFETCH(int, tabs);
    QFETCH(int, scale);
    QFETCH(QString, picture);
    QFETCH(QString, description);
    QVERIFY(winsim::setDisplayScale(scale));
    HWND chats = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    winsim::createWindow(chats, "Chats");
    const auto connected = dokktaskbar::connect();
    QVERIFY(connected);
    dokktaskbar& taskbar = *connected;
    play(taskbar, "count on; win chats 20");
    for (int tab = 0; tab < tabs; ++tab)
        play(taskbar, QStringLiteral("alert chat %1 me jabber").arg(tab));

    const QImage expected =
        QImage(QStringLiteral(DOKK_BADGE_PICTURES "/") + picture).convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!expected.isNull(), qPrintable(picture));
    const auto overlay = winsim::overlay(chats);
    QVERIFY(overlay.has_value());
    DOKK_COMPARE_PICTURE(pictureOf(*overlay), expected);
    QCOMPARE(winsim::overlayDescription(chats), std::optional<std::wstring>(description.toStdWString()));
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
    QCOMPARE(overlayRequests(), QStringList{"20 message"}); // nothing sent for the failed one
    QCOMPARE(shownOn(chats), QStringLiteral("message"));
    QCOMPARE(dokktaskbarBooks(taskbar).alertCount(ChatsWindow), 2);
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
    QCOMPARE(overlayRequests(), QStringList{"20 clear"}); // only the window that had one
    QVERIFY(!winsim::overlay(chats).has_value());
    QVERIFY(!winsim::hasButton(contactList));
}

void tst_taskbar::connectFailures_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("taskbar object cannot be made")
        << int(winsim::Failure::Taskbar) << QStringList{"CoCreateInstance", "FormatMessageW"};
    QTest::newRow("HrInit fails") << int(winsim::Failure::HrInit)
                                  << QStringList{"CoCreateInstance", "HrInit", "FormatMessageW", "Release"};
}

void tst_taskbar::connectFailures()
{
    QFETCH(int, failure);
    QFETCH(QStringList, calls);
    winsim::failNext(winsim::Failure(failure));
    QVERIFY(!dokktaskbar::connect());
    QCOMPARE(calledFunctions(), calls);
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
    QCOMPARE(calledFunctions(),
             (QStringList{"ChangeWindowMessageFilterEx", "DeleteTab", "DeleteTab", "AddTab"}));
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

void tst_taskbar::taskbarSettingsAreReadAsWindowsReadsThem_data()
{
    // "name=value" DWORDs, "name=\"text\"" strings; what dokk makes of them.
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("combined");
    QTest::addColumn<bool>("hidesBadges");
    QTest::newRow("nothing set: Windows' defaults") << QStringList{} << true << false;
    QTest::newRow("always combine") << QStringList{"TaskbarGlomLevel=0"} << true << false;
    QTest::newRow("combine when full") << QStringList{"TaskbarGlomLevel=1"} << false << false;
    QTest::newRow("never combine") << QStringList{"TaskbarGlomLevel=2"} << false << false;
    QTest::newRow("a level Windows does not know") << QStringList{"TaskbarGlomLevel=7"} << true << false;
    QTest::newRow("a level of the wrong type") << QStringList{"TaskbarGlomLevel=\"2\""} << true << false;
    QTest::newRow("small buttons") << QStringList{"TaskbarSmallIcons=1"} << true << true;
    QTest::newRow("small buttons of an unknown number")
        << QStringList{"TaskbarSmallIcons=2"} << true << false;
    QTest::newRow("small buttons as text") << QStringList{"TaskbarSmallIcons=\"1\""} << true << false;
    QTest::newRow("badges off") << QStringList{"TaskbarBadges=0"} << true << true;
    QTest::newRow("badges on") << QStringList{"TaskbarBadges=1"} << true << false;
    QTest::newRow("badges off as text") << QStringList{"TaskbarBadges=\"0\""} << true << false;
    QTest::newRow("names in another case")
        << QStringList{"taskbarglomlevel=2", "TASKBARBADGES=0"} << false << true;
}

void tst_taskbar::taskbarSettingsAreReadAsWindowsReadsThem()
{
    QFETCH(QStringList, values);
    QFETCH(bool, combined);
    QFETCH(bool, hidesBadges);
    for (const QString& value : values) {
        const std::wstring name = value.section(QLatin1Char('='), 0, 0).toStdWString();
        const QString data = value.section(QLatin1Char('='), 1);
        if (data.startsWith(QLatin1Char('"')))
            winsim::setRegistryString(winsim::kTaskbarSettingsKey, name,
                                      data.mid(1, data.size() - 2).toStdWString());
        else
            winsim::setRegistryDword(winsim::kTaskbarSettingsKey, name, data.toUInt());
    }
    const TaskbarSettings settings = TaskbarSettings::read();
    QCOMPARE(settings.combined, combined);
    QCOMPARE(settings.hidesBadges(), hidesBadges);
}

void tst_taskbar::whatUsersSee_data()
{
    // The chats window 20 and the conferences window 30, each a real window
    // of the simulated Windows. `requests`: the badges set, with their size;
    // `chats` and `confs`: what the button carrying each window shows.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("chats");
    QTest::addColumn<QString>("confs");
    const QString counting = QStringLiteral("count on; win chats 20; win confs 30; ");
    const QString icons = QStringLiteral("win chats 20; win confs 30; ");
    QTest::newRow("combined: 3 chats, 1 conference, 1 chat read: the one button says 3")
        << counting +
               "alert chat a b c; alert chat d e f; alert chat g h i; alert conf r o m; read chat a b c"
        << QStringList{"20 count 1 16", "20 count 2 16", "20 count 3 16", "30 count 4 16",
                       "20 count 4 16", "20 count 3 16", "30 count 3 16"}
        << "count 3"
        << "count 3";
    QTest::newRow("never combined: each button its own count")
        << "combine never; " + counting +
               "alert chat a b c; alert chat d e f; alert chat g h i; alert conf r o m; read chat a b c"
        << QStringList{"20 count 1 16", "20 count 2 16", "20 count 3 16", "30 count 1 16", "20 count 2 16"}
        << "count 2"
        << "count 1";
    QTest::newRow("combined, the host's icon: shown while any window holds alerts")
        << icons + "alert chat a b c; alert conf r o m; read conf r o m"
        << QStringList{"20 message 16", "30 message 16"} << "message"
        << "message";
    QTest::newRow("combined, the host's icon: gone with the last alert")
        << icons + "alert chat a b c; alert conf r o m; read conf r o m; read chat a b c"
        << QStringList{"20 message 16", "30 message 16"} << "none"
        << "none";
    QTest::newRow("combining switched off: each badge goes back with its own count")
        << counting + "alert chat a b c; alert conf r o m; combine never"
        << QStringList{"20 count 1 16", "30 count 2 16", "20 count 2 16", "20 count 1 16", "30 count 1 16"}
        << "count 1"
        << "count 1";
    QTest::newRow("combining switched on: each badge goes back with the total")
        << "combine never; " + counting + "alert chat a b c; alert conf r o m; combine always"
        << QStringList{"20 count 1 16", "30 count 1 16", "20 count 2 16", "30 count 2 16"} << "count 2"
        << "count 2";
    QTest::newRow("moved to a 150 % monitor: drawn again at 24 px")
        << counting + "alert chat a b c; move 20 150" << QStringList{"20 count 1 16", "20 count 1 24"}
        << "count 1 at 24"
        << "count 1 at 24";
    QTest::newRow("moved without a badge: nothing drawn")
        << icons + "alert conf r o m; move 20 150" << QStringList{"30 message 16"} << "message"
        << "message";
    QTest::newRow("small buttons: Windows shows none")
        << icons + "alert chat a b c; small on" << QStringList{"20 message 16", "20 message 16"} << "none"
        << "none";
    QTest::newRow("large buttons again: every badge back")
        << icons + "alert chat a b c; alert conf r o m; small on; small off"
        << QStringList{"20 message 16", "30 message 16", "20 message 16",
                       "30 message 16", "20 message 16", "30 message 16"}
        << "message"
        << "message";
    QTest::newRow("badges off and on again: back")
        << counting + "alert chat a b c; badges off; badges on"
        << QStringList{"20 count 1 16", "20 count 1 16", "20 count 1 16"} << "count 1"
        << "count 1";
    QTest::newRow("first shown after its alert: the badge comes with the button")
        << "hidden 20; " + icons + "alert chat a b c; show 20"
        << QStringList{"20 message 16", "20 message 16"} << "message"
        << "message";
    QTest::newRow("not yet shown: no button, nothing shows")
        << "hidden 20; hidden 30; " + icons + "alert chat a b c" << QStringList{"20 message 16"} << "none"
        << "none";
}

void tst_taskbar::whatUsersSee()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, requests);
    QFETCH(QString, chats);
    QFETCH(QString, confs);
    const HWND chatsWindow = handleIn(QStringLiteral("20")), confsWindow = handleIn(QStringLiteral("30"));
    winsim::createWindow(chatsWindow, "Chats");
    winsim::createWindow(confsWindow, "Conferences");
    const auto connected = dokktaskbar::connect();
    QVERIFY(connected);
    play(*connected, steps);

    QStringList made;
    for (const auto& call : winsim::calls())
        if (call.function == "SetOverlayIcon" && call.args.at(1)) {
            const QString text = QString::fromStdString(call.text);
            const QString what = text == QLatin1String("Unread messages")
                                     ? QStringLiteral("message")
                                     : QStringLiteral("count ") + text.section(QLatin1Char(' '), 0, 0);
            made << QStringLiteral("%1 %2 %3")
                        .arg(call.args.at(0), 0, 16)
                        .arg(what)
                        .arg(winsim::icon(reinterpret_cast<HICON>(call.args.at(1)))->width);
        }
    QCOMPARE(made, requests);
    // The button's text and size, as a screen reader and the eye take them.
    auto seen = [](HWND window) {
        const auto overlay = winsim::shownOverlay(window);
        if (!overlay)
            return QStringLiteral("none");
        const QString text = QString::fromStdWString(winsim::shownOverlayDescription(window).value_or(L""));
        const QString what = text == QLatin1String("Unread messages")
                                 ? QStringLiteral("message")
                                 : QStringLiteral("count ") + text.section(QLatin1Char(' '), 0, 0);
        return overlay->width == 16 ? what : what + QStringLiteral(" at %1").arg(overlay->width);
    };
    QCOMPARE(seen(chatsWindow), chats);
    QCOMPARE(seen(confsWindow), confs);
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
    QTest::addColumn<QString>("steps");
    QTest::addColumn<quintptr>("madeAnew");
    QTest::addColumn<QStringList>("requests"); // after the button was made anew
    QTest::newRow("alerted chats window")
        << "win chats 20; alert chat a b c" << quintptr(0x20) << QStringList{"20 message"};
    QTest::newRow("alerted conferences window")
        << "win confs 30; alert conf r o m" << quintptr(0x30) << QStringList{"30 message"};
    QTest::newRow("alerted common window")
        << "win common 10; alert 7 a b c" << quintptr(0x10) << QStringList{"10 message"};
    QTest::newRow("window without alerts")
        << "win chats 20; win confs 30; alert conf r o m" << quintptr(0x20) << QStringList{};
    QTest::newRow("alerts read before")
        << "win chats 20; alert chat a b c; read chat a b c" << quintptr(0x20) << QStringList{};
    QTest::newRow("a window dokk does not know")
        << "win chats 20; alert chat a b c" << quintptr(0x99) << QStringList{};
    QTest::newRow("the window closed since")
        << "win chats 20; alert chat a b c; win chats 0" << quintptr(0x20) << QStringList{};
    QTest::newRow("one window for two alerted kinds: one badge")
        << "win chats 20; win confs 20; alert chat a b c; alert conf r o m" << quintptr(0x20)
        << QStringList{"20 message"};
}

void tst_taskbar::restoreBadgeOnAButtonMadeAnew()
{
    QFETCH(QString, steps);
    QFETCH(quintptr, madeAnew);
    QFETCH(QStringList, requests);
    for (std::uintptr_t handle : {0x10, 0x20, 0x30, 0x99})
        winsim::createWindow(reinterpret_cast<HWND>(handle), "window");
    const auto connected = dokktaskbar::connect();
    QVERIFY(connected);
    dokktaskbar& taskbar = *connected;
    play(taskbar, steps);
    const QHash<int, int> pendingBefore = dokktaskbarBooks(taskbar).pendingCounts();
    winsim::restartExplorer();
    winsim::clearCalls();
    taskbar.restoreBadge(reinterpret_cast<HWND>(madeAnew));
    QCOMPARE(overlayRequests(), requests);
    QCOMPARE(winsim::overlay(reinterpret_cast<HWND>(madeAnew)).has_value(), !requests.isEmpty());
    QCOMPARE(dokktaskbarBooks(taskbar).pendingCounts(), pendingBefore); // restoring books nothing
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
