// SPDX-License-Identifier: MIT

// dokk-host's listing of Windows calls: a badge's text for screen readers is
// shown in quotes, as a reader of the trace can tell it apart from the rest
// of the line whatever it holds.

#include "host/calltrace.h"
#include "platform/winsim.h"

#include <QtTest>

#include <vector>

// Checks the exact lines CallTrace writes for calls made to the simulated Windows. Each test first
// sets up the window, registry value or version it needs, then creates a trace and drops the calls
// already listed, makes the calls in question and compares everything takeNewCalls returns. The
// whole list is compared, so an extra line fails as surely as a wrong one. The function given to
// CallTrace supplies the name for a window's handle.
class tst_calltrace : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before every data row as well, so a registry value or version set by one
    // row is gone in the next; the "absent" row relies on that.
    void init() { winsim::reset(); }
    void overlayDescriptionIsQuoted_data();
    void overlayDescriptionIsQuoted();
    void libraryLoadSaysWhereFrom();
    void registryReadSaysItsValueAndStatus_data();
    void registryReadSaysItsValueAndStatus();
    void versionQuerySaysTheVersion_data();
    void versionQuerySaysTheVersion();
};

void tst_calltrace::overlayDescriptionIsQuoted_data()
{
    // False passes a null pointer as the description, which differs from an empty text: null
    // leaves the argument out of the line, empty shows as "".
    QTest::addColumn<bool>("given");
    QTest::addColumn<QString>("description");
    // Holds the comma and space too, because with no description the line must end right after the
    // icon.
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << true << "1 unread chat"
                           << R"(, "1 unread chat")";
    QTest::newRow("another language") << true << "5 непрочитанных чатов"
                                      << R"(, "5 непрочитанных чатов")";
    // This character takes two UTF-16 units, which must come out together as one character and not
    // as two escapes.
    QTest::newRow("beyond the BMP") << true << QString::fromUtf8("2 \xf0\x9f\x92\xac")
                                    << ", \"2 \xf0\x9f\x92\xac\"";
    QTest::newRow("empty") << true << ""
                           << R"(, "")";
    QTest::newRow("quotes") << true << R"(say "hi")"
                            << R"(, "say \"hi\"")";
    // The text holds a real backslash followed by x1b. Doubling the backslash keeps it apart from
    // the escape character of the "terminal command" row, which is shown as \x1b.
    QTest::newRow("backslash") << true << R"(C:\x1b)"
                               << R"(, "C:\\x1b")"; // not an escape
    // A raw line end would split one call over two lines of the trace.
    QTest::newRow("line end") << true << "two\nlines"
                              << R"(, "two\x0alines")";
    QTest::newRow("terminal command") << true << "\x1b[31mred"
                                      << R"(, "\x1b[31mred")";
    // The literal is cut before "b" because b is a hexadecimal digit and would be read as part of
    // the \xae escape.
    QTest::newRow("bidi override") << true
                                   << QString::fromUtf8("a\xe2\x80\xae"
                                                        "b")
                                   << R"(, "a\u202eb")";
    QTest::newRow("none") << false << QString() << "";
}

void tst_calltrace::overlayDescriptionIsQuoted()
{
    QFETCH(bool, given);
    QFETCH(QString, description);
    QFETCH(QString, shown);
    HWND chats = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    winsim::createWindow(chats, "Chats");
    ITaskbarList3* taskbar = nullptr;
    QVERIFY(SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                       reinterpret_cast<void**>(&taskbar))));
    // ITaskbarList3 wants HrInit before its other methods are called.
    QVERIFY(SUCCEEDED(taskbar->HrInit()));
    // 16 pixels of one bit are 2 bytes a row, and 32 rows hold the two halves, so 64 bytes.
    std::vector<std::uint8_t> mask(2 * 32, 0); // a monochrome 16 px icon: its mask over its picture
    ICONINFO info{TRUE, 0, 0, CreateBitmap(16, 32, 1, 1, mask.data()), nullptr};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies the bitmaps, so the mask can go at once, whether or not the icon
    // was made.
    DeleteObject(info.hbmMask);
    QVERIFY(icon);

    CallTrace trace([](std::uintptr_t) { return QStringLiteral("chats"); });
    // Creating the taskbar object and the icon came before this, so only SetOverlayIcon is
    // expected below.
    trace.dropCalls();
    // Kept in a variable so that the pointer from c_str() stays valid during the call.
    const std::wstring wide = description.toStdWString();
    QVERIFY(SUCCEEDED(taskbar->SetOverlayIcon(chats, icon, given ? wide.c_str() : nullptr)));
    QCOMPARE(
        trace.takeNewCalls(),
        QStringList{QStringLiteral("ITaskbarList3::SetOverlayIcon(chats, icon #1%1) -> S_OK").arg(shown)});
    DestroyIcon(icon);
    taskbar->Release();
}

void tst_calltrace::registryReadSaysItsValueAndStatus_data()
{
    QTest::addColumn<int>("written"); // 0: nothing, 1: a DWORD, 2: a text
    QTest::addColumn<QString>("said");
    QTest::newRow("absent") << 0 << "ERROR_FILE_NOT_FOUND (2): absent, the default holds";
    QTest::newRow("a DWORD") << 1 << "ERROR_SUCCESS (0): read";
    // The value is there, but as the text "2"; RRF_RT_REG_DWORD accepts only a DWORD, so this must
    // not read as absent.
    QTest::newRow("a text where a DWORD is asked for")
        << 2 << "ERROR_UNSUPPORTED_TYPE (1630): not of the type asked for";
}

void tst_calltrace::registryReadSaysItsValueAndStatus()
{
    QFETCH(int, written);
    QFETCH(QString, said);
    const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
    if (written == 1)
        winsim::setRegistryDword(key, L"TaskbarGlomLevel", 2);
    if (written == 2)
        winsim::setRegistryString(key, L"TaskbarGlomLevel", L"2");
    CallTrace trace([](std::uintptr_t) { return QStringLiteral("a window"); });
    trace.dropCalls();
    // The size goes in as the room in value, in bytes.
    DWORD value = 0, size = sizeof value;
    // The returned status is not checked here, because the traced line must state it.
    RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"TaskbarGlomLevel", RRF_RT_REG_DWORD, nullptr, &value,
                 &size);
    QCOMPARE(
        trace.takeNewCalls(),
        QStringList{"RegGetValueW(HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\"
                    "TaskbarGlomLevel) -> " +
                    said});
}

void tst_calltrace::versionQuerySaysTheVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("said");
    // With no build given, the one parseWindowsVersion supplies is used: "11" becomes build 26100,
    // while "10 19044" below replaces the build with its second word.
    QTest::newRow("Windows 11 24H2") << "11"
                                     << "Windows 10.0, build 26100";
    QTest::newRow("Windows 10 at a build") << "10 19044"
                                           << "Windows 10.0, build 19044";
    QTest::newRow("Windows 8.1") << "8.1"
                                 << "Windows 6.3, build 9600";
}

void tst_calltrace::versionQuerySaysTheVersion()
{
    QFETCH(QString, version);
    QFETCH(QString, said);
    int number = 0;
    DWORD build = 0;
    // Only the first word is parsed as a version; the build after the space is read separately on
    // the next line.
    QVERIFY(winsim::parseWindowsVersion(version.section(' ', 0, 0).toStdString(), &number, &build));
    winsim::setWindowsVersion(number, version.contains(' ') ? version.section(' ', 1).toUInt() : build);
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    // Going through void (*)() avoids the compiler's warning about casting between unlike function
    // types.
    const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    QVERIFY(rtlGetVersion);
    CallTrace trace([](std::uintptr_t) { return QStringLiteral("a window"); });
    trace.dropCalls();
    OSVERSIONINFOW info{};
    // RtlGetVersion tells from this size which structure it was given, so it is set before the
    // call.
    info.dwOSVersionInfoSize = sizeof info;
    QCOMPARE(rtlGetVersion(&info), 0);
    QCOMPARE(trace.takeNewCalls(), QStringList{"RtlGetVersion() -> STATUS_SUCCESS (0): " + said});
}

// Where a library is looked for is in the trace: from the system's folder,
// or by the search path, where a planted copy may be found first.
void tst_calltrace::libraryLoadSaysWhereFrom()
{
    winsim::setWindowsVersion(0xb0); // 8.1, which has shcore.dll
    CallTrace trace([](std::uintptr_t) { return QString(); });
    trace.dropCalls();
    // The same library is loaded twice and only the flags differ, so the two load lines can differ
    // only in where the library is looked for.
    HMODULE fromSystem = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    HMODULE bySearch = LoadLibraryExW(L"shcore.dll", nullptr, 0);
    QVERIFY(fromSystem && bySearch);
    FreeLibrary(fromSystem);
    FreeLibrary(bySearch);
    // The brackets around the list are needed: QCOMPARE is a macro and would take the commas
    // between the braces as separating its own arguments.
    QCOMPARE(trace.takeNewCalls(),
             (QStringList{"LoadLibraryExW(\"shcore.dll\", LOAD_LIBRARY_SEARCH_SYSTEM32) -> loaded",
                          "LoadLibraryExW(\"shcore.dll\", 0: the search path) -> loaded",
                          "FreeLibrary(a library) -> done", "FreeLibrary(a library) -> done"}));
}

QTEST_APPLESS_MAIN(tst_calltrace)
#include "tst_calltrace.moc"
