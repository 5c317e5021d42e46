// SPDX-License-Identifier: MIT

#include "host/terminaltext.h"

namespace {

// Takes a whole code point, not a UTF-16 unit, so a surrogate value that arrives here can only be
// an unpaired half.
bool mustEscape(uint c)
{
    // Tab and newline fall in this range too, so escaped text stays on one line.
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Format: // bidi controls, zero-width characters, U+FEFF ...
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Surrogate: // half a pair: no character at all
        return true;
    default:
        break;
    }
    // Fillers that draw nothing yet are not format characters.
    return c == 0x115f || c == 0x1160 || c == 0x3164 || c == 0xffa0 || c == 0x034f;
}

} // namespace

QString terminalSafe(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        uint c = text.at(i).unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pair)
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        // A backslash passes unescaped, and escapes are plain ASCII; that is why a second pass
        // changes nothing.
        if (!mustEscape(c)) {
            shown += text.at(i);
            if (pair)
                shown += text.at(++i);
            continue;
        }
        // Steps over the low half, which the next round would otherwise escape again as a lone
        // surrogate.
        if (pair)
            ++i;
        if (c < 0x100)
            shown += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
        else if (c < 0x10000)
            shown += QStringLiteral("\\u%1").arg(c, 4, 16, QLatin1Char('0'));
        else
            shown += QStringLiteral("\\U%1").arg(c, 8, 16, QLatin1Char('0'));
    }
    return shown;
}

QString quotedValue(const QString& value)
{
    const int limit = 40;
    // The limit counts units before escaping, so 40 ESC characters show as 160.
    QString shown = terminalSafe(value.left(limit));
    if (value.size() > limit)
        shown += QChar(0x2026);
    return QLatin1Char('\'') + shown + QLatin1Char('\'');
}
