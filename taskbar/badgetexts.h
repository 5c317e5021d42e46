// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>

#include <string>
#include <vector>

// What a screen reader says of a badge, in the host's language, made once per
// language and count and wide as the shell takes it: a repeated alert only
// hands the shell a text already made. The texts are made again after the
// application hears of a new language (QEvent::LanguageChange, which Qt sends
// whenever a translator comes or goes, and a host sends when it changes its
// language), at their next use, so that it does not matter whether dokk's
// catalogue has followed the host yet when this object hears of it.
class BadgeTexts final : public QObject
{
public:
    // The most counts whose texts are kept; counts change one at a time, and
    // each window shown on its own button has one.
    static constexpr int kCountsKept = 16;

    BadgeTexts();
    ~BadgeTexts() override;

    // "Unread messages", with the host's picture. Valid until the next call
    // of this object or a new language.
    const wchar_t* message();
    // "1 unread chat" or "%n unread chats", with a counted badge of `unread`
    // (1 or more). Valid until the next call of this object or a new language.
    const wchar_t* count(int unread);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CountText
    {
        int unread;
        std::wstring text;
    };

    bool messageMade = false;
    std::wstring messageText;
    std::vector<CountText> counts; // the most recently used first
};
