// SPDX-License-Identifier: MIT

// The plan of what every window's overlay must be, from the books and the
// taskbars alone: no Windows here, so each rule shows on its own.

#include "sdk/hostevent.h"
#include "taskbar/badgebooks.h"
#include "taskbar/badgeplan.h"
#include "taskbar/windowkind.h"

#include <QSet>
#include <QtTest>

#include <optional>

using kavor_sdk_0_2::TabItem;

namespace {

// Replays each row's text as windows and tabs in a fresh BadgeBooks, asks planBadges for the plan,
// and compares that plan, written back as text, with the row's last cell. Handles are hexadecimal
// words turned straight into pointers; they only tell windows apart, and "20" is read and printed
// in base 16 alike. The steps run in the order written, before the rules and the alerted tab are
// made, because the plan is drawn from what the books hold by then.
HWND handleIn(const QString& hex)
{
    return reinterpret_cast<HWND>(hex.toULongLong(nullptr, 16));
}

// Whatever is not one of the three names is the contact list: the rows' "list" gets there by
// falling through, and so would a misspelt kind.
WindowKind kindNamed(const QString& name)
{
    if (name == QLatin1String("common"))
        return CommonWindow;
    if (name == QLatin1String("chats"))
        return ChatsWindow;
    if (name == QLatin1String("confs"))
        return ConfsWindow;
    return ContactListWindow;
}

// The tab is made from its type and name alone, so "alert chat a" and a later "read chat a" build
// the same item. Any type but "chat" makes a conference.
TabItem tabNamed(const QString& type, const QString& name)
{
    TabItem item;
    item.itemType = type == QLatin1String("chat") ? TabItem::ChatItem : TabItem::ConferenceItem;
    item.text1 = name;
    return item;
}

QSet<HWND> handlesIn(const QString& words)
{
    // An empty cell gives an empty set, which the rows use for "no window is an exception".
    QSet<HWND> handles;
    for (const QString& word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        handles.insert(handleIn(word));
    return handles;
}

// Steps, separated by ";": "win KIND HANDLE" (the kind's window; handle 0:
// it closed), "alert chat|conf NAME", "read chat|conf NAME".
void book(BadgeBooks& books, const QString& steps)
{
    // This function returns void because QVERIFY leaves by a plain return; a failed step ends the
    // replay and marks the row failed.
    for (const QString& step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = step.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A row's steps may end in "; ", whose last part is one space: not empty to split, but
        // without words once simplified. Without this check, first() would be called on an empty
        // list.
        if (words.isEmpty())
            continue;
        // A step needs all three words, since at(1) and at(2) are read unchecked. The text gives
        // the kind before the handle, setWindow takes the handle first.
        if (words.first() == QLatin1String("win"))
            books.setWindow(handleIn(words.at(2)), kindNamed(words.at(1)));
        else if (words.first() == QLatin1String("alert"))
            QVERIFY(books.alert(tabNamed(words.at(1), words.at(2))).has_value());
        else
            QVERIFY(books.seenOrClosed(tabNamed(words.at(1), words.at(2))));
    }
}

// "HANDLE what" for every window planned, in the plan's order; what: none,
// message or "count N", and " again" where the alert sets it again.
QString describe(const QVarLengthArray<PlannedBadge, 4>& plan)
{
    // The plan is not sorted here, so a row also holds the order in which planBadges lists the
    // windows.
    QStringList each;
    for (const PlannedBadge& planned : plan) {
        QString what = planned.badge.form == Badge::Form::None ? QStringLiteral("none")
                       : planned.badge.form == Badge::Form::HostIcon
                           ? QStringLiteral("message")
                           : QStringLiteral("count %1").arg(planned.badge.count);
        // Added to whatever form the badge has, so a window wrongly marked would show as "none
        // again" and fail its row.
        if (planned.showsAlert)
            what += QStringLiteral(" again");
        each << QString::number(reinterpret_cast<quintptr>(planned.window), 16) + QLatin1Char(' ') + what;
    }
    return each.join(QStringLiteral(", "));
}

} // namespace

class tst_badgeplan : public QObject
{
    Q_OBJECT

private slots:
    void everyButtonShowsWhatTheRulesSay_data();
    void everyButtonShowsWhatTheRulesSay();
};

void tst_badgeplan::everyButtonShowsWhatTheRulesSay_data()
{
    // The common window 10, the chats window 20, the conferences window 30,
    // the contact list 40. `buttonless`: the windows without a button (in
    // the tray); `separate`: those whose deciding taskbar does not combine;
    // `alerted`: the tab whose alert asks for the plan; `plan`: what each
    // window must carry.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("buttonless");
    // Windows not named here combine, so an empty cell means that every window's taskbar does.
    QTest::addColumn<QString>("separate");
    // True expects the number of tabs, false the host's icon, which the rows write as "message".
    QTest::addColumn<bool>("counting");
    // Empty when no alert asks for the plan; then no window may be marked "again".
    QTest::addColumn<QString>("alerted");
    QTest::addColumn<QString>("plan");
    const QString three = QStringLiteral("win chats 20; win confs 30; win list 40; ");
    // Two chats and one conference: 3 for the group, 2 for the chats window and 1 for the
    // conferences window, so each number tells whose tabs were counted.
    const QString tabs = QStringLiteral("alert chat a; alert chat b; alert conf r; ");
    const QString all = QStringLiteral("20 30 40");

    // Combined: every window with a button carries the group's badge.
    QTest::newRow("combined: every window with a button carries all of kavor's tabs")
        << three + tabs << ""
        << "" << true << ""
        << "20 count 3, 30 count 3, 40 count 3";
    QTest::newRow("combined: the host's icon on every window with a button")
        << three + "alert conf r"
        << ""
        << "" << false << ""
        << "20 message, 30 message, 40 message";
    QTest::newRow("combined: a window in the tray carries none, its tabs still count")
        << three + tabs << "20"
        << "" << true << ""
        << "20 none, 30 count 3, 40 count 3";
    QTest::newRow("combined: every window in the tray, nothing to carry it")
        << three + tabs << all << "" << true << ""
        << "20 none, 30 none, 40 none";
    // The only unread tab is read again, so the badge goes away instead of showing a count of 0.
    QTest::newRow("combined: the last tab read, none anywhere") << three + "alert chat a; read chat a"
                                                                << ""
                                                                << "" << true << ""
                                                                << "20 none, 30 none, 40 none";
    // Chat a belongs to window 20, yet 40 is set again too, as both carry the sum of 3. Window 30
    // has no button and so nothing to set again.
    QTest::newRow("combined: an alert sets again every badge that shows it")
        << three + tabs << "30"
        << "" << true << "chat a"
        << "20 count 3 again, 30 none, 40 count 3 again";

    // Separate: each window its own; the contact list what no button shows.
    QTest::newRow("separate: each window its own tabs, the contact list none")
        << three + tabs << "" << all << true << ""
        << "20 count 2, 30 count 1, 40 none";
    // Chats a and b move to the contact list as 2; conference r stays out of that number because
    // window 30 has a button to show it.
    QTest::newRow("separate: the chats window in the tray, its tabs on the contact list")
        << three + tabs << "20" << all << true << ""
        << "20 none, 30 count 1, 40 count 2";
    QTest::newRow("separate: the host's icon on the contact list for a window in the tray")
        << three + "alert chat a"
        << "20" << all << false << ""
        << "20 none, 30 none, 40 message";
    QTest::newRow("separate: both tabbed windows in the tray, the contact list says all")
        << three + tabs << "20 30" << all << true << ""
        << "20 none, 30 none, 40 count 3";
    QTest::newRow("separate: the contact list in the tray too, no button shows them")
        << three + tabs << "20 40" << all << true << ""
        << "20 none, 30 count 1, 40 none";
    // Chat a is alerted before and after the common window appears. Three alerts for two tabs give
    // window 10 a count of 2, and since its button shows chat a, nothing is left over for the
    // contact list.
    QTest::newRow("separate: a tab a shown window holds too counts not on the contact list")
        << "win chats 20; alert chat a; win common 10; alert chat a; alert chat b; win list 40"
        << "20"
        << "10 20 40" << true << ""
        << "10 count 2, 20 none, 40 none";
    QTest::newRow("separate: a window in the tray's tab read, the contact list says the rest")
        << three + tabs + "read chat a"
        << "20" << all << true << ""
        << "20 none, 30 count 1, 40 count 1";
    QTest::newRow("separate: an alert in the tray sets the contact list's badge again")
        << three + tabs << "20" << all << true << "chat b"
        << "20 none, 30 count 1, 40 count 2 again";
    // The contact list has a badge of its own here, 1 for conference r of the hidden window 30,
    // but chat b is no part of it and so it is not set again.
    QTest::newRow("separate: an alert on a shown window sets its badge again, no other")
        << three + tabs << "30" << all << true << "chat b"
        << "20 count 2 again, 30 none, 40 count 1";
    QTest::newRow("separate: an alert a shown window holds too is not the contact list's")
        << "win chats 20; alert chat a; win common 10; alert chat a; win list 40"
        << "20"
        << "10 20 40" << true << "chat a"
        << "10 count 1 again, 20 none, 40 none";

    // Several taskbars: each window by the taskbar that decides for it.
    QTest::newRow("the chats window's taskbar does not combine, the others' does")
        << three + tabs << ""
        << "20" << true << ""
        << "20 count 2, 30 count 3, 40 count 3";
    // Window 30 combines and shows all 3 tabs. The contact list shows only what the hidden chats
    // window holds, a and b, so 2.
    QTest::newRow("only the contact list's taskbar does not combine, the chats window in the tray")
        << three + tabs << "20"
        << "40" << true << ""
        << "20 none, 30 count 3, 40 count 2";
    // Conference r is the 1 on window 30 and is also part of the 3 on both combined windows, so
    // all three are set again.
    QTest::newRow("an alert sets again the combined one and the separate one that shows it")
        << three + tabs << ""
        << "30" << true << "conf r"
        << "20 count 3 again, 30 count 1 again, 40 count 3 again";
}

void tst_badgeplan::everyButtonShowsWhatTheRulesSay()
{
    QFETCH(QString, steps);
    QFETCH(QString, buttonless);
    QFETCH(QString, separate);
    QFETCH(bool, counting);
    QFETCH(QString, alerted);
    QFETCH(QString, plan);
    BadgeBooks books;
    book(books, steps);
    const QSet<HWND> withoutButton = handlesIn(buttonless);
    const QSet<HWND> notCombined = handlesIn(separate);
    BadgeRules rules;
    rules.countShown = counting;
    // The cells list the exceptions, hence the negation. Both lambdas hold the sets by reference,
    // so the sets must live until planBadges has returned.
    rules.hasButton = [&](HWND handle) { return !withoutButton.contains(handle); };
    rules.combinedFor = [&](HWND handle) { return !notCombined.contains(handle); };
    std::optional<BadgeBooks::Tab> tab;
    // Without an alert the optional stays empty and planBadges gets a null pointer. Otherwise
    // "chat b" is cut at its first space into type and name.
    if (!alerted.isEmpty())
        tab = BadgeBooks::Tab::of(
            tabNamed(alerted.section(QLatin1Char(' '), 0, 0), alerted.section(QLatin1Char(' '), 1)));
    QCOMPARE(describe(planBadges(books, rules, tab ? &*tab : nullptr)), plan);
}

QTEST_APPLESS_MAIN(tst_badgeplan)
#include "tst_badgeplan.moc"
