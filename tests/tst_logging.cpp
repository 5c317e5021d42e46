// SPDX-License-Identifier: MIT

// What dokk says through Qt: its warnings when Windows refuses it, in the
// "dokk" category, with the HRESULT and Windows' text of it; its restores at
// debug level, which a host sees only when its logging rules ask.

#include "host/hostpluginsystem.h"
#include "platform/winsim.h"
#include "sdk/hostevent.h"
#include "sdk/systemscity.h"
#include "taskbar/dokktaskbar.h"
#include "taskbar/hresulttext.h"

#include <QLoggingCategory>
#include <QtTest>

using kavor_sdk_0_2::TabItem;

namespace {

// Every message Qt is given meanwhile, as "CATEGORY TYPE: TEXT".
class CapturedMessages
{
public:
    // The list is set before the handler goes in, because a message may reach capture() as soon as
    // Qt knows of it.
    CapturedMessages()
    {
        captured = &lines;
        previous = qInstallMessageHandler(capture);
    }
    // The reverse order: Qt stops calling capture() before the pointer it writes through becomes
    // null. The pointer is not put back to an earlier object's list, so two of these must not
    // overlap.
    ~CapturedMessages()
    {
        qInstallMessageHandler(previous);
        captured = nullptr;
    }
    // A copy's destructor would take the handler out and clear the pointer while the first object
    // still relies on both.
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;

    QStringList lines;

private:
    // Qt takes a plain function pointer without user data, so this is static and finds the live
    // object's list through `captured`.
    static void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Whatever is not debug, info or warning counts as critical, a fatal message included.
        const char* kind = type == QtDebugMsg     ? "debug"
                           : type == QtInfoMsg    ? "info"
                           : type == QtWarningMsg ? "warning"
                                                  : "critical";
        // One arg() call fills all three places in a single pass, so a "%1" inside the message
        // text stays as it is.
        captured->append(QStringLiteral("%1 %2: %3")
                             .arg(QLatin1String(context.category ? context.category : "none"),
                                  QLatin1String(kind), message));
    }

    static QStringList* captured;
    QtMessageHandler previous = nullptr;
};

QStringList* CapturedMessages::captured = nullptr;

// Account and protocol are fixed, so two chats differ by contact alone: "ann" and "bob" are two
// tabs and count as 2.
TabItem chat(const char* contact)
{
    TabItem item;
    item.text1 = QString::fromLatin1(contact);
    item.text2 = QStringLiteral("me");
    item.text3 = QStringLiteral("jabber");
    item.itemType = TabItem::ChatItem;
    return item;
}

// A made-up handle: it means something only after winsim::createWindow has been given it.
const HWND kChats = reinterpret_cast<HWND>(std::uintptr_t(0x20));

} // namespace

class tst_logging : public QObject
{
    Q_OBJECT

private slots:
    // connect() is given no host, so the host is made known here, once, before the first test.
    void initTestCase() { kavor_sdk_0_2::SystemsCity::instance().pluginSystem = &host; }
    // Runs before each data row too. One row takes the host's icon away and another sets logging
    // rules; both would otherwise leak into the rows that follow.
    void init()
    {
        winsim::reset();
        host.setMessageIcon(QIcon(), false);
        QLoggingCategory::setFilterRules(QString());
    }

    void hresultTextHasTheNumberAndWindowsText_data();
    void hresultTextHasTheNumberAndWindowsText();
    void refusedConnectionIsWarned_data();
    void refusedConnectionIsWarned();
    void iconThatCannotBeMadeIsWarned_data();
    void iconThatCannotBeMadeIsWarned();
    void restoreIsADebugMessage_data();
    void restoreIsADebugMessage();
    void refusedShellCallIsWarned_data();
    void refusedShellCallIsWarned();

private:
    HostPluginSystem host;
};

void tst_logging::hresultTextHasTheNumberAndWindowsText_data()
{
    // Unsigned, because these codes have the top bit set and do not fit a signed 32-bit literal.
    QTest::addColumn<quint32>("result");
    QTest::addColumn<QString>("text");
    QTest::newRow("class not registered") << 0x80040154u << "0x80040154 (Class not registered)";
    QTest::newRow("unspecified") << 0x80004005u << "0x80004005 (Unspecified error)";
    QTest::newRow("a code Windows has no text for")
        << 0x8badf00du << "0x8badf00d (Windows has no text for it)";
}

void tst_logging::hresultTextHasTheNumberAndWindowsText()
{
    QFETCH(quint32, result);
    QFETCH(QString, text);
    // The function takes the code signed: 0x80040154 goes in as -2147221164 and must still come
    // out as eight unsigned hex digits.
    QCOMPARE(hresultText(std::int32_t(result)), text);
}

void tst_logging::refusedConnectionIsWarned_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("taskbar object cannot be made")
        << int(winsim::Failure::Taskbar)
        << QStringList{
               "dokk warning: the shell's taskbar object cannot be made: CoCreateInstance failed with "
               "0x80040154 (Class not registered)"};
    QTest::newRow("HrInit fails")
        << int(winsim::Failure::HrInit)
        << QStringList{"dokk warning: the shell's taskbar object cannot be initialised: HrInit failed with "
                       "0x80004005 (Unspecified error)"};
}

void tst_logging::refusedConnectionIsWarned()
{
    QFETCH(int, failure);
    QFETCH(QStringList, messages);
    // Only the next attempt is refused, which is why the second connect() below succeeds without a
    // reset.
    winsim::failNext(winsim::Failure(failure));
    {
        // The inner block ends this capture before the next one begins; both write through the
        // same static pointer.
        const CapturedMessages captured;
        QVERIFY(!dokktaskbar::connect());
        QCOMPARE(captured.lines, messages);
    }
    const CapturedMessages captured;
    QVERIFY(dokktaskbar::connect()); // a connection made says nothing
    QCOMPARE(captured.lines, QStringList());
}

void tst_logging::iconThatCannotBeMadeIsWarned_data()
{
    // Text rather than a winsim::Failure, since a host without an icon is no failure of Windows.
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("counted");
    // The scaling in percent decides the size in the message: 16 px at 100, 16 * 1.25 = 20 at 125,
    // 16 * 1.5 = 24 at 150.
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("message");
    QTest::newRow("host's icon, Windows makes no icon")
        << "icon" << false << 100 << "cannot make a 16 px overlay icon of the host's \"message\" icon";
    QTest::newRow("host's icon, no bitmap, at 150 %")
        << "bitmap" << false << 150 << "cannot make a 24 px overlay icon of the host's \"message\" icon";
    QTest::newRow("the host has no icon")
        << "no host icon" << false << 100 << "the host has no \"message\" icon for the badge";
    QTest::newRow("counted badge, Windows makes no icon")
        << "icon" << true << 125 << "cannot make the counted badge of 2 at 20 px";
}

void tst_logging::iconThatCannotBeMadeIsWarned()
{
    QFETCH(QString, failure);
    QFETCH(bool, counted);
    QFETCH(int, scale);
    QFETCH(QString, message);
    QVERIFY(winsim::setDisplayScale(scale));
    winsim::createWindow(kChats, "Chats");
    const auto taskbar = dokktaskbar::connect();
    QVERIFY(taskbar);
    taskbar->setCountShown(counted);
    taskbar->setWindow(kChats, ChatsWindow);
    // A counted badge for one tab first: the next count needs a picture of its own.
    if (counted)
        taskbar->tabAlerted(chat("ann"));

    // Armed only now: the failure is used up by the next icon or bitmap made, which would have
    // been the badge for "ann".
    if (failure == QLatin1String("icon"))
        winsim::failNext(winsim::Failure::Icon);
    else if (failure == QLatin1String("bitmap"))
        winsim::failNext(winsim::Failure::Bitmap);
    else
        host.setMessageIcon(QIcon());
    const CapturedMessages captured;
    taskbar->tabAlerted(chat("bob"));
    QCOMPARE(captured.lines, QStringList{QStringLiteral("dokk warning: ") + message});
    // Only the counted row had a badge before the failure, the one for "ann"; in the others "bob"
    // is the first alert, so there is none to keep.
    QCOMPARE(winsim::overlay(kChats).has_value(), counted); // the badge that was there stays
}

void tst_logging::restoreIsADebugMessage_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<bool>("shown");
    // A Qt category shows debug messages unless it is made with a higher threshold or a rule turns
    // them off, so with empty rules this row checks dokk's own threshold.
    QTest::newRow("the host's rules as they come") << QString() << false;
    QTest::newRow("the host asks for dokk's debug messages") << "dokk.debug=true" << true;
}

void tst_logging::restoreIsADebugMessage()
{
    QFETCH(QString, rules);
    QFETCH(bool, shown);
    QLoggingCategory::setFilterRules(rules);
    winsim::createWindow(kChats, "Chats");
    const auto taskbar = dokktaskbar::connect();
    QVERIFY(taskbar);
    taskbar->setWindow(kChats, ChatsWindow);
    taskbar->tabAlerted(chat("ann"));
    // The restart drops the overlay, so the one found below can only come from restoreBadge().
    winsim::restartExplorer();

    const CapturedMessages captured;
    taskbar->restoreBadge(kChats);
    // Checked in both rows: the badge returns whether or not the message is shown.
    QVERIFY(winsim::overlay(kChats));
    QCOMPARE(captured.lines.size(), shown ? 1 : 0);
    if (shown) {
        // Only the two ends are compared, as the window's handle stands between them.
        QVERIFY2(
            captured.lines.first().startsWith(QLatin1String("dokk debug: the taskbar button of window ")),
            qPrintable(captured.lines.first()));
        QVERIFY2(captured.lines.first().endsWith(QLatin1String(" was made anew: its badge goes back on")),
                 qPrintable(captured.lines.first()));
    }
}

void tst_logging::refusedShellCallIsWarned_data()
{
    // The name picks the action in the test and is also the function the warning must name.
    QTest::addColumn<QString>("call");
    QTest::newRow("SetOverlayIcon") << "SetOverlayIcon";
    QTest::newRow("DeleteTab") << "DeleteTab";
    QTest::newRow("AddTab") << "AddTab";
}

// A window Windows no longer knows (the host destroyed it without telling):
// the shell refuses the call, and dokk says which, on which window, and why.
void tst_logging::refusedShellCallIsWarned()
{
    QFETCH(QString, call);
    const auto taskbar = dokktaskbar::connect();
    QVERIFY(taskbar);
    winsim::createWindow(kChats, "Chats");
    // An alerted chat needs a chats window to put its badge on; the two tab calls act on the
    // contact list's button.
    taskbar->setWindow(kChats, call == QLatin1String("SetOverlayIcon") ? ChatsWindow : ContactListWindow);
    // Only the simulated Windows learns of this; the taskbar object still holds the handle and
    // will use it.
    winsim::destroyWindow(kChats);
    const CapturedMessages captured;
    if (call == QLatin1String("SetOverlayIcon"))
        taskbar->tabAlerted(chat("ann"));
    else
        taskbar->showContactListButton(ContactListWindow, call == QLatin1String("AddTab"));
    QCOMPARE(captured.lines.size(), 1);
    // The handle's digits and Windows' wording are left open, but the wording must not be empty.
    const QRegularExpression warning(QStringLiteral("^dokk warning: %1 failed on window 0x[0-9a-f]+ with "
                                                    "0x80070057 \\(.+\\)$")
                                         .arg(call));
    QVERIFY2(warning.match(captured.lines.first()).hasMatch(), qPrintable(captured.lines.first()));
}

QTEST_MAIN(tst_logging)
#include "tst_logging.moc"
