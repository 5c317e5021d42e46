// SPDX-License-Identifier: MIT

// What one host event costs the plugin, measured against the least work it
// cannot avoid, and what a long session costs in memory. Built with the host
// stand-in, on the real module and the simulated Windows. Every timed figure
// is the median of its repetitions, and the ratios are taken between figures
// of the same run: on a shared machine absolute times vary twofold from run to
// run, ratios much less.

#include "host/hostpluginsystem.h"
#include "host/messenger.h"
#include "host/quietwarning.h"
#include "host/runtimefolder.h"
#include "platform/winsim.h"
#include "sdk/eventhandler.h"
#include "sdk/eventnames.h"
#include "sdk/hostevent.h"
#include "sdk/plugininterface.h"

#include "taskbar/iconconversion.h"

#include "bench/attachedplugin.h"
#include "bench/instructioncount.h"
#include "bench/nativefloor.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLibrary>
#include <QPixmap>
#include <QPixmapCache>
#include <QPluginLoader>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using kavor_sdk_0_2::EventHandler;
using kavor_sdk_0_2::HostEvent;
using kavor_sdk_0_2::TabItem;

namespace {

// An alert of one tab, again and again, on an attached plugin; with the
// count shown on the badge (the settings page's second box), dokk's own
// picture of the count instead of the host's icon.
void alertLoop(benchmark::State& state, bool counted)
{
    AttachedPlugin plugin;
    if (counted)
        plugin.host.setShowCount(true);
    TabItem item = tab(QStringLiteral("alice@example.org"));
    HostEvent alert = plugin.event(hostevents::name(hostevents::TabAlert), &item);
    std::size_t i = 0;
    for (auto _ : state) {
        plugin.handler->handleEvent(alert);
        trimCallLog(++i);
    }
    if (counted)
        plugin.host.setShowCount(false); // the store outlives the plugin
}

void alertEndToEnd(benchmark::State& state)
{
    alertLoop(state, false);
}

void alertEndToEndCounted(benchmark::State& state)
{
    alertLoop(state, true);
}

// The floors, written as the leanest code that does what an alert cannot
// avoid. The shell's call alone: the kept icon handed to the shell with the
// text for screen readers, both made before; the shell must be told again
// (the badge may have gone in between) and what it is told is the icon and
// the text. On the simulated Windows most of it is the simulation's own
// bookkeeping (the call logged, the overlay copied). The honest floor of a
// repeated alert adds what the rules make every correct plugin do besides,
// since a picture changed behind the same name and key shows at the next
// alert: the host's icon asked for, its actual size at the kept size and its
// pixmap at that size taken, as dokk asks them, and the pixmap's cacheKey
// compared with the kept one's. With its icon made
// anew (the first alert at a size, or of a new host icon): the window's
// small-icon size asked, the host's picture at that size taken, one direct
// pass over the pixels into prepared buffers with the mask (1 where alpha is
// 0, as Qt's mask has it) and the straight-alpha colours, then the same native
// calls as the plugin's.
struct Floor
{
    struct Tab
    {
        quint8 type;
        QString text1, text2, text3;
        bool operator==(const Tab& o) const
        {
            return type == o.type && text1 == o.text1 && text2 == o.text2 && text3 == o.text3;
        }
    };
    friend uint qHash(const Tab& tab, uint seed = 0)
    {
        return qHash(tab.text1, seed) ^ qHash(tab.text2) ^ qHash(tab.text3) ^ tab.type;
    }

    ITaskbarList3* taskbar = nullptr;
    QSet<Tab> booked;
    std::vector<std::uint8_t> mask = std::vector<std::uint8_t>(32 * 4);
    std::vector<std::uint32_t> colour = std::vector<std::uint32_t>(32 * 32);

    Floor()
    {
        CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                         reinterpret_cast<void**>(&taskbar));
        taskbar->HrInit();
    }
    ~Floor()
    {
        DestroyIcon(keptIcon);
        taskbar->Release();
    }

    static int smallIconSize(HWND window)
    {
        return GetSystemMetricsForDpi(SM_CXSMICON, GetDpiForWindow(window));
    }

    // The pixels into the two buffers: one pass, nothing allocated.
    void convert(const QImage& image)
    {
        const int size = image.width(), rowBytes = (size + 15) / 16 * 2;
        std::memset(mask.data(), 0, static_cast<std::size_t>(rowBytes) * size);
        for (int y = 0; y < size; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            std::uint8_t* maskRow = mask.data() + y * rowBytes;
            std::uint32_t* colourRow = colour.data() + y * size;
            for (int x = 0; x < size; ++x) {
                const QRgb pixel = qUnpremultiply(line[x]);
                colourRow[x] = pixel;
                if (qAlpha(pixel) == 0)
                    maskRow[x / 8] |= std::uint8_t(0x80 >> (x % 8));
            }
            for (int x = size; x < rowBytes * 8; ++x)
                maskRow[x / 8] |= std::uint8_t(0x80 >> (x % 8));
        }
    }

    void nativeCalls(HWND window, int size)
    {
        badgeFromBuffers(taskbar, window, size, mask.data(), colour.data());
    }

    HICON keptIcon = nullptr;
    BadgeDescription keptText; // made once, as the language and the count stay
    int keptSize = 0;          // the window's small-icon size, asked once
    qint64 keptPictureKey = 0; // the host's pixmap the kept icon was made of
    int pictureConversions = 0;

    // Kept: an icon and a text made before, handed over again.
    void alertKept(Messenger& host, HWND window, const TabItem&)
    {
        if (!keptIcon)
            keptIcon = iconToHicon(host.system().iconByName(QStringLiteral("message")), 16, 16);
        badgeWithKeptIcon(taskbar, window, keptIcon, keptText.get());
    }

    // The honest floor: the host may change the picture behind the same name
    // and QIcon key, and it must show at the next alert, so the icon is asked
    // for through the host, its actual size at the kept size and its pixmap
    // at that size; the pixmap's cacheKey says whether it is the one the kept
    // icon was made of (a new one is converted; in the benchmark it never is).
    void alertKeptHostIconAsked(Messenger& host, HWND window, const TabItem&)
    {
        if (!keptSize)
            keptSize = smallIconSize(window);
        const QIcon icon = host.system().iconByName(QStringLiteral("message"));
        const QSize size = icon.actualSize(QSize(keptSize, keptSize), QIcon::Normal, QIcon::Off);
        const QPixmap picture = icon.pixmap(size, QIcon::Normal, QIcon::Off);
        if (!keptIcon || picture.cacheKey() != keptPictureKey) {
            DestroyIcon(keptIcon);
            keptIcon = imageToHicon(iconPicture(picture, keptSize, keptSize));
            keptPictureKey = picture.cacheKey();
            ++pictureConversions;
        }
        badgeWithKeptIcon(taskbar, window, keptIcon, keptText.get());
    }

    void alert(Messenger& host, HWND window, const TabItem& item)
    {
        booked.insert(Tab{item.itemType, item.text1, item.text2, item.text3});
        const int size = smallIconSize(window);
        const QImage image = host.system()
                                 .iconByName(QStringLiteral("message"))
                                 .pixmap(size, size)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        convert(image);
        nativeCalls(window, size);
    }
};

// A floor's alert, again and again, on the window of an attached plugin;
// returns the number of times it converted the host's picture.
int floorLoop(benchmark::State& state, void (Floor::*alert)(Messenger&, HWND, const TabItem&))
{
    AttachedPlugin plugin;
    Floor floor;
    const HWND window = plugin.host.windowHandle(HostWindowName::Chats);
    TabItem item = tab(QStringLiteral("alice@example.org"));
    std::size_t i = 0;
    for (auto _ : state) {
        (floor.*alert)(plugin.host, window, item);
        trimCallLog(++i);
    }
    return floor.pictureConversions;
}

void alertFloorKept(benchmark::State& state)
{
    floorLoop(state, &Floor::alertKept);
}

void alertFloorHostIconAsked(benchmark::State& state)
{
    // What is timed is a kept icon: the host's pixmap keeps its key, so the
    // picture is converted at the first alert alone.
    if (floorLoop(state, &Floor::alertKeptHostIconAsked) != 1) {
        std::fprintf(stderr, "alertFloorHostIconAsked: the host's pixmap changed its key between alerts\n");
        std::abort();
    }
}

void alertHonestFloorMadeAnew(benchmark::State& state)
{
    floorLoop(state, &Floor::alert);
}

// A badge after its window's DPI changed: WM_DPICHANGED has dokk draw it again
// at the new size, which makes its icon. Each one on a plugin attached
// afresh, which has kept the icon at the old size; only the message is timed.
void badgeAfterDpiChange(benchmark::State& state)
{
    AttachedPlugin plugin;
    TabItem item = tab(QStringLiteral("alice@example.org"));
    HostEvent alert = plugin.event(hostevents::name(hostevents::TabAlert), &item);
    const HWND window = plugin.host.windowHandle(HostWindowName::Chats);
    std::size_t i = 0;
    for (auto _ : state) {
        changeDisplayScale(100);
        plugin.host.detach();
        plugin.host.attach();
        plugin.host.openWindow(HostWindowName::Chats);
        plugin.handler->handleEvent(alert);
        winsim::setDisplayScale(125);
        const auto start = std::chrono::steady_clock::now();
        deliverDpiChanged(window, 125);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        trimCallLog(++i);
    }
    changeDisplayScale(100);
}

// The floor's native calls alone, from buffers made once.
void floorNativeCallsOnly(benchmark::State& state)
{
    AttachedPlugin plugin;
    Floor floor;
    const HWND window = plugin.host.windowHandle(HostWindowName::Chats);
    floor.convert(plugin.host.system()
                      .iconByName(QStringLiteral("message"))
                      .pixmap(16, 16)
                      .toImage()
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    std::size_t i = 0;
    for (auto _ : state) {
        floor.nativeCalls(window, 16);
        trimCallLog(++i);
    }
}

// What a clear request costs on the simulated Windows, which records it: the
// share of an activation that is not ours.
void clearRequestOnly(benchmark::State& state)
{
    AttachedPlugin plugin;
    Floor floor;
    const HWND window = plugin.host.windowHandle(HostWindowName::Chats);
    std::size_t i = 0;
    for (auto _ : state) {
        floor.taskbar->SetOverlayIcon(window, nullptr, nullptr);
        trimCallLog(++i);
    }
}

// The alert's parts, to see where it spends beyond the floor.
void alertPartIconConversion(benchmark::State& state)
{
    AttachedPlugin plugin;
    std::size_t i = 0;
    for (auto _ : state) {
        HICON icon = iconToHicon(plugin.host.system().iconByName(QStringLiteral("message")), 16, 16);
        DestroyIcon(icon);
        trimCallLog(++i);
    }
}

void alertPartDescription(benchmark::State& state)
{
    for (auto _ : state) {
        BadgeDescription description;
        benchmark::DoNotOptimize(description.get());
    }
}

// The host's icon asked for and its picture taken at the size, as a repeated
// alert asks them (the size the icon has there, then its pixmap at it), and
// the pixmap's cacheKey read: what the rule that a picture changed behind the
// same key shows at the next alert costs every alert.
void alertPartHostPicture(benchmark::State& state)
{
    AttachedPlugin plugin;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            iconPixmap(plugin.host.system().iconByName(QStringLiteral("message")), 16, 16).cacheKey());
}

void alertPartSizing(benchmark::State& state)
{
    AttachedPlugin plugin;
    const HWND window = plugin.host.windowHandle(HostWindowName::Chats);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Floor::smallIconSize(window));
        trimCallLog(++i);
    }
}

// Alerts of `count` tabs, each its own chat on the chats window.
void alertPending(AttachedPlugin& plugin, int count)
{
    for (int i = 0; i < count; ++i) {
        TabItem item = tab(QStringLiteral("pending%1@example.org").arg(i));
        HostEvent alert = plugin.event(hostevents::name(hostevents::TabAlert), &item);
        plugin.handler->handleEvent(alert);
    }
    winsim::clearCalls();
}

// The user activates a tab that was never alerted, among 1,000 that are.
void activationOfUnalertedTab(benchmark::State& state)
{
    AttachedPlugin plugin;
    alertPending(plugin, 1000);
    TabItem item = tab(QStringLiteral("never@example.org"));
    HostEvent activated = plugin.event(hostevents::name(hostevents::TabActivatedByUser), &item);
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
void newTabAlertAndReadWithPending(benchmark::State& state)
{
    AttachedPlugin plugin;
    alertPending(plugin, int(state.range(0)));
    TabItem fresh = tab(QStringLiteral("fresh@example.org"));
    HostEvent alert = plugin.event(hostevents::name(hostevents::TabAlert), &fresh);
    HostEvent read = plugin.event(hostevents::name(hostevents::TabActivatedByUser), &fresh);
    std::size_t i = 0;
    for (auto _ : state) {
        plugin.handler->handleEvent(alert);
        plugin.handler->handleEvent(read);
        trimCallLog(++i);
    }
}

// Windows' taskbar with `windows` of the host's tabbed windows, each holding
// its share of `tabs` alerted tabs, on the one button Explorer combines them
// into by default: the chats window its chats, the conferences window its
// conferences, and the common window, opened last (it takes every tab from
// then on), tabs of another kind. The tab returned is one more, not alerted,
// that the last window opened takes.
TabItem alertedTabs(AttachedPlugin& plugin, int windows, int tabs)
{
    const quint8 types[] = {TabItem::ChatItem, TabItem::ConferenceItem, 7};
    const HostWindowName opened[] = {HostWindowName::Chats, HostWindowName::Confs, HostWindowName::Common};
    HostEvent alert = plugin.event(hostevents::name(hostevents::TabAlert), nullptr);
    alert.args = {nullptr};
    // The plugin opened the chats window; the common window comes after the
    // others' tabs are alerted.
    if (windows > 1)
        plugin.host.openWindow(HostWindowName::Confs);
    for (int window = 0; window < windows; ++window) {
        if (window == 2)
            plugin.host.openWindow(opened[window]);
        for (int n = window; n < tabs; n += windows) {
            TabItem item = tab(QStringLiteral("alerted%1@example.org").arg(n));
            item.itemType = types[window];
            alert.args[0] = &item;
            plugin.handler->handleEvent(alert);
        }
    }
    winsim::clearCalls();
    TabItem fresh = tab(QStringLiteral("fresh@example.org"));
    fresh.itemType = types[windows - 1];
    return fresh;
}

// A new tab's alert and its reading, with others alerted; arguments: the
// count shown (0 or 1), the windows (1 to 3), the tabs alerted.
void alertAndRead(benchmark::State& state)
{
    AttachedPlugin plugin;
    const bool counted = state.range(0) != 0;
    if (counted)
        plugin.host.setShowCount(true);
    TabItem fresh = alertedTabs(plugin, int(state.range(1)), int(state.range(2)));
    HostEvent alert = plugin.event(hostevents::name(hostevents::TabAlert), &fresh);
    HostEvent read = plugin.event(hostevents::name(hostevents::TabActivatedByUser), &fresh);
    if (counted) {
        // What is timed is what it says: the combined button tells of every tab.
        plugin.handler->handleEvent(alert);
        const auto said =
            winsim::shownOverlayDescription(plugin.host.windowHandle(HostWindowName::Chats)).value_or(L"");
        const std::wstring wanted = std::to_wstring(state.range(2) + 1) + L" unread chats";
        if (said != wanted) {
            std::fprintf(stderr, "alertAndRead: the button says \"%ls\", not \"%ls\"\n", said.c_str(),
                         wanted.c_str());
            std::abort();
        }
        plugin.handler->handleEvent(read);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        plugin.handler->handleEvent(alert);
        plugin.handler->handleEvent(read);
        trimCallLog(++i);
    }
    if (counted)
        plugin.host.setShowCount(false);
}

// One of `tabs` alerted tabs on the chats window alerted again; argument 0:
// the count shown (0 or 1), 1: the tabs.
void repeatedAlertWithTabs(benchmark::State& state)
{
    AttachedPlugin plugin;
    const bool counted = state.range(0) != 0;
    if (counted)
        plugin.host.setShowCount(true);
    alertedTabs(plugin, 1, int(state.range(1)));
    TabItem again = tab(QStringLiteral("alerted0@example.org"));
    HostEvent alert = plugin.event(hostevents::name(hostevents::TabAlert), &again);
    std::size_t i = 0;
    for (auto _ : state) {
        plugin.handler->handleEvent(alert);
        trimCallLog(++i);
    }
    if (counted)
        plugin.host.setShowCount(false);
}

int iconsMadeSoFar()
{
    int made = 0;
    for (const auto& call : winsim::calls())
        made += call.function == "CreateIconIndirect" && call.result;
    return made;
}

// A repeated alert from a host that hands a new QIcon of the same picture at
// every request, as one that builds its icon in iconByName: here, a new QIcon
// around the one decoded pixmap. Counted: the native icons made per alert.
void alertWithFreshHostIcon(benchmark::State& state)
{
    AttachedPlugin plugin;
    QPixmap decoded(32, 32);
    decoded.fill(QColor(0x20, 0x60, 0xc0));
    TabItem item = tab(QStringLiteral("alice@example.org"));
    HostEvent alert = plugin.event(hostevents::name(hostevents::TabAlert), &item);
    plugin.host.system().setMessageIcon(QIcon(decoded));
    plugin.handler->handleEvent(alert); // its icon made once
    winsim::clearCalls();
    std::int64_t made = 0, alerts = 0;
    for (auto _ : state) {
        plugin.host.system().setMessageIcon(QIcon(decoded));
        plugin.handler->handleEvent(alert);
        if ((++alerts & 0xfff) == 0) {
            made += iconsMadeSoFar();
            winsim::clearCalls();
        }
    }
    made += iconsMadeSoFar();
    state.counters["icons_made_per_alert"] = double(made) / double(alerts);
    plugin.host.system().setMessageIcon(QIcon(), false);
}

// An alert whose icon must be made: a new host icon each time, of 40 in turn,
// more than dokk keeps.
void alertWhoseIconIsMade(benchmark::State& state)
{
    AttachedPlugin plugin;
    std::vector<QIcon> icons;
    for (int n = 0; n < 40; ++n) {
        QPixmap picture(32, 32);
        picture.fill(QColor::fromHsv(n * 9, 255, 200));
        icons.emplace_back(picture);
    }
    TabItem item = tab(QStringLiteral("alice@example.org"));
    HostEvent alert = plugin.event(hostevents::name(hostevents::TabAlert), &item);
    std::size_t i = 0;
    for (auto _ : state) {
        plugin.host.system().setMessageIcon(icons[i % icons.size()]);
        plugin.handler->handleEvent(alert);
        trimCallLog(++i);
    }
    plugin.host.system().setMessageIcon(QIcon(), false);
}

// What the plugin's native event filter costs a host for a message that is
// none of those it watches ("TaskbarButtonCreated", WM_DPICHANGED,
// WM_SETTINGCHANGE, WM_DISPLAYCHANGE), against the same delivery with no filter.
void nativeMessage(benchmark::State& state, bool withDokk)
{
    AttachedPlugin plugin;
    if (!withDokk)
        plugin.host.detach(); // the filter goes with it
    MSG message{plugin.host.windowHandle(HostWindowName::Chats), 0x0200 /* WM_MOUSEMOVE */, 0, 0, 0, {0, 0}};
    const QByteArray type = QByteArrayLiteral("windows_generic_MSG");
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    long result = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(dispatcher->filterNativeEvent(type, &message, &result));
}
void nativeMessageWithoutFilter(benchmark::State& state)
{
    nativeMessage(state, false);
}
void nativeMessageThroughDokksFilter(benchmark::State& state)
{
    nativeMessage(state, true);
}

// A host that is already running loads the module, attaches it, and at the
// end unloads it: the plugin system is the host's and stays.
void loadAndAttachDokk(benchmark::State& state)
{
    winsim::reset();
    HostPluginSystem system;
    std::size_t i = 0;
    for (auto _ : state) {
        Messenger host(&system);
        QString error;
        host.load(QStringLiteral(DOKK_BENCH_PLUGIN), &error);
        benchmark::DoNotOptimize(host.attach());
        trimCallLog(++i);
    } // the host unloads the module
}

// Its parts. // Dynamic linking: the module mapped, relocated and unmapped.
void loadPartLinking(benchmark::State& state)
{
    for (auto _ : state) {
        QLibrary library(QStringLiteral(DOKK_BENCH_PLUGIN));
        benchmark::DoNotOptimize(library.load());
        library.unload();
    }
}

// Linking, Qt's check of the metadata and the plugin object, without attach.
void loadPartInstance(benchmark::State& state)
{
    for (auto _ : state) {
        QPluginLoader loader(QStringLiteral(DOKK_BENCH_PLUGIN));
        loader.setLoadHints(QLibrary::LoadHints());
        benchmark::DoNotOptimize(loader.instance());
        delete loader.instance();
        loader.unload();
    }
}

// The logo, ":/icons/logo" from the module's resources, made as attach makes
// it: through QPixmap, which reads the file's header to learn its type.
void loadPartLogo(benchmark::State& state)
{
    QPluginLoader loader(QStringLiteral(DOKK_BENCH_PLUGIN));
    loader.setLoadHints(QLibrary::LoadHints());
    benchmark::DoNotOptimize(loader.instance()); // its resources registered
    for (auto _ : state) {
        QPixmapCache::clear(); // as in a process that has not read it yet
        QIcon logo(QPixmap(QStringLiteral(":/icons/logo")));
        benchmark::DoNotOptimize(logo.isNull());
    }
    // Unmapped again, as every other benchmark leaves it: a module left mapped
    // would keep pointing at the plugin system of a host long gone.
    delete loader.instance();
    loader.unload();
}

// Attach's own work and detach's, on a module freshly loaded each time, as a
// host attaches it: the first attach makes the logo and touches the module's
// pages for the first time.
void loadPartAttachAndDetach(benchmark::State& state)
{
    winsim::reset();
    HostPluginSystem system;
    std::size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Messenger host(&system);
            QString error;
            host.load(QStringLiteral(DOKK_BENCH_PLUGIN), &error);
            QPixmapCache::clear();
            state.ResumeTiming();
            benchmark::DoNotOptimize(host.attach());
            host.detach();
            state.PauseTiming();
        } // the host unloads the module
        trimCallLog(++i);
        state.ResumeTiming();
    }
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

// Shell calls per counted alert of a new tab and per its reading, on
// `windows` tabbed windows combined into one button, from the simulated
// Windows' log: the SetOverlayIcon calls each event made, and how many of
// them changed nothing that their window shows (its overlay's picture and
// text, as the simulated shell keeps them, before the event and after).
struct ShellCalls
{
    double perAlert = 0, perReading = 0;
    int calls = 0, changedNothing = 0;
};

bool sameOverlay(HWND window, const std::optional<winsim::IconImage>& picture,
                 const std::optional<std::wstring>& text)
{
    const auto now = winsim::overlay(window);
    if (now.has_value() != picture.has_value() || winsim::overlayDescription(window) != text)
        return false;
    if (!now)
        return true;
    auto bits = [](const std::optional<winsim::Bitmap>& bitmap) {
        return bitmap ? bitmap->bits : std::vector<std::uint8_t>();
    };
    return now->width == picture->width && now->height == picture->height &&
           now->mask.bits == picture->mask.bits && bits(now->color) == bits(picture->color);
}

ShellCalls shellCallsPerCountedAlert(int windows)
{
    constexpr int kRounds = 10;
    AttachedPlugin plugin;
    plugin.host.setShowCount(true);
    TabItem fresh = alertedTabs(plugin, windows, 3);
    HostEvent alert = plugin.event(hostevents::name(hostevents::TabAlert), &fresh);
    HostEvent read = plugin.event(hostevents::name(hostevents::TabActivatedByUser), &fresh);
    ShellCalls figures;
    int alertCalls = 0, readingCalls = 0;
    auto play = [&](HostEvent& event, int* calls) {
        std::map<HWND, std::pair<std::optional<winsim::IconImage>, std::optional<std::wstring>>> before;
        for (HWND window : winsim::windows())
            before[window] = {winsim::overlay(window), winsim::overlayDescription(window)};
        winsim::clearCalls();
        plugin.handler->handleEvent(event);
        std::set<HWND> told;
        for (const winsim::Call& call : winsim::calls()) {
            if (call.function != "SetOverlayIcon")
                continue;
            ++*calls;
            ++figures.calls;
            const HWND window = reinterpret_cast<HWND>(call.args.at(0));
            // A second call on one window in one event, or one that left the
            // window as it was, changed nothing the user sees.
            if (!told.insert(window).second ||
                sameOverlay(window, before[window].first, before[window].second))
                ++figures.changedNothing;
        }
    };
    for (int round = 0; round < kRounds; ++round) {
        play(alert, &alertCalls);
        play(read, &readingCalls);
    }
    plugin.host.setShowCount(false);
    figures.perAlert = double(alertCalls) / kRounds;
    figures.perReading = double(readingCalls) / kRounds;
    return figures;
}

constexpr int kRepetitions = 9;
// Repeated, reported as mean, median and spread; the ratios use the medians.
void repeated(benchmark::internal::Benchmark* b)
{
    b->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
}
void repeatedInMicroseconds(benchmark::internal::Benchmark* b)
{
    repeated(b);
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(alertEndToEnd)->Apply(repeated);
BENCHMARK(alertEndToEndCounted)->Apply(repeated);
BENCHMARK(alertFloorKept)->Apply(repeated);
BENCHMARK(alertFloorHostIconAsked)->Apply(repeated);
BENCHMARK(alertHonestFloorMadeAnew)->Apply(repeated);
// Each iteration attaches afresh: a fixed count keeps the run short.
BENCHMARK(badgeAfterDpiChange)->UseManualTime()->Iterations(2000)->Apply(repeated);
BENCHMARK(floorNativeCallsOnly)->Apply(repeated);
BENCHMARK(alertPartIconConversion)->Apply(repeated);
BENCHMARK(alertPartDescription)->Apply(repeated);
BENCHMARK(alertPartHostPicture)->Apply(repeated);
BENCHMARK(alertPartSizing)->Apply(repeated);
BENCHMARK(activationOfUnalertedTab)->Apply(repeated);
BENCHMARK(clearRequestOnly)->Apply(repeated);
BENCHMARK(unknownEventId)->Apply(repeated);
BENCHMARK(newTabAlertAndReadWithPending)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Apply(repeated);
// The growth table: 1, 100 and 10,000 tabs on 1, 2 and 3 windows, plain and
// counted; and 3 and 3,000 tabs on 3 windows, 3 on 1, counted.
BENCHMARK(alertAndRead)
    ->ArgsProduct({{0, 1}, {1, 2, 3}, {1, 100, 10000}})
    ->Args({1, 1, 3})
    ->Args({1, 3, 3})
    ->Args({1, 3, 3000})
    ->Apply(repeated);
BENCHMARK(repeatedAlertWithTabs)->ArgsProduct({{0, 1}, {1, 5, 12}})->Apply(repeated);
BENCHMARK(alertWithFreshHostIcon)->Apply(repeated);
BENCHMARK(alertWhoseIconIsMade)->Apply(repeated);
BENCHMARK(nativeMessageWithoutFilter)->Apply(repeated);
BENCHMARK(nativeMessageThroughDokksFilter)->Apply(repeated);
BENCHMARK(loadAndAttachDokk)->Apply(repeatedInMicroseconds);
BENCHMARK(loadPartLinking)->Apply(repeatedInMicroseconds);
BENCHMARK(loadPartInstance)->Apply(repeatedInMicroseconds);
BENCHMARK(loadPartLogo)->Apply(repeatedInMicroseconds);
BENCHMARK(loadPartAttachAndDetach)->Apply(repeatedInMicroseconds);
BENCHMARK(loadTrivialPlugin)->Apply(repeatedInMicroseconds);

// The benchmarks counted in instructions too: the two sides of every ratio
// held to a goal, and a few beside them. Each is run under callgrind at n and
// at 2n iterations after a run to warm it; the difference over n is what one
// iteration costs, without its setup.
struct CountedFigure
{
    const char* name; // as the timed run names it
    void (*run)(benchmark::State&);
    std::vector<std::int64_t> args;
};

const std::vector<CountedFigure>& countedFigures()
{
    static const std::vector<CountedFigure> figures = {
        {"alertEndToEnd", alertEndToEnd, {}},
        {"alertEndToEndCounted", alertEndToEndCounted, {}},
        {"alertFloorKept", alertFloorKept, {}},
        {"alertFloorHostIconAsked", alertFloorHostIconAsked, {}},
        {"newTabAlertAndReadWithPending/1", newTabAlertAndReadWithPending, {1}},
        {"newTabAlertAndReadWithPending/1000", newTabAlertAndReadWithPending, {1000}},
        {"alertAndRead/1/1/3", alertAndRead, {1, 1, 3}},
        {"alertAndRead/1/3/3", alertAndRead, {1, 3, 3}},
        {"alertAndRead/1/3/3000", alertAndRead, {1, 3, 3000}},
        {"repeatedAlertWithTabs/0/1", repeatedAlertWithTabs, {0, 1}},
        {"repeatedAlertWithTabs/1/1", repeatedAlertWithTabs, {1, 1}},
        {"repeatedAlertWithTabs/0/5", repeatedAlertWithTabs, {0, 5}},
        {"repeatedAlertWithTabs/1/5", repeatedAlertWithTabs, {1, 5}},
        {"repeatedAlertWithTabs/0/12", repeatedAlertWithTabs, {0, 12}},
        {"repeatedAlertWithTabs/1/12", repeatedAlertWithTabs, {1, 12}},
        {"alertWithFreshHostIcon", alertWithFreshHostIcon, {}},
        {"alertWhoseIconIsMade", alertWhoseIconIsMade, {}},
        {"activationOfUnalertedTab", activationOfUnalertedTab, {}},
        {"alertPartHostPicture", alertPartHostPicture, {}},
        {"nativeMessageWithoutFilter", nativeMessageWithoutFilter, {}},
        {"nativeMessageThroughDokksFilter", nativeMessageThroughDokksFilter, {}},
    };
    return figures;
}

std::string countedName(const std::string& figure, std::int64_t iterations)
{
    return figure + "@" + std::to_string(iterations);
}

// In the process under callgrind: each figure named, warmed, then counted.
void registerCounted(const std::vector<std::string>& names, std::int64_t iterations)
{
    for (const std::string& name : names)
        for (const CountedFigure& figure : countedFigures()) {
            if (name != figure.name)
                continue;
            auto add = [&](std::int64_t n, bool counted) {
                const std::string label = countedName(figure.name, n);
                auto* run = figure.run;
                auto* b = benchmark::RegisterBenchmark(("counted:" + label).c_str(),
                                                       [run, label, counted](benchmark::State& state) {
                                                           if (counted)
                                                               instructioncount::countBegin();
                                                           run(state);
                                                           if (counted)
                                                               instructioncount::countEnd(label);
                                                       });
                if (!figure.args.empty())
                    b->Args(figure.args);
                b->Iterations(n);
            };
            add(iterations, false);
            add(iterations, true);
            add(2 * iterations, true);
        }
}

class QuietReporter : public benchmark::BenchmarkReporter
{
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>&) override {}
};

// Keeps each result's time per iteration so that the ratios can be printed
// after the run, from figures of the same run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Medians where there were repetitions, else the one figure.
        for (const Run& run : runs) {
            const double ns = run.GetAdjustedRealTime() * unitToNanoseconds(run.time_unit);
            const std::string name =
                run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                nanoseconds[name] = ns;
                for (const auto& counter : run.counters)
                    counters[name + ":" + counter.first] = counter.second.value;
            } else if (run.run_type == Run::RT_Iteration) {
                nanoseconds.emplace(name, ns);
                for (const auto& counter : run.counters)
                    counters.emplace(name + ":" + counter.first, counter.second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double figure(const char* name) const
    {
        auto found = nanoseconds.find(name);
        return found == nanoseconds.end() ? -1 : found->second;
    }

    double instructionsOf(const char* name) const
    {
        auto found = instructions.find(name);
        return found == instructions.end() ? -1 : found->second;
    }

    // The counted figures that ran timed, counted again under callgrind:
    // the instructions per iteration of each.
    void countInstructions(const QString& program, std::int64_t iterations)
    {
        QStringList arguments{QStringLiteral("--count-instructions"), QString::number(iterations)};
        for (const CountedFigure& counted : countedFigures())
            if (figure(counted.name) >= 0)
                arguments << QString::fromLatin1(counted.name);
        if (arguments.size() == 2)
            return;
        const auto counts = instructioncount::run(program, arguments, &whyNotCounted);
        if (!counts)
            return;
        for (const CountedFigure& counted : countedFigures()) {
            const auto once = counts->find(countedName(counted.name, iterations)),
                       twice = counts->find(countedName(counted.name, 2 * iterations));
            if (once != counts->end() && twice != counts->end())
                instructions[counted.name] =
                    (twice->second.front() - once->second.front()) / double(iterations);
        }
        countedIterations = iterations;
    }

    void printRatios() const
    {
        // A ratio by time and by instructions, with a note, or with the goal
        // it is held to and whether this run met it: by instructions where
        // they were counted, which the machine's load does not move.
        auto line = [&](const char* what, const char* a, const char* b, const char* goal) {
            const double x = figure(a), y = figure(b), ix = instructionsOf(a), iy = instructionsOf(b);
            if (x < 0 || y <= 0)
                return;
            if (ix > 0 && iy > 0)
                std::printf("  %-58s %7.2f %7.2f%s%s\n", what, x / y, ix / iy, *goal ? "   " : "", goal);
            else
                std::printf("  %-58s %7.2f %7s%s%s\n", what, x / y, "-", *goal ? "   " : "", goal);
        };
        auto ratioNoted = [&](const char* what, const char* a, const char* b, const char* note) {
            line(what, a, b, note);
        };
        auto ratio = [&](const char* what, const char* a, const char* b, double atMost) {
            const double x = figure(a), y = figure(b), ix = instructionsOf(a), iy = instructionsOf(b);
            if (x < 0 || y <= 0)
                return;
            const bool byTime = x / y <= atMost;
            std::string verdict;
            if (ix > 0 && iy > 0) {
                const bool byCount = ix / iy <= atMost;
                verdict = byCount ? "met" : "missed";
                if (byTime != byCount)
                    verdict += byTime ? " (by time: met)" : " (by time: missed)";
            } else {
                verdict = std::string(byTime ? "met" : "missed") + " (by time: no instructions counted)";
            }
            char goal[160];
            std::snprintf(goal, sizeof goal, "goal: at most %.2f: %s", atMost, verdict.c_str());
            line(what, a, b, goal);
        };
        auto absolute = [&](const char* what, const char* name, const char* goal) {
            const double x = figure(name), i = instructionsOf(name);
            if (x < 0)
                return;
            if (i > 0)
                std::printf("  %-56s %8.1f ns %8.0f instructions  %s\n", what, x, i, goal);
            else
                std::printf("  %-56s %8.1f ns  %s\n", what, x, goal);
        };
        auto share = [&](const char* what, const char* part, const char* whole) {
            const double x = figure(part), y = figure(whole);
            if (x >= 0 && y > 0)
                std::printf("  %-56s %8.0f ns  %3.0f %%\n", what, x, 100 * x / y);
        };
        std::printf("\nRatios from this run: by time (medians of %d repetitions) and by instructions\n",
                    kRepetitions);
        if (instructions.empty())
            std::printf("(none counted: %s); a goal is judged by time:\n", qPrintable(whyNotCounted));
        else
            std::printf("(callgrind, per iteration, from %lld and %lld iterations); a goal is judged by\n"
                        "instructions, which the machine's load does not move:\n",
                        static_cast<long long>(countedIterations),
                        static_cast<long long>(2 * countedIterations));
        std::printf("  %-58s %7s %7s\n", "", "time", "instr.");
        ratio("repeated alert / its honest floor (the host's icon asked)", "alertEndToEnd",
              "alertFloorHostIconAsked", 1.15);
        ratioNoted("repeated alert / the shell's call alone", "alertEndToEnd", "alertFloorKept",
                   "(mostly the simulation's bookkeeping)");
        ratioNoted("repeated alert / the floor of an icon made anew", "alertEndToEnd",
                   "alertHonestFloorMadeAnew", "");
        ratioNoted("badge after a DPI change / the floor made anew", "badgeAfterDpiChange",
                   "alertHonestFloorMadeAnew", "(it makes one icon)");
        ratio("alert with the count shown / without", "alertEndToEndCounted", "alertEndToEnd", 1.5);
        ratio("alert and its reading, 1,000 tabs pending / 1", "newTabAlertAndReadWithPending/1000",
              "newTabAlertAndReadWithPending/1", 1.2);
        ratioNoted("load and attach / load a trivial Qt plugin", "loadAndAttachDokk", "loadTrivialPlugin",
                   "");
        ratio("counted alert and read, 3 windows: 3000 tabs / 3", "alertAndRead/1/3/3000",
              "alertAndRead/1/3/3", 1.5);
        ratioNoted("  3 windows / 1 window, 3 tabs", "alertAndRead/1/3/3", "alertAndRead/1/1/3",
                   "");
        for (const char* tabs : {"1", "5", "12"}) {
            const std::string what = std::string("repeated alert, counted / plain, ") + tabs + " tab(s)";
            const std::string counted = std::string("repeatedAlertWithTabs/1/") + tabs;
            const std::string plain = std::string("repeatedAlertWithTabs/0/") + tabs;
            ratio(what.c_str(), counted.c_str(), plain.c_str(), 1.2);
        }
        ratioNoted("fresh host icon of the same picture / icon made", "alertWithFreshHostIcon",
                   "alertWhoseIconIsMade", "");
        ratioNoted("native message through dokk's filter / no filter", "nativeMessageThroughDokksFilter",
                   "nativeMessageWithoutFilter", "");
        const auto made = counters.find("alertWithFreshHostIcon:icons_made_per_alert");
        if (made != counters.end())
            std::printf("  %-56s %8.3f     goal: 0: %s\n", "native icons made per alert, fresh host icon",
                        made->second, made->second == 0 ? "met" : "missed");
        if (figure("alertAndRead/1/1/3") >= 0) {
            // Counted from what the simulated Windows recorded, not from dokk.
            std::printf(
                "Shell calls (SetOverlayIcon) per counted alert of a new tab and per its reading,\n"
                "buttons combined, 3 tabs alerted before; each call a change of what its window shows:\n");
            for (int windows = 1; windows <= 3; ++windows) {
                const ShellCalls calls = shellCallsPerCountedAlert(windows);
                std::printf("  %d window%s  %5.2f per alert  %5.2f per reading  ", windows,
                            windows > 1 ? "s" : " ", calls.perAlert, calls.perReading);
                if (calls.changedNothing == 0)
                    std::printf("each a change: yes\n");
                else
                    std::printf("each a change: no, %d of %d changed nothing\n", calls.changedNothing,
                                calls.calls);
            }
        }
        std::printf("An alert and its reading (ns), buttons combined; tabs alerted by windows:\n");
        std::printf("  %-8s %-7s %10s %10s %10s\n", "", "tabs", "1 window", "2 windows", "3 windows");
        for (const char* form : {"0", "1"})
            for (const char* tabs : {"1", "100", "10000"}) {
                std::printf("  %-8s %-7s", *form == '1' ? "counted" : "plain", tabs);
                for (const char* windows : {"1", "2", "3"}) {
                    const std::string name = std::string("alertAndRead/") + form + "/" + windows + "/" + tabs;
                    std::printf(" %10.0f", figure(name.c_str()));
                }
                std::printf("\n");
            }
        std::printf("Absolute, on this machine (instructions per iteration where counted):\n");
        absolute("an alert end to end", "alertEndToEnd", "");
        absolute("its honest floor (the host's icon asked)", "alertFloorHostIconAsked", "");
        absolute("the shell's call alone", "alertFloorKept", "");
        absolute("the floor of an icon made anew", "alertHonestFloorMadeAnew", "");
        absolute("the badge drawn again after a DPI change", "badgeAfterDpiChange", "");
        absolute("activation of a tab never alerted, 1,000 pending", "activationOfUnalertedTab",
                 figure("activationOfUnalertedTab") <= 100 ? "goal: at most 100 ns: met"
                                                           : "goal: at most 100 ns: missed");
        absolute("  a clear request alone, in Windows", "clearRequestOnly", "");
        absolute("an event of no subscription", "unknownEventId", "");
        absolute("a native message through dokk's filter", "nativeMessageThroughDokksFilter", "");
        absolute("the same with no filter installed", "nativeMessageWithoutFilter", "");
        std::printf("Of a repeated alert:\n");
        share("the host's icon and its picture at the size", "alertPartHostPicture", "alertEndToEnd");
        std::printf("Beside a repeated alert, what it no longer pays (kept):\n");
        share("the text for screen readers, made anew", "alertPartDescription", "alertEndToEnd");
        share("the sizing calls, asked once a window", "alertPartSizing", "alertEndToEnd");
        std::printf("Of a badge that makes its icon (after a DPI change):\n");
        share("the icon and its conversion", "alertPartIconConversion", "badgeAfterDpiChange");
        share("the native calls alone (floor's)", "floorNativeCallsOnly", "badgeAfterDpiChange");
        std::printf("Of loading and attaching:\n");
        share("dynamic linking", "loadPartLinking", "loadAndAttachDokk");
        share("linking, metadata check, plugin object", "loadPartInstance", "loadAndAttachDokk");
        absolute("the logo, at the host's first request", "loadPartLogo", "(not part of attach)");
        share("attach and detach's own work", "loadPartAttachAndDetach", "loadAndAttachDokk");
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
    std::map<std::string, double> counters;     // "benchmark:counter", medians
    std::map<std::string, double> instructions; // per iteration
    std::int64_t countedIterations = 0;
    QString whyNotCounted = QStringLiteral("not asked");
};

// Iterations of each counted figure under callgrind: n and 2n.
std::int64_t countedIterationsWanted()
{
    const QByteArray text = qgetenv("DOKK_BENCH_COUNTED");
    return text.isEmpty() ? 4096 : text.toLongLong();
}

} // namespace

// Usage: bench_dokk [Google Benchmark's options]; run again under callgrind
// by itself as bench_dokk --count-instructions N FIGURE...
// DOKK_BENCH_COUNTED sets N (4096; 0 counts nothing).
int main(int argc, char** argv)
{
    silencePluginWarnings();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const PrivateRuntimeFolder runtimeFolder; // the run under callgrind shares it
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    std::vector<char*> arguments(argv, argv + argc);
    if (argc > 2 && std::strcmp(argv[1], "--count-instructions") == 0) {
        registerCounted(std::vector<std::string>(argv + 3, argv + argc), std::atoll(argv[2]));
        char filter[] = "--benchmark_filter=^counted:";
        char* counting[] = {argv[0], filter};
        int countingArgc = 2;
        benchmark::Initialize(&countingArgc, counting);
        QuietReporter quiet;
        benchmark::RunSpecifiedBenchmarks(&quiet);
        benchmark::Shutdown();
        return 0;
    }
    // Repetitions of all benchmarks interleaved at random, so that a slow
    // spell of a shared machine spreads over all of them, not one.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int benchmarkArgc = static_cast<int>(arguments.size());
    benchmark::Initialize(&benchmarkArgc, arguments.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (const std::int64_t iterations = countedIterationsWanted(); iterations > 0)
        reporter.countInstructions(QCoreApplication::applicationFilePath(), iterations);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
