// SPDX-License-Identifier: MIT

// dokk-host's listing of Windows calls: a badge's text for screen readers is
// shown in quotes, as a reader of the trace can tell it apart from the rest
// of the line whatever it holds.

#include "host/calltrace.h"
#include "platform/winsim.h"

#include <QtTest>

#include <vector>

// Makes one SetOverlayIcon call on the simulated Windows for each data row and compares the line
// CallTrace lists for it with the expected text. A row gives the description, whether it is passed
// at all, and the end of the line it should produce. The window, the taskbar object and the icon
// are made first and their calls dropped, so that the list holds the overlay call alone.
class tst_calltrace : public QObject
{
    Q_OBJECT

private slots:
    void init() { winsim::reset(); }
    void overlayDescriptionIsQuoted_data();
    void overlayDescriptionIsQuoted();
};

void tst_calltrace::overlayDescriptionIsQuoted_data()
{
    // False passes a null pointer, which adds nothing to the line; an empty string still adds a
    // pair of quotes.
    QTest::addColumn<bool>("given");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << true << "1 unread chat"
                           << R"(, "1 unread chat")";
    QTest::newRow("another language") << true << "5 непрочитанных чатов"
                                      << R"(, "5 непрочитанных чатов")";
    QTest::newRow("beyond the BMP") << true << QString::fromUtf8("2 \xf0\x9f\x92\xac")
                                    << ", \"2 \xf0\x9f\x92\xac\"";
    QTest::newRow("empty") << true << ""
                           << R"(, "")";
    QTest::newRow("quotes") << true << R"(say "hi")"
                            << R"(, "say \"hi\"")";
    QTest::newRow("backslash") << true << R"(C:\x1b)"
                               << R"(, "C:\\x1b")"; // not an escape
    // In the raw string \x0a is four visible characters, so the call stays on one line of the
    // trace.
    QTest::newRow("line end") << true << "two\nlines"
                              << R"(, "two\x0alines")";
    QTest::newRow("terminal command") << true << "\x1b[31mred"
                                      << R"(, "\x1b[31mred")";
    // The literal is split because \xae followed by b would be read as one longer hex escape.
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
    QVERIFY(SUCCEEDED(taskbar->HrInit()));
    // 16 pixels at one bit take 2 bytes a row, and two 16-row halves make 32 rows: 64 bytes.
    std::vector<std::uint8_t> mask(2 * 32, 0); // a monochrome 16 px icon: its mask over its picture
    ICONINFO info{TRUE, 0, 0, CreateBitmap(16, 32, 1, 1, mask.data()), nullptr};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies the bitmaps, so the mask is still the caller's to delete.
    DeleteObject(info.hbmMask);
    QVERIFY(icon);

    CallTrace trace([](std::uintptr_t) { return QStringLiteral("chats"); });
    trace.dropCalls();
    // Named so that the buffer behind c_str() outlives the call.
    const std::wstring wide = description.toStdWString();
    QVERIFY(SUCCEEDED(taskbar->SetOverlayIcon(chats, icon, given ? wide.c_str() : nullptr)));
    QCOMPARE(
        trace.takeNewCalls(),
        QStringList{QStringLiteral("ITaskbarList3::SetOverlayIcon(chats, icon #1%1) -> S_OK").arg(shown)});
    DestroyIcon(icon);
    taskbar->Release();
}

QTEST_APPLESS_MAIN(tst_calltrace)
#include "tst_calltrace.moc"
