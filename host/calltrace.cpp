// SPDX-License-Identifier: MIT

#include "host/calltrace.h"

#include "host/terminaltext.h"

namespace {

// A text argument as the listing shows it: in double quotes, with a quote or
// a backslash in it escaped, and what a terminal must not be handed shown as
// its escape, so that one call stays one readable line.
QString quotedText(const std::string& utf8)
{
    // The argument is read as UTF-8, so a name with letters outside ASCII comes through whole.
    QString text = QString::fromStdString(utf8);
    // Backslashes are doubled before quotes are escaped. The other way round, the backslash put
    // before a quote would itself be doubled: a"b has to give a\"b, not a\\"b. terminalSafe runs
    // after both, so the escapes it writes are not doubled either.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + terminalSafe(text) + QLatin1Char('"');
}

// What RegGetValueW's status says, by the system error codes' page.
QString registryStatus(std::intptr_t status)
{
    // A status without a name here is still shown, as its plain decimal number.
    switch (status) {
    case 0:
        return QStringLiteral("ERROR_SUCCESS (0): read");
    case 2:
        return QStringLiteral("ERROR_FILE_NOT_FOUND (2): absent, the default holds");
    case 87:
        return QStringLiteral("ERROR_INVALID_PARAMETER (87)");
    case 234:
        return QStringLiteral("ERROR_MORE_DATA (234): larger than the buffer");
    case 1630:
        return QStringLiteral("ERROR_UNSUPPORTED_TYPE (1630): not of the type asked for");
    default:
        return QString::number(status);
    }
}

} // namespace

// Names an HRESULT for the listing. format uses it for call results and for the code handed to
// FormatMessageW, so a failure reads the same in both lines.
QString resultName(std::int32_t hr)
{
    // Compared as unsigned because a failure has the top bit set and is negative as a signed
    // number: -2147467259 is 0x80004005, E_FAIL.
    switch (static_cast<std::uint32_t>(hr)) {
    case 0:
        return QStringLiteral("S_OK");
    case 0x80004005u:
        return QStringLiteral("E_FAIL");
    case 0x80070057u:
        return QStringLiteral("E_INVALIDARG");
    case 0x80004002u:
        return QStringLiteral("E_NOINTERFACE");
    case 0x80040154u:
        return QStringLiteral("REGDB_E_CLASSNOTREG");
    default:
        // Padded to eight hex digits, so that 1 reads 0x00000001.
        return QStringLiteral("0x%1").arg(static_cast<std::uint32_t>(hr), 8, 16, QLatin1Char('0'));
    }
}

// Gives a handle its name the first time it is seen and the same name from then on, until
// takeNewCalls forgets it. The lookup goes by the handle's value alone; kind matters only when a
// new name is made.
QString CallTrace::handleName(const char* kind, std::uintptr_t handle)
{
    // Null is answered before the table is touched, so a failed creation uses up no number.
    if (!handle)
        return QStringLiteral("null");
    auto found = names.constFind(handle);
    if (found != names.constEnd())
        return found.value();
    const bool isIcon = qstrcmp(kind, "icon") == 0;
    // Only the chosen counter moves, so icons and bitmaps are numbered apart: two bitmaps and an
    // icon become bitmap #1, bitmap #2 and icon #1. The counters never go back, so a number is not
    // given to a second object.
    const QString name = QStringLiteral("%1 #%2").arg(QLatin1String(kind)).arg(isIcon ? ++icons : ++bitmaps);
    names.insert(handle, name);
    return name;
}

// Picks the line's form by the function's name and reads the arguments by position. It also
// records handle and message names as it goes, so calls must come in the order they were made,
// each once.
QString CallTrace::format(const winsim::Call& call)
{
    const auto& a = call.args;
    const QString f = QString::fromStdString(call.function);
    // Meaningful only in the branches whose function returns an HRESULT; elsewhere call.result is
    // a handle, a count or a success flag and is used as it is.
    const auto hr = static_cast<std::int32_t>(call.result);
    auto ok = [&](bool success) { return success ? QStringLiteral("done") : QStringLiteral("failed"); };

    if (f == "CoCreateInstance")
        return QStringLiteral("CoCreateInstance(CLSID_TaskbarList, IID_ITaskbarList3) -> %1")
            .arg(resultName(hr));
    if (f == "HrInit")
        return QStringLiteral("ITaskbarList3::HrInit() -> %1").arg(resultName(hr));
    if (f == "Release")
        return QStringLiteral("ITaskbarList3::Release() -> %1 reference(s) left").arg(call.result);
    if (f == "AddTab" || f == "DeleteTab")
        return QStringLiteral("ITaskbarList3::%1(%2) -> %3").arg(f, windowName(a.at(0)), resultName(hr));
    // The third argument only tells whether a description was given; its words are in call.text.
    // An empty description therefore still shows as "", while none at all leaves out the comma
    // too. All four values go in with one arg call, so a %1 inside the description is not taken
    // for a placeholder.
    if (f == "SetOverlayIcon")
        return QStringLiteral("ITaskbarList3::SetOverlayIcon(%1, %2%3) -> %4")
            .arg(windowName(a.at(0)),
                 a.at(1) ? handleName("icon", a.at(1)) : QStringLiteral("no icon: clear"),
                 a.at(2) ? QStringLiteral(", ") + quotedText(call.text) : QString(), resultName(hr));
    if (f == "CreateBitmap")
        return QStringLiteral("CreateBitmap(%1x%2, %3 bit) -> %4")
            .arg(a.at(0))
            .arg(a.at(1))
            .arg(a.at(3))
            .arg(handleName("bitmap", static_cast<std::uintptr_t>(call.result)));
    // Shares the bitmap counter with CreateBitmap, so the numbers follow the order of creation
    // across both.
    if (f == "dokkCreateArgbBitmap")
        return QStringLiteral("colour bitmap %1x%2, 32 bit -> %3")
            .arg(a.at(0))
            .arg(a.at(1))
            .arg(handleName("bitmap", static_cast<std::uintptr_t>(call.result)));
    if (f == "CreateIconIndirect")
        return QStringLiteral("CreateIconIndirect(mask %1, colour %2) -> %3")
            .arg(handleName("bitmap", a.at(1)), handleName("bitmap", a.at(2)),
                 handleName("icon", static_cast<std::uintptr_t>(call.result)));
    // The name is still known here, since takeNewCalls drops it only after this line is made.
    if (f == "DeleteObject")
        return QStringLiteral("DeleteObject(%1) -> %2").arg(handleName("bitmap", a.at(0)), ok(call.result));
    if (f == "DestroyIcon")
        return QStringLiteral("DestroyIcon(%1) -> %2").arg(handleName("icon", a.at(0)), ok(call.result));
    if (f == "RegisterWindowMessageW") {
        const QString name = QString::fromStdString(call.text);
        // Kept for later ChangeWindowMessageFilterEx lines, which carry only the number. Unlike
        // handle names, these stay from one take to the next.
        if (call.result)
            messageNames.insert(static_cast<quint32>(call.result), name);
        return QStringLiteral("RegisterWindowMessageW(%1) -> %2")
            .arg(quotedText(call.text),
                 call.result ? QStringLiteral("its message") : QStringLiteral("failed"));
    }
    if (f == "ChangeWindowMessageFilterEx")
        return QStringLiteral("ChangeWindowMessageFilterEx(%1, %2, %3) -> %4")
            .arg(windowName(a.at(0)),
                 messageNames.value(static_cast<quint32>(a.at(1)), QStringLiteral("another message")),
                 a.at(2) == 1 ? QStringLiteral("MSGFLT_ALLOW") : QString::number(a.at(2)), ok(call.result));
    if (f == "GetDpiForWindow")
        return QStringLiteral("GetDpiForWindow(%1) -> %2").arg(windowName(a.at(0))).arg(call.result);
    if (f == "GetSystemMetricsForDpi" || f == "GetSystemMetrics") {
        const QString index = a.at(0) == 49 ? QStringLiteral("SM_CXSMICON") : QString::number(a.at(0));
        return f == "GetSystemMetrics"
                   ? QStringLiteral("GetSystemMetrics(%1) -> %2").arg(index).arg(call.result)
                   : QStringLiteral("GetSystemMetricsForDpi(%1, %2) -> %3")
                         .arg(index)
                         .arg(a.at(1))
                         .arg(call.result);
    }
    // The system's message texts usually end in a line break, which trimmed() removes to keep the
    // call on one line.
    if (f == "FormatMessageW")
        return call.result ? QStringLiteral("FormatMessageW(%1) -> \"%2\"")
                                 .arg(resultName(static_cast<std::int32_t>(a.at(0))),
                                      QString::fromStdString(call.text).trimmed())
                           : QStringLiteral("FormatMessageW(%1) -> no text")
                                 .arg(resultName(static_cast<std::int32_t>(a.at(0))));
    if (f == "GetModuleHandleW")
        return QStringLiteral("GetModuleHandleW(%1) -> %2")
            .arg(quotedText(call.text), call.result ? QStringLiteral("found") : QStringLiteral("null"));
    if (f == "LoadLibraryExW") {
        // Where it is looked for: the system's folder, or the search path,
        // which starts at the program's own folder.
        const std::uintptr_t flags = a.at(0);
        // The flags are compared whole, so a combination that merely includes the system folder's
        // flag is shown in hex.
        const QString from = flags == LOAD_LIBRARY_SEARCH_SYSTEM32
                                 ? QStringLiteral("LOAD_LIBRARY_SEARCH_SYSTEM32")
                             : flags == 0 ? QStringLiteral("0: the search path")
                                          : QStringLiteral("0x%1").arg(flags, 0, 16);
        return QStringLiteral("LoadLibraryExW(%1, %2) -> %3")
            .arg(quotedText(call.text), from,
                 call.result ? QStringLiteral("loaded") : QStringLiteral("null"));
    }
    if (f == "FreeLibrary")
        return QStringLiteral("FreeLibrary(a library) -> %1").arg(ok(call.result));
    if (f == "MonitorFromWindow")
        return QStringLiteral("MonitorFromWindow(%1) -> %2")
            .arg(windowName(a.at(0)), call.result ? QStringLiteral("its monitor") : QStringLiteral("null"));
    // The result is a status, not the DPI, unlike that of GetDpiForWindow.
    if (f == "GetDpiForMonitor")
        return QStringLiteral("GetDpiForMonitor(its monitor) -> %1").arg(resultName(hr));
    if (f == "GetDC")
        return QStringLiteral("GetDC(the screen) -> %1")
            .arg(call.result ? QStringLiteral("its device context") : QStringLiteral("null"));
    if (f == "ReleaseDC")
        return QStringLiteral("ReleaseDC(the screen's) -> %1").arg(ok(call.result));
    if (f == "GetDeviceCaps")
        return QStringLiteral("GetDeviceCaps(%1) -> %2")
            .arg(a.at(1) == 88 ? QStringLiteral("LOGPIXELSX") : QString::number(a.at(1)))
            .arg(call.result);
    // HKEY_CURRENT_USER is the predefined handle 0x80000001.
    if (f == "RegGetValueW")
        return QStringLiteral("RegGetValueW(%1\\%2) -> %3")
            .arg(a.at(0) == 0x80000001u ? QStringLiteral("HKCU") : QStringLiteral("another key"),
                 terminalSafe(QString::fromStdString(call.text)), registryStatus(call.result));
    if (f == "RtlGetVersion")
        return QStringLiteral("RtlGetVersion() -> STATUS_SUCCESS (0): Windows %1")
            .arg(terminalSafe(QString::fromStdString(call.text)));
    if (f == "GetProcAddress")
        return QStringLiteral("GetProcAddress(%1) -> %2")
            .arg(quotedText(call.text), call.result ? QStringLiteral("found") : QStringLiteral("null"));
    // A function with no form of its own still gets a line, with its raw result and its arguments
    // left out.
    return QStringLiteral("%1(...) -> %2").arg(f).arg(call.result);
}

QStringList CallTrace::takeNewCalls()
{
    QStringList lines;
    for (const winsim::Call& call : winsim::calls()) {
        // Formatted before the name is forgotten, so that the freeing line can still say which
        // object went. If bitmap #1 is deleted and the next CreateBitmap returns the same value,
        // that one becomes bitmap #2.
        lines << format(call);
        // A freed handle's number may come back for a new object.
        const bool freed = (call.function == "DeleteObject" || call.function == "DestroyIcon") && call.result;
        // After a failed call the name stays, as the object was not freed.
        if (freed)
            names.remove(call.args.at(0));
    }
    // Emptied only after the loop has read every call; without this the next take would list them
    // again.
    winsim::clearCalls();
    return lines;
}
