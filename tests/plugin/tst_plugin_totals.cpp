// SPDX-License-Identifier: MIT

// The total on a combined button after every kind of change: an alert, a
// reading, a tab closed, a window closed, hidden and shown again, a profile of
// another choice, a detach. The module is driven as the messenger drives it,
// and the button is read from the simulated Windows; the totals are written
// from behaviour.md's "What each taskbar button shows".

#include "host/messenger.h"
#include "platform/winsim.h"
#include "sdk/hostevent.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using kavor_sdk_0_2::TabItem;

namespace {

QString modulePath()
{
    return qEnvironmentVariable("DOKK_PLUGIN_PATH");
}

HostWindowName windowNamed(const QString& word)
{
    return word == QLatin1String("common")  ? HostWindowName::Common
           : word == QLatin1String("confs") ? HostWindowName::Confs
                                            : HostWindowName::Chats;
}

quint8 typeNamed(const QString& word)
{
    return word == QLatin1String("chat")   ? TabItem::ChatItem
           : word == QLatin1String("conf") ? TabItem::ConferenceItem
                                           : 7;
}

// Steps, separated by ";": "open W", "close W", "hide W", "show W" (W:
// common, chats or confs); "alert K NAME", "read K NAME", "closetab K NAME"
// (K: chat, conf or other); "count on"; "profile NAME"; "detach", "attach".
void play(Messenger& host, const QString& steps)
{
    for (const QString& step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = step.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString& verb = words.first();
        if (verb == QLatin1String("open"))
            host.openWindow(windowNamed(words.at(1)));
        else if (verb == QLatin1String("close"))
            host.closeWindow(windowNamed(words.at(1)));
        else if (verb == QLatin1String("hide"))
            host.hideWindow(windowNamed(words.at(1)));
        else if (verb == QLatin1String("show"))
            host.showWindow(windowNamed(words.at(1)));
        else if (verb == QLatin1String("count"))
            QVERIFY(host.setShowCount(true));
        else if (verb == QLatin1String("profile"))
            host.setProfile(words.at(1));
        else if (verb == QLatin1String("detach"))
            host.detach();
        else if (verb == QLatin1String("attach"))
            QVERIFY(host.attach());
        else {
            const Messenger::TabEvent event = verb == QLatin1String("alert")  ? Messenger::TabEvent::Alert
                                              : verb == QLatin1String("read") ? Messenger::TabEvent::Activated
                                                                              : Messenger::TabEvent::Closed;
            host.tabEvent(event, typeNamed(words.at(1)), words.at(2), QStringLiteral("me@example.org"),
                          QStringLiteral("jabber"));
        }
    }
}

// What each button of kavor's on the taskbar says to a screen reader, "-" for
// a button without a badge.
QStringList buttonsSay()
{
    QStringList said;
    for (const winsim::Button& button : winsim::taskbarButtons())
        said << (button.overlayDescription ? QString::fromStdWString(*button.overlayDescription)
                                           : QStringLiteral("-"));
    return said;
}

} // namespace

class tst_plugin_totals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(modulePath()), "DOKK_PLUGIN_PATH names no module");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    }
    void init() { winsim::reset(); }
    void cleanup()
    {
        // Nothing of dokk's is left alive in Windows.
        QCOMPARE(winsim::liveIcons(), 0);
        QCOMPARE(winsim::liveTaskbarObjects(), 0);
        QCOMPARE(winsim::staleHandleUses(), 0);
    }

    void totalAfterEveryKindOfChange_data();
    void totalAfterEveryKindOfChange();

private:
    QTemporaryDir settings;
};

void tst_plugin_totals::totalAfterEveryKindOfChange_data()
{
    QTest::addColumn<QString>("steps"); // after "count on", on a chats and a conferences window
    QTest::addColumn<QStringList>("said");

    const QString two = QStringLiteral("alert chat a; alert conf r; ");
    QTest::newRow("an alert") << "alert chat a" << QStringList{"1 unread chat"};
    QTest::newRow("alerts across the windows") << two + "alert chat b" << QStringList{"3 unread chats"};
    QTest::newRow("an alert again counts once")
        << two + "alert chat a; alert conf r" << QStringList{"2 unread chats"};
    QTest::newRow("a reading") << two + "read chat a" << QStringList{"1 unread chat"};
    QTest::newRow("every tab read") << two + "read conf r; read chat a" << QStringList{"-"};
    QTest::newRow("a tab never alerted read") << two + "read chat z" << QStringList{"2 unread chats"};
    QTest::newRow("a tab closed") << two + "alert chat b; closetab chat b" << QStringList{"2 unread chats"};
    QTest::newRow("a window closed takes its tabs")
        << two + "alert conf s; close confs" << QStringList{"1 unread chat"};
    QTest::newRow("the window that carries it closed")
        << two + "alert conf s; close chats" << QStringList{"2 unread chats"};
    QTest::newRow("a hidden window keeps its tabs") << two + "hide confs" << QStringList{"2 unread chats"};
    QTest::newRow("a reading while one is hidden")
        << two + "alert conf s; hide confs; read conf s" << QStringList{"2 unread chats"};
    QTest::newRow("every window hidden: no button") << two + "hide confs; hide chats" << QStringList{};
    QTest::newRow("a tab of a closed window is not booked")
        << two + "close confs; alert conf s" << QStringList{"1 unread chat"};
    QTest::newRow("the common window takes every tab, each once")
        << two + "open common; alert chat a; alert other x" << QStringList{"3 unread chats"};
    QTest::newRow("a tab in two windows read from both")
        << two + "open common; alert chat a; read chat a" << QStringList{"1 unread chat"};
    QTest::newRow("the common window closed")
        << two + "open common; alert other x; alert chat b; close common" << QStringList{"2 unread chats"};
    QTest::newRow("a profile that does not count") << two + "profile plain" << QStringList{"Unread messages"};
    QTest::newRow("back to the profile that counts")
        << two + "profile plain; alert chat b; profile default" << QStringList{"3 unread chats"};
    QTest::newRow("detach") << two + "detach" << QStringList{"-"};
    QTest::newRow("attached again: nothing booked")
        << two + "detach; attach; read chat a" << QStringList{"-"};
    QTest::newRow("attached again: its own alerts")
        << two + "detach; attach; open chats; alert chat b" << QStringList{"1 unread chat"};
    QString twelve;
    for (int n = 1; n <= 12; ++n)
        twelve += QStringLiteral("alert %1 t%2; ").arg(n % 2 ? "chat" : "conf").arg(n);
    QTest::newRow("twelve") << twelve << QStringList{"12 unread chats"};
    QTest::newRow("twelve, three read")
        << twelve + "read chat t1; closetab conf t2; read chat t3" << QStringList{"9 unread chats"};
}

void tst_plugin_totals::totalAfterEveryKindOfChange()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, said);
    {
        Messenger host;
        QString error;
        QVERIFY2(host.load(modulePath(), &error), qPrintable(error));
        host.setProfile(QStringLiteral("default"));
        QVERIFY(host.attach());
        play(host, QStringLiteral("count on; open chats; open confs"));
        play(host, steps);
        QCOMPARE(buttonsSay(), said);
        host.detach();
    }
}

QTEST_MAIN(tst_plugin_totals)
#include "tst_plugin_totals.moc"
