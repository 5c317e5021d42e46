// SPDX-License-Identifier: MIT

// The plugin's own memory over a long session: the heap blocks it holds
// (allocated while the host was in a call into it, by it or by Qt and the
// system on its behalf, and not yet freed), counted by this program's own
// malloc, not the process's resident memory, whose baseline moves with
// everything else in the process. Over many distinct tabs, each alerted, read
// and closed, windows coming and going, settings applied, unknown ids, now
// and then another host icon or display scaling: what it holds must stay
// flat, and the native icons kept bounded.
// Usage: bench_plugin_memory [--smoke]

#include "bench/allocationcount.h"
#include "bench/attachedplugin.h"

#include "host/quietwarning.h"
#include "host/runtimefolder.h"
#include "sdk/eventnames.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QPixmapCache>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <vector>

using allocationcount::PluginCall;
using kavor_sdk_0_2::HostEvent;
using kavor_sdk_0_2::TabItem;

namespace {

// A long session costs no more than a short one: what a million events may
// add to what the plugin holds, and the icons dokk keeps.
constexpr double kMostGrowth = 3;
constexpr int kMostIconsKept = 32;
// Tabs come in generations, each new, alerted, read and closed in its
// events, and every one closed at its end.
constexpr int kTabsAtOnce = 50;
constexpr int kEventsPerGeneration = 500;
// Another host icon every so many events, of more than dokk keeps, and
// another display scaling every 8 icons: the session repeats itself every
// kHostIcons icons, in whole generations, so that what is held is read at
// the same point of it each time.
constexpr int kHostIcons = 40;
constexpr int kScales[] = {100, 125, 150, 175, 200};

// What the plugin holds, without what Qt's pixmap cache keeps for the time
// being: it is emptied first.
std::size_t held()
{
    QPixmapCache::clear();
    return allocationcount::liveBytes();
}

class Session
{
public:
    explicit Session(int eventsPerIcon) : eventsPerIcon(eventsPerIcon)
    {
        for (int i = 0; i < kHostIcons; ++i) {
            QPixmap picture(32, 32);
            picture.fill(QColor::fromHsv(i * 7, 255, 200));
            hostIcons.emplace_back(picture);
        }
        plugin.host.loadContactList();
        alertId = id(hostevents::TabAlert);
        readId = id(hostevents::TabActivatedByUser);
        closedId = id(hostevents::TabClosed);
        createdId = id(hostevents::ConfsWindowCreated);
        deletedId = id(hostevents::ConfsWindowDeleted);
        layersId = id(hostevents::LayersInitialized);
    }

    // Events from `next` on; each generation's tabs are new, and closed
    // when it ends.
    void play(long count)
    {
        for (long end = next + count; next < end; ++next) {
            const long n = next;
            const long generation = n / kEventsPerGeneration;
            TabItem item = tab(
                QStringLiteral("contact%1@example.org").arg(generation * kTabsAtOnce + n * 7 % kTabsAtOnce));
            HostEvent event;
            switch (n % 10) {
            case 0:
            case 1:
            case 2:
            case 3:
                event = {alertId, {&item}};
                break;
            case 4:
            case 5:
                event = {readId, {&item}};
                break;
            case 6:
                event = {closedId, {&item}};
                break;
            case 7:
                event = {n % 20 == 7 ? createdId : deletedId, {&confs}};
                break;
            case 8:
                event = {n % 1000 == 8 ? layersId : quint16(0x7777), {}};
                if (n % eventsPerIcon == 8)
                    plugin.host.system().setMessageIcon(
                        hostIcons[std::size_t(n / eventsPerIcon) % kHostIcons]);
                if (n % (8 * eventsPerIcon) == 18)
                    changeDisplayScale(kScales[(n / (8 * eventsPerIcon)) % 5], [](HWND window, int percent) {
                        const PluginCall call;
                        deliverDpiChanged(window, percent);
                    });
                break;
            default:
                event = {0x7778, {nullptr}};
                break;
            }
            handle(event);
            if (n % kEventsPerGeneration == kEventsPerGeneration - 1)
                for (int slot = 0; slot < kTabsAtOnce; ++slot) {
                    TabItem closed =
                        tab(QStringLiteral("contact%1@example.org").arg(generation * kTabsAtOnce + slot));
                    handle({closedId, {&closed}});
                }
            trimCallLog(static_cast<std::size_t>(n));
        }
    }

    long cycle() const { return long(kHostIcons) * eventsPerIcon; }
    long distinctTabs() const
    {
        return (next + kEventsPerGeneration - 1) / kEventsPerGeneration * kTabsAtOnce;
    }

    // What one more pending tab costs: `count` new tabs alerted, the bytes
    // held per tab; then closed again.
    double bytesPerPendingTab(int count)
    {
        const std::size_t before = held();
        std::vector<TabItem> pending;
        for (int i = 0; i < count; ++i)
            pending.push_back(tab(QStringLiteral("pending%1@example.org").arg(i)));
        for (TabItem& item : pending)
            handle({alertId, {&item}});
        const std::size_t after = held();
        for (TabItem& item : pending)
            handle({closedId, {&item}});
        return (double(after) - double(before)) / count;
    }

    void detach()
    {
        const PluginCall call;
        plugin.host.detach();
    }

    void end()
    {
        plugin.host.system().setMessageIcon(QIcon(), false);
        changeDisplayScale(100);
    }

private:
    quint16 id(hostevents::Event event)
    {
        return plugin.host.system().eventId(QString::fromLatin1(hostevents::name(event)));
    }

    void handle(HostEvent event)
    {
        const PluginCall call;
        plugin.handler->handleEvent(event);
    }

    AttachedPlugin plugin;
    std::vector<QIcon> hostIcons;
    const int eventsPerIcon;
    QWidget confs;
    quint16 alertId = 0, readId = 0, closedId = 0, createdId = 0, deletedId = 0, layersId = 0;
    long next = 0;
};

const char* verdict(bool met)
{
    return met ? "met" : "missed";
}

} // namespace

int main(int argc, char** argv)
{
    silencePluginWarnings();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const PrivateRuntimeFolder runtimeFolder;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    // The simulated Windows' own memory is the system's on Windows.
    allocationcount::setAside(reinterpret_cast<const void*>(&winsim::clearCalls));
    const bool smoke = argc > 1 && QByteArray(argv[1]) == "--smoke";
    Session session(smoke ? 50 : 2500);
    const long events = 10 * session.cycle();
    session.play(session.cycle()); // warm: caches and containers at their working size
    const std::size_t before = held();
    const long tabsBefore = session.distinctTabs();
    session.play(events);
    const std::size_t after = held();
    const double perTab = session.bytesPerPendingTab(smoke ? 1000 : 10000);
    const int iconsKept = winsim::liveIcons();
    session.detach();
    const std::size_t afterDetach = held();
    const int iconsLeft = winsim::liveIcons();
    session.end();

    const double growth = 100 * (double(after) - double(before)) / double(before);
    std::printf("The plugin's own heap (blocks allocated in its calls, by it or by Qt, and not yet freed;\n"
                "not the simulated Windows'; Qt's pixmap cache emptied before each reading):\n");
    std::printf(
        "  after %ld events, %ld distinct tabs: %.1f kB; after %ld more, %ld distinct tabs: %.1f kB\n",
        session.cycle(), tabsBefore, double(before) / 1024, events, session.distinctTabs(),
        double(after) / 1024);
    std::printf("  held over %ld events                         %+7.1f %%    goal: at most +%.0f %%: %s\n",
                events, growth, kMostGrowth, verdict(growth <= kMostGrowth));
    std::printf("  held per pending tab                          %7.0f bytes\n", perTab);
    std::printf("  held after detach (Qt's: its keys in the host's icons, the host's windows' native data)\n"
                "                                                %7.1f kB\n",
                double(afterDetach) / 1024);
    std::printf("  native icons kept over them; after detach      %4d, %d     goal: at most %d, 0: %s\n",
                iconsKept, iconsLeft, kMostIconsKept, verdict(iconsKept <= kMostIconsKept && iconsLeft == 0));
    return 0;
}
