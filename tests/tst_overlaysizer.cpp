// SPDX-License-Identifier: MIT

// The overlay's size at the DPI of the window's monitor, on every Windows: the
// window's own DPI on Windows 10 (1607), the monitor's from Windows 8.1, the
// system's before. The sizes are written out: 16 px at 100 %, 20 at 125 %, 24
// at 150 %, 28 at 175 %, 32 at 200 %.

#include "taskbar/overlaysizer.h"

#include "platform/winsim.h"

#include <QtTest>

class tst_overlaysizer : public QObject
{
    Q_OBJECT

private slots:
    void init() { winsim::reset(); }
    void sizeIsTheWindowsMonitors_data();
    void sizeIsTheWindowsMonitors();
    void sizeFollowsTheWindowToAnotherMonitor();
    void nothingIsLeftLoaded_data();
    void nothingIsLeftLoaded();
};

void tst_overlaysizer::sizeIsTheWindowsMonitors_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("missing"); // a function the system lacks, or the build it has
    QTest::addColumn<int>("primary");     // the primary monitor's scaling, and so the system's
    QTest::addColumn<int>("monitor");     // the scaling of the monitor the window is moved to
    QTest::addColumn<int>("size");
    QTest::newRow("10 on a monitor at 150 %") << 0xc0 << "" << 100 << 150 << 24;
    QTest::newRow("8.1 on a monitor at 150 %, the primary at 100 %") << 0xb0 << "" << 100 << 150 << 24;
    QTest::newRow("8.1 on a monitor at 175 %") << 0xb0 << "" << 100 << 175 << 28;
    QTest::newRow("8.1 on a monitor at 100 %, the primary at 200 %") << 0xb0 << "" << 200 << 100 << 16;
    QTest::newRow("8.1 on a monitor at 125 %, the primary at 150 %") << 0xb0 << "" << 150 << 125 << 20;
    QTest::newRow("8.1 on the primary at 200 %") << 0xb0 << "" << 200 << 200 << 32;
    // Windows 10 before 1607 has shcore's function, not user32's pair.
    QTest::newRow("10 without GetDpiForWindow") << 0xc0 << "GetDpiForWindow" << 100 << 200 << 32;
    QTest::newRow("10 of build 10586 (1511)") << 0xc0 << "build 10586" << 100 << 150 << 24;
    QTest::newRow("10 without GetSystemMetricsForDpi")
        << 0xc0 << "GetSystemMetricsForDpi" << 125 << 150 << 24;
    QTest::newRow("8.1 without GetDpiForMonitor: the system's")
        << 0xb0 << "GetDpiForMonitor" << 100 << 150 << 16;
    // Before 8.1 a window on another monitor has the system's scaling still.
    QTest::newRow("8 at 150 %: the system's") << 0xa0 << "" << 150 << 100 << 24;
    QTest::newRow("7 at 125 %: the system's") << 0x90 << "" << 125 << 200 << 20;
}

void tst_overlaysizer::sizeIsTheWindowsMonitors()
{
    QFETCH(int, version);
    QFETCH(QString, missing);
    QFETCH(int, primary);
    QFETCH(int, monitor);
    QFETCH(int, size);
    if (missing.startsWith(QLatin1String("build ")))
        winsim::setWindowsVersion(version, missing.mid(6).toUInt()); // before GetDpiForWindow came
    else
        winsim::setWindowsVersion(version);
    if (!missing.isEmpty() && !missing.startsWith(QLatin1String("build ")))
        winsim::hideFunction(missing.toStdString());
    QVERIFY(winsim::setDisplayScale(primary));
    const HWND window = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    winsim::createWindow(window, "Chats");
    QVERIFY(winsim::moveWindow(window, monitor));
    const OverlaySizer sizer = OverlaySizer::lookUp();
    QCOMPARE(sizer.forWindow(window), size);
}

// The size is asked when a badge is drawn, after WM_DPICHANGED: it is the
// monitor's the window is on then.
void tst_overlaysizer::sizeFollowsTheWindowToAnotherMonitor()
{
    winsim::setWindowsVersion(0xb0);
    const HWND window = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    winsim::createWindow(window, "Chats");
    const OverlaySizer sizer = OverlaySizer::lookUp();
    QCOMPARE(sizer.forWindow(window), 16);
    bool changed = false;
    QVERIFY(winsim::moveWindow(window, 150, &changed));
    QVERIFY(changed); // Windows sends it WM_DPICHANGED
    QCOMPARE(sizer.forWindow(window), 24);
    QVERIFY(winsim::moveWindow(window, 200, &changed));
    QCOMPARE(sizer.forWindow(window), 32);
    QVERIFY(winsim::moveWindow(window, 100, &changed));
    QCOMPARE(sizer.forWindow(window), 16);
}

// shcore.dll is loaded for the sizer and freed with it; no screen device
// context outlives a size.
void tst_overlaysizer::nothingIsLeftLoaded_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<int>("whileThere"); // library loads while the sizer is there
    QTest::newRow("10") << 0xc0 << "" << 0;
    QTest::newRow("10 before 1607") << 0xc0 << "GetDpiForWindow" << 1;
    QTest::newRow("8.1") << 0xb0 << "" << 1;
    QTest::newRow("8.1 without GetDpiForMonitor") << 0xb0 << "GetDpiForMonitor" << 0;
    QTest::newRow("7") << 0x90 << "" << 0;
}

void tst_overlaysizer::nothingIsLeftLoaded()
{
    QFETCH(int, version);
    QFETCH(QString, missing);
    QFETCH(int, whileThere);
    winsim::setWindowsVersion(version);
    if (!missing.isEmpty())
        winsim::hideFunction(missing.toStdString());
    const HWND window = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    winsim::createWindow(window, "Chats");
    {
        const OverlaySizer sizer = OverlaySizer::lookUp();
        OverlaySizer moved = OverlaySizer::lookUp(); // a second one, moved: still one load each
        OverlaySizer other(std::move(moved));
        QVERIFY(sizer.forWindow(window) > 0);
        QVERIFY(other.forWindow(window) > 0);
        QCOMPARE(winsim::loadedLibraries(), 2 * whileThere);
        QCOMPARE(winsim::liveScreenContexts(), 0);
    }
    QCOMPARE(winsim::loadedLibraries(), 0);
}

QTEST_MAIN(tst_overlaysizer)
#include "tst_overlaysizer.moc"
