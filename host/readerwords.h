// SPDX-License-Identifier: MIT

// What a screen reader must hear of dokk's badges in each language dokk
// speaks: a second writing, from each language's grammar (the CLDR plural
// rules), never from dokk's catalogues, which the translations test and the
// rules oracle hold against it. A language not here is English.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

namespace readerwords {

// A plural class, numbered as the language's forms are ordered.
using PluralRule = std::function<int(int n)>;

inline bool endsIn(int n, int low, int high)
{
    return n % 10 >= low && n % 10 <= high;
}

// One, few (2-4, not 12-14), many: 21 is "one" in Russian and Ukrainian.
inline int eastSlavic(int n)
{
    if (n % 10 == 1 && n % 100 != 11)
        return 0;
    return endsIn(n, 2, 4) && !(n % 100 >= 12 && n % 100 <= 14) ? 1 : 2;
}

// One is 1 alone: 21 is "many" in Polish.
inline int polish(int n)
{
    if (n == 1)
        return 0;
    return endsIn(n, 2, 4) && !(n % 100 >= 12 && n % 100 <= 14) ? 1 : 2;
}

struct Language
{
    PluralRule rule;
    QStringList counted; // by plural class, %1 the number
    QString unreadMessages;
};

inline const std::map<QString, Language>& languages()
{
    static const std::map<QString, Language> table{
        {"de",
         {[](int n) { return n == 1 ? 0 : 1; },
          {"%1 ungelesener Chat", "%1 ungelesene Chats"},
          "Ungelesene Nachrichten"}},
        {"fr",
         {[](int n) { return n <= 1 ? 0 : 1; },
          {"%1 conversation non lue", "%1 conversations non lues"},
          "Messages non lus"}},
        {"es",
         {[](int n) { return n == 1 ? 0 : 1; },
          {"%1 chat sin leer", "%1 chats sin leer"},
          "Mensajes sin leer"}},
        {"ru",
         {eastSlavic,
          {"%1 непрочитанный чат", "%1 непрочитанных чата", "%1 непрочитанных чатов"},
          "Непрочитанные сообщения"}},
        {"uk",
         {eastSlavic,
          {"%1 непрочитаний чат", "%1 непрочитані чати", "%1 непрочитаних чатів"},
          "Непрочитані повідомлення"}},
        {"pl",
         {polish,
          {"%1 nieprzeczytany czat", "%1 nieprzeczytane czaty", "%1 nieprzeczytanych czatów"},
          "Nieprzeczytane wiadomości"}},
    };
    return table;
}

inline const Language& english()
{
    static const Language words{
        [](int n) { return n == 1 ? 0 : 1; }, {"%1 unread chat", "%1 unread chats"}, "Unread messages"};
    return words;
}

// The words of the host's interface language, as QLocale() names it.
inline const Language& wordsFor(const QLocale& locale)
{
    const auto found = languages().find(locale.name().section(QLatin1Char('_'), 0, 0));
    return found != languages().end() ? found->second : english();
}

// "3 unread chats", in the language's plural form for n.
inline QString countedText(const Language& language, int n)
{
    return language.counted.at(language.rule(n)).arg(n);
}

} // namespace readerwords
