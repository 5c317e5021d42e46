// SPDX-License-Identifier: MIT

// What only the simulated Windows offers beyond the Windows API: its view of
// windows, buttons, overlays and live objects, its failures, its display
// scaling and Explorer restarts. What Windows documents is the conformance
// program's (tests/windows/winconformance.cpp), run on the simulation and on Wine.

#include "platform/winsim.h"

#include <QtTest>

#include <cwchar>
#include <vector>

namespace {

// Turns a number into a window handle with nothing behind it. The simulation knows the handle once
// winsim::createWindow has been given it, so the tests also use numbers they never register, such
// as 0x999, to stand for a window that does not exist. Within one test, two windows need two
// different numbers.
HWND fakeWindow(std::uintptr_t value)
{
    return reinterpret_cast<HWND>(value);
}

// Returns the taskbar object, or nullptr when CoCreateInstance fails, which the injected failures
// rely on. The caller owns the one reference and has to Release it. HrInit is deliberately left to
// the caller, because some tests make that very call fail.
ITaskbarList3* createTaskbar()
{
    ITaskbarList3* taskbar = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                  reinterpret_cast<void**>(&taskbar));
    return SUCCEEDED(hr) ? taskbar : nullptr;
}

// Makes a square icon of one solid colour, so a test can recognise it later from a single pixel.
// The caller owns the icon and must pass it to DestroyIcon, or the count in cleanup() fails the
// test.
HICON makeIcon(int size, std::uint32_t argb)
{
    // The mask has one bit a pixel, and CreateBitmap expects its rows padded to 16-bit words. For
    // size 16 a row is (16 + 15) / 16 * 2 = 2 bytes, 32 in all; for size 4 it is still 2 bytes, 8
    // in all. Dropping the rounding would give size 4 no bytes at all.
    std::vector<std::uint8_t> maskBits(static_cast<std::size_t>((size + 15) / 16 * 2) * size, 0);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size, argb);
    // The fields go in the order of ICONINFO: an icon rather than a cursor, the hotspot's x and y,
    // then the mask before the colour bitmap. Swapping the last two would hand over the mask as
    // colour.
    ICONINFO info{TRUE, 0, 0, CreateBitmap(size, size, 1, 1, maskBits.data()),
                  dokkCreateArgbBitmap(size, size, pixels.data())};
    // CreateIconIndirect copies both bitmaps, so the originals are still ours and are deleted
    // whether or not an icon came back. That also keeps liveBitmaps() at 0 for a test that has
    // made nothing but icons.
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return icon;
}

} // namespace

// Qt Test runs each private slot as a test, apart from init(), cleanup() and the slots ending in
// _data, which fill the table for the test of the same name. The simulation's state is global, so
// the tests are kept apart by init() alone, which also runs before each row of a table.
class tst_winsim : public QObject
{
    Q_OBJECT

private slots:
    // Puts version, registry, windows, logs and counters back to their start, so tests can compare
    // counters with absolute numbers. The reset also reads the DOKK_SIM_ variables again, which is
    // why a test that sets one calls reset() itself.
    void init() { winsim::reset(); }
    // The leak check after each test and each table row. A QVERIFY or QCOMPARE that fails returns
    // from the test at once, so icons still alive at that point produce a second failure here;
    // look at the first one. Taskbar objects are not counted here, so tests that care compare
    // liveTaskbarObjects() themselves.
    void cleanup()
    {
        QCOMPARE(winsim::liveBitmaps(), 0);
        QCOMPARE(winsim::liveIcons(), 0);
    }
    void monitorsHaveTheirDpiFromWindows81_data();
    void monitorsHaveTheirDpiFromWindows81();

    void argbBitmapKeepsStraightAlpha();
    void iconCopiesItsBitmapsAndHandsOutCopies();
    void freedAndInvalidHandlesAreRejected();
    void failuresCanBeInjected();
    void failuresComeFromTheEnvironment();
    void taskbarObjectNeedsTheRightClassAndInterface();
    void taskbarButtonsAndOverlays();
    void releasedTaskbarObjectRejectsCalls();
    void iconsGivenToTheShellAreTold();
    void windowsVersionNames_data();
    void windowsVersionNames();
    void registeredMessagesHaveOneIdPerName();
    void messageFilterIsKeptPerWindow();
    void smallIconFollowsTheScaling_data();
    void smallIconFollowsTheScaling();
    void explorerRestartMakesEveryButtonAnew();
    void groupShowsTheLastOverlayNoWindowCleared_data();
    void groupShowsTheLastOverlayNoWindowCleared();
    void buttonsComeAtTheFirstShow();
    void hiddenWindowsLoseTheirButtonAtEveryHide_data();
    void hiddenWindowsLoseTheirButtonAtEveryHide();
    void showWindowSendsWmShowWindowOnlyWhenVisibilityChanges();
    void versionsAnswerTheirBuild_data();
    void versionsAnswerTheirBuild();
    void explorerReadsItsSettingsAsItsVersion_data();
    void explorerReadsItsSettingsAsItsVersion();
    void explorerStartReadsWhatTheRegistryHoldsThen();
    void monitorsHaveScalingsOfTheirOwn();
    void dpiFunctionsOnlyWhereWindowsHasThem_data();
    void dpiFunctionsOnlyWhereWindowsHasThem();
    void overlayTextGoesWithItsOverlay();
    void taskbarsShowButtonsByTheirSettings_data();
    void taskbarsShowButtonsByTheirSettings();
    void eachTaskbarShowsItsWindowsOverlays();
    void movesSendWhatWindowsSends_data();
    void movesSendWhatWindowsSends();
    void monitorInfoTellsTheMainMonitor();
    void windowsStayOnTheirDesktops_data();
    void windowsStayOnTheirDesktops();
};

void tst_winsim::argbBitmapKeepsStraightAlpha()
{
    // What the tests read of a bitmap is the colour it was made with:
    // half-transparent red, which premultiplying would halve. (Its bytes, as
    // Windows hands them out, are the conformance program's.)
    const std::uint32_t pixels[2] = {0x80ff0000u, 0x00000000u};
    // Two pixels wide and one high, so the array is read as x = 0 and x = 1 of row 0, the
    // coordinates argb() is asked for below.
    HBITMAP bitmap = dokkCreateArgbBitmap(2, 1, pixels);
    QVERIFY(bitmap);
    QCOMPARE(winsim::bitmap(bitmap)->argb(0, 0), 0x80ff0000u);
    QCOMPARE(winsim::bitmap(bitmap)->argb(1, 0), 0x00000000u);
    DeleteObject(bitmap);
}

// Follows ownership through the live counters: making an icon leaves no bitmap behind, and asking
// for its parts creates two new ones that outlive the question and have to be deleted one by one.
void tst_winsim::iconCopiesItsBitmapsAndHandsOutCopies()
{
    HICON icon = makeIcon(16, 0xff00ff00u);
    QVERIFY(icon);
    QCOMPARE(winsim::liveBitmaps(), 0); // the icon's bitmaps are its own copies
    QCOMPARE(winsim::liveIcons(), 1);

    ICONINFO info{};
    QVERIFY(GetIconInfo(icon, &info));
    QVERIFY(info.fIcon);
    QCOMPARE(winsim::liveBitmaps(), 2); // GetIconInfo's bitmaps belong to the caller
    // The far corner of a 16 by 16 icon: a copy that was cut short would still be right at (0, 0).
    QCOMPARE(winsim::bitmap(info.hbmColor)->argb(15, 15), 0xff00ff00u);
    QCOMPARE(winsim::bitmap(info.hbmMask)->width, 16);
    // Destroying the icon would not free these two, as they are copies made for this caller. Left
    // out, cleanup() would find two live bitmaps.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    QVERIFY(DestroyIcon(icon));
}

// Separates two kinds of bad handle. One that was valid and has been freed counts as a stale use,
// while null or a number that was never handed out is refused without being counted. The counter
// keeps adding up, so it goes from 1 to 2 over the test.
void tst_winsim::freedAndInvalidHandlesAreRejected()
{
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
    QVERIFY(DeleteObject(bitmap));
    QVERIFY(!DeleteObject(bitmap));
    QCOMPARE(winsim::staleHandleUses(), 1);

    QVERIFY(!DeleteObject(nullptr)); // nothing to delete, and nothing stale either
    // 0x77 was never given out as an icon, so the call fails but the count stays at the 1 from the
    // double delete above.
    QVERIFY(!DestroyIcon(reinterpret_cast<HICON>(std::uintptr_t(0x77))));
    QCOMPARE(winsim::staleHandleUses(), 1);

    // The same rule for icons, and for reading as well as freeing: GetIconInfo on a destroyed icon
    // fails and brings the count to 2.
    HICON icon = makeIcon(4, 0xff000000u);
    QVERIFY(DestroyIcon(icon));
    ICONINFO info{};
    QVERIFY(!GetIconInfo(icon, &info));
    QCOMPARE(winsim::staleHandleUses(), 2);
    QCOMPARE(CreateBitmap(-1, 4, 1, 1, nullptr), nullptr);
}

// Covers the two ways to inject a failure: failNext spoils one call of its kind and is then used
// up, while failAlways lasts until it is switched off. Each kind hits its own function and leaves
// the others working.
void tst_winsim::failuresCanBeInjected()
{
    winsim::failNext(winsim::Failure::Bitmap);
    QCOMPARE(CreateBitmap(4, 4, 1, 1, nullptr), nullptr);
    HBITMAP second = CreateBitmap(4, 4, 1, 1, nullptr); // only the next one failed
    QVERIFY(second);

    // The bitmap serves as the mask here, and there is no colour bitmap. The failed call takes
    // over nothing, so the bitmap is still this test's to delete.
    winsim::failNext(winsim::Failure::Icon);
    ICONINFO info{TRUE, 0, 0, second, nullptr};
    QCOMPARE(CreateIconIndirect(&info), nullptr);
    DeleteObject(second);

    // Two attempts in a row show that this failure is not used up by the first. It is switched off
    // again because the object made next has to exist for HrInit to fail on it.
    winsim::failAlways(winsim::Failure::Taskbar, true);
    QCOMPARE(createTaskbar(), nullptr);
    QCOMPARE(createTaskbar(), nullptr);
    winsim::failAlways(winsim::Failure::Taskbar, false);

    // Creation and initialisation fail separately: the object comes back, its first HrInit fails,
    // and the second one succeeds on the same object. The object has to be released even though
    // its first HrInit failed.
    winsim::failNext(winsim::Failure::HrInit);
    ITaskbarList3* taskbar = createTaskbar();
    QVERIFY(taskbar);
    QVERIFY(FAILED(taskbar->HrInit()));
    QVERIFY(SUCCEEDED(taskbar->HrInit()));
    taskbar->Release();
    QCOMPARE(winsim::liveTaskbarObjects(), 0);
}

// The variable holds a comma-separated list of failures, read by reset(). Unlike failNext they
// last: two bitmaps in a row fail. They go with the next reset() that finds the variable gone.
void tst_winsim::failuresComeFromTheEnvironment()
{
    qputenv("DOKK_SIM_FAIL", "hrinit,bitmap");
    winsim::reset();
    // Removed straight after the reset that read it. A comparison failing below returns from the
    // test, and a variable still set would then make the following tests fail as well.
    qunsetenv("DOKK_SIM_FAIL");
    QCOMPARE(CreateBitmap(4, 4, 1, 1, nullptr), nullptr);
    QCOMPARE(CreateBitmap(4, 4, 1, 1, nullptr), nullptr);
    ITaskbarList3* taskbar = createTaskbar();
    QVERIFY(taskbar);
    QVERIFY(FAILED(taskbar->HrInit()));
    taskbar->Release();
    // Reads the environment again, now without the variable, so the bitmap made next is a real one
    // and must be deleted.
    winsim::reset();
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
    QVERIFY(bitmap);
    DeleteObject(bitmap);
}

// Passes the interface's identifier where the class belongs, so creation has to fail.
void tst_winsim::taskbarObjectNeedsTheRightClassAndInterface()
{
    // Starts as a non-null pointer on purpose: the check for nullptr below then shows that the
    // failing call cleared it, as COM asks, and not that it was null from the start.
    void* object = reinterpret_cast<void*>(1);
    QVERIFY(FAILED(
        CoCreateInstance(IID_ITaskbarList3, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, &object)));
    QCOMPARE(object, nullptr);
    QCOMPARE(winsim::liveTaskbarObjects(), 0);
}

// Walks one window through its button and overlay: a button taken away and given back, an overlay
// set, refused and cleared, and finally what the call log kept of the last call.
void tst_winsim::taskbarButtonsAndOverlays()
{
    HWND window = fakeWindow(0x40);
    winsim::createWindow(window, "Chats");
    // createWindow makes a shown window unless told otherwise, so its button is there at once.
    QVERIFY(winsim::hasButton(window));
    ITaskbarList3* taskbar = createTaskbar();
    QVERIFY(SUCCEEDED(taskbar->HrInit()));

    QVERIFY(SUCCEEDED(taskbar->DeleteTab(window)));
    QVERIFY(!winsim::hasButton(window));
    QVERIFY(SUCCEEDED(taskbar->AddTab(window)));
    QVERIFY(winsim::hasButton(window));
    // The handle 0x44 was not registered with createWindow, so the call fails, unlike one for a
    // window that exists but is hidden, which succeeds without effect.
    QVERIFY(FAILED(taskbar->AddTab(fakeWindow(0x44))));

    HICON icon = makeIcon(16, 0xff123456u);
    QVERIFY(SUCCEEDED(taskbar->SetOverlayIcon(window, icon, nullptr)));
    DestroyIcon(icon); // the shell keeps its own copy
    QVERIFY(winsim::overlay(window).has_value());
    QCOMPARE(winsim::overlay(window)->color->argb(3, 3), 0xff123456u);
    QVERIFY(FAILED(taskbar->SetOverlayIcon(window, icon, nullptr))); // a destroyed icon
    // A refused call changes nothing: the overlay from before the failed attempt is still there.
    // Clearing needs a null icon for a valid window, as two lines further down.
    QVERIFY(winsim::overlay(window).has_value());
    QVERIFY(FAILED(taskbar->SetOverlayIcon(nullptr, nullptr, nullptr)));
    QVERIFY(SUCCEEDED(taskbar->SetOverlayIcon(window, nullptr, nullptr)));
    QVERIFY(!winsim::overlay(window).has_value());

    // The log's last entry is the clearing call. Its first argument is the window, 0x40, and its
    // second the icon, 0 for none.
    const auto& calls = winsim::calls();
    QCOMPARE(calls.back().function, std::string("SetOverlayIcon"));
    QCOMPARE(calls.back().args.at(0), std::uintptr_t(0x40));
    QCOMPARE(calls.back().args.at(1), std::uintptr_t(0));
    // Release returns the references left, so 0 proves that nothing else held the object.
    QCOMPARE(taskbar->Release(), 0u);
}

// A call after the last Release is undefined with a real COM object. The simulation answers it
// with a failure and counts it as a stale use, so a program's mistake shows up in a number a test
// can read.
void tst_winsim::releasedTaskbarObjectRejectsCalls()
{
    ITaskbarList3* taskbar = createTaskbar();
    QCOMPARE(winsim::liveTaskbarObjects(), 1);
    taskbar->Release();
    QCOMPARE(winsim::liveTaskbarObjects(), 0);
    QVERIFY(FAILED(taskbar->HrInit()));
    QCOMPARE(winsim::staleHandleUses(), 1);
}

void tst_winsim::iconsGivenToTheShellAreTold()
{
    // The icons a program handed to SetOverlayIcon, whatever the shell made
    // of them, among those alive: its badges, told from icons no badge showed.
    HWND window = fakeWindow(0x40);
    winsim::createWindow(window, "Chats");
    ITaskbarList3* taskbar = createTaskbar();
    HICON shown = makeIcon(16, 0xff123456u), refused = makeIcon(16, 0xff654321u),
          never = makeIcon(16, 0xffabcdefu);
    QVERIFY(SUCCEEDED(taskbar->SetOverlayIcon(window, shown, nullptr)));
    QVERIFY(FAILED(taskbar->SetOverlayIcon(fakeWindow(0x44), refused, nullptr))); // no such window
    // Three icons are alive, but two were handed to SetOverlayIcon: the one shown and the one
    // refused for its unknown window. Destroying them takes the second count from 2 to 1 to 0, and
    // the icon never handed over does not enter it.
    QCOMPARE(winsim::liveIcons(), 3);
    QCOMPARE(winsim::liveIconsGivenToTheShell(), 2);
    DestroyIcon(shown);
    QCOMPARE(winsim::liveIconsGivenToTheShell(), 1);
    DestroyIcon(refused);
    DestroyIcon(never);
    QCOMPARE(winsim::liveIconsGivenToTheShell(), 0);
    QCOMPARE(taskbar->Release(), 0u);
}

// The text a user may give for a version, and the number it becomes. In the rows marked false the
// last column is a filler that the test does not compare.
void tst_winsim::windowsVersionNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("version");
    QTest::newRow("vista") << "vista" << true << 0x80;
    QTest::newRow("7") << "7" << true << 0x90;
    QTest::newRow("8") << "8" << true << 0xa0;
    QTest::newRow("8.1") << "8.1" << true << 0xb0;
    QTest::newRow("10") << "10" << true << 0xc0;
    // The same number as for 10: the two are told apart by their build, which
    // versionsAnswerTheirBuild() covers.
    QTest::newRow("11") << "11" << true << 0xc0;
    QTest::newRow("number") << "0x80" << true << 0x80;
    QTest::newRow("not hex") << "0x8g" << false << 0;
    QTest::newRow("unknown") << "xp" << false << 0;
    QTest::newRow("no 12 yet") << "12" << false << 0;
}

// Takes each valid text to the simulation by two routes, setWindowsVersion with the parsed number
// and the environment variable with the text itself, and expects dokkWindowsVersion() to give the
// same answer both times.
void tst_winsim::windowsVersionNames()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, version);
    int parsed = 0;
    QCOMPARE(winsim::parseWindowsVersion(text.toStdString(), &parsed), valid);
    // A text that is not understood has no number to go on with, so these rows end at the parser's
    // answer.
    if (!valid)
        return;
    QCOMPARE(parsed, version);
    winsim::setWindowsVersion(parsed);
    QCOMPARE(dokkWindowsVersion(), version);
    // The variable is read by the reset that follows and removed right after it, so it does not
    // reach the next row's init().
    qputenv("DOKK_SIM_WINVER", text.toLatin1());
    winsim::reset();
    qunsetenv("DOKK_SIM_WINVER");
    QCOMPARE(dokkWindowsVersion(), version);
}

void tst_winsim::groupShowsTheLastOverlayNoWindowCleared_data()
{
    // Windows 1, 2 and 3 and the icons A, B and C. Steps: "1 A" sets A on
    // window 1, "2 -" clears window 2's, "gone 3" destroys window 3, "delete
    // 2" takes window 2's button away, "glom N", "small N" and "badges N" are
    // the user's taskbar settings, applied. `shown`: the icon each window's
    // button shows, "-" for none.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("shown");
    // The SetOverlayIcon page's own example.
    QTest::newRow("1, 2, 3 set A, B, C; 2 then 3 clear: A shows") << "1 A; 2 B; 3 C; 2 -; 3 -"
                                                                  << "AAA";
    // The buttons are combined by default, so the three windows share one button and each of them
    // reports the icon on top of the group, here C.
    QTest::newRow("the last received shows") << "1 A; 2 B; 3 C"
                                             << "CCC";
    // Setting again does not keep the old place: window 1's entry moves above window 2's, and the
    // group goes from B back to A.
    QTest::newRow("setting again puts it on top") << "1 A; 2 B; 1 A"
                                                  << "AAA";
    QTest::newRow("clearing one under the top leaves the top") << "1 A; 2 B; 1 -"
                                                               << "BBB";
    QTest::newRow("all cleared: none") << "1 A; 2 B; 2 -; 1 -"
                                       << "---";
    // The destroyed window's entry goes and A under it shows again. Window 2 itself has no button
    // left, hence the dash in the middle.
    QTest::newRow("a window destroyed loses its entry") << "1 A; 2 B; gone 2"
                                                        << "A-A";
    QTest::newRow("a button taken away loses its entry") << "1 A; 2 B; delete 2"
                                                         << "A-A";
    // With separate buttons there is no shared stack, so window 3, which set nothing, shows
    // nothing.
    QTest::newRow("never combined: each its own") << "glom 2; 1 A; 2 B"
                                                  << "AB-";
    QTest::newRow("combined when full, never full: each its own") << "glom 1; 1 A; 2 B"
                                                                  << "AB-";
    QTest::newRow("a level Explorer does not know combines") << "glom 9; 1 A; 2 B"
                                                             << "BBB";
    // Turning small buttons on drops A for good, and B is refused a place while they are on,
    // though its call still returns S_OK.
    QTest::newRow("small buttons: set before, gone; set while, ignored") << "1 A; small 1; 2 B"
                                                                         << "---";
    QTest::newRow("small buttons off again: still gone") << "1 A; small 1; small 0"
                                                         << "---";
    // B arrives while badges are off and is not kept for later: turning them on again shows
    // nothing until an icon is set anew, as the next row does.
    QTest::newRow("badges off: gone, and ignored") << "1 A; badges 0; 2 B; badges 1"
                                                   << "---";
    QTest::newRow("badges off and on, then set: shows") << "badges 0; badges 1; 2 B"
                                                        << "BBB";
}

// Plays a row's steps against three shown windows, then writes down one character a window from
// the colour its button shows. Every step goes through the same taskbar object, and a step word
// that is no setting, "gone" or "delete" is read as a window number followed by an icon letter.
void tst_winsim::groupShowsTheLastOverlayNoWindowCleared()
{
    QFETCH(QString, steps);
    QFETCH(QString, shown);
    const HWND windows[] = {fakeWindow(0x10), fakeWindow(0x20), fakeWindow(0x30)};
    for (HWND window : windows)
        winsim::createWindow(window, "w");
    ITaskbarList3* taskbar = createTaskbar();
    QVERIFY(taskbar);
    // A red, B green and C blue.
    const QHash<QChar, std::uint32_t> colours{{'A', 0xffff0000u}, {'B', 0xff00ff00u}, {'C', 0xff0000ffu}};
    QHash<QChar, HICON> icons;
    for (auto it = colours.cbegin(); it != colours.cend(); ++it)
        icons.insert(it.key(), makeIcon(16, it.value()));
    // Splitting at the semicolon leaves a blank before each step after the first. simplified()
    // removes it, or words[0] would be empty.
    for (const QString& step : steps.split(QLatin1Char(';'))) {
        const QStringList words = step.simplified().split(QLatin1Char(' '));
        // Null means that the step is not a setting and is handled by the later branches.
        const wchar_t* setting = words[0] == QLatin1String("glom")     ? L"TaskbarGlomLevel"
                                 : words[0] == QLatin1String("small")  ? L"TaskbarSmallIcons"
                                 : words[0] == QLatin1String("badges") ? L"TaskbarBadges"
                                                                       : nullptr;
        if (setting) {
            // Writing the value is not enough: Explorer goes on with what it read before until the
            // settings are applied.
            winsim::setRegistryDword(winsim::kTaskbarSettingsKey, setting, words[1].toUInt());
            winsim::applyTaskbarSettings();
        } else if (words[0] == QLatin1String("gone")) {
            winsim::destroyWindow(windows[words[1].toInt() - 1]);
        } else if (words[0] == QLatin1String("delete")) {
            QCOMPARE(taskbar->DeleteTab(windows[words[1].toInt() - 1]), S_OK);
        } else {
            // A dash becomes a null icon, which is how SetOverlayIcon clears. The window numbers
            // count from 1 and the array from 0.
            const HICON icon = words[1] == QLatin1String("-") ? nullptr : icons.value(words[1].at(0));
            QCOMPARE(taskbar->SetOverlayIcon(windows[words[0].toInt() - 1], icon, L"text"), S_OK);
        }
    }
    // Finds the letter by comparing a pixel, since the shell shows its own copy and not the handle
    // it was given. Without an overlay the inner loop's condition is false at once and the dash
    // stays.
    QString seen;
    for (HWND window : windows) {
        const auto overlay = winsim::shownOverlay(window);
        QChar which = QLatin1Char('-');
        for (auto it = colours.cbegin(); overlay && it != colours.cend(); ++it)
            if (overlay->color && overlay->color->argb(0, 0) == it.value())
                which = it.key();
        seen += which;
    }
    for (HICON icon : qAsConst(icons))
        DestroyIcon(icon);
    // Icons and taskbar object are freed before the final comparison, because a failing QCOMPARE
    // returns and would leave them alive for cleanup() to complain about as well.
    taskbar->Release();
    QCOMPARE(seen, shown);
}

// Follows a window that was created hidden: until its first showing it has no button, and calls
// for it succeed but leave no trace, neither an overlay nor a DeleteTab to be remembered.
void tst_winsim::buttonsComeAtTheFirstShow()
{
    const HWND later = fakeWindow(0x10);
    // The third argument creates the window hidden, so no button is made for it yet.
    winsim::createWindow(later, "later", false);
    ITaskbarList3* taskbar = createTaskbar();
    QVERIFY(taskbar);
    const HICON icon = makeIcon(16, 0xffff0000u);
    // No button yet: the shell takes the calls and does nothing with them.
    QVERIFY(!winsim::hasButton(later));
    QCOMPARE(taskbar->SetOverlayIcon(later, icon, nullptr), S_OK);
    QCOMPARE(taskbar->DeleteTab(later), S_OK);
    QVERIFY(!winsim::overlay(later));
    QVERIFY(winsim::taskbarButtons().empty());

    const winsim::ButtonMade made = winsim::showWindow(later);
    // The message id is the one registered under that name, and it is not 0 because this showing
    // made a button. Showing the window again further down gives 0, as its button exists already.
    QCOMPARE(made.buttonCreatedMessage, RegisterWindowMessageW(L"TaskbarButtonCreated"));
    QVERIFY(made.reached);
    QVERIFY(winsim::hasButton(later)); // the DeleteTab before went nowhere
    QVERIFY(!winsim::shownOverlay(later));
    QCOMPARE(winsim::showWindow(later).buttonCreatedMessage, 0u); // shown once
    // The same call that had no effect before the first showing now does, so a program has to set
    // its overlay again once the button has come.
    QCOMPARE(taskbar->SetOverlayIcon(later, icon, nullptr), S_OK);
    QVERIFY(winsim::shownOverlay(later));

    // Explorer's restart gives buttons to shown windows only.
    const HWND hidden = fakeWindow(0x20);
    winsim::createWindow(hidden, "hidden", false);
    // Both windows exist, but the hidden one gets no button and is not among those reached.
    QCOMPARE(winsim::restartExplorer().reached, std::vector<HWND>{later});
    QVERIFY(!winsim::hasButton(hidden));
    DestroyIcon(icon);
    taskbar->Release();
}

void tst_winsim::hiddenWindowsLoseTheirButtonAtEveryHide_data()
{
    // Windows 1 and 2, each made shown, with the icons A and B. Steps: "1 A"
    // sets A on window 1, "hide 1", "show 1", "min 1" (minimised), "delete 1"
    // (DeleteTab), "add 1" (AddTab), "restart" (Explorer), "glom 2" (never combine, applied).
    // `buttons`: which windows have a button; `shown`: the icon each
    // window's button shows, "-" for none or no button; `created`: the
    // windows "TaskbarButtonCreated" was sent to, in order.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("created");
    // Window 1 has lost its button, so window 2 is the one left. Nothing is sent for a button that
    // goes, so the last column stays empty.
    QTest::newRow("hidden: no button") << "hide 1"
                                       << "2"
                                       << "--"
                                       << "";
    QTest::newRow("shown again: a new button, told") << "hide 1; show 1"
                                                     << "12"
                                                     << "--"
                                                     << "1";
    QTest::newRow("hidden and shown three times: told each time")
        << "hide 1; show 1; hide 1; show 1; hide 1; show 1"
        << "12"
        << "--"
        << "111";
    QTest::newRow("shown while shown: nothing new") << "show 1; show 1"
                                                    << "12"
                                                    << "--"
                                                    << "";
    // The stack holds A with B above it. Hiding window 2 takes B out, so the button left for
    // window 1 shows A, while window 2 has no button and gives a dash.
    QTest::newRow("the hidden one's overlay leaves the group's stack") << "1 A; 2 B; hide 2"
                                                                       << "1"
                                                                       << "A-"
                                                                       << "";
    // Window 2 gets a new button and the message, but B is not restored. It joins the group again
    // and shows that group's A.
    QTest::newRow("and does not come back with the new button") << "1 A; 2 B; hide 2; show 2"
                                                                << "12"
                                                                << "AA"
                                                                << "2";
    QTest::newRow("calls for a hidden window go nowhere") << "hide 2; 2 B; show 2"
                                                          << "12"
                                                          << "--"
                                                          << "2";
    QTest::newRow("separate buttons: the shown one keeps its own") << "glom 2; 1 A; 2 B; hide 2"
                                                                   << "1"
                                                                   << "A-"
                                                                   << "";
    QTest::newRow("DeleteTab does not survive a new button") << "delete 1; hide 1; show 1"
                                                             << "12"
                                                             << "--"
                                                             << "1";
    QTest::newRow("AddTab gives a hidden window no button") << "hide 1; add 1"
                                                            << "2"
                                                            << "--"
                                                            << "";
    // The pair DeleteTab and AddTab must not work as a way round the hidden state: no button
    // comes, and so the overlay set afterwards has nowhere to go.
    QTest::newRow("nor after a DeleteTab: its overlay goes nowhere") << "hide 1; delete 1; add 1; 1 A"
                                                                     << "2"
                                                                     << "--"
                                                                     << "";
    // The counterpart for a shown window: the button returns, but by the program's own call, so no
    // message is sent for it.
    QTest::newRow("AddTab gives back a button DeleteTab took") << "delete 1; add 1"
                                                               << "12"
                                                               << "--"
                                                               << "";
    // A restart makes buttons for the shown windows afresh, including the one DeleteTab had
    // removed, and tells both in the order they were created.
    QTest::newRow("nor an Explorer restart") << "delete 1; restart"
                                             << "12"
                                             << "--"
                                             << "12";
    QTest::newRow("a restart makes no button for a hidden window") << "hide 1; restart"
                                                                   << "2"
                                                                   << "--"
                                                                   << "2";
    // Minimising leaves the window visible in the sense of the API, so its button and the group's
    // A stay.
    QTest::newRow("minimised: button and overlay stay") << "1 A; min 1"
                                                        << "12"
                                                        << "AA"
                                                        << "";
    QTest::newRow("minimised and restored: no new button") << "1 A; min 1; show 1"
                                                           << "12"
                                                           << "AA"
                                                           << "";
    // Hiding counts even from the minimised state: the overlay is lost, and the showing after it
    // makes a new button with its message.
    QTest::newRow("minimised, hidden, shown: a new button") << "1 A; min 1; hide 1; show 1"
                                                            << "12"
                                                            << "--"
                                                            << "1";
}

// Plays the steps against two shown windows and collects three strings: who has a button, what
// each button shows, and who was told of a new one. The last grows during the steps, the other two
// are read at the end.
void tst_winsim::hiddenWindowsLoseTheirButtonAtEveryHide()
{
    QFETCH(QString, steps);
    QFETCH(QString, buttons);
    QFETCH(QString, shown);
    QFETCH(QString, created);
    const HWND windows[] = {fakeWindow(0x10), fakeWindow(0x20)};
    for (HWND window : windows)
        winsim::createWindow(window, "w");
    ITaskbarList3* taskbar = createTaskbar();
    QVERIFY(taskbar);
    const QHash<QChar, std::uint32_t> colours{{'A', 0xffff0000u}, {'B', 0xff00ff00u}};
    QHash<QChar, HICON> icons;
    for (auto it = colours.cbegin(); it != colours.cend(); ++it)
        icons.insert(it.key(), makeIcon(16, it.value()));
    const UINT buttonCreated = RegisterWindowMessageW(L"TaskbarButtonCreated");
    QString told;
    auto which = [&windows](HWND window) {
        return window == windows[0] ? QLatin1Char('1') : QLatin1Char('2');
    };
    for (const QString& step : steps.split(QLatin1Char(';'))) {
        const QStringList words = step.simplified().split(QLatin1Char(' '));
        // Overlay steps such as "1 A" start with the window's number, the others end with it. For
        // "restart" and "glom 2" the window worked out here has no meaning, and their branches do
        // not use it.
        const QString& number = words[0].at(0).isDigit() ? words[0] : words.last();
        const HWND window = windows[number == QLatin1String("2") ? 1 : 0];
        if (words[0] == QLatin1String("hide")) {
            winsim::hideWindow(window);
        } else if (words[0] == QLatin1String("show")) {
            const winsim::ButtonMade made = winsim::showWindow(window);
            // An id of 0 means that the showing made no button, so there is nothing to record.
            // This is how "show 1; show 1" leaves the string empty.
            if (made.buttonCreatedMessage) {
                QCOMPARE(made.buttonCreatedMessage, buttonCreated);
                QVERIFY(made.reached);
                told += which(window);
            }
        } else if (words[0] == QLatin1String("min")) {
            QVERIFY(winsim::minimizeWindow(window));
        } else if (words[0] == QLatin1String("delete")) {
            QCOMPARE(taskbar->DeleteTab(window), S_OK);
        } else if (words[0] == QLatin1String("add")) {
            QCOMPARE(taskbar->AddTab(window), S_OK);
        } else if (words[0] == QLatin1String("restart")) {
            // One restart may tell several windows, so the whole list is added in the order it
            // comes, giving "12" where both are shown.
            const winsim::ExplorerRestart restart = winsim::restartExplorer();
            QCOMPARE(restart.buttonCreatedMessage, buttonCreated);
            for (HWND reached : restart.reached)
                told += which(reached);
        } else if (words[0] == QLatin1String("glom")) {
            winsim::setRegistryDword(winsim::kTaskbarSettingsKey, L"TaskbarGlomLevel", words[1].toUInt());
            winsim::applyTaskbarSettings();
        } else {
            QCOMPARE(taskbar->SetOverlayIcon(window, icons.value(words[1].at(0)), L"text"), S_OK);
        }
    }
    QString withButtons, seen;
    // The comparison of button and visibility in this loop holds because no row ends with a shown
    // window whose button DeleteTab took and nothing gave back. A new row that ends so would fail
    // there, before its own columns are compared.
    for (HWND window : windows) {
        if (winsim::hasButton(window))
            withButtons += which(window);
        // A window without a button is on no button of the taskbar.
        QCOMPARE(winsim::hasButton(window), winsim::isShown(window));
        const auto overlay = winsim::shownOverlay(window);
        QChar icon = QLatin1Char('-');
        for (auto it = colours.cbegin(); overlay && it != colours.cend(); ++it)
            if (overlay->color && overlay->color->argb(0, 0) == it.value())
                icon = it.key();
        seen += icon;
    }
    // As in the group test, the icons go before the comparisons that may end the function early.
    for (HICON icon : qAsConst(icons))
        DestroyIcon(icon);
    taskbar->Release();
    QCOMPARE(withButtons, buttons);
    QCOMPARE(seen, shown);
    QCOMPARE(told, created);
}

void tst_winsim::showWindowSendsWmShowWindowOnlyWhenVisibilityChanges()
{
    // The real API's answers are the conformance program's; here, what the
    // simulation's own view says of the same calls.
    const HWND window = fakeWindow(0x10);
    // Created hidden, so that the first ShowWindow is a real change and gives the first message.
    winsim::createWindow(window, "w", false);
    QVERIFY(!IsWindowVisible(window));
    // ShowWindow returns whether the window was visible before, not whether the call worked, so
    // false is right here and true is right for the minimising, restoring and first hiding below.
    QVERIFY(!ShowWindow(window, SW_SHOW)); // it was hidden
    QVERIFY(IsWindowVisible(window));
    QVERIFY(winsim::hasButton(window));
    QVERIFY(ShowWindow(window, SW_MINIMIZE));
    QVERIFY(IsWindowVisible(window) && IsIconic(window));
    QVERIFY(ShowWindow(window, SW_RESTORE));
    QVERIFY(!IsIconic(window));
    QVERIFY(ShowWindow(window, SW_HIDE));
    QVERIFY(!IsWindowVisible(window));
    QVERIFY(!winsim::hasButton(window));
    QVERIFY(!ShowWindow(window, SW_HIDE)); // hidden already
    // A handle that names no window is simply not visible.
    QVERIFY(!IsWindowVisible(fakeWindow(0x999)));
    // One WM_SHOWWINDOW each time it became visible or hidden, none else.
    std::vector<WPARAM> sent;
    // Of the five ShowWindow calls above two changed the visibility: the first, with TRUE, and the
    // first hiding, with FALSE. Minimising, restoring and hiding again must not appear in this
    // log.
    for (const winsim::SentMessage& message : winsim::sentMessages()) {
        QCOMPARE(message.window, window);
        QCOMPARE(message.message, UINT(WM_SHOWWINDOW));
        sent.push_back(message.wParam);
    }
    QCOMPARE(sent, (std::vector<WPARAM>{TRUE, FALSE}));
    // Through the host's side: the same message, and what it returns says so.
    QVERIFY(winsim::showWindow(window).showMessageSent);
    // The second call of each pair finds nothing to change and says so. Together the pairs add two
    // messages to the two from before, which makes the four counted below.
    QVERIFY(!winsim::showWindow(window).showMessageSent);
    QVERIFY(winsim::hideWindow(window));
    QVERIFY(!winsim::hideWindow(window));
    QCOMPARE(winsim::sentMessages().size(), std::size_t(4));
    QCOMPARE(winsim::sentMessages().back().wParam, WPARAM(FALSE));
    // Clears the messages sent to windows together with the logged calls.
    winsim::clearCalls();
    QVERIFY(winsim::sentMessages().empty());
}

// Texts, the build asked for, and what Windows then says of itself. A build of 0 leaves it to the
// one the parser gives for the text, so "11" and "10" answer 26100 and 19045 although both are
// version 0xc0.
void tst_winsim::versionsAnswerTheirBuild_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<DWORD>("build"); // asked for; 0: the version's own
    QTest::addColumn<DWORD>("major");
    QTest::addColumn<DWORD>("minor");
    QTest::addColumn<DWORD>("answered");
    QTest::addColumn<int>("version");
    QTest::newRow("vista") << "vista" << 0u << 6u << 0u << 6002u << 0x80;
    QTest::newRow("7") << "7" << 0u << 6u << 1u << 7601u << 0x90;
    QTest::newRow("8") << "8" << 0u << 6u << 2u << 9200u << 0xa0;
    QTest::newRow("8.1") << "8.1" << 0u << 6u << 3u << 9600u << 0xb0;
    QTest::newRow("10: 22H2") << "10" << 0u << 10u << 0u << 19045u << 0xc0;
    QTest::newRow("10 1809") << "10" << 17763u << 10u << 0u << 17763u << 0xc0;
    QTest::newRow("11: 24H2") << "11" << 0u << 10u << 0u << 26100u << 0xc0;
    QTest::newRow("11 22H2") << "11" << 22621u << 10u << 0u << 22621u << 0xc0;
    QTest::newRow("a number: its version's build") << "0xc0" << 0u << 10u << 0u << 19045u << 0xc0;
    // A number that falls between two versions counts as the one below it: 0x95 answers as 0x90,
    // version 6.1 with build 7601.
    QTest::newRow("a number between versions") << "0x95" << 0u << 6u << 1u << 7601u << 0x90;
    // Everything here is from before Vista: the number asked for is 0x50, the system answers 5.1
    // and the module's query turns that into 0x30.
    QTest::newRow("older than Vista") << "0x50" << 0u << 5u << 1u << 2600u << 0x30;
}

// Checks one version from three sides: the simulation's own view, RtlGetVersion found the way a
// program finds it, and the module's query functions. Then it takes the function away to see what
// the query says when it cannot ask.
void tst_winsim::versionsAnswerTheirBuild()
{
    QFETCH(QString, text);
    QFETCH(DWORD, build);
    QFETCH(DWORD, major);
    QFETCH(DWORD, minor);
    QFETCH(DWORD, answered);
    QFETCH(int, version);
    int parsed = 0;
    DWORD ownBuild = 0;
    QVERIFY(winsim::parseWindowsVersion(text.toStdString(), &parsed, &ownBuild));
    // The build has to be passed with the version, since the number alone cannot tell Windows 11
    // from 10.
    winsim::setWindowsVersion(parsed, build ? build : ownBuild);
    QCOMPARE(winsim::windowsBuild(), answered);
    // ntdll answers as a program finds it.
    using RtlGetVersionFunction = LONG (*)(OSVERSIONINFOW*);
    // Module names are not case-sensitive, so the capitals must find the same module.
    // GetModuleHandleW takes no reference, so there is nothing to free.
    HMODULE ntdll = GetModuleHandleW(L"NTDLL.DLL");
    QVERIFY(ntdll);
    // The step through a plain function pointer type keeps compilers quiet about casting FARPROC
    // straight to a function with another signature.
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")));
    QVERIFY(rtlGetVersion);
    OSVERSIONINFOW info{};
    // The caller states the structure's size before the call, as the function's contract requires.
    info.dwOSVersionInfoSize = sizeof info;
    QCOMPARE(rtlGetVersion(&info), LONG(0));
    QCOMPARE(info.dwMajorVersion, major);
    QCOMPARE(info.dwMinorVersion, minor);
    QCOMPARE(info.dwBuildNumber, answered);
    QCOMPARE(info.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
    // The module's query reads the same answer.
    QCOMPARE(dokkWindowsVersion(), version);
    QCOMPARE(dokkWindowsBuild(), static_cast<unsigned long>(answered));
    // A system without the function: nothing known.
    winsim::hideFunction("RtlGetVersion");
    // The same query returned a version a moment ago and now gives 0, so it must ask the system
    // each time. Keeping the first answer would break this test, and the rows after it too.
    QCOMPARE(dokkWindowsVersion(), 0);
    QCOMPARE(dokkWindowsBuild(), 0ul);
}

void tst_winsim::explorerReadsItsSettingsAsItsVersion_data()
{
    // Explorer's values as "NAME=N, ..." and the taskbar its version makes
    // of them.
    QTest::addColumn<QString>("version");
    QTest::addColumn<DWORD>("build");
    QTest::addColumn<QString>("values");
    QTest::addColumn<bool>("combined");
    QTest::addColumn<bool>("overlaysHidden");
    QTest::addColumn<int>("iconSize"); // -1: not read
    // Level 2 separates the buttons and leaves overlays alone. The -1 means that this version does
    // not take an icon size from the registry.
    QTest::newRow("10: never combine") << "10" << 0u << "TaskbarGlomLevel=2" << false << false << -1;
    QTest::newRow("10: small buttons hide overlays")
        << "10" << 0u << "TaskbarSmallIcons=1" << true << true << -1;
    QTest::newRow("10: badges off") << "10" << 0u << "TaskbarBadges=0" << true << true << -1;
    QTest::newRow("10: IconSizePreference is not its")
        << "10" << 0u << "IconSizePreference=0" << true << false << -1;
    QTest::newRow("7: small buttons") << "7" << 0u << "TaskbarSmallIcons=1" << true << true << -1;
    // The value is the one that hides overlays in the row for Windows 10, but this version does
    // not read it, so overlays stay.
    QTest::newRow("7 has no badges setting") << "7" << 0u << "TaskbarBadges=0" << true << false << -1;
    QTest::newRow("11 ignores TaskbarSmallIcons")
        << "11" << 0u << "TaskbarSmallIcons=1" << true << false << -1;
    // 0 is a value that was read and is not the same as no value, which the table writes as -1.
    QTest::newRow("11: its smaller buttons show overlays")
        << "11" << 0u << "IconSizePreference=0" << true << false << 0;
    QTest::newRow("11: IconSizePreference read as written")
        << "11" << 0u << "IconSizePreference=2" << true << false << 2;
    QTest::newRow("11: badges off") << "11" << 0u << "TaskbarBadges=0, TaskbarSmallIcons=0" << true << true
                                    << -1;
    QTest::newRow("11 24H2: never combine") << "11" << 0u << "TaskbarGlomLevel=2" << false << false << -1;
    // Level 1 combines when the taskbar is full. The simulated one is never full, so the buttons
    // stay apart as with level 2. The next two rows show older builds of 11 that ignore the value.
    QTest::newRow("11 23H2: when full") << "11" << 22631u << "TaskbarGlomLevel=1" << false << false << -1;
    QTest::newRow("11 22H2 always combines") << "11" << 22621u << "TaskbarGlomLevel=2" << true << false << -1;
    QTest::newRow("11 21H2 always combines") << "11" << 22000u << "TaskbarGlomLevel=1" << true << false << -1;
    QTest::newRow("10 at its last build combines as asked")
        << "10" << 19045u << "TaskbarGlomLevel=2" << false << false << -1;
    // A value of another type is Explorer's default, whatever its bytes
    // would read as a DWORD.
    QTest::newRow("10: never combine as REG_BINARY 02 00 00 00")
        << "10" << 0u << "TaskbarGlomLevel=REG_BINARY:02000000" << true << false << -1;
    QTest::newRow("10: small buttons as the text U+0001")
        << "10" << 0u << "TaskbarSmallIcons=REG_SZ:01000000" << true << false << -1;
    QTest::newRow("10: badges off as an empty REG_BINARY")
        << "10" << 0u << "TaskbarBadges=REG_BINARY:" << true << false << -1;
    // The test turns the hex digits into raw bytes in the order they are written, here eight of
    // them for a 64-bit value. The number would be valid but the type is wrong, so the setting
    // counts as not read.
    QTest::newRow("11: smaller buttons as REG_QWORD 1")
        << "11" << 0u << "IconSizePreference=REG_QWORD:0100000000000000" << true << false << -1;
    // A REG_DWORD is four bytes: one of another length is no number.
    QTest::newRow("10: never combine as a REG_DWORD of two bytes")
        << "10" << 0u << "TaskbarGlomLevel=REG_DWORD:0200" << true << false << -1;
    QTest::newRow("10: badges off as a REG_DWORD of eight bytes")
        << "10" << 0u << "TaskbarBadges=REG_DWORD:0000000000000000" << true << false << -1;
    QTest::newRow("10 at its first build: badges off")
        << "10" << 10240u << "TaskbarBadges=0" << true << true << -1;
    QTest::newRow("8.1 has no badges setting") << "8.1" << 0u << "TaskbarBadges=0" << true << false << -1;
}

// Writes the row's values, applies them, and checks the result twice: by the simulation's own
// flags and by what two windows with one overlay show on the taskbar. The two views have to agree.
void tst_winsim::explorerReadsItsSettingsAsItsVersion()
{
    QFETCH(QString, version);
    QFETCH(DWORD, build);
    QFETCH(QString, values);
    QFETCH(bool, combined);
    QFETCH(bool, overlaysHidden);
    QFETCH(int, iconSize);
    int parsed = 0;
    DWORD ownBuild = 0;
    QVERIFY(winsim::parseWindowsVersion(version.toStdString(), &parsed, &ownBuild));
    winsim::setWindowsVersion(parsed, build ? build : ownBuild);
    for (const QString& value : values.split(QLatin1String(", "))) {
        const QStringList parts = value.split(QLatin1Char('='));
        const std::wstring name = parts[0].toStdWString();
        // A bare number is written as a proper DWORD. The form "TYPE:hex" is for values of a
        // chosen type and length, which setRegistryDword could not produce.
        if (!parts[1].startsWith(QLatin1String("REG_"))) {
            winsim::setRegistryDword(winsim::kTaskbarSettingsKey, name, parts[1].toUInt());
            continue;
        }
        const QString type = parts[1].section(QLatin1Char(':'), 0, 0);
        // The part after the colon may be empty, as for the empty REG_BINARY, and then gives a
        // value of no bytes.
        const QByteArray bytes = QByteArray::fromHex(parts[1].section(QLatin1Char(':'), 1).toLatin1());
        const DWORD number = type == QLatin1String("REG_BINARY")  ? REG_BINARY
                             : type == QLatin1String("REG_QWORD") ? REG_QWORD
                             : type == QLatin1String("REG_DWORD") ? REG_DWORD
                                                                  : REG_SZ;
        winsim::setRegistryValue(winsim::kTaskbarSettingsKey, name, number,
                                 std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    winsim::applyTaskbarSettings();
    QCOMPARE(winsim::buttonsCombined(), combined);
    QCOMPARE(winsim::overlaysHidden(), overlaysHidden);
    // The optional tells "not read" from a value, so its content is compared just when the row
    // expects one.
    QCOMPARE(winsim::iconSizePreference().has_value(), iconSize >= 0);
    if (iconSize >= 0)
        QCOMPARE(*winsim::iconSizePreference(), DWORD(iconSize));

    // What the user sees says the same: two windows, an overlay on one.
    const HWND first = fakeWindow(0x10), second = fakeWindow(0x20);
    winsim::createWindow(first, "first");
    winsim::createWindow(second, "second");
    ITaskbarList3* taskbar = createTaskbar();
    QVERIFY(taskbar);
    const HICON icon = makeIcon(16, 0xffff0000u);
    QCOMPARE(taskbar->SetOverlayIcon(first, icon, nullptr), S_OK);
    // The shell has its own copy by now, so the checks below do not need the icon.
    DestroyIcon(icon);
    // Combined, the two windows make one button; otherwise there are two. The overlay was set on
    // the first window, so the second shows it as a member of the group and not when its button
    // stands alone.
    QCOMPARE(winsim::taskbarButtons().size(), std::size_t(combined ? 1 : 2));
    QCOMPARE(winsim::shownOverlay(first).has_value(), !overlaysHidden);
    QCOMPARE(winsim::shownOverlay(second).has_value(), combined && !overlaysHidden);
    taskbar->Release();
}

// Tells the three moments apart at which Explorer picks up registry values: not when they are
// written, but at its restart and when a version is set. A broadcast, the fourth way in other
// tests, is left out here on purpose.
void tst_winsim::explorerStartReadsWhatTheRegistryHoldsThen()
{
    const HWND window = fakeWindow(0x10);
    winsim::createWindow(window, "w");
    ITaskbarList3* taskbar = createTaskbar();
    QVERIFY(taskbar);
    const HICON icon = makeIcon(16, 0xffff0000u);
    // Written without a broadcast: Explorer still combines and shows badges.
    winsim::setRegistryDword(winsim::kTaskbarSettingsKey, L"TaskbarGlomLevel", 2);
    winsim::setRegistryDword(winsim::kTaskbarSettingsKey, L"TaskbarBadges", 0);
    // Both values are in the registry already, yet nothing has changed, and the overlay set next
    // is still shown.
    QVERIFY(winsim::buttonsCombined());
    QVERIFY(!winsim::overlaysHidden());
    QCOMPARE(taskbar->SetOverlayIcon(window, icon, nullptr), S_OK);
    QVERIFY(winsim::shownOverlay(window));

    // The restart reads them: the window is told of its new button, and of
    // nothing else.
    winsim::clearCalls();
    const winsim::ExplorerRestart restart = winsim::restartExplorer();
    QCOMPARE(restart.reached, std::vector<HWND>{window});
    QVERIFY(!winsim::buttonsCombined());
    QVERIFY(winsim::overlaysHidden());
    QVERIFY(winsim::sentMessages().empty());
    // With badges off the call still returns S_OK, so a program cannot learn from the result that
    // its overlay is not shown.
    QCOMPARE(taskbar->SetOverlayIcon(window, icon, nullptr), S_OK);
    QVERIFY(!winsim::shownOverlay(window));

    // Removed again, and Explorer restarted: Windows' defaults.
    winsim::deleteRegistryValue(winsim::kTaskbarSettingsKey, L"TaskbarGlomLevel");
    winsim::deleteRegistryValue(winsim::kTaskbarSettingsKey, L"TaskbarBadges");
    // Deleting is like writing: Explorer keeps the old value 2 until the restart below.
    QVERIFY(!winsim::buttonsCombined());
    winsim::restartExplorer();
    QVERIFY(winsim::buttonsCombined());
    QVERIFY(!winsim::overlaysHidden());

    // A new version boots with what the registry holds: Windows 11 22H2
    // combines whatever it says.
    winsim::setRegistryDword(winsim::kTaskbarSettingsKey, L"TaskbarGlomLevel", 2);
    // No applyTaskbarSettings here, because setting the version reads the registry itself. Build
    // 22621 combines in spite of the value 2, while 22631 follows it and separates the buttons.
    winsim::setWindowsVersion(0xc0, 22621);
    QVERIFY(winsim::buttonsCombined());
    winsim::setWindowsVersion(0xc0, 22631);
    QVERIFY(!winsim::buttonsCombined());
    DestroyIcon(icon);
    taskbar->Release();
}

// Windows 10 first: a move changes one window's scaling, a change of the display's scaling tells
// those windows it affects. Then the same calls on Windows 8, where one scaling holds for the
// whole system.
void tst_winsim::monitorsHaveScalingsOfTheirOwn()
{
    const HWND first = fakeWindow(0x10), second = fakeWindow(0x20);
    winsim::createWindow(first, "first");
    winsim::createWindow(second, "second");
    bool changed = false;
    QVERIFY(winsim::moveWindow(first, 150, &changed));
    QVERIFY(changed);
    // 150 % of 96 is 144. The other window stays on the primary monitor at 96, and so the system's
    // small icon stays at 16.
    QCOMPARE(GetDpiForWindow(first), 144u);
    QCOMPARE(GetDpiForWindow(second), 96u);
    QCOMPARE(GetSystemMetrics(SM_CXSMICON), 16); // the primary monitor's
    QVERIFY(winsim::moveWindow(first, 150, &changed));
    QVERIFY(!changed);
    // 110 is not among the scalings the simulation accepts, so the move is refused.
    QVERIFY(!winsim::moveWindow(first, 110, &changed));

    // A new scaling for all: every window whose scaling changed is told.
    std::vector<HWND> told;
    QVERIFY(winsim::setDisplayScale(150, &told));
    // The first window is at 150 % already from its move, so the change does not touch it and it
    // is not told. The small icon grows to 16 * 1.5 = 24.
    QCOMPARE(told, std::vector<HWND>{second});
    QCOMPARE(GetSystemMetrics(SM_CXSMICON), 24);

    // Windows 8 has neither monitors of their own nor WM_DPICHANGED.
    winsim::setWindowsVersion(0xa0);
    // Emptied so that the check for an empty list speaks of the next call and not of the one
    // before.
    told.clear();
    QVERIFY(winsim::setDisplayScale(200, &told));
    QVERIFY(told.empty());
    // The move is accepted but has no effect on the scaling: the window stays at the system's 200
    // % and not at the 100 % asked for.
    QVERIFY(winsim::moveWindow(first, 100, &changed));
    QVERIFY(!changed);
    QCOMPARE(winsim::windowScale(first), 200);
}

// Each window is on a monitor of its scaling; shcore.dll, and its DPI of a
// monitor, came with Windows 8.1. The system's DPI is the primary's.
void tst_winsim::monitorsHaveTheirDpiFromWindows81_data()
{
    // Where shcore is false the DPI is a filler, as there is no library to ask.
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("shcore");
    QTest::addColumn<UINT>("dpi"); // of the window moved to a monitor at 150 %
    QTest::newRow("10") << 0xc0 << true << 144u;
    QTest::newRow("8.1") << 0xb0 << true << 144u;
    QTest::newRow("8: one DPI for every monitor") << 0xa0 << false << 0u;
    QTest::newRow("7") << 0x90 << false << 0u;
}

// Asks for a monitor's DPI the way a program does, by loading the library and looking up the
// function, and checks that the library is given back. The second window stays behind on the
// primary monitor as the comparison.
void tst_winsim::monitorsHaveTheirDpiFromWindows81()
{
    QFETCH(int, version);
    QFETCH(bool, shcore);
    QFETCH(UINT, dpi);
    winsim::setWindowsVersion(version);
    const HWND window = fakeWindow(0x40), other = fakeWindow(0x44);
    winsim::createWindow(window, "moved");
    winsim::createWindow(other, "stays");
    QVERIFY(winsim::moveWindow(window, 150));
    const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    QVERIFY(monitor);
    // Before 8.1 a move keeps the system's scaling: the same monitor.
    QCOMPARE(monitor == MonitorFromWindow(other, MONITOR_DEFAULTTONEAREST), !shcore);
    QVERIFY(!MonitorFromWindow(fakeWindow(0x999), MONITOR_DEFAULTTONEAREST)); // no window, no monitor
    // The search flag is used from Windows 8 on; Windows 7 knows it only with an update. The name
    // is in capitals here and in small letters below, and both must find the same library.
    HMODULE library =
        LoadLibraryExW(L"SHCORE.DLL", nullptr, version >= 0xa0 ? LOAD_LIBRARY_SEARCH_SYSTEM32 : 0);
    QCOMPARE(library != nullptr, shcore);
    QCOMPARE(winsim::loadedLibraries(), shcore ? 1 : 0);
    if (library) {
        QCOMPARE(GetModuleHandleW(L"shcore.dll"), library);
        using DpiForMonitor = HRESULT (*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
        auto dpiForMonitor = reinterpret_cast<DpiForMonitor>(
            reinterpret_cast<void (*)()>(GetProcAddress(library, "GetDpiForMonitor")));
        QVERIFY(dpiForMonitor);
        UINT x = 0, y = 0;
        QCOMPARE(dpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y), S_OK);
        // The moved window's monitor answers 144 for 150 %, the one left behind 96, so the answer
        // depends on the monitor and not on the system.
        QCOMPARE(x, dpi);
        QCOMPARE(y, dpi);
        QCOMPARE(dpiForMonitor(MonitorFromWindow(other, MONITOR_DEFAULTTONEAREST), MDT_EFFECTIVE_DPI, &x, &y),
                 S_OK);
        QCOMPARE(x, 96u);
        QCOMPARE(dpiForMonitor(nullptr, MDT_EFFECTIVE_DPI, &x, &y), E_INVALIDARG);
        QVERIFY(FreeLibrary(library));
        // One load allows one free. The second fails, and the module can no longer be found by its
        // name.
        QVERIFY(!FreeLibrary(library)); // freed as often as loaded
        QVERIFY(!GetModuleHandleW(L"shcore.dll"));
    }
    QCOMPARE(winsim::loadedLibraries(), 0);
    // The system's DPI follows the primary monitor, not a window's.
    QVERIFY(winsim::setDisplayScale(125));
    HDC screen = GetDC(nullptr);
    QVERIFY(screen);
    QCOMPARE(winsim::liveScreenContexts(), 1);
    // 125 % of 96 is 120. The window moved to 150 % plays no part, or this would be 144.
    QCOMPARE(GetDeviceCaps(screen, LOGPIXELSX), 120);
    QCOMPARE(ReleaseDC(nullptr, screen), 1);
    // The context is gone after the first release, so the second releases nothing and returns 0,
    // and asking it for the DPI gives 0 too.
    QCOMPARE(ReleaseDC(nullptr, screen), 0);
    QCOMPARE(GetDeviceCaps(screen, LOGPIXELSX), 0); // released
    QCOMPARE(winsim::liveScreenContexts(), 0);
}

// GetDpiForWindow and GetSystemMetricsForDpi came with Windows 10 1607
// (build 14393), their pages say; shcore.dll's GetDpiForMonitor with 8.1.
// A program that finds them elsewhere takes sizes no user there sees.
void tst_winsim::dpiFunctionsOnlyWhereWindowsHasThem_data()
{
    // The rows sit on both sides of the limits: build 10586 has no functions for a window and
    // 14393 has, while the function for a monitor already appears in 8.1 and not in 8.
    QTest::addColumn<int>("version");
    QTest::addColumn<DWORD>("build");
    QTest::addColumn<bool>("perWindow");
    QTest::addColumn<bool>("perMonitor");
    QTest::newRow("7") << 0x90 << 7601u << false << false;
    QTest::newRow("8") << 0xa0 << 9200u << false << false;
    QTest::newRow("8.1") << 0xb0 << 9600u << false << true;
    QTest::newRow("10 1507, the first") << 0xc0 << 10240u << false << true;
    QTest::newRow("10 1511, the last without") << 0xc0 << 10586u << false << true;
    QTest::newRow("10 1607") << 0xc0 << 14393u << true << true;
    QTest::newRow("10 22H2") << 0xc0 << 19045u << true << true;
    QTest::newRow("11 24H2") << 0xc0 << 26100u << true << true;
}

// Looks the functions up by name at each version and build. Both functions of user32 must come and
// go together, and shcore.dll must fail to load where it did not exist.
void tst_winsim::dpiFunctionsOnlyWhereWindowsHasThem()
{
    QFETCH(int, version);
    QFETCH(DWORD, build);
    QFETCH(bool, perWindow);
    QFETCH(bool, perMonitor);
    winsim::setWindowsVersion(version, build);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    QVERIFY(user32);
    QCOMPARE(GetProcAddress(user32, "GetDpiForWindow") != nullptr, perWindow);
    QCOMPARE(GetProcAddress(user32, "GetSystemMetricsForDpi") != nullptr, perWindow);
    HMODULE shcore =
        LoadLibraryExW(L"shcore.dll", nullptr, version >= 0xa0 ? LOAD_LIBRARY_SEARCH_SYSTEM32 : 0);
    QCOMPARE(shcore != nullptr, perMonitor);
    if (shcore) {
        QVERIFY(GetProcAddress(shcore, "GetDpiForMonitor"));
        QVERIFY(FreeLibrary(shcore));
        // The handle is stale by now, so the lookup gives null instead of the address found
        // before.
        QVERIFY(!GetProcAddress(shcore, "GetDpiForMonitor")); // freed
    }
    // Hidden by a test, a function is gone where Windows has it.
    winsim::hideFunction("GetSystemMetricsForDpi");
    QVERIFY(!GetProcAddress(user32, "GetSystemMetricsForDpi"));
    // Hiding works by name: the other function answers as it did before.
    QCOMPARE(GetProcAddress(user32, "GetDpiForWindow") != nullptr, perWindow);
}

// SetOverlayIcon's description is that overlay's: an overlay set without one
// has none, whatever the one before said, and clearing it takes it away.
void tst_winsim::overlayTextGoesWithItsOverlay()
{
    const HWND window = fakeWindow(0x40);
    winsim::createWindow(window, "Chats");
    ITaskbarList3* taskbar = createTaskbar();
    QVERIFY(taskbar);
    const HICON icon = makeIcon(16, 0xff123456u);
    QCOMPARE(taskbar->SetOverlayIcon(window, icon, L"Unread messages"), S_OK);
    // The first of the two views is what the window itself set, the second what its button shows.
    // With a single window they agree; in a group the shown text could be another window's.
    QCOMPARE(winsim::overlayDescription(window), std::optional<std::wstring>(L"Unread messages"));
    QCOMPARE(winsim::shownOverlayDescription(window), std::optional<std::wstring>(L"Unread messages"));
    // The same icon without a text replaces the whole entry: the overlay is there, but the old
    // text is gone and not carried over.
    QCOMPARE(taskbar->SetOverlayIcon(window, icon, nullptr), S_OK);
    QVERIFY(winsim::overlay(window));
    QCOMPARE(winsim::overlayDescription(window), std::nullopt);
    QCOMPARE(winsim::shownOverlayDescription(window), std::nullopt);
    QCOMPARE(taskbar->SetOverlayIcon(window, icon, L"2 unread chats"), S_OK);
    // A null icon clears the overlay, and the text passed with it is dropped, as there is no
    // overlay left for it to describe.
    QCOMPARE(taskbar->SetOverlayIcon(window, nullptr, L"ignored"), S_OK);
    QCOMPARE(winsim::overlayDescription(window), std::nullopt);
    DestroyIcon(icon);
    taskbar->Release();
}

namespace {

// The taskbars as a line: "primary: a b | side: [a b]", a combined group in
// brackets, each window by its title.
QString taskbarsText()
{
    QStringList bars;
    // Goes from taskbar to button to window, in the order the simulation lists them, so the
    // expected lines depend on that order.
    for (const winsim::Taskbar& taskbar : winsim::taskbars()) {
        QStringList buttons;
        for (const winsim::Button& button : taskbar.buttons) {
            QStringList titles;
            for (HWND window : button.windows)
                titles << QString::fromStdString(winsim::windowTitle(window));
            // The brackets follow the taskbar's setting and not the number of windows, so a group
            // of one is written "[b]" and can be told from a separate "b".
            buttons << (taskbar.combined ? QStringLiteral("[%1]") : QStringLiteral("%1"))
                           .arg(titles.join(QLatin1Char(' ')));
        }
        bars << QStringLiteral("%1: %2").arg(QString::fromStdString(taskbar.monitor), buttons.join(' '));
    }
    return bars.join(QLatin1String(" | "));
}

} // namespace

// Which taskbars there are and which buttons each shows, by Explorer's
// values as each version reads them: "a" on the main monitor, "b" on a
// second one, "c" on the main monitor but on desktop 2; desktop 1 in use.
void tst_winsim::taskbarsShowButtonsByTheirSettings_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("values"); // NAME=VALUE under Explorer's Advanced key
    QTest::addColumn<QString>("shown");
    QTest::newRow("defaults: every button on every taskbar, all combined")
        << "10" << QStringList() << "primary: [a b] | side: [a b]";
    // Without the second taskbar, b keeps a button, on the main one.
    QTest::newRow("one taskbar") << "10" << QStringList{"MMTaskbarEnabled=0"} << "primary: [a b]";
    QTest::newRow("an unknown MMTaskbarEnabled: its default")
        << "10" << QStringList{"MMTaskbarEnabled=7"} << "primary: [a b] | side: [a b]";
    // Mode 1 shows a window on the main taskbar and on its own monitor's: b appears twice, a on
    // the main one alone.
    QTest::newRow("main and own") << "10" << QStringList{"MMTaskbarMode=1"} << "primary: [a b] | side: [b]";
    QTest::newRow("own only") << "10" << QStringList{"MMTaskbarMode=2"} << "primary: [a] | side: [b]";
    QTest::newRow("an unknown mode: every taskbar")
        << "10" << QStringList{"MMTaskbarMode=3"} << "primary: [a b] | side: [a b]";
    // TaskbarGlomLevel rules the main taskbar and MMTaskbarGlomLevel the others, so each of these
    // two rows changes one side and leaves the other combined.
    QTest::newRow("the main one never combines, the others do")
        << "10" << QStringList{"TaskbarGlomLevel=2"} << "primary: a b | side: [a b]";
    QTest::newRow("the others never combine")
        << "10" << QStringList{"MMTaskbarGlomLevel=2"} << "primary: [a b] | side: a b";
    QTest::newRow("the others combine when full: never full")
        << "10" << QStringList{"MMTaskbarGlomLevel=1", "MMTaskbarMode=1"} << "primary: [a b] | side: b";
    // With the filter off, c shows although its desktop is not in use. Mode 2 keeps it to the main
    // monitor, where the window is.
    QTest::newRow("every desktop") << "10" << QStringList{"VirtualDesktopTaskbarFilter=0", "MMTaskbarMode=2"}
                                   << "primary: [a c] | side: [b]";
    QTest::newRow("an unknown filter: the desktop in use")
        << "10" << QStringList{"VirtualDesktopTaskbarFilter=5"} << "primary: [a b] | side: [a b]";
    QTest::newRow("Windows 11 22H2 combines every taskbar")
        << "11 22621" << QStringList{"TaskbarGlomLevel=2", "MMTaskbarGlomLevel=2"}
        << "primary: [a b] | side: [a b]";
    QTest::newRow("Windows 11 23H2 honours both")
        << "11 22631" << QStringList{"TaskbarGlomLevel=2", "MMTaskbarGlomLevel=2", "MMTaskbarMode=2"}
        << "primary: a | side: b";
    // This version has no second desktop, so c could not be moved away and shows beside a, without
    // the filter having been touched.
    QTest::newRow("Windows 8: taskbars per monitor, one desktop")
        << "8" << QStringList{"MMTaskbarMode=2"} << "primary: [a c] | side: [b]";
    // The single taskbar takes in b from the other monitor as well, and the values meant for
    // several taskbars have no effect.
    QTest::newRow("Windows 7: one taskbar, whatever the values")
        << "7" << QStringList{"MMTaskbarMode=2", "MMTaskbarGlomLevel=2"} << "primary: [a b c]";
}

// Sets version and registry first, then builds the same three windows for each row and compares
// the taskbars as one line of text. The last two checks ask the narrower functions the same
// question and expect them to agree with that line.
void tst_winsim::taskbarsShowButtonsByTheirSettings()
{
    QFETCH(QString, version);
    QFETCH(QStringList, values);
    QFETCH(QString, shown);
    const QStringList words = version.split(' ');
    int code = 0;
    QVERIFY(winsim::parseWindowsVersion(words.at(0).toStdString(), &code));
    // The version text may carry a build, as in "11 22621". Without one, 0 leaves the choice of
    // build to the simulation.
    winsim::setWindowsVersion(code, words.size() > 1 ? words.at(1).toUInt() : 0);
    for (const QString& value : values) {
        const QStringList pair = value.split('=');
        winsim::setRegistryDword(winsim::kTaskbarSettingsKey, pair.at(0).toStdWString(), pair.at(1).toUInt());
    }
    winsim::applyTaskbarSettings();
    QVERIFY(winsim::setMonitor("side", 125));
    const HWND a = fakeWindow(0x10), b = fakeWindow(0x14), c = fakeWindow(0x18);
    winsim::createWindow(a, "a");
    winsim::createWindow(b, "b");
    winsim::createWindow(c, "c");
    QVERIFY(winsim::moveWindowTo(b, "side"));
    // Fails before Windows 10 and leaves c where it is, which is why the expected lines for 8 and
    // 7 contain it.
    const bool desktops = winsim::moveToDesktop(c, 2);
    QCOMPARE(desktops, code >= 0xc0); // virtual desktops came with Windows 10
    QCOMPARE(taskbarsText(), shown);
    QCOMPARE(winsim::hasTaskbar("side"), shown.contains("side:"));
    // Reads from the expected text whether b stands after a on the main taskbar, combined or not.
    // It depends on b following a directly, so "[a c]" gives false and "[a b c]" true.
    QCOMPARE(winsim::shownOn(b, "primary"),
             shown.startsWith("primary: [a b") || shown.startsWith("primary: a b"));
}

// A window's one overlay shows on every taskbar that shows its button; a
// combined group there shows the last one set that is still on one of the
// windows it stands for, whatever other windows set after.
void tst_winsim::eachTaskbarShowsItsWindowsOverlays()
{
    // Mode 1 puts b on both taskbars and a on the main one, so the two groups contain different
    // windows and can have different icons on top.
    winsim::setRegistryDword(winsim::kTaskbarSettingsKey, L"MMTaskbarMode", 1);
    winsim::applyTaskbarSettings();
    QVERIFY(winsim::setMonitor("side", 100));
    const HWND a = fakeWindow(0x10), b = fakeWindow(0x14);
    winsim::createWindow(a, "a");
    winsim::createWindow(b, "b");
    QVERIFY(winsim::moveWindowTo(b, "side"));
    ITaskbarList3* taskbar = createTaskbar();
    QVERIFY(taskbar && SUCCEEDED(taskbar->HrInit()));
    HICON red = makeIcon(16, 0xffff0000u), blue = makeIcon(16, 0xff0000ffu);
    // The order matters: blue is set first and red after it, so red is on top where both windows
    // are present, while on the side blue is the newest of b's group.
    QVERIFY(SUCCEEDED(taskbar->SetOverlayIcon(b, blue, L"blue")));
    QVERIFY(SUCCEEDED(taskbar->SetOverlayIcon(a, red, L"red")));
    // 0 stands for no overlay or one without a colour bitmap. The colours used here are opaque, so
    // they cannot be mistaken for it.
    auto colour = [](const std::optional<winsim::IconImage>& overlay) {
        return overlay && overlay->color ? overlay->color->argb(1, 1) : 0u;
    };
    QCOMPARE(colour(winsim::shownOverlay(b)), 0xffff0000u);         // the main group's top: a's
    QCOMPARE(colour(winsim::shownOverlay(b, "side")), 0xff0000ffu); // the side shows b alone
    QCOMPARE(winsim::shownOverlayDescription(b, "side"), std::optional<std::wstring>(L"blue"));
    QVERIFY(!winsim::shownOverlay(a, "side")); // no button of a there
    // b's overlay goes from both taskbars at once: the side has nothing left to show, the main
    // group still has a's red.
    QVERIFY(SUCCEEDED(taskbar->SetOverlayIcon(b, nullptr, nullptr)));
    QVERIFY(!winsim::shownOverlay(b, "side"));
    QCOMPARE(colour(winsim::shownOverlay(b)), 0xffff0000u);
    // The other taskbars never combining: b's own button there.
    winsim::setRegistryDword(winsim::kTaskbarSettingsKey, L"MMTaskbarGlomLevel", 2);
    winsim::applyTaskbarSettings();
    QVERIFY(!winsim::taskbarCombined("side"));
    QVERIFY(winsim::buttonsCombined());
    // Set anew, b's blue is now younger than a's red. The main group therefore turns blue, and
    // asking through a gives the same answer.
    QVERIFY(SUCCEEDED(taskbar->SetOverlayIcon(b, blue, L"blue")));
    QCOMPARE(colour(winsim::shownOverlay(b, "side")), 0xff0000ffu);
    QCOMPARE(colour(winsim::shownOverlay(a)), 0xff0000ffu); // the main group's newest
    DestroyIcon(red);
    DestroyIcon(blue);
    taskbar->Release();
}

// What a move sends, in order, and where the window is as it hears each: on
// the old monitor at WM_WINDOWPOSCHANGING, on the new one from
// WM_WINDOWPOSCHANGED; WM_DPICHANGED only to another scaling, and only from
// Windows 8.1.
void tst_winsim::movesSendWhatWindowsSends_data()
{
    // dpiChanged expects two conditions together: the scaling differs from the 100 % the window
    // comes from, and the version is 8.1 or later.
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("sideScale");
    QTest::addColumn<bool>("dpiChanged");
    QTest::newRow("10, the same scaling") << 0xc0 << 100 << false;
    QTest::newRow("10, another scaling") << 0xc0 << 150 << true;
    QTest::newRow("8.1, another scaling") << 0xb0 << 150 << true;
    QTest::newRow("8: one scaling everywhere") << 0xa0 << 150 << false;
    QTest::newRow("7: one scaling everywhere") << 0x90 << 150 << false;
}

// Records every message while the move is under way, with the monitor the window is on at that
// moment, since the log read afterwards could not tell that. It then repeats a move that changes
// nothing, tries two that must fail, and ends with a change of version under a window that has
// been rescaled.
void tst_winsim::movesSendWhatWindowsSends()
{
    QFETCH(int, version);
    QFETCH(int, sideScale);
    QFETCH(bool, dpiChanged);
    winsim::setWindowsVersion(version);
    bool added = false;
    QVERIFY(winsim::setMonitor("side", sideScale, nullptr, &added));
    QVERIFY(added);
    // Before 8.1 the monitor is added but keeps the system's 100 %, whatever scaling was asked
    // for.
    QCOMPARE(winsim::monitorScale("side"), version >= 0xb0 ? sideScale : 100);
    const HWND window = fakeWindow(0x10);
    winsim::createWindow(window, "a");
    const HMONITOR before = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    std::vector<std::pair<UINT, HMONITOR>> heard;
    std::vector<WINDOWPOS> positions;
    // Leaves the log empty, so that its size can be compared with what the callback hears of this
    // move alone.
    winsim::clearCalls();
    // Starts as true so that a false afterwards shows that the move wrote it.
    bool rescaled = true;
    QVERIFY(winsim::moveWindowTo(
        window, "side",
        [&](const winsim::SentMessage& message) {
            heard.emplace_back(message.message, MonitorFromWindow(message.window, MONITOR_DEFAULTTONEAREST));
            // The structure is copied during the message, because lParam points to something lent
            // for its handling. The first copy is from WM_WINDOWPOSCHANGING, the second, read
            // below, from WM_WINDOWPOSCHANGED.
            if (message.message == WM_WINDOWPOSCHANGED || message.message == WM_WINDOWPOSCHANGING)
                positions.push_back(*reinterpret_cast<const WINDOWPOS*>(message.lParam));
        },
        &rescaled));
    QCOMPARE(rescaled, dpiChanged);
    const HMONITOR after = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    QVERIFY(after != before);
    // The window changes monitor between the first message and the second. WM_DPICHANGED is added
    // as the last one, when the window is already on the new monitor.
    std::vector<std::pair<UINT, HMONITOR>> wanted{
        {WM_WINDOWPOSCHANGING, before}, {WM_WINDOWPOSCHANGED, after}, {WM_MOVE, after}};
    if (dpiChanged)
        wanted.emplace_back(WM_DPICHANGED, after);
    QCOMPARE(heard, wanted);
    QCOMPARE(winsim::sentMessages().size(), wanted.size());
    QCOMPARE(positions.at(1).hwnd, window);
    // The move changes the position and not the size, and the list of messages has no WM_SIZE
    // either.
    QVERIFY(positions.at(1).flags & SWP_NOSIZE);
    // Where it lands is on the new monitor.
    MONITORINFO info{};
    info.cbSize = sizeof info;
    QVERIFY(GetMonitorInfoW(after, &info));
    // The left edge belongs to the monitor and the right one does not, so two monitors side by
    // side share no column.
    QVERIFY(positions.at(1).x >= info.rcMonitor.left && positions.at(1).x < info.rcMonitor.right);
    QCOMPARE(winsim::windowScale(window), version >= 0xb0 ? sideScale : 100);
    QCOMPARE(winsim::monitorOf(window), std::string("side"));
    // Where it is already, nothing moves and nothing is sent.
    winsim::clearCalls();
    QVERIFY(winsim::moveWindowTo(window, "side"));
    QVERIFY(winsim::sentMessages().empty());
    // An unknown monitor and an unknown window are both refused, unlike the move to the monitor
    // the window is on, which succeeds with nothing to do.
    QVERIFY(!winsim::moveWindowTo(window, "nowhere"));
    QVERIFY(!winsim::moveWindowTo(fakeWindow(0x99), "side"));
    // The machine set to Windows 7 under a window at another scaling: a move
    // brings the system's scaling, and tells nothing of it.
    winsim::setWindowsVersion(0x90);
    winsim::clearCalls();
    // The window comes from a monitor that may be at 150 %, yet it is not reported as rescaled:
    // three messages are sent, the two for the position and WM_MOVE. The callback is left empty
    // here, as the log is enough.
    QVERIFY(winsim::moveWindowTo(window, "primary", {}, &rescaled));
    QVERIFY(!rescaled);
    QCOMPARE(winsim::sentMessages().size(), std::size_t(3)); // no WM_DPICHANGED
    QCOMPARE(winsim::windowScale(window), 100);
}

// GetMonitorInfoW: the main monitor is primary and at the origin, the
// others beside it; the work area leaves out a taskbar; cbSize must be one
// of the two structures'.
void tst_winsim::monitorInfoTellsTheMainMonitor()
{
    QVERIFY(winsim::setMonitor("side", 150));
    // A monitor needs a name, and a scaling the simulation knows. Both refused calls leave the
    // list of monitors as it was.
    QVERIFY(!winsim::setMonitor("", 150));
    QVERIFY(!winsim::setMonitor("side", 110));
    QCOMPARE(winsim::monitors(), (std::vector<std::string>{"primary", "side"}));
    const HWND a = fakeWindow(0x10), b = fakeWindow(0x14);
    winsim::createWindow(a, "a");
    winsim::createWindow(b, "b");
    QVERIFY(winsim::moveWindowTo(b, "side"));
    MONITORINFOEXW info{};
    // The larger structure, which also holds the device's name. Its size tells the function which
    // of the two it got, and the name is checked below for not being empty.
    info.cbSize = sizeof(MONITORINFOEXW);
    QVERIFY(GetMonitorInfoW(MonitorFromWindow(a, MONITOR_DEFAULTTONEAREST), &info));
    QCOMPARE(info.dwFlags, DWORD(MONITORINFOF_PRIMARY));
    QCOMPARE(info.rcMonitor.left, LONG(0));
    QCOMPARE(info.rcMonitor.top, LONG(0));
    // The main taskbar takes its strip from the bottom, so the work area ends above the monitor's
    // lower edge.
    QVERIFY(info.rcWork.bottom < info.rcMonitor.bottom);
    QVERIFY(std::wcslen(info.szDevice) > 0);
    MONITORINFO plain{};
    plain.cbSize = sizeof plain;
    QVERIFY(GetMonitorInfoW(MonitorFromWindow(b, MONITOR_DEFAULTTONEAREST), &plain));
    QCOMPARE(plain.dwFlags, DWORD(0));
    // The second monitor begins at or after the right edge of the main one, so the two do not
    // overlap.
    QVERIFY(plain.rcMonitor.left >= info.rcMonitor.right);
    // One taskbar: the other monitor's work area is all of it.
    winsim::setRegistryDword(winsim::kTaskbarSettingsKey, L"MMTaskbarEnabled", 0);
    winsim::applyTaskbarSettings();
    QVERIFY(GetMonitorInfoW(MonitorFromWindow(b, MONITOR_DEFAULTTONEAREST), &plain));
    QCOMPARE(plain.rcWork.bottom, plain.rcMonitor.bottom);
    // One byte short fits neither structure, so the call fails. The right size is restored
    // afterwards, so that the next failure is due to the null monitor alone.
    plain.cbSize = sizeof plain - 1;
    QVERIFY(!GetMonitorInfoW(MonitorFromWindow(b, MONITOR_DEFAULTTONEAREST), &plain));
    plain.cbSize = sizeof plain;
    QVERIFY(!GetMonitorInfoW(nullptr, &plain));
    // A call that failed is logged like one that succeeded.
    QCOMPARE(winsim::calls().back().function, std::string("GetMonitorInfoW"));
    // A rescaled monitor tells the windows on it, and them alone.
    std::vector<HWND> told;
    QVERIFY(winsim::setMonitor("side", 200, &told));
    QCOMPARE(told, std::vector<HWND>{b});
    told.clear();
    QVERIFY(winsim::setMonitor("primary", 125, &told));
    QCOMPARE(told, std::vector<HWND>{a});
    // The display's scaling is the primary monitor's, so setting it there by name changes both.
    QCOMPARE(winsim::displayScale(), 125);
    // A move to a scaling no monitor has adds one for it.
    QVERIFY(winsim::moveWindow(a, 175));
    // The new monitor is named after the scaling it was made for.
    QCOMPARE(winsim::monitorOf(a), std::string("at-175"));
    QVERIFY(winsim::moveWindow(a, 200)); // to "side", which has it
    // The side monitor was set to 200 % above, so it is reused and no new one is added.
    QCOMPARE(winsim::monitorOf(a), std::string("side"));
    // The monitor added for 175 % rescaled, another is added for a move to 175 %.
    QVERIFY(winsim::setMonitor("at-175", 100));
    QVERIFY(winsim::moveWindow(a, 175));
    // The name "at-175" is still taken, though that monitor is at 100 % now, so the new one gets a
    // number at the end. A name therefore does not prove a scaling, and monitorScale() has to be
    // asked.
    QCOMPARE(winsim::monitorOf(a), std::string("at-175-2"));
    QCOMPARE(winsim::monitorScale("at-175-2"), 175);
}

// A run starts on desktop 1; a window opens on the desktop in use (a window
// made hidden, when it is first shown) and comes back on its own when shown
// again. Windows 8 has one desktop.
void tst_winsim::windowsStayOnTheirDesktops_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("10") << 0xc0;
    QTest::newRow("8: no virtual desktops") << 0xa0;
}

// Follows one window that stays on desktop 1 and one first shown after the switch to desktop 3. On
// Windows 8 the same calls run, the switch fails and both end up together.
void tst_winsim::windowsStayOnTheirDesktops()
{
    QFETCH(int, version);
    winsim::setWindowsVersion(version);
    const bool desktops = version >= 0xc0;
    QCOMPARE(winsim::desktopInUse(), 1);
    const HWND a = fakeWindow(0x10), late = fakeWindow(0x14);
    winsim::createWindow(a, "a");
    winsim::createWindow(late, "late", false);
    QCOMPARE(winsim::desktopOf(a), 1);
    // 0 means that the window has no desktop yet: it gets one when it is first shown.
    QCOMPARE(winsim::desktopOf(late), 0);
    QCOMPARE(winsim::switchDesktop(3), desktops);
    // Desktops are numbered from 1 to kDesktops, so the numbers just outside are refused on either
    // version.
    QVERIFY(!winsim::switchDesktop(0));
    QVERIFY(!winsim::switchDesktop(winsim::kDesktops + 1));
    winsim::showWindow(late);
    QCOMPARE(winsim::desktopOf(late), desktops ? 3 : 1);
    // One button in both cases, but for different reasons: on Windows 10 the taskbar leaves out
    // the window of the other desktop, on 8 the two windows are combined.
    QCOMPARE(winsim::taskbarButtons().size(), std::size_t(1));
    QCOMPARE(winsim::taskbarButtons().front().windows,
             desktops ? std::vector<HWND>{late} : (std::vector<HWND>{a, late}));
    // Hidden on desktop 1, shown on 3: back on 1, its button there.
    QVERIFY(winsim::hideWindow(a));
    winsim::showWindow(a);
    QCOMPARE(winsim::desktopOf(a), 1);
    // Having a button and seeing it are two things: the window's button exists on desktop 1, while
    // the taskbar shows desktop 3. On Windows 8 it is both there and visible.
    QVERIFY(winsim::hasButton(a));
    QCOMPARE(winsim::shownOn(a, "primary"), !desktops);
    QCOMPARE(winsim::moveToDesktop(a, 3), desktops);
    // On 10 the move brought the window to the desktop in use; on 8 the move failed and the window
    // was visible all along.
    QVERIFY(winsim::shownOn(a, "primary"));
    QVERIFY(!winsim::moveToDesktop(fakeWindow(0x99), 2));
}

// Runs the tests with a QCoreApplication, without a display. The moc include after it has to stay
// below the class, because a class with Q_OBJECT in a .cpp file needs its generated code in the
// same file.
QTEST_GUILESS_MAIN(tst_winsim)
#include "tst_winsim.moc"

void tst_winsim::registeredMessagesHaveOneIdPerName()
{
    // One id a name, whatever its case, and none for no name; the call log
    // keeps the names asked for.
    const UINT created = RegisterWindowMessageW(L"TaskbarButtonCreated");
    QCOMPARE(RegisterWindowMessageW(L"taskbarbuttoncreated"), created);
    QCOMPARE(RegisterWindowMessageW(L""), 0u);
    // The last entry is the empty name and the first the one asked for at the start, which holds
    // because init() emptied the log. The first keeps its capitals although the lookup ignores
    // case.
    QCOMPARE(winsim::calls().back().text, std::string(""));
    QCOMPARE(winsim::calls().front().text, std::string("TaskbarButtonCreated"));
}

// Goes through the filter an elevated window has against messages from less privileged processes
// such as Explorer: blocked by default, allowed for one window, reset, and without meaning once
// the process is not elevated. Ids from RegisterWindowMessageW start at 0xC000, well above
// WM_USER.
void tst_winsim::messageFilterIsKeptPerWindow()
{
    HWND window = fakeWindow(0x40), other = fakeWindow(0x44);
    winsim::createWindow(window, "Chats");
    winsim::createWindow(other, "Other");
    const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
    winsim::setElevated(true);
    QVERIFY(!winsim::messageReaches(window, message)); // above WM_USER: blocked by default

    // The status starts at 99 so that the 0 below is seen to come from the call.
    CHANGEFILTERSTRUCT status{sizeof(CHANGEFILTERSTRUCT), 99};
    QVERIFY(ChangeWindowMessageFilterEx(window, message, MSGFLT_ALLOW, &status));
    QCOMPARE(status.ExtStatus, DWORD(0));
    QCOMPARE(winsim::messageFilter(window, message), DWORD(MSGFLT_ALLOW));
    QVERIFY(winsim::messageReaches(window, message));
    QVERIFY(!winsim::messageReaches(other, message)); // per window
    // Resetting returns the window to the default, which for an elevated process means blocked. No
    // status is asked for, and null is accepted.
    QVERIFY(ChangeWindowMessageFilterEx(window, message, MSGFLT_RESET, nullptr));
    QVERIFY(!winsim::messageReaches(window, message));
    winsim::setElevated(false);
    QVERIFY(winsim::messageReaches(other, message)); // not elevated: nothing blocks

    QVERIFY(!ChangeWindowMessageFilterEx(fakeWindow(0x999), message, MSGFLT_ALLOW, nullptr));
    // 7 is not one of the filter's actions. The other two calls around it fail for a window that
    // does not exist and for a structure that states a wrong size.
    QVERIFY(!ChangeWindowMessageFilterEx(window, message, 7, nullptr));
    CHANGEFILTERSTRUCT wrongSize{3, 0};
    QVERIFY(!ChangeWindowMessageFilterEx(window, message, MSGFLT_ALLOW, &wrongSize));
}

// The columns follow from the scaling: the DPI is 96 and the small icon 16 at 100 %. At 175 % that
// makes 96 * 1.75 = 168 and 16 * 1.75 = 28.
void tst_winsim::smallIconFollowsTheScaling_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<UINT>("dpi");
    QTest::addColumn<int>("size");
    QTest::newRow("100 %") << 100 << 96u << 16;
    QTest::newRow("125 %") << 125 << 120u << 20;
    QTest::newRow("150 %") << 150 << 144u << 24;
    QTest::newRow("175 %") << 175 << 168u << 28;
    QTest::newRow("200 %") << 200 << 192u << 32;
}

// With one monitor, the window's DPI, the size worked out from that DPI and the system's own
// metric all have to give the same result. The end checks that the functions for a window go away
// with the version.
void tst_winsim::smallIconFollowsTheScaling()
{
    QFETCH(int, scale);
    QFETCH(UINT, dpi);
    QFETCH(int, size);
    HWND window = fakeWindow(0x40);
    winsim::createWindow(window, "Chats");
    QVERIFY(winsim::setDisplayScale(scale));
    QCOMPARE(GetDpiForWindow(window), dpi);
    QCOMPARE(GetDpiForWindow(fakeWindow(0x999)), 0u); // not a window
    QCOMPARE(GetSystemMetricsForDpi(SM_CXSMICON, dpi), size);
    QCOMPARE(GetSystemMetrics(SM_CXSMICON), size);
    QCOMPARE(GetSystemMetrics(SM_CYSMICON), size);
    // A refused scaling must leave the current one in place, hence the comparison after it.
    QVERIFY(!winsim::setDisplayScale(110));
    QCOMPARE(winsim::displayScale(), scale);

    // Only Windows 10 has the per-window functions.
    HMODULE user32 = GetModuleHandleW(L"USER32.DLL");
    QVERIFY(user32);
    QVERIFY(GetProcAddress(user32, "GetDpiForWindow"));
    QVERIFY(GetProcAddress(user32, "GetSystemMetricsForDpi"));
    QVERIFY(!GetProcAddress(user32, "NoSuchFunction"));
    // Nothing has loaded the library, and GetModuleHandleW does not load it, so there is none to
    // find even on a version that has it.
    QVERIFY(!GetModuleHandleW(L"shcore.dll"));
    winsim::setWindowsVersion(0xb0);
    // The handle was taken under Windows 10 and still works after the change, but the lookup now
    // follows the older version.
    QVERIFY(!GetProcAddress(user32, "GetDpiForWindow"));
}

// Brings two windows into different states, one with an overlay and one without a button, restarts
// Explorer and checks that neither state survives, while the process's taskbar object does.
void tst_winsim::explorerRestartMakesEveryButtonAnew()
{
    HWND chats = fakeWindow(0x40), contactList = fakeWindow(0x44);
    winsim::createWindow(chats, "Chats");
    winsim::createWindow(contactList, "Contacts");
    ITaskbarList3* taskbar = createTaskbar();
    QVERIFY(taskbar && SUCCEEDED(taskbar->HrInit()));
    HICON icon = makeIcon(16, 0xff112233u);
    QVERIFY(SUCCEEDED(taskbar->SetOverlayIcon(chats, icon, L"Unread messages")));
    DestroyIcon(icon);
    QVERIFY(SUCCEEDED(taskbar->DeleteTab(contactList)));
    const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
    // Allowed for one window only, so that the restart has one it can reach and one it cannot.
    QVERIFY(ChangeWindowMessageFilterEx(chats, message, MSGFLT_ALLOW, nullptr));
    // Empties the log, so that the check after the restart sees whether the restart itself logged
    // a call.
    winsim::clearCalls();

    // The filter was set before the process became elevated and still counts afterwards. Without
    // this line nothing would be blocked and both windows would be reached.
    winsim::setElevated(true);
    const winsim::ExplorerRestart restart = winsim::restartExplorer();
    QCOMPARE(restart.buttonCreatedMessage, message);
    QVERIFY(!winsim::overlay(chats).has_value());
    QVERIFY(!winsim::overlayDescription(chats).has_value());
    // The button taken by DeleteTab is back, although this window is not told of it. A program in
    // that position has to remove the button again, which the last lines show to work.
    QVERIFY(winsim::hasButton(contactList));
    // Only the window that let the message in hears of it.
    QCOMPARE(restart.reached, std::vector<HWND>{chats});
    QVERIFY(winsim::calls().empty()); // the shell's doing, not the process's
    // The process's taskbar object still works afterwards.
    QVERIFY(SUCCEEDED(taskbar->DeleteTab(contactList)));
    QVERIFY(!winsim::hasButton(contactList));
    taskbar->Release();
}
