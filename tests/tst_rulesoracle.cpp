// SPDX-License-Identifier: MIT

// The rules oracle judged in its turn: for each rule of docs/behaviour.md, a
// few rows that set up a state with scenario lines, then hand the oracle a
// taskbar that breaks the rule, and the complaint it must make, naming the
// button. The wrong taskbar is made behind dokk's back, through the shell's
// own API as any other program could call it, after the judged line's calls
// and before the oracle looks. Rows without a wrong taskbar are dokk's own,
// and the oracle must pass them: it is no check that always fails.
//
// The expected complaints are written from the rules, never from what dokk
// did: a row says what the rules want of a button and what was planted on it.

#include "host/hostpluginsystem.h"
#include "host/messenger.h"
#include "host/scenario.h"
#include "host/scenarioplayer.h"
#include "host/taskbarview.h"
#include "platform/win32.h"
#include "platform/winsim.h"
#include "tests/lineplayer.h"

#include <QCheckBox>
#include <QEvent>
#include <QImage>
#include <QSettings>
#include <QTextStream>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <optional>
#include <vector>

namespace {

// A 1-bit mask as CreateBitmap takes it: rows of whole 16-bit words, the
// leftmost pixel in the highest bit, 1 where the icon is transparent.
std::vector<unsigned char> maskOf(const QImage& picture)
{
    const int rowBytes = (picture.width() + 15) / 16 * 2;
    std::vector<unsigned char> bits(static_cast<std::size_t>(rowBytes) * picture.height(), 0);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) == 0)
                bits[static_cast<std::size_t>(y) * rowBytes + x / 8] |=
                    static_cast<unsigned char>(0x80 >> x % 8);
    return bits;
}

// An icon of this picture, made as a plugin makes one.
HICON iconOf(const QImage& picture)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    const std::vector<unsigned char> mask = maskOf(argb);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = CreateBitmap(argb.width(), argb.height(), 1, 1, mask.data());
    info.hbmColor = dokkCreateArgbBitmap(argb.width(), argb.height(),
                                         reinterpret_cast<const std::uint32_t*>(argb.constBits()));
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return icon;
}

// The shell's taskbar object, as another program of the session gets it.
struct Shell
{
    ITaskbarList3* taskbar = nullptr;
    Shell()
    {
        if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                       reinterpret_cast<void**>(&taskbar))) &&
            FAILED(taskbar->HrInit())) {
            taskbar->Release();
            taskbar = nullptr;
        }
    }
    ~Shell()
    {
        if (taskbar)
            taskbar->Release();
    }
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;
};

// A scenario played a line at a time, the rules oracle judging every line,
// so that a test can plant a wrong taskbar in a line.
struct Play : LinePlayer
{
    Play() : LinePlayer(QStringLiteral("oracle.scn"), true) {}
    // "locale NAME", which is no scenario line, sets the host's interface
    // language, as --locale does for dokk-host.
    bool operator()(const QString& text)
    {
        if (text.startsWith(QLatin1String("locale "))) {
            QLocale::setDefault(QLocale(text.mid(7)));
            return true;
        }
        return LinePlayer::operator()(text);
    }
    // What the oracle says of the line when `plant` changes the taskbar
    // after the line's own calls, and `pageHint`, when set, is what the
    // settings page the line made showed of its line.
    QStringList judged(const QString& text, const std::function<bool()>& plant,
                       std::optional<bool> pageHint = std::nullopt)
    {
        const ScenarioCommand command = parsed(text);
        if (!problem.isEmpty() || !player.perform(command, &problem))
            return {QStringLiteral("cannot play '%1': %2").arg(text, problem)};
        if (!plant())
            return {QStringLiteral("cannot plant the wrong taskbar")};
        RulesOracle::Host truth = player.rulesTruth(command);
        truth.calls = winsim::calls(); // the line's and the planted ones
        if (pageHint) {
            if (!truth.pageHint)
                return {QStringLiteral("'%1' made no settings page").arg(text)};
            truth.pageHint = pageHint;
        }
        return player.checkRules(truth);
    }
    HWND window(const QString& word) const
    {
        HostWindowName name;
        return parseWindowName(word, &name) ? host.windowHandle(name) : nullptr;
    }
};

// The picture a planted badge shows: the host's "message" picture, a counted
// badge's reference picture, or another picture (a red square).
QImage plantedPicture(const QString& what, int count, int size)
{
    if (what == QLatin1String("message"))
        return HostPluginSystem::messagePicture(size);
    if (what == QLatin1String("count"))
        return countedBadgePicture(count, size);
    QImage square(size, size, QImage::Format_ARGB32);
    square.fill(QColor(200, 0, 0));
    return square;
}

// One change of the wrong taskbar, made through the shell's API (a combined
// group shows the last overlay set that is still on one of its windows: to
// take its badge away, clear every window):
//   badge WINDOW none                        the window's overlay cleared
//   badge WINDOW message SIZE [TEXT|-]       the host's "message" picture
//   badge WINDOW count N SIZE [TEXT|-]       the counted badge of N
//   badge WINDOW other SIZE [TEXT|-]         a red square
//   button WINDOW off|on                     DeleteTab, AddTab
//   page shown|hidden                        the line's settings page shows its
//                                            line on hidden badges, or not
//   page-text TEXT                           the kept page's first box says TEXT
//   load NAME system32|search                LoadLibraryExW of NAME from the
//                                            system's folder or by the search path
// TEXT is the text for screen readers, "Unread messages" when left out, "-"
// for none; the counted badge's text is the count's in English when left out.
bool plantOne(Play& play, Shell& shell, const QString& change)
{
    QStringList words;
    if (!splitWords(change, &words))
        return false;
    if (words.value(0) == QLatin1String("page-text")) {
        auto* box =
            play.host.openSettingsPageWidget()
                ? play.host.openSettingsPageWidget()->findChild<QCheckBox*>(QStringLiteral("showCLBox"))
                : nullptr;
        if (box)
            box->setText(words.value(1));
        return box != nullptr;
    }
    if (words.value(0) == QLatin1String("load")) {
        const std::wstring name = words.value(1).toStdWString();
        const HMODULE module =
            LoadLibraryExW(name.c_str(), nullptr,
                           words.value(2) == QLatin1String("system32") ? LOAD_LIBRARY_SEARCH_SYSTEM32 : 0);
        return module && FreeLibrary(module);
    }
    if (words.size() < 3 || !shell.taskbar)
        return false;
    const HWND window = play.window(words.at(1));
    if (!window)
        return false;
    if (words.at(0) == QLatin1String("button"))
        return SUCCEEDED(words.at(2) == QLatin1String("on") ? shell.taskbar->AddTab(window)
                                                            : shell.taskbar->DeleteTab(window));
    if (words.at(0) != QLatin1String("badge"))
        return false;
    if (words.at(2) == QLatin1String("none"))
        return SUCCEEDED(shell.taskbar->SetOverlayIcon(window, nullptr, nullptr));
    const bool counted = words.at(2) == QLatin1String("count");
    const int count = counted ? words.value(3).toInt() : 0;
    const int at = counted ? 4 : 3;
    const int size = words.value(at).toInt();
    QString text = count == 1 ? QStringLiteral("1 unread chat")
                   : counted  ? QStringLiteral("%1 unread chats").arg(count)
                              : QStringLiteral("Unread messages");
    if (words.size() > at + 1)
        text = words.at(at + 1) == QLatin1String("-") ? QString() : words.at(at + 1);
    const QImage picture = plantedPicture(words.at(2), count, size);
    if (picture.isNull())
        return false;
    HICON icon = iconOf(picture);
    const std::wstring wide = text.toStdWString();
    const bool set = icon && SUCCEEDED(shell.taskbar->SetOverlayIcon(window, icon,
                                                                     text.isNull() ? nullptr : wide.c_str()));
    DestroyIcon(icon);
    return set;
}

// What the oracle's complaints say, written from the rules.
QString wrongButton(const QString& button, const QString& wanted, const QString& found)
{
    return QStringLiteral("the button of %1: the rules say %2; found %3").arg(button, wanted, found);
}
QString hostIcon(const QString& sizes)
{
    return QStringLiteral("the host's icon at %1 px, \"Unread messages\"").arg(sizes);
}
QString counted(int count, const QString& sizes)
{
    return QStringLiteral("the picture of count %1 at %2 px, \"%3\"")
        .arg(count > 9 ? QStringLiteral("9+") : QString::number(count), sizes,
             count == 1 ? QStringLiteral("1 unread chat") : QStringLiteral("%1 unread chats").arg(count));
}
QString shownIcon(int size, const QString& text = QStringLiteral("\"Unread messages\""))
{
    return QStringLiteral("the host's icon at %1x%1 px, %2").arg(size).arg(text);
}
QString shownCount(int count, int size, const QString& text = QString())
{
    return QStringLiteral("the picture of count %1 at %2x%2 px, %3")
        .arg(count > 9 ? QStringLiteral("9+") : QString::number(count))
        .arg(size)
        .arg(text.isEmpty()
                 ? QStringLiteral("\"%1\"").arg(count == 1 ? QStringLiteral("1 unread chat")
                                                           : QStringLiteral("%1 unread chats").arg(count))
                 : text);
}

// Turns the settings page's line round as the page is made, behind dokk's
// back: shown where dokk hides it, hidden where it shows it.
class LineTurnedRound : public QObject
{
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        const bool toParent = event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent;
        if (toParent && !turning && object->objectName() == QLatin1String("badgesHiddenLabel")) {
            turning = true;
            static_cast<QWidget*>(object)->setVisible(event->type() == QEvent::HideToParent);
            turning = false;
        }
        return false;
    }

private:
    bool turning = false;
};

} // namespace

class tst_rulesoracle : public QObject
{
    Q_OBJECT

private slots:
    // Every row starts as a machine and a profile fresh from the box.
    void init()
    {
        winsim::reset();
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("kavor/kavor.default"),
                  QStringLiteral("dokksettings"))
            .clear();
    }
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        QCOMPARE(winsim::liveIcons(), 0);
        QCOMPARE(winsim::liveBitmaps(), 0);
    }
    void wrongTaskbarIsNamed_data();
    void wrongTaskbarIsNamed();
    void complaintNamesTheLine();
    void pageOfExpectIsJudged();
};

void tst_rulesoracle::wrongTaskbarIsNamed_data()
{
    QTest::addColumn<QString>("setup");       // scenario lines, one a line; the oracle must pass them
    QTest::addColumn<QString>("line");        // the line judged
    QTest::addColumn<QStringList>("planted"); // the wrong taskbar, after the line's calls (plantOne)
    QTest::addColumn<QStringList>("complaints");

    const QString separate = QStringLiteral("taskbar combine never\nattach\n");
    const QString chat = QStringLiteral("alert chat ann me jabber");
    const QString conf = QStringLiteral("alert conf room me jabber");
    // Nine chats in all; a tenth makes "9+".
    QString nine = chat;
    for (int i = 2; i <= 9; ++i)
        nine += QStringLiteral("\nalert chat friend%1 me jabber").arg(i);

    // The tabs. A chat goes to the common window while one is open, else
    // to the chats window; a conference likewise to the conferences window.
    QTest::newRow("a chat in the common window, not the chats window")
        << separate + "open common\nopen chats" << chat
        << QStringList{"badge common none", "badge chats message 16"}
        << QStringList{wrongButton("common", hostIcon("16"), "none"),
                       wrongButton("chats", "none", shownIcon(16))};
    QTest::newRow("a chat in the common window: right")
        << separate + "open common\nopen chats" << chat << QStringList{} << QStringList{};
    QTest::newRow("a conference in the common window, not the conferences window")
        << separate + "open confs\nopen common" << conf
        << QStringList{"badge common none", "badge confs message 16"}
        << QStringList{wrongButton("confs", "none", shownIcon(16)),
                       wrongButton("common", hostIcon("16"), "none")};
    QTest::newRow("a chat in the chats window while no common window is open")
        << separate + "open chats\nopen confs" << chat << QStringList{"badge chats none"}
        << QStringList{wrongButton("chats", hostIcon("16"), "none")};
    QTest::newRow("a chat with only a conferences window: booked nowhere")
        << separate + "open confs" << chat << QStringList{"badge confs message 16"}
        << QStringList{wrongButton("confs", "none", shownIcon(16))};
    QTest::newRow("a read tab is out of its window")
        << separate + "open chats\n" + chat << "activate chat ann me jabber"
        << QStringList{"badge chats message 16"} << QStringList{wrongButton("chats", "none", shownIcon(16))};
    QTest::newRow("a closed tab is out of its window")
        << separate + "open chats\n" + chat << "closetab chat ann me jabber"
        << QStringList{"badge chats message 16"} << QStringList{wrongButton("chats", "none", shownIcon(16))};
    QTest::newRow("a tab alerted twice counts once")
        << "showcount on\n" + separate + "open chats\n" + chat << chat
        << QStringList{"badge chats count 2 16"}
        << QStringList{wrongButton("chats", counted(1, "16"), shownCount(2, 16))};
    QTest::newRow("a closed window takes its tabs out of the total")
        << "showcount on\nattach\nopen chats\nopen confs\n" + chat + "\n" + conf << "close chats"
        << QStringList{"badge confs count 2 16"}
        << QStringList{wrongButton("confs", counted(1, "16"), shownCount(2, 16))};
    QTest::newRow("a hidden window keeps its tabs in the total")
        << "showcount on\nattach\nopen chats\nopen confs\n" + chat + "\n" + conf << "hide chats"
        << QStringList{"badge confs count 1 16"}
        << QStringList{wrongButton("confs", counted(2, "16"), shownCount(1, 16))};
    QTest::newRow("a window hidden keeps its tabs: right")
        << "showcount on\nattach\nopen chats\nopen confs\n" + chat + "\n" + conf << "hide chats"
        << QStringList{} << QStringList{};

    // The buttons. A window shown again has a new button, and its badge on it.
    QTest::newRow("a window shown again gets its badge back")
        << separate + "open chats\n" + chat + "\nhide chats"
        << "show chats" << QStringList{"badge chats none"}
        << QStringList{wrongButton("chats", hostIcon("16"), "none")};
    QTest::newRow("the contact list's button while its option is on")
        << "attach\ncontactlist"
        << "layers" << QStringList{"button contactlist off"}
        << QStringList{
               "the contact list: the rules say its button (\"Show contact list on the taskbar\" is on); "
               "found none"};
    QTest::newRow("no contact list button while its option is off")
        << "attach\ncontactlist\nlayers"
        << "showcl off" << QStringList{"button contactlist on"}
        << QStringList{
               "the contact list: the rules say no button (\"Show contact list on the taskbar\" is off); "
               "found one"};
    // A profile given while attached: the contact list's button follows its
    // option at once, the layers being ready.
    QTest::newRow("a profile given: the contact list's button follows at once")
        << "attach\ncontactlist\nlayers\nprofile work\nshowcl off"
        << "profile default" << QStringList{"button contactlist off"}
        << QStringList{
               "the contact list: the rules say its button (\"Show contact list on the taskbar\" is on); "
               "found none"};
    QTest::newRow("the contact list's option: right") << "attach\ncontactlist\nlayers"
                                                      << "showcl off" << QStringList{} << QStringList{};
    QTest::newRow("separate: the contact list's button carries no badge")
        << separate + "contactlist\nlayers\nopen chats" << chat << QStringList{"badge contactlist message 16"}
        << QStringList{wrongButton("contactlist", "none", shownIcon(16))};
    // Separate: the contact list's button carries the tabs of windows in the
    // tray (see below), and gives them back when the window is shown again.
    const QString tray = separate + "contactlist\nlayers\nopen chats\nopen confs\n";
    QTest::newRow("separate: the chats window in the tray: right")
        << tray + chat << "hide chats" << QStringList{} << QStringList{};
    QTest::newRow("separate: shown again, its tab leaves the contact list's button")
        << tray + chat + "\nhide chats"
        << "show chats" << QStringList{"badge contactlist message 16"}
        << QStringList{wrongButton("contactlist", "none", shownIcon(16))};
    QTest::newRow("separate: the contact list counts only the tabs of the window in the tray")
        << "showcount on\n" + tray + chat + "\nalert chat bob me jabber\n" + conf << "hide chats"
        << QStringList{"badge contactlist count 3 16"}
        << QStringList{wrongButton("contactlist", counted(2, "16"), shownCount(3, 16))};
    QTest::newRow("separate: the contact list in the tray too: no button shows the tab")
        << tray + chat + "\nhide chats"
        << "hide contactlist" << QStringList{} << QStringList{};

    // What a badge says: the host's icon with "Unread messages", or the
    // count's picture with its text, at the overlay's size.
    QTest::newRow("the host's icon with another text")
        << separate + "open chats" << chat << QStringList{"badge chats message 16 \"Unread message\""}
        << QStringList{wrongButton("chats", hostIcon("16"), shownIcon(16, "\"Unread message\""))};
    QTest::newRow("the host's icon with no text")
        << separate + "open chats" << chat << QStringList{"badge chats message 16 -"}
        << QStringList{wrongButton("chats", hostIcon("16"), shownIcon(16, "no text"))};
    QTest::newRow("another picture than the host's icon")
        << separate + "open chats" << chat << QStringList{"badge chats other 16"}
        << QStringList{
               wrongButton("chats", hostIcon("16"), "another picture at 16x16 px, \"Unread messages\"")};
    QTest::newRow("the host's icon at twice its size")
        << separate + "open chats" << chat << QStringList{"badge chats message 32"}
        << QStringList{wrongButton("chats", hostIcon("16"), shownIcon(32))};
    QTest::newRow("the count's picture with another count's text")
        << "showcount on\n" + separate + "open chats" << chat
        << QStringList{"badge chats count 1 16 \"2 unread chats\""}
        << QStringList{wrongButton("chats", counted(1, "16"), shownCount(1, 16, "\"2 unread chats\""))};
    QTest::newRow("the count's picture with no text")
        << "showcount on\n" + separate + "open chats" << chat << QStringList{"badge chats count 1 16 -"}
        << QStringList{wrongButton("chats", counted(1, "16"), shownCount(1, 16, "no text"))};
    QTest::newRow("another count's picture with the count's text")
        << "showcount on\n" + separate + "open chats" << chat
        << QStringList{"badge chats count 2 16 \"1 unread chat\""}
        << QStringList{wrongButton("chats", counted(1, "16"), shownCount(2, 16, "\"1 unread chat\""))};
    QTest::newRow("the count at twice its size")
        << "showcount on\n" + separate + "open chats" << chat << QStringList{"badge chats count 1 32"}
        << QStringList{wrongButton("chats", counted(1, "16"), shownCount(1, 32))};
    QTest::newRow("the host's icon where the count is on")
        << "showcount on\n" + separate + "open chats" << chat << QStringList{"badge chats message 16"}
        << QStringList{wrongButton("chats", counted(1, "16"), shownIcon(16))};
    QTest::newRow("ten tabs: 9+, not 9")
        << "showcount on\n" + separate + "open chats\n" + nine << "alert chat friend10 me jabber"
        << QStringList{"badge chats count 9 16 \"10 unread chats\""}
        << QStringList{wrongButton("chats", counted(10, "16"), shownCount(9, 16, "\"10 unread chats\""))};
    QTest::newRow("a second alert sets the new count, not the one before")
        << "showcount on\n" + separate + "open chats\n" + chat << "alert chat bob me jabber"
        << QStringList{"badge chats count 1 16"}
        << QStringList{wrongButton("chats", counted(2, "16"), shownCount(1, 16))};

    QTest::newRow("the count switched off: the host's icon again")
        << "showcount on\n" + separate + "open chats\n" + chat << "showcount off"
        << QStringList{"badge chats count 1 16"}
        << QStringList{wrongButton("chats", hostIcon("16"), shownCount(1, 16))};
    // In the host's language: "Ungelesene Nachrichten", "1 ungelesener Chat".
    QTest::newRow("German: the host's icon with the English text")
        << "locale de\n" + separate + "open chats" << chat << QStringList{"badge chats message 16"}
        << QStringList{
               wrongButton("chats", "the host's icon at 16 px, \"Ungelesene Nachrichten\"", shownIcon(16))};
    QTest::newRow("German: the count with the English text")
        << "locale de\nshowcount on\n" + separate + "open chats" << chat
        << QStringList{"badge chats count 1 16"}
        << QStringList{wrongButton("chats", "the picture of count 1 at 16 px, \"1 ungelesener Chat\"",
                                   shownCount(1, 16))};
    QTest::newRow("German: right") << "locale de\nshowcount on\n" + separate + "open chats" << chat
                                   << QStringList{} << QStringList{};

    // Buttons made anew: at an Explorer restart and a window's first show,
    // bare, and dokk's badge goes on them.
    QTest::newRow("Explorer restarted: the badge back")
        << separate + "open chats\n" + chat << "explorer restart" << QStringList{"badge chats none"}
        << QStringList{wrongButton("chats", hostIcon("16"), "none")};
    QTest::newRow("Explorer restarted: the count back")
        << "showcount on\n" + separate + "open chats\n" + chat + "\nalert chat bob me jabber"
        << "explorer restart" << QStringList{"badge chats none"}
        << QStringList{wrongButton("chats", counted(2, "16"), "none")};
    QTest::newRow("a window made hidden gets its badge at its first show")
        << separate + "open chats hidden\n" + chat << "show chats" << QStringList{"badge chats none"}
        << QStringList{wrongButton("chats", hostIcon("16"), "none")};
    QTest::newRow("combined: the badge comes with the group's first button")
        << "attach\nopen chats hidden\nopen confs hidden\n" + chat << "show confs"
        << QStringList{"badge chats none", "badge confs none"}
        << QStringList{wrongButton("confs", hostIcon("16"), "none")};
    QTest::newRow("combined: the contact list's button added by its option")
        << "attach\ncontactlist\nlayers\nshowcl off\nopen chats\n" + chat << "showcl on"
        << QStringList{"badge chats none", "badge contactlist none"}
        << QStringList{wrongButton("contactlist, chats", hostIcon("16"), "none")};

    // Separate buttons: each window's own tabs; every button is judged.
    QTest::newRow("separate: the second window's button bare of its own tab")
        << separate + "open chats\nopen confs\n" + chat << conf << QStringList{"badge confs none"}
        << QStringList{wrongButton("confs", hostIcon("16"), "none")};
    QTest::newRow("separate: the third window's button with a badge of none of its tabs")
        << separate + "open chats\nopen confs\ncontactlist\nlayers" << conf
        << QStringList{"badge contactlist message 16", "badge chats message 16"}
        << QStringList{wrongButton("chats", "none", shownIcon(16)),
                       wrongButton("contactlist", "none", shownIcon(16))};
    QTest::newRow("separate: each window its own count")
        << "showcount on\n" + separate + "open chats\nopen confs\n" + chat << conf
        << QStringList{"badge confs count 2 16"}
        << QStringList{wrongButton("confs", counted(1, "16"), shownCount(2, 16))};

    // Combined buttons: the one button carries the total, once dokk knows a
    // window of the group.
    QTest::newRow("combined: the total, not one window's count")
        << "showcount on\nattach\nopen chats\nopen confs\n" + chat << conf
        << QStringList{"badge confs count 1 16"}
        << QStringList{wrongButton("chats, confs", counted(2, "16"), shownCount(1, 16))};
    QTest::newRow("combined: a group dokk knows by its second window carries the badge")
        << "open chats\nattach\nopen confs" << conf << QStringList{"badge chats none", "badge confs none"}
        << QStringList{wrongButton("chats, confs", hostIcon("16"), "none")};
    QTest::newRow("combined: nothing on a group of windows opened before attach")
        << "open chats\nattach" << chat << QStringList{"badge chats message 16"}
        << QStringList{wrongButton("chats", "none", shownIcon(16))};
    QTest::newRow("combined: the total: right")
        << "showcount on\nattach\nopen chats\nopen confs\n" + chat << conf << QStringList{} << QStringList{};

    // Separate buttons, a window in the tray: the contact list's button
    // carries its tabs.
    QTest::newRow("separate: the contact list carries the tab of a window in the tray")
        << separate + "contactlist\nlayers\nopen chats\n" + chat << "hide chats"
        << QStringList{"badge contactlist none"}
        << QStringList{wrongButton("contactlist", hostIcon("16"), "none")};

    // Taskbars on several monitors: each shows what the windows it shows
    // carry; a window's button on its own monitor's taskbar only.
    const QString twoMonitors = QStringLiteral("attach\nopen chats\nopen confs\nmonitor side 100\n");
    QTest::newRow("own taskbars: the group on the other monitor carries the badge too")
        << twoMonitors + "taskbar displays own\nmove confs side" << chat << QStringList{"badge confs none"}
        << QStringList{wrongButton("confs on the taskbar of side", hostIcon("16"), "none")};
    QTest::newRow("the others never combine: each separate button there shows the group's badge")
        << twoMonitors + "taskbar other-combine never" << chat << QStringList{"badge confs none"}
        << QStringList{wrongButton("confs on the taskbar of side", hostIcon("16"), "none")};
    QTest::newRow("the main one never combines: the other's group shows one of its windows' badges")
        << "showcount on\ntaskbar combine never\n" + twoMonitors + chat + "\nalert chat bob me jabber" << conf
        << QStringList{"badge confs count 3 16"}
        << QStringList{wrongButton("confs", counted(1, "16"), shownCount(3, 16)),
                       wrongButton("chats, confs on the taskbar of side",
                                   counted(2, "16") + " or " + counted(1, "16"), shownCount(3, 16))};

    QTest::newRow("own taskbars, the main one never combining: the monitor's group carries the total")
        << "showcount on\ntaskbar combine never\n" + twoMonitors + "taskbar displays own\nmove confs side\n" +
               chat
        << conf << QStringList{"badge confs count 1 16"}
        << QStringList{wrongButton("confs on the taskbar of side", counted(2, "16"), shownCount(1, 16))};
    QTest::newRow("own taskbars, the main one never combining: right")
        << "showcount on\ntaskbar combine never\n" + twoMonitors + "taskbar displays own\nmove confs side\n" +
               chat
        << conf << QStringList{} << QStringList{};
    QTest::newRow("several taskbars: right") << twoMonitors + "taskbar other-combine never\nmove confs side"
                                             << chat << QStringList{} << QStringList{};
    QTest::newRow("separate: the contact list carries a tray window's tab: right")
        << separate + "contactlist\nlayers\nopen chats\n" + chat << "hide chats" << QStringList{}
        << QStringList{};

    // Virtual desktops: the taskbar shows the desktop in use's buttons, and
    // each group of them carries the badge.
    QTest::newRow("desktops: the desktop in use's group carries the badge")
        << "attach\nopen chats\nopen confs\ndesktop confs 2" << chat << QStringList{"badge chats none"}
        << QStringList{wrongButton("chats", hostIcon("16"), "none")};
    QTest::newRow("desktops: the other desktop's group, once in use, carries it too")
        << "attach\nopen chats\nopen confs\ndesktop confs 2\n" + chat << "desktop switch 2"
        << QStringList{"badge confs none"} << QStringList{wrongButton("confs", hostIcon("16"), "none")};
    QTest::newRow("desktops: right") << "attach\nopen chats\nopen confs\ndesktop confs 2\n" + chat
                                     << "desktop switch 2" << QStringList{} << QStringList{};

    // Which Windows. While a value written without a broadcast waits for
    // Explorer the rules say nothing; once Explorer reads it they judge again.
    QTest::newRow("a value waiting for Explorer: the rules say nothing")
        << "regedit TaskbarGlomLevel 2\nattach\nopen chats\nopen confs" << chat
        << QStringList{"badge chats none", "badge confs message 16"} << QStringList{};
    QTest::newRow("judged again once Explorer read the value")
        << "regedit TaskbarGlomLevel 2\nattach\nopen chats\nopen confs\n" + chat + "\nexplorer restart"
        << conf << QStringList{"badge confs none"}
        << QStringList{wrongButton("confs", hostIcon("16"), "none")};
    QTest::newRow("a version set under dokk: the rules say nothing")
        << "attach\nopen chats\nwindows 10" << chat << QStringList{"badge chats none"} << QStringList{};
    QTest::newRow("judged again at the next attach")
        << "attach\nopen chats\nwindows 11\ndetach\nattach\nopen confs" << conf
        << QStringList{"badge chats none", "badge confs none"}
        << QStringList{wrongButton("chats, confs", hostIcon("16"), "none")};
    QTest::newRow("Windows 11 reads no TaskbarSmallIcons: its badge shows")
        << "windows 11\ntaskbar buttons small\nattach\nopen chats" << chat << QStringList{"badge chats none"}
        << QStringList{wrongButton("chats", hostIcon("16"), "none")};
    QTest::newRow("small buttons hide every badge: right")
        << "taskbar buttons small\nattach\nopen chats" << chat << QStringList{} << QStringList{};
    QTest::newRow("badges off hide every badge: right")
        << "taskbar badges off\nattach\nopen chats" << chat << QStringList{} << QStringList{};

    // When Windows fails: the buttons that would show a picture it failed to
    // make (a badge at a size) may keep what they showed, until the next
    // change; no other.
    QTest::newRow("a failed picture: its button may stay bare")
        << separate + "open chats\nfail icon" << chat << QStringList{} << QStringList{};
    QTest::newRow("a button kept bare gets its badge at the next change")
        << separate + "open chats\nfail icon\n" + chat << "alert chat bob me jabber"
        << QStringList{"badge chats none"} << QStringList{wrongButton("chats", hostIcon("16"), "none")};
    // One chat and one conference: both buttons would show the count of 1 at
    // 16 px, one picture.
    QTest::newRow("one picture failed: every button that would show it may keep")
        << separate + "open chats\nopen confs\n" + chat + "\n" + conf + "\nfail icon"
        << "showcount on" << QStringList{"badge chats message 16", "badge confs message 16"} << QStringList{};
    // One chat and two conferences: the counts of 1 and of 2, two pictures.
    QTest::newRow("one picture failed: buttons of two pictures may not both keep")
        << separate + "open chats\nopen confs\n" + chat + "\n" + conf +
               "\nalert conf hall me jabber\nfail icon"
        << "showcount on" << QStringList{"badge chats message 16", "badge confs message 16"}
        << QStringList{"the buttons of chats; confs kept what they showed, but Windows failed to make only 1 "
                       "picture(s): every other button gets its own"};
    // The count of 1 at 16 px and at 32 px, two pictures; the moved window's
    // monitor has a taskbar of its own, which shows both buttons combined.
    QTest::newRow("one picture failed: buttons of one badge at two sizes may not both keep")
        << separate + "open chats\nopen confs\nmove confs 200\n" + chat + "\n" + conf + "\nfail icon"
        << "showcount on" << QStringList{"badge chats message 16", "badge confs message 32"}
        << QStringList{
               "the buttons of chats; confs; chats, confs on the taskbar of at-200 kept what they showed, "
               "but Windows failed to make only 1 picture(s): every other button gets its own"};
    QTest::newRow("two pictures failed: buttons of two pictures may keep")
        << separate + "open chats\nopen confs\n" + chat + "\n" + conf +
               "\nalert conf hall me jabber\nfail icon\nfail icon"
        << "showcount on" << QStringList{"badge chats message 16", "badge confs message 16"} << QStringList{};
    // The chats window's badge failed, the conferences window's did not, and
    // their group showed the latter's: the chats window kept none of its
    // own, and its button alone on its monitor's taskbar shows that, until
    // the next change.
    const QString ownKept =
        QStringLiteral("taskbar displays own\nmonitor second 100\nattach\nopen chats\nopen "
                       "confs\nfail icon\n") +
        chat;
    QTest::newRow("a window's own overlay kept: its button alone shows it: right")
        << ownKept << "move chats second" << QStringList{} << QStringList{};
    QTest::newRow("a window's own overlay kept: its button alone shows no other")
        << ownKept << "move chats second" << QStringList{"badge chats other 16"}
        << QStringList{wrongButton("chats on the taskbar of second", hostIcon("16"),
                                   "another picture at 16x16 px, \"Unread messages\"")};
    QTest::newRow("a window's own overlay kept: at the next change, its badge")
        << ownKept + "\nmove chats second"
        << "alert chat bob me jabber" << QStringList{"badge chats none"}
        << QStringList{wrongButton("chats on the taskbar of second", hostIcon("16"), "none")};
    // The count switched on with Windows failing the chats window's picture:
    // it kept the host's icon while the group showed the conferences
    // window's count. Separate, each needs the count of 1, which Windows
    // fails for the chats window again (three times, as dokk tries again):
    // its button alone shows what it kept.
    const QString keptAtSplit = QStringLiteral("attach\nopen chats\nopen confs\n") + chat + "\n" + conf +
                                "\nfail icon\nshowcount on\nfail icon\nfail icon\nfail icon";
    QTest::newRow("split where it fails again: a window's own overlay kept: right")
        << keptAtSplit << "taskbar combine never" << QStringList{} << QStringList{};
    QTest::newRow("split where it fails again: no other picture")
        << keptAtSplit << "taskbar combine never" << QStringList{"badge chats other 16"}
        << QStringList{
               wrongButton("chats", counted(1, "16"), "another picture at 16x16 px, \"Unread messages\"")};
    QTest::newRow("one picture failed, one button keeps: right")
        << separate + "open chats\nopen confs\n" + chat + "\n" + conf + "\nfail icon"
        << "showcount on" << QStringList{} << QStringList{};
    QTest::newRow("no failure: no button keeps what it showed")
        << separate + "open chats\nopen confs\n" + chat + "\n" + conf << "showcount on"
        << QStringList{"badge confs message 16"}
        << QStringList{wrongButton("confs", counted(1, "16"), shownIcon(16))};

    // Detaching takes the badges off.
    QTest::newRow("detached: no badge")
        << separate + "open chats\n" + chat << "detach" << QStringList{"badge chats message 16"}
        << QStringList{wrongButton("chats", "none", shownIcon(16))};

    // Sharp at any scaling: the window's own small-icon size from Windows
    // 8.1, the system's before.
    // The move puts the window on a monitor of its own, whose taskbar shows
    // its button too (every button on every taskbar, Windows' default).
    QTest::newRow("the window's scaling, not the system's")
        << separate + "open chats\nmove chats 200" << chat << QStringList{"badge chats message 16"}
        << QStringList{wrongButton("chats", hostIcon("32"), shownIcon(16)),
                       wrongButton("chats on the taskbar of at-200", hostIcon("32"), shownIcon(16))};
    QTest::newRow("Windows 8.1: the window's monitor, not the system's")
        << "windows 8.1\n" + separate + "open chats\nmove chats 150" << chat
        << QStringList{"badge chats message 16"}
        << QStringList{wrongButton("chats", hostIcon("24"), shownIcon(16)),
                       wrongButton("chats on the taskbar of at-150", hostIcon("24"), shownIcon(16))};
    QTest::newRow("a new scaling Windows failed to draw at: the old size may stay")
        << separate + "open chats\n" + chat + "\nfail icon"
        << "scale 200" << QStringList{} << QStringList{};
    QTest::newRow("a new scaling: at the next change, the new size")
        << separate + "open chats\n" + chat + "\nfail icon\nscale 200"
        << "alert chat bob me jabber" << QStringList{"badge chats message 16"}
        << QStringList{wrongButton("chats", hostIcon("32"), shownIcon(16))};
    QTest::newRow("Windows 8: the system's size, the window's monitor has none of its own")
        << "windows 8\n" + separate + "open chats\nmove chats 200" << chat
        << QStringList{"badge chats message 32"}
        << QStringList{wrongButton("chats", hostIcon("16"), shownIcon(32))};
    // A combined button stands for windows at two scalings: a badge at either
    // window's size is right. The moved window's monitor has a taskbar of its
    // own, which shows the group too (MMTaskbarMode 0).
    QTest::newRow("combined: the size of the second window's scaling: right")
        << "attach\nopen chats\nopen confs\nmove confs 200" << conf << QStringList{"badge confs message 32"}
        << QStringList{};
    QTest::newRow("combined: the size of neither window's scaling")
        << "attach\nopen chats\nopen confs\nmove confs 200" << conf << QStringList{"badge confs message 24"}
        << QStringList{
               wrongButton("chats, confs", hostIcon("16 or 32"), shownIcon(24)),
               wrongButton("chats, confs on the taskbar of at-200", hostIcon("16 or 32"), shownIcon(24))};
    QTest::newRow("a window moved: right")
        << separate + "open chats\nmove chats 200" << chat << QStringList{} << QStringList{};
    // The settings page's line, shown only while Windows hides badges:
    // attached, as dokk last read the settings where Explorer read them too;
    // not attached, as the registry holds them, read as the running Windows
    // reads them.
    const QString hint = QStringLiteral("the settings page: the rules say its line \"Windows shows no badges "
                                        "while taskbar buttons are small or "
                                        "badges are off.\" %1 (%2); found it %3");
    const QString hidAsRead = QStringLiteral("Windows hid badges when dokk last read its settings");
    const QString showedAsRead = QStringLiteral("Windows showed badges when dokk last read its settings");
    const QString registryHides =
        QStringLiteral("dokk is not attached, and the registry says Windows hides badges");
    const QString registryShows =
        QStringLiteral("dokk is not attached, and the registry says Windows shows badges");
    QTest::newRow("page: badges off, the line hidden")
        << "taskbar badges off\nattach\nopen chats"
        << "showcl on" << QStringList{"page hidden"} << QStringList{hint.arg("shown", hidAsRead, "hidden")};
    QTest::newRow("page: small buttons, the line hidden")
        << "taskbar buttons small\nattach\nopen chats"
        << "showcount on" << QStringList{"page hidden"}
        << QStringList{hint.arg("shown", hidAsRead, "hidden")};
    QTest::newRow("page: badges shown, the line shown")
        << "attach\nopen chats"
        << "showcl on" << QStringList{"page shown"} << QStringList{hint.arg("hidden", showedAsRead, "shown")};
    QTest::newRow("page: badges off: right")
        << "taskbar badges off\nattach\nopen chats\nexpect page-hint shown"
        << "showcl on" << QStringList{} << QStringList{};
    QTest::newRow("page: Windows 11 reads no TaskbarSmallIcons")
        << "windows 11\ntaskbar buttons small\nattach\nopen chats"
        << "showcl on" << QStringList{"page shown"} << QStringList{hint.arg("hidden", showedAsRead, "shown")};
    QTest::newRow("page: a value written without a broadcast is not Explorer's")
        << "attach\nopen chats\nregedit TaskbarBadges 0"
        << "showcl on" << QStringList{"page shown"} << QStringList{hint.arg("hidden", showedAsRead, "shown")};
    QTest::newRow("page: the value Explorer read at its restart")
        << "attach\nopen chats\nregedit TaskbarBadges 0\nexplorer restart"
        << "showcl on" << QStringList{"page hidden"} << QStringList{hint.arg("shown", hidAsRead, "hidden")};
    QTest::newRow("page: badges switched off while dokk had no window to hear it")
        << "attach\ntaskbar badges off"
        << "showcl on" << QStringList{"page shown"} << QStringList{hint.arg("hidden", showedAsRead, "shown")};
    QTest::newRow("page: badges switched off while dokk had no window to hear it: right")
        << "attach\ntaskbar badges off"
        << "showcl on" << QStringList{} << QStringList{};
    QTest::newRow("page: switched off unheard, then a window told of")
        << "attach\ntaskbar badges off\nopen chats"
        << "showcl on" << QStringList{"page hidden"} << QStringList{hint.arg("shown", hidAsRead, "hidden")};
    QTest::newRow("page: a value waiting for Explorer that dokk read: the rules say nothing")
        << "regedit TaskbarBadges 0\nattach\nopen chats"
        << "showcl on" << QStringList{"page shown"} << QStringList{};
    QTest::newRow("page not attached: the registry's badges off")
        << "regedit TaskbarBadges 0"
        << "showcl on" << QStringList{"page hidden"}
        << QStringList{hint.arg("shown", registryHides, "hidden")};
    QTest::newRow("page not attached: the registry's small buttons")
        << "regedit TaskbarSmallIcons 1"
        << "showcount on" << QStringList{"page hidden"}
        << QStringList{hint.arg("shown", registryHides, "hidden")};
    QTest::newRow("page not attached: the registry's badges off, right")
        << "regedit TaskbarBadges 0\nexpect page-hint shown"
        << "showcl on" << QStringList{} << QStringList{};
    QTest::newRow("page after detach: the registry, not what dokk read")
        << "attach\nopen chats\ndetach\nregedit TaskbarSmallIcons 1"
        << "showcl on" << QStringList{"page hidden"}
        << QStringList{hint.arg("shown", registryHides, "hidden")};
    QTest::newRow("page not attached: Windows 7 has no badges setting")
        << "windows 7\nregedit TaskbarBadges 0"
        << "showcl on" << QStringList{"page shown"}
        << QStringList{hint.arg("hidden", registryShows, "shown")};
    QTest::newRow("page not attached: Windows 11 reads no TaskbarSmallIcons")
        << "windows 11\nregedit TaskbarSmallIcons 1"
        << "showcl on" << QStringList{"page shown"}
        << QStringList{hint.arg("hidden", registryShows, "shown")};
    QTest::newRow("page not attached: a number Windows does not know is its default")
        << "regedit TaskbarBadges 2\nregedit TaskbarSmallIcons 2"
        << "showcl on" << QStringList{"page shown"}
        << QStringList{hint.arg("hidden", registryShows, "shown")};
    QTest::newRow("page not attached: a number Windows does not know: right")
        << "regedit TaskbarBadges 2\nregedit TaskbarSmallIcons 2"
        << "showcl on" << QStringList{} << QStringList{};
    QTest::newRow("page: a number Windows does not know, read by Explorer: right")
        << "attach\nopen chats\nregedit TaskbarBadges 2\nexplorer restart"
        << "showcl on" << QStringList{} << QStringList{};
    QTest::newRow("page not attached: the first Windows 10, badges off: right")
        << "windows 10 10240\nregedit TaskbarBadges 0"
        << "showcl on" << QStringList{} << QStringList{};
    QTest::newRow("page: the first Windows 10, badges off: right")
        << "windows 10 10240\ntaskbar badges off\nattach\nopen chats"
        << "showcl on" << QStringList{} << QStringList{};
    QTest::newRow("page not attached: the first Windows 10 has the badges setting")
        << "windows 10 10240\nregedit TaskbarBadges 0"
        << "showcl on" << QStringList{"page hidden"}
        << QStringList{hint.arg("shown", registryHides, "hidden")};

    // A settings page on show speaks the host's language, attached or not.
    const QString pageText = QStringLiteral("the settings page: the rules say its texts in %1; found \"%2\"");
    QTest::newRow("a page kept on show across detach, in English where the host is German")
        << "locale de\nattach\nsettings open"
        << "detach" << QStringList{"page-text \"Show contact list on the taskbar\""}
        << QStringList{pageText.arg("the host's language, de", "Show contact list on the taskbar")};
    QTest::newRow("a page kept on show across detach, in German: right")
        << "locale de\nattach\nsettings open"
        << "detach" << QStringList{} << QStringList{};
    QTest::newRow("an English host's page in another language")
        << "attach\nsettings open"
        << "showcl off" << QStringList{"page-text \"Kontaktliste in der Taskleiste anzeigen\""}
        << QStringList{pageText.arg("English", "Kontaktliste in der Taskleiste anzeigen")};
    QTest::newRow("a host in a language dokk has no catalogue for: English, right")
        << "locale pt_BR\nsettings open"
        << "attach" << QStringList{} << QStringList{};
    // A system library comes from the system's folder alone.
    QTest::newRow("shcore.dll loaded by the search path")
        << "windows 8.1\n" + separate + "open chats" << chat << QStringList{"load shcore.dll search"}
        << QStringList{QStringLiteral("shcore.dll loaded by the search path: the rules say from the system's "
                                      "folder only (LOAD_LIBRARY_SEARCH_SYSTEM32)")};
    QTest::newRow("shcore.dll loaded from the system's folder: right")
        << "windows 8.1\n" + separate + "open chats" << chat << QStringList{"load shcore.dll system32"}
        << QStringList{};

    QTest::newRow("Windows 7: the system's size, from either scaling since attach: right")
        << "windows 7\n" + separate + "open chats\nscale 200" << chat << QStringList{"badge chats message 32"}
        << QStringList{};
}

void tst_rulesoracle::wrongTaskbarIsNamed()
{
    QFETCH(QString, setup);
    QFETCH(QString, line);
    QFETCH(QStringList, planted);
    QFETCH(QStringList, complaints);
    Play play;
    QVERIFY2(play.problem.isEmpty(), qPrintable(play.problem));
    for (const QString& each : setup.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(play(each), qPrintable(QStringLiteral("%1: %2").arg(each, play.problem)));
    // The setup is dokk's own doing: the oracle passes it.
    play.err.flush();
    QVERIFY2(play.errText.isEmpty(), qPrintable(play.errText));
    Shell shell;
    std::optional<bool> pageHint;
    for (const QString& change : planted)
        if (change.startsWith(QLatin1String("page ")))
            pageHint = change == QLatin1String("page shown");
    const QStringList said = play.judged(
        line,
        [&] {
            for (const QString& change : planted)
                if (!change.startsWith(QLatin1String("page ")) && !plantOne(play, shell, change))
                    return false;
            return true;
        },
        pageHint);
    // Every complaint, for the one who writes a new row.
    if (said != complaints)
        qDebug().noquote() << said.join(QLatin1Char('\n'));
    QCOMPARE(said, complaints);
}

// dokk-host says a complaint as it says a failed `expect`: the scenario's
// name and the number of the line after which the taskbar was wrong.
void tst_rulesoracle::complaintNamesTheLine()
{
    Play play;
    QVERIFY2(play.problem.isEmpty(), qPrintable(play.problem));
    for (const char* line : {"taskbar combine never", "attach", "open chats", "alert chat ann me jabber"})
        QVERIFY2(play(QLatin1String(line)), qPrintable(play.problem));
    Shell shell;
    QVERIFY(plantOne(play, shell, QStringLiteral("badge chats none")));
    // A line that changes nothing dokk shows: the taskbar is still wrong after it.
    QVERIFY(play(QStringLiteral("fail bitmap")));
    play.err.flush();
    QCOMPARE(play.errText, QStringLiteral("oracle.scn:5: ") + wrongButton("chats", hostIcon("16"), "none") +
                               QLatin1Char('\n'));
    QCOMPARE(play.player.failedExpectations(), 1);
    QCOMPARE(play.player.outcome(), ScenarioPlayer::Outcome::ExpectFailed);
}

// `expect page-hint` makes a page too: the oracle judges its line, whatever
// the expectation says.
void tst_rulesoracle::pageOfExpectIsJudged()
{
    Play play;
    QVERIFY2(play.problem.isEmpty(), qPrintable(play.problem));
    for (const char* line : {"attach", "open chats"})
        QVERIFY2(play(QLatin1String(line)), qPrintable(play.problem));
    LineTurnedRound turned;
    qApp->installEventFilter(&turned);
    const bool played = play(QStringLiteral("expect page-hint shown"));
    qApp->removeEventFilter(&turned);
    QVERIFY(played);
    play.err.flush();
    QCOMPARE(play.errText,
             QStringLiteral("oracle.scn:3: the settings page: the rules say its line \"Windows shows "
                            "no badges while taskbar buttons are small or badges are off.\" hidden "
                            "(Windows showed badges when dokk last read its settings); found it "
                            "shown\n"));
}

QTEST_MAIN(tst_rulesoracle)
#include "tst_rulesoracle.moc"
