// What one host event costs the plugin, measured against its floor, and what
// a long session costs in memory. Built with the host stand-in, on the real
// module and the simulated Windows.

#include <eventhandler.h>
#include <hostevent.h>
#include <pluginhost.h>
#include <plugininterface.h>
#include <sim/winsim.h>

#include <iconconversion.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPluginLoader>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <map>

using kavor_sdk_0_2::EventHandler;
using kavor_sdk_0_2::HostEvent;
using kavor_sdk_0_2::TabItem;

namespace {

// An attached plugin with a chats window, driven straight through its handler.
struct AttachedPlugin
{
    PluginHost host;
    EventHandler* handler = nullptr;

    AttachedPlugin()
    {
        winsim::reset();
        QString error;
        if (!host.load(QStringLiteral(DOKK_BENCH_PLUGIN), &error) || !host.attach()) {
            std::fprintf(stderr, "cannot load and attach the plugin: %s\n", qPrintable(error));
            std::abort();
        }
        host.openWindow(HostWindowName::Chats);
        handler = static_cast<EventHandler*>(host.pluginObject()->qt_metacast("EventHandler"));
    }

    HostEvent event(const char* name, void* argument)
    {
        HostEvent e;
        e.id = host.system().eventId(QString::fromLatin1(name));
        if (argument)
            e.args = {argument};
        return e;
    }
};

TabItem tab(const QString& text1)
{
    TabItem item;
    item.text1 = text1;
    item.text2 = QStringLiteral("me@example.org");
    item.text3 = QStringLiteral("jabber");
    item.itemType = TabItem::ChatItem;
    return item;
}

// The simulated Windows logs every call; a long run must not measure the log.
void trimCallLog(std::size_t iteration)
{
    if ((iteration & 0xfff) == 0)
        winsim::clearCalls();
}

void alertEndToEnd(benchmark::State& state)
{
    AttachedPlugin plugin;
    TabItem item = tab(QStringLiteral("alice@example.org"));
    HostEvent alert = plugin.event("Core/ChatWindow/TabAlert", &item);
    std::size_t i = 0;
    for (auto _ : state) {
        plugin.handler->handleEvent(alert);
        trimCallLog(++i);
    }
}

// What every alert must do at the least, since nothing may be cached: get the
// host's icon and render its 16x16 picture.
void alertFloor(benchmark::State& state)
{
    AttachedPlugin plugin;
    for (auto _ : state) {
        QIcon icon = plugin.host.system().iconByName(QStringLiteral("message"));
        QPixmap pixmap = icon.pixmap(16, 16);
        QImage image = pixmap.toImage();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The share of an alert that goes to making and freeing the native icon.
void iconConversionOnly(benchmark::State& state)
{
    AttachedPlugin plugin;
    std::size_t i = 0;
    for (auto _ : state) {
        HICON icon = iconToHicon(plugin.host.system().iconByName(QStringLiteral("message")), 16, 16);
        DestroyIcon(icon);
        trimCallLog(++i);
    }
}

void activationOfUnalertedTab(benchmark::State& state)
{
    AttachedPlugin plugin;
    TabItem item = tab(QStringLiteral("never@example.org"));
    HostEvent activated = plugin.event("Core/ChatWindow/TabActivatedByUser", &item);
    std::size_t i = 0;
    for (auto _ : state) {
        plugin.handler->handleEvent(activated);
        trimCallLog(++i);
    }
}

void unknownEventId(benchmark::State& state)
{
    AttachedPlugin plugin;
    TabItem item = tab(QStringLiteral("nobody"));
    HostEvent unknown;
    unknown.id = 0x7777; // no subscription returned it
    unknown.args = {&item};
    for (auto _ : state)
        plugin.handler->handleEvent(unknown);
}

// An alert for a tab not yet pending, and its reading, with N tabs pending.
void newTabAlertWithPending(benchmark::State& state)
{
    AttachedPlugin plugin;
    std::vector<TabItem> pending;
    for (int i = 0; i < state.range(0); ++i)
        pending.push_back(tab(QStringLiteral("pending%1@example.org").arg(i)));
    for (TabItem& item : pending) {
        HostEvent alert = plugin.event("Core/ChatWindow/TabAlert", &item);
        plugin.handler->handleEvent(alert);
    }
    TabItem fresh = tab(QStringLiteral("fresh@example.org"));
    HostEvent alert = plugin.event("Core/ChatWindow/TabAlert", &fresh);
    HostEvent read = plugin.event("Core/ChatWindow/TabActivatedByUser", &fresh);
    std::size_t i = 0;
    for (auto _ : state) {
        plugin.handler->handleEvent(alert);
        plugin.handler->handleEvent(read);
        trimCallLog(++i);
    }
}

void loadAndAttachDokk(benchmark::State& state)
{
    for (auto _ : state) {
        winsim::reset();
        PluginHost host;
        QString error;
        host.load(QStringLiteral(DOKK_BENCH_PLUGIN), &error);
        benchmark::DoNotOptimize(host.attach());
    } // the host unloads the module
}

void loadTrivialPlugin(benchmark::State& state)
{
    for (auto _ : state) {
        QPluginLoader loader(QStringLiteral(DOKK_BENCH_TRIVIAL_PLUGIN));
        loader.setLoadHints(QLibrary::LoadHints());
        benchmark::DoNotOptimize(loader.instance());
        loader.unload();
    }
}

long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

long eventCount()
{
    const QByteArray text = qgetenv("DOKK_BENCH_EVENTS");
    return text.isEmpty() ? 1000000 : text.toLong();
}

// Alerts and readings over a rotating set of tabs, windows coming and going,
// settings applied, unknown ids: memory must stay flat.
void memoryOverMixedEvents(benchmark::State& state)
{
    AttachedPlugin plugin;
    plugin.host.loadContactList();
    std::vector<TabItem> tabs;
    for (int i = 0; i < 64; ++i)
        tabs.push_back(tab(QStringLiteral("contact%1@example.org").arg(i)));
    QWidget confs;
    const quint16 alertId = plugin.host.system().eventId(QStringLiteral("Core/ChatWindow/TabAlert"));
    const quint16 readId = plugin.host.system().eventId(QStringLiteral("Core/ChatWindow/TabActivatedByUser"));
    const quint16 closedId = plugin.host.system().eventId(QStringLiteral("Core/ChatWindow/TabClosed"));
    const quint16 createdId =
        plugin.host.system().eventId(QStringLiteral("Core/ChatWindow/TabbedConfsWindowCreated"));
    const quint16 deletedId =
        plugin.host.system().eventId(QStringLiteral("Core/ChatWindow/TabbedConfsWindowDeleted"));
    const quint16 layersId = plugin.host.system().eventId(QStringLiteral("Core/Layers/Initialized"));
    const long events = eventCount();
    auto play = [&](long count) {
        HostEvent event;
        for (long n = 0; n < count; ++n) {
            TabItem& item = tabs[static_cast<std::size_t>(n * 7 % 64)];
            switch (n % 10) {
            case 0:
            case 1:
            case 2:
            case 3:
                event.id = alertId;
                event.args = {&item};
                break;
            case 4:
            case 5:
                event.id = readId;
                event.args = {&item};
                break;
            case 6:
                event.id = closedId;
                event.args = {&item};
                break;
            case 7:
                event.id = n % 20 == 7 ? createdId : deletedId;
                event.args = {&confs};
                break;
            case 8:
                event.id = n % 1000 == 8 ? layersId : quint16(0x7777);
                event.args = {};
                break;
            default:
                event.id = 0x7778;
                event.args = {nullptr};
                break;
            }
            plugin.handler->handleEvent(event);
            trimCallLog(static_cast<std::size_t>(n));
        }
        winsim::clearCalls();
    };
    for (auto _ : state) {
        play(events / 10); // warm: caches and containers at their working size
        const long before = residentKilobytes();
        play(events);
        const long after = residentKilobytes();
        state.counters["rss_before_kB"] = static_cast<double>(before);
        state.counters["rss_after_kB"] = static_cast<double>(after);
        state.counters["events"] = static_cast<double>(events);
    }
}

BENCHMARK(alertEndToEnd);
BENCHMARK(alertFloor);
BENCHMARK(iconConversionOnly);
BENCHMARK(activationOfUnalertedTab);
BENCHMARK(unknownEventId);
BENCHMARK(newTabAlertWithPending)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(loadAndAttachDokk)->Unit(benchmark::kMicrosecond);
BENCHMARK(loadTrivialPlugin)->Unit(benchmark::kMicrosecond);
BENCHMARK(memoryOverMixedEvents)->Iterations(1)->Unit(benchmark::kMillisecond);

// Keeps each result's time per iteration so that the ratios can be printed
// after the run, from figures of the same run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime() * unitToNanoseconds(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        auto ratio = [&](const char* a, const char* b) {
            auto x = nanoseconds.find(a), y = nanoseconds.find(b);
            if (x == nanoseconds.end() || y == nanoseconds.end() || y->second <= 0)
                return;
            std::printf("%-28s / %-28s = %.2f\n", a, b, x->second / y->second);
        };
        std::printf("\nRatios from this run:\n");
        ratio("alertEndToEnd", "alertFloor");
        ratio("iconConversionOnly", "alertEndToEnd");
        ratio("newTabAlertWithPending/1000", "newTabAlertWithPending/1");
        ratio("loadAndAttachDokk", "loadTrivialPlugin");
    }

private:
    static double unitToNanoseconds(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kSecond:
            return 1e9;
        case benchmark::kMillisecond:
            return 1e6;
        case benchmark::kMicrosecond:
            return 1e3;
        default:
            return 1;
        }
    }
    std::map<std::string, double> nanoseconds;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
