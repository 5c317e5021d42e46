// SPDX-License-Identifier: MIT

#include "taskbar/hresulttext.h"
#include "platform/win32.h"

#include <iterator>

QString hresultText(std::int32_t result)
{
    const QString number = QStringLiteral("0x%1").arg(std::uint32_t(result), 8, 16, QLatin1Char('0'));
    wchar_t text[512];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        DWORD(result), 0, text, DWORD(std::size(text)), nullptr);
    // Windows ends its texts with a line break; some codes have none at all.
    const QString said = QString::fromWCharArray(text, int(length)).trimmed();
    return said.isEmpty() ? number + QStringLiteral(" (Windows has no text for it)")
                          : QStringLiteral("%1 (%2)").arg(number, said);
}
