// SPDX-License-Identifier: MIT

// What a screen reader says of a badge: the rule's texts in the host's
// language, made once per language and count, made again when the language
// changes. Read through translators of the test's own, which count what they
// are asked.

#include "taskbar/badgetexts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTranslator>
#include <QtTest>

#include <string>

namespace {

// Says every text of dokk's as "TAG: text", the number filled in, and counts
// the texts it was asked for.
class TaggingTranslator final : public QTranslator
{
public:
    explicit TaggingTranslator(const QString& tag) : tag(tag) {}
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* text, const char*, int n) const override
    {
        if (qstrcmp(context, "dokk") != 0)
            return QString();
        ++asked;
        QString said = tag + QStringLiteral(": ") + QString::fromUtf8(text);
        return said.replace(QStringLiteral("%n"), QString::number(n));
    }

    QString tag;
    mutable int asked = 0;
};

// The host changes its language: a new translator, and the application told.
void hostChangesLanguage()
{
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
}

} // namespace

class tst_badgetexts : public QObject
{
    Q_OBJECT

private slots:
    void textsAreTheRules_data();
    void textsAreTheRules();
    void textsAreMadeOncePerCount();
    void textsFollowTheHostsLanguage();
    void manyCountsStayRight();
};

void tst_badgetexts::textsAreTheRules_data()
{
    QTest::addColumn<int>("unread"); // 0: the host's picture
    QTest::addColumn<QString>("said");
    QTest::newRow("the host's picture") << 0 << "Unread messages";
    QTest::newRow("one") << 1 << "1 unread chat";
    QTest::newRow("two") << 2 << "2 unread chats";
    QTest::newRow("twelve, shown as 9+") << 12 << "12 unread chats";
}

void tst_badgetexts::textsAreTheRules()
{
    QFETCH(int, unread);
    QFETCH(QString, said);
    BadgeTexts texts;
    const wchar_t* text = unread ? texts.count(unread) : texts.message();
    QCOMPARE(QString::fromWCharArray(text), said);
}

void tst_badgetexts::textsAreMadeOncePerCount()
{
    TaggingTranslator german(QStringLiteral("de"));
    QCoreApplication::installTranslator(&german);
    BadgeTexts texts;
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(QString::fromWCharArray(texts.message()), QStringLiteral("de: Unread messages"));
        QCOMPARE(QString::fromWCharArray(texts.count(1)), QStringLiteral("de: 1 unread chat"));
        QCOMPARE(QString::fromWCharArray(texts.count(3)), QStringLiteral("de: 3 unread chats"));
        QCOMPARE(QString::fromWCharArray(texts.count(4)), QStringLiteral("de: 4 unread chats"));
    }
    QCoreApplication::removeTranslator(&german);
    QCOMPARE(german.asked, 4);
}

void tst_badgetexts::textsFollowTheHostsLanguage()
{
    TaggingTranslator german(QStringLiteral("de"));
    TaggingTranslator french(QStringLiteral("fr"));
    QCoreApplication::installTranslator(&german);
    BadgeTexts texts;
    QCOMPARE(QString::fromWCharArray(texts.message()), QStringLiteral("de: Unread messages"));
    QCOMPARE(QString::fromWCharArray(texts.count(2)), QStringLiteral("de: 2 unread chats"));

    QCoreApplication::removeTranslator(&german);
    QCoreApplication::installTranslator(&french);
    hostChangesLanguage();
    QCOMPARE(QString::fromWCharArray(texts.message()), QStringLiteral("fr: Unread messages"));
    QCOMPARE(QString::fromWCharArray(texts.count(2)), QStringLiteral("fr: 2 unread chats"));
    QCOMPARE(french.asked, 2);

    // Back to English: no catalogue at all.
    QCoreApplication::removeTranslator(&french);
    hostChangesLanguage();
    QCOMPARE(QString::fromWCharArray(texts.count(2)), QStringLiteral("2 unread chats"));
    QCOMPARE(QString::fromWCharArray(texts.message()), QStringLiteral("Unread messages"));
}

void tst_badgetexts::manyCountsStayRight()
{
    // More counts than are kept, in a walk up and down and back: each says
    // its own number whether it was kept or made again.
    BadgeTexts texts;
    QList<int> walk;
    for (int unread = 1; unread <= 3 * BadgeTexts::kCountsKept; ++unread)
        walk << unread;
    for (int unread = 3 * BadgeTexts::kCountsKept; unread >= 1; unread -= 3)
        walk << unread << 1;
    for (int unread : walk) {
        const QString expected =
            unread == 1 ? QStringLiteral("1 unread chat") : QStringLiteral("%1 unread chats").arg(unread);
        QCOMPARE(QString::fromWCharArray(texts.count(unread)), expected);
    }
}

QTEST_GUILESS_MAIN(tst_badgetexts)
#include "tst_badgetexts.moc"
