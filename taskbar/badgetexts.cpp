// SPDX-License-Identifier: MIT

#include "taskbar/badgetexts.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

BadgeTexts::BadgeTexts()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

BadgeTexts::~BadgeTexts() = default;

const wchar_t* BadgeTexts::message()
{
    if (!messageMade) {
        messageText = QCoreApplication::translate("dokk", "Unread messages").toStdWString();
        messageMade = true;
    }
    return messageText.c_str();
}

const wchar_t* BadgeTexts::count(int unread)
{
    auto found = std::find_if(counts.begin(), counts.end(),
                              [unread](const CountText& kept) { return kept.unread == unread; });
    if (found == counts.end()) {
        // The singular has its own text: untranslated, Qt's plural form only
        // fills in the number.
        const QString text = unread == 1
                                 ? QCoreApplication::translate("dokk", "1 unread chat")
                                 : QCoreApplication::translate("dokk", "%n unread chats", nullptr, unread);
        if (counts.size() >= std::size_t(kCountsKept))
            counts.pop_back();
        counts.push_back(CountText{unread, text.toStdWString()});
        found = counts.end() - 1;
    }
    found = std::rotate(counts.begin(), found, found + 1) - 1; // to the front: the most recently used
    return found->text.c_str();
}

bool BadgeTexts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance()) {
        messageMade = false;
        counts.clear();
    }
    return false; // the host hears of it as ever
}
