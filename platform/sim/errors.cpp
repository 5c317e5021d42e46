// SPDX-License-Identifier: MIT

// The simulated Windows' texts of its errors: what FormatMessageW gives for
// the HRESULTs that its calls return, worded as Windows words them.

#include "platform/sim/machine.h"

#include <cwchar>

namespace {

struct ErrorText
{
    HRESULT code;
    const wchar_t* text;
};

const ErrorText kErrorTexts[] = {
    {E_FAIL, L"Unspecified error\r\n"},
    {E_INVALIDARG, L"The parameter is incorrect.\r\n"},
    {E_NOINTERFACE, L"No such interface supported\r\n"},
    {E_OUTOFMEMORY, L"Not enough memory resources are available to complete this operation.\r\n"},
    {REGDB_E_CLASSNOTREG, L"Class not registered\r\n"},
    {CLASS_E_NOAGGREGATION, L"Class does not support aggregation (or class object is remote)\r\n"},
};

} // namespace

extern "C" {

DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR lpBuffer,
                     DWORD nSize, va_list* Arguments)
{
    (void)lpSource;
    (void)dwLanguageId;
    (void)Arguments;
    winsim::Machine& m = winsim::machine();
    const wchar_t* text = nullptr;
    // Only the system's own texts, without inserts, into the caller's buffer.
    if ((dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) &&
        (dwFlags & ~DWORD(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS)) == 0 && lpBuffer)
        for (const ErrorText& known : kErrorTexts)
            if (DWORD(known.code) == dwMessageId)
                text = known.text;
    const std::size_t length = text ? std::wcslen(text) : 0;
    if (!text || length + 1 > nSize)
        return static_cast<DWORD>(m.record("FormatMessageW", {dwMessageId}, 0));
    std::wmemcpy(lpBuffer, text, length + 1);
    return static_cast<DWORD>(
        m.record("FormatMessageW", {dwMessageId}, std::intptr_t(length), winsim::narrow(text)));
}

} // extern "C"
