// SPDX-License-Identifier: MIT

// The real dokk.dll on a real Win32 (here: Wine): a repeated alert end to end,
// whose native icon dokk keeps, against the native floor of a badge made
// anew (the icon made from prepared buffers, handed to the shell, destroyed)
// against the shell's call alone (a kept icon handed to the shell again), and
// against its honest floor, that call with the host's icon asked for its
// actual size and pixmap as dokk asks them, as a correct plugin must; a burst
// of alerts; an alert whose icon must be made; the GDI and USER objects an
// alert makes. Side by side in one run, in alternating rounds; the figures
// are medians of the rounds. The alerts go to Wine's own taskbar object,
// which reads nothing back: the one read-back, the check of the floor's mask
// against the plugin's, comes before any timing.
// With --count-conversions N, under callgrind instead: the instructions of N
// and 2N of dokk's iconToHicon and of Qt's qt_pixmapToWinHICON, each making
// and destroying the icon, each dumped by callgrind in its turn.
// Usage: bench_windows.exe DOKK.dll [ROUNDS] | DOKK.dll --count-conversions N

#include "host/hostpluginsystem.h"
#include "platform/win32.h"
#include "sdk/eventhandler.h"
#include "sdk/eventnames.h"
#include "sdk/hostevent.h"
#include "sdk/plugininterface.h"
#include "taskbar/iconconversion.h"

#include "bench/nativefloor.h"
#include "tests/windows/nativeobjects.h"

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
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef DOKK_CALLGRIND_HEADER
#include DOKK_CALLGRIND_HEADER
#endif

using kavor_sdk_0_2::EventHandler;
using kavor_sdk_0_2::HostEvent;
using kavor_sdk_0_2::SimplePluginInterface;
using kavor_sdk_0_2::TabItem;

// Qt's own conversion of a pixmap to a native icon, which Qt5Gui exports on
// Windows without declaring it in a public header.
Q_GUI_EXPORT HICON qt_pixmapToWinHICON(const QPixmap& pixmap);

namespace {

constexpr int kPerRound = 50;
constexpr int kBurst = 1000; // alerts on one window, as in a busy group chat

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
    // What dokk.dll makes and frees, counted by its calls from here on.
    if (nativeobjects::countObjectsOf(GetModuleHandleW(L"dokk.dll")) == 0) {
        std::fprintf(stderr, "cannot count the objects dokk.dll makes\n");
        return 1;
    }
    const nativeobjects::Counts atAttach = nativeobjects::counts();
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
    if (argc > 3 && std::strcmp(argv[2], "--count-conversions") == 0) {
#ifdef DOKK_CALLGRIND_HEADER
        const int n = std::max(1, std::atoi(argv[3]));
        auto dokks = [&] {
            DestroyIcon(iconToHicon(host.iconByName(QStringLiteral("message")), size, size));
        };
        auto qts = [&] {
            DestroyIcon(qt_pixmapToWinHICON(host.iconByName(QStringLiteral("message")).pixmap(size, size)));
        };
        dokks();
        qts(); // warm: the first of each pays for what is made once
        // In this order, each dumped on its own (its name would not pass
        // through valgrind's requests on 64-bit Windows, whose long is 32 bits):
        // dokk's at N, Qt's at N, dokk's at 2N, Qt's at 2N.
        for (const int times : {n, 2 * n})
            for (const bool dokk : {true, false}) {
                CALLGRIND_ZERO_STATS;
                CALLGRIND_START_INSTRUMENTATION;
                for (int i = 0; i < times; ++i)
                    dokk ? dokks() : qts();
                CALLGRIND_STOP_INSTRUMENTATION;
                CALLGRIND_DUMP_STATS;
            }
        plugin->detach();
        return 0;
#else
        std::fprintf(stderr, "built without valgrind's callgrind.h: nothing to count\n");
        return 1;
#endif
    }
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

    // The window's small-icon size, which dokk asks once a window (until its
    // scaling changes), timed alone: what asking it at every alert would cost.
    // Windows 10's per-window functions.
    using DpiForWindow = UINT(WINAPI*)(HWND);
    using MetricsForDpi = int(WINAPI*)(int, UINT);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto dpiForWindow = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetDpiForWindow")));
    auto metricsForDpi = reinterpret_cast<MetricsForDpi>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetSystemMetricsForDpi")));

    // The kept icon of the new floor, made once as dokk makes it.
    const HICON keptIcon = iconToHicon(host.iconByName(QStringLiteral("message")), size, size);
    BadgeDescription keptText; // made once: the language and the count stay
    // A burst on one window, as in a busy group chat: ten tabs alerted in turn.
    std::vector<TabItem> burstTabs(10, item);
    std::vector<HostEvent> burstAlerts;
    for (std::size_t i = 0; i < burstTabs.size(); ++i) {
        burstTabs[i].text1 = QStringLiteral("member%1@conference.example.org").arg(i);
        burstAlerts.push_back(alert);
        burstAlerts.back().args = {&burstTabs[i]};
    }
    // Host icons enough that every alert misses the kept ones: its icon is
    // made, and the least recently used dropped.
    std::vector<QIcon> otherIcons;
    for (int i = 0; i < 40; ++i) {
        QPixmap picture(size, size);
        picture.fill(QColor::fromHsv(i * 9, 255, 200));
        otherIcons.emplace_back(picture);
    }

    std::vector<double> alerts, floors, keptFloors, pictureFloors, bursts, madeAlerts, madeFloors, sizings,
        conversions, qtSteps, qtConversions;
    std::vector<double> conversionRatios; // dokk's / Qt's, each round's pair
    QElapsedTimer timer;
    volatile int sink = 0;
    auto timed = [&](std::vector<double>* into, int times, auto&& work) {
        timer.start();
        for (int i = 0; i < times; ++i)
            work(i);
        into->push_back(double(timer.nsecsElapsed()) / times);
    };
    auto timeAlerts = [&](std::vector<double>* into) {
        timed(into, kPerRound, [&](int) { handler->handleEvent(alert); });
    };
    auto timeFloor = [&](std::vector<double>* into) {
        timed(into, kPerRound, [&](int) { floor.badge(window); });
    };
    auto timeKeptFloor = [&](std::vector<double>* into) {
        timed(into, kPerRound,
              [&](int) { badgeWithKeptIcon(floor.taskbar, window, keptIcon, keptText.get()); });
    };
    // The honest floor of a repeated alert: the shell's call with the host's
    // icon asked, as the rules make every correct plugin ask it (a picture
    // changed behind the same name and key shows at the next alert): the
    // host's icon, its actual size at the size and its pixmap at that, as
    // dokk asks them, and the pixmap's cacheKey against the kept one's; a
    // pixmap of another key would be converted (here it never is).
    auto askHostIcon = [&] {
        const QIcon icon = host.iconByName(QStringLiteral("message"));
        return icon.pixmap(icon.actualSize(QSize(size, size), QIcon::Normal, QIcon::Off), QIcon::Normal,
                           QIcon::Off);
    };
    const qint64 keptPictureKey = askHostIcon().cacheKey();
    auto timePictureFloor = [&](std::vector<double>* into) {
        timed(into, kPerRound, [&](int) {
            const QPixmap picture = askHostIcon();
            if (picture.cacheKey() != keptPictureKey) {
                std::fprintf(stderr, "the host's picture changed under the floor\n");
                std::exit(1);
            }
            badgeWithKeptIcon(floor.taskbar, window, keptIcon, keptText.get());
        });
    };
    // Which goes first alternates: none gains from another's leftovers.
    auto alertAndFloors = [&](int round, std::vector<double>* alertTimes, std::vector<double>* keptTimes,
                              std::vector<double>* pictureTimes) {
        if (round % 2) {
            timeFloor(&floors);
            timePictureFloor(pictureTimes);
            timeKeptFloor(keptTimes);
            timeAlerts(alertTimes);
        } else {
            timeAlerts(alertTimes);
            timeKeptFloor(keptTimes);
            timePictureFloor(pictureTimes);
            timeFloor(&floors);
        }
    };

    // The objects a repeated alert makes: none once its icon is kept.
    handler->handleEvent(alert);
    const nativeobjects::Counts beforeRepeated = nativeobjects::counts();
    for (int i = 0; i < kBurst; ++i)
        handler->handleEvent(alert);
    const nativeobjects::Counts afterRepeated = nativeobjects::counts();

    int nextIcon = 0;
    for (int round = 0; round < rounds; ++round) {
        alertAndFloors(round, &alerts, &keptFloors, &pictureFloors);
        // An alert whose icon must be made (a new host icon every time),
        // beside the floor of an icon made anew, in turns.
        auto timeMadeAlerts = [&] {
            timed(&madeAlerts, kPerRound, [&](int) {
                host.setMessageIcon(otherIcons[std::size_t(nextIcon++) % otherIcons.size()]);
                handler->handleEvent(alert);
            });
            host.setMessageIcon(QIcon(), false);
            handler->handleEvent(alert); // the host's own icon kept again, untimed
        };
        if (round % 2) {
            timeFloor(&madeFloors);
            timeMadeAlerts();
        } else {
            timeMadeAlerts();
            timeFloor(&madeFloors);
        }
        // The plugin's conversion of the host's icon, native calls included,
        // without the shell: what an alert whose icon is made spends beyond
        // the floor. Against it, Qt's own conversion for Windows on the same
        // icon at the same size, making and destroying the native icon; in
        // turns, as above.
        auto timeDokkConversion = [&] {
            timed(&conversions, kPerRound, [&](int) {
                DestroyIcon(iconToHicon(host.iconByName(QStringLiteral("message")), size, size));
            });
        };
        auto timeQtConversion = [&] {
            timed(&qtConversions, kPerRound, [&](int) {
                DestroyIcon(
                    qt_pixmapToWinHICON(host.iconByName(QStringLiteral("message")).pixmap(size, size)));
            });
        };
        if (round % 2) {
            timeQtConversion();
            timeDokkConversion();
        } else {
            timeDokkConversion();
            timeQtConversion();
        }
        conversionRatios.push_back(conversions.back() / qtConversions.back());
        // Of the conversion, Qt's steps alone (the picture fetched, its pixels
        // made straight ARGB), timed in place: right after the native calls of
        // a badge made anew, with the caches as such an alert leaves them.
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
        if (dpiForWindow && metricsForDpi)
            timed(&sizings, kPerRound,
                  [&](int) { sink = sink + metricsForDpi(SM_CXSMICON, dpiForWindow(window)); });
        // The burst, each time on the icons kept already.
        timer.start();
        for (int i = 0; i < kBurst; ++i)
            handler->handleEvent(burstAlerts[std::size_t(i) % burstAlerts.size()]);
        bursts.push_back(double(timer.nsecsElapsed()));
    }
    // A host that hands a new QIcon of the same picture at every request,
    // beside an alert whose icon is made, in turns.
    std::vector<double> freshAlerts, madeInTurn;
    int freshCount = 0, freshMade = 0;
    {
        const QPixmap decoded = otherIcons[0].pixmap(size, size);
        for (int round = 0; round < rounds; ++round) {
            auto timeFresh = [&] {
                // Its icon made again first, untimed: the alerts in turn
                // dropped it from the kept ones.
                host.setMessageIcon(QIcon(decoded));
                handler->handleEvent(alert);
                const int made = nativeobjects::counts().userMade;
                timed(&freshAlerts, kPerRound, [&](int) {
                    host.setMessageIcon(QIcon(decoded));
                    handler->handleEvent(alert);
                });
                freshMade += nativeobjects::counts().userMade - made;
                freshCount += kPerRound;
            };
            auto timeMade = [&] {
                timed(&madeInTurn, kPerRound, [&](int) {
                    host.setMessageIcon(otherIcons[1 + std::size_t(nextIcon++) % (otherIcons.size() - 1)]);
                    handler->handleEvent(alert);
                });
            };
            if (round % 2) {
                timeMade();
                timeFresh();
            } else {
                timeFresh();
                timeMade();
            }
        }
        host.setMessageIcon(QIcon(), false);
        handler->handleEvent(alert);
    }
    // The alert with the count shown (the settings page's second box), against
    // the same floors: the same native calls, on dokk's picture of the count.
    std::vector<double> countedAlerts, countedKeptFloors, countedPictureFloors;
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
            alertAndFloors(round, &countedAlerts, &countedKeptFloors, &countedPictureFloors);
        box->setChecked(false);
        plugin->storeSettings();
        plugin->destroySettingsPage();
    }
    const nativeobjects::Counts beforeDetach = nativeobjects::counts();
    plugin->detach();
    const nativeobjects::Counts afterDetach = nativeobjects::counts();
    DestroyIcon(keptIcon);

    const double a = median(alerts), f = median(floors), k = median(keptFloors), p = median(pictureFloors);
    auto verdict = [](bool met) { return met ? "met" : "missed"; };
    std::printf("The real module under Wine, %d px overlays, medians of %d rounds of %d:\n", size, rounds,
                kPerRound);
    std::printf("  a repeated alert end to end          %9.2f us\n", a / 1000);
    std::printf("  the native floor, icon made anew     %9.1f us (made, handed over, destroyed)\n", f / 1000);
    std::printf(
        "  the shell's call alone               %9.3f us (a bare SetOverlayIcon of a kept icon and text)\n",
        k / 1000);
    std::printf("  the honest floor (the host's icon asked) %5.2f us\n", p / 1000);
    std::printf("  repeated alert / floor made anew     %9.4f    goal: at most 0.01: %s\n", a / f,
                verdict(a / f <= 0.01));
    std::printf("  repeated alert / the shell's call alone %6.2f\n", a / k);
    std::printf("  repeated alert / its honest floor    %9.2f\n", a / p);
    const double c = median(countedAlerts), ck = median(countedKeptFloors);
    std::printf("  a repeated alert with the count shown %8.2f us\n", c / 1000);
    std::printf("  alert with count / the shell's call alone %4.2f\n", c / ck);
    const double burst = median(bursts) / 1e6;
    std::printf("  a burst of %d alerts on one window %7.2f ms    goal: under 10 ms: %s\n", kBurst, burst,
                verdict(burst < 10));
    const double made = median(madeAlerts);
    std::printf("  an alert whose icon is made          %9.1f us (a new host icon each time)\n", made / 1000);
    std::printf("  alert whose icon is made / floor made anew %5.3f (timed in turns)\n",
                made / median(madeFloors));
    const double fresh = median(freshAlerts) / median(madeInTurn);
    std::printf("  alert with a fresh host icon of the same picture %5.2f us\n", median(freshAlerts) / 1000);
    std::printf(
        "  fresh host icon of the same picture / alert whose icon is made %6.4f    goal: at most 0.05: %s\n",
        fresh, verdict(fresh <= 0.05));
    const double freshPerAlert = double(freshMade) / freshCount;
    std::printf(
        "  native icons made per alert with a fresh host icon of the same picture %.3f    goal: 0: %s\n",
        freshPerAlert, verdict(freshMade == 0));
    const double gdi = double(afterRepeated.gdiMade - beforeRepeated.gdiMade) / kBurst,
                 user = double(afterRepeated.userMade - beforeRepeated.userMade) / kBurst;
    std::printf("  made per repeated alert: GDI %.3f, USER %.3f objects    goal: 0 and 0: %s\n", gdi, user,
                verdict(gdi == 0 && user == 0));
    const int leftIcons = afterDetach.userAlive() - atAttach.userAlive(),
              leftGdi = afterDetach.gdiAlive() - atAttach.gdiAlive();
    std::printf("  kept while attached: %d icon(s), %d GDI object(s); after detach: %d and %d (freed: %d "
                "icons)    goal: 0 and 0 after detach: %s\n",
                beforeDetach.userAlive() - atAttach.userAlive(),
                beforeDetach.gdiAlive() - atAttach.gdiAlive(), leftIcons, leftGdi,
                afterDetach.userFreed - beforeDetach.userFreed, verdict(leftIcons == 0 && leftGdi == 0));
    std::printf("  of an alert made anew, the icon's conversion %5.1f us\n", median(conversions) / 1000);
    std::printf("    of which Qt's steps, in place        %9.1f us\n", median(qtSteps) / 1000);
    const double dokkConversion = median(conversions), qtConversion = median(qtConversions);
    std::printf("  dokk's iconToHicon, made and destroyed %7.1f us\n", dokkConversion / 1000);
    std::printf("  Qt's qt_pixmapToWinHICON, the same    %8.1f us\n", qtConversion / 1000);
    // Two figures this close are judged by the median of the rounds' own
    // ratios (each round times both, in turns), with its spread: the middle
    // half of the rounds.
    std::sort(conversionRatios.begin(), conversionRatios.end());
    const double ratioMedian = median(conversionRatios),
                 lower = conversionRatios[conversionRatios.size() / 4],
                 upper = conversionRatios[conversionRatios.size() * 3 / 4];
    std::printf(
        "  iconToHicon / qt_pixmapToWinHICON, the median of %zu rounds' ratios %5.3f (the middle half "
        "%.3f to %.3f%s); by time: %s (the goal is judged by instructions)\n",
        conversionRatios.size(), ratioMedian, lower, upper,
        lower <= 1.0 && upper >= 1.0 ? ", which spans 1.0: equal within the noise" : "",
        verdict(ratioMedian <= 1.0));
    if (!sizings.empty())
        std::printf("  the sizing calls alone               %9.2f us\n", median(sizings) / 1000);
    std::fflush(stdout);
    return 0;
}
