// The real dokk.dll on a real Win32 (here: Wine): an alert end to end against
// the native floor alone, the calls any badge costs the system (the icon made
// from prepared buffers, handed to the shell, destroyed). Side by side in one
// run, in alternating rounds; the figures are medians of the rounds.
// Usage: bench_windows.exe DOKK.dll [ROUNDS]

#include "host/hostpluginsystem.h"
#include "platform/win32.h"
#include "sdk/eventhandler.h"
#include "sdk/eventnames.h"
#include "sdk/hostevent.h"
#include "sdk/plugininterface.h"
#include "taskbar/iconconversion.h"

#include "bench/nativefloor.h"

#include <QApplication>
#include <QBitmap>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPluginLoader>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

using kavor_sdk_0_2::EventHandler;
using kavor_sdk_0_2::HostEvent;
using kavor_sdk_0_2::SimplePluginInterface;
using kavor_sdk_0_2::TabItem;

// Qt's own conversion of a pixmap to a native icon, which Qt5Gui exports on
// Windows without declaring it in a public header.
Q_GUI_EXPORT HICON qt_pixmapToWinHICON(const QPixmap& pixmap);

namespace {

constexpr int kPerRound = 50;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The same native calls as an alert's, from buffers made once.
struct NativeFloor
{
    ITaskbarList3* taskbar = nullptr;
    std::vector<std::uint8_t> mask;
    std::vector<std::uint32_t> colour;
    int size = 16;

    explicit NativeFloor(const QImage& picture)
    {
        CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                         reinterpret_cast<void**>(&taskbar));
        if (taskbar)
            taskbar->HrInit();
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        size = argb.width();
        const int rowBytes = (size + 15) / 16 * 2;
        mask.assign(static_cast<std::size_t>(rowBytes) * size, 0);
        colour.resize(static_cast<std::size_t>(size) * size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb pixel = argb.pixel(x, y);
                colour[static_cast<std::size_t>(y) * size + x] = pixel;
                if (qAlpha(pixel) == 0) // Qt's own mask rule
                    mask[static_cast<std::size_t>(y) * rowBytes + x / 8] |= std::uint8_t(0x80 >> (x % 8));
            }
    }
    ~NativeFloor()
    {
        if (taskbar)
            taskbar->Release();
    }

    void badge(HWND window) { badgeFromBuffers(taskbar, window, size, mask.data(), colour.data()); }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_windows DOKK.dll [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(3, std::atoi(argv[2])) : 41;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); // as the host has done

    HostPluginSystem host;
    QPluginLoader loader(QString::fromLocal8Bit(argv[1]));
    auto* plugin = qobject_cast<SimplePluginInterface*>(loader.instance());
    if (!plugin || !plugin->attach(&host)) {
        std::fprintf(stderr, "cannot load and attach %s: %s\n", argv[1], qPrintable(loader.errorString()));
        return 1;
    }
    auto* handler = static_cast<EventHandler*>(loader.instance()->qt_metacast("EventHandler"));
    QWidget chats;
    chats.setWindowTitle(QStringLiteral("Chats"));
    chats.show();
    const HWND window = reinterpret_cast<HWND>(chats.winId());
    host.raise(QString::fromLatin1(hostevents::name(hostevents::ChatsWindowCreated)), {&chats});

    TabItem item;
    item.itemType = TabItem::ChatItem;
    item.text1 = QStringLiteral("alice@example.org");
    item.text2 = QStringLiteral("me@example.org");
    item.text3 = QStringLiteral("jabber");
    HostEvent alert;
    alert.id = host.eventId(QString::fromLatin1(hostevents::name(hostevents::TabAlert)));
    alert.args = {&item};

    const int size = GetSystemMetrics(SM_CXSMICON);
    NativeFloor floor(host.iconByName(QStringLiteral("message")).pixmap(size, size).toImage());
    if (!floor.taskbar) {
        std::fprintf(stderr, "no taskbar object\n");
        return 1;
    }
    // The floor works on exactly the pixels an alert hands to Windows: its
    // mask, made by Qt's rule on its own, must be the plugin's bit for bit.
    {
        HICON made = iconToHicon(host.iconByName(QStringLiteral("message")), size, size);
        ICONINFO info{};
        if (!made || !GetIconInfo(made, &info)) {
            std::fprintf(stderr, "cannot convert the host's icon\n");
            return 1;
        }
        std::vector<std::uint8_t> plugins(floor.mask.size());
        GetBitmapBits(info.hbmMask, LONG(plugins.size()), plugins.data());
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
        DestroyIcon(made);
        const int rowBytes = (size + 15) / 16 * 2;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const std::size_t byte = static_cast<std::size_t>(y) * rowBytes + x / 8;
                if (((plugins[byte] ^ floor.mask[byte]) >> (7 - x % 8)) & 1) {
                    std::fprintf(stderr, "the floor's mask differs from the plugin's at %d,%d\n", x, y);
                    return 1;
                }
            }
    }

    // The window's small-icon size, which an alert asks every time and the
    // floor does not: Windows 10's per-window functions.
    using DpiForWindow = UINT(WINAPI*)(HWND);
    using MetricsForDpi = int(WINAPI*)(int, UINT);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto dpiForWindow = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetDpiForWindow")));
    auto metricsForDpi = reinterpret_cast<MetricsForDpi>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetSystemMetricsForDpi")));

    std::vector<double> alerts, floors, sizings, conversions, qtSteps, qtConversions;
    QElapsedTimer timer;
    volatile int sink = 0;
    auto timeAlerts = [&](std::vector<double>* into) {
        timer.start();
        for (int i = 0; i < kPerRound; ++i)
            handler->handleEvent(alert);
        into->push_back(double(timer.nsecsElapsed()) / kPerRound);
    };
    auto timeFloor = [&](std::vector<double>* into) {
        timer.start();
        for (int i = 0; i < kPerRound; ++i)
            floor.badge(window);
        into->push_back(double(timer.nsecsElapsed()) / kPerRound);
    };
    // Which goes first alternates: neither gains from the other's leftovers.
    auto alertAndFloor = [&](int round, std::vector<double>* alertTimes, std::vector<double>* floorTimes) {
        if (round % 2) {
            timeFloor(floorTimes);
            timeAlerts(alertTimes);
        } else {
            timeAlerts(alertTimes);
            timeFloor(floorTimes);
        }
    };
    for (int round = 0; round < rounds; ++round) {
        alertAndFloor(round, &alerts, &floors);
        // The plugin's conversion of the host's icon, native calls included,
        // without the shell: where an alert spends beyond the floor. Against
        // it, Qt's own conversion for Windows on the same icon at the same
        // size, making and destroying the native icon; in turns, as above.
        auto timeDokkConversion = [&] {
            timer.start();
            for (int i = 0; i < kPerRound; ++i)
                DestroyIcon(iconToHicon(host.iconByName(QStringLiteral("message")), size, size));
            conversions.push_back(double(timer.nsecsElapsed()) / kPerRound);
        };
        auto timeQtConversion = [&] {
            timer.start();
            for (int i = 0; i < kPerRound; ++i)
                DestroyIcon(
                    qt_pixmapToWinHICON(host.iconByName(QStringLiteral("message")).pixmap(size, size)));
            qtConversions.push_back(double(timer.nsecsElapsed()) / kPerRound);
        };
        if (round % 2) {
            timeQtConversion();
            timeDokkConversion();
        } else {
            timeDokkConversion();
            timeQtConversion();
        }
        // Of the conversion, Qt's steps alone (the picture fetched, its pixels
        // made straight ARGB), timed in place: right after the native calls of
        // a badge, with the caches as an alert leaves them.
        {
            qint64 spent = 0;
            for (int i = 0; i < kPerRound; ++i) {
                floor.badge(window);
                timer.start();
                const QIcon icon = host.iconByName(QStringLiteral("message"));
                const QPixmap pixmap = icon.pixmap(icon.actualSize(QSize(size, size)));
                const QImage argb = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
                sink = sink + argb.constBits()[0];
                spent += timer.nsecsElapsed();
            }
            qtSteps.push_back(double(spent) / kPerRound);
        }
        if (dpiForWindow && metricsForDpi) {
            timer.start();
            for (int i = 0; i < kPerRound; ++i)
                sink = sink + metricsForDpi(SM_CXSMICON, dpiForWindow(window));
            sizings.push_back(double(timer.nsecsElapsed()) / kPerRound);
        }
    }
    // The alert with the count shown (the settings page's second box), against
    // the same floor: the same native calls, on dokk's picture of the count.
    std::vector<double> countedAlerts, countedFloors;
    {
        QWidget* page = plugin->createSettingsPage();
        auto* box = page ? page->findChild<QCheckBox*>(QStringLiteral("showCountBox")) : nullptr;
        if (!box) {
            std::fprintf(stderr, "the settings page has no showCountBox\n");
            return 1;
        }
        box->setChecked(true);
        plugin->storeSettings();
        for (int round = 0; round < rounds; ++round)
            alertAndFloor(round, &countedAlerts, &countedFloors);
        box->setChecked(false);
        plugin->storeSettings();
        plugin->destroySettingsPage();
    }
    plugin->detach();

    const double a = median(alerts), f = median(floors);
    std::printf("The real module under Wine, %d px overlays, medians of %d rounds of %d:\n", size, rounds,
                kPerRound);
    std::printf("  an alert end to end                  %9.1f us\n", a / 1000);
    std::printf("  the native floor alone               %9.1f us\n", f / 1000);
    std::printf("  alert / native floor                 %9.3f    goal: at most 1.05\n", a / f);
    const double c = median(countedAlerts), cf = median(countedFloors);
    std::printf("  an alert with the count shown        %9.1f us\n", c / 1000);
    std::printf("  alert with count / native floor      %9.3f    goal: at most 1.10\n", c / cf);
    std::printf("  of an alert, the icon's conversion   %9.1f us\n", median(conversions) / 1000);
    std::printf("    of which Qt's steps, in place        %9.1f us\n", median(qtSteps) / 1000);
    const double dokkConversion = median(conversions), qtConversion = median(qtConversions);
    std::printf("  dokk's iconToHicon, made and destroyed %7.1f us\n", dokkConversion / 1000);
    std::printf("  Qt's qt_pixmapToWinHICON, the same    %8.1f us\n", qtConversion / 1000);
    std::printf("  iconToHicon / qt_pixmapToWinHICON    %9.3f    goal: at most 1.0\n",
                dokkConversion / qtConversion);
    if (!sizings.empty())
        std::printf("  the alert's sizing calls alone       %9.1f us\n", median(sizings) / 1000);
    std::fflush(stdout);
    return 0;
}
