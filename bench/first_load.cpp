// SPDX-License-Identifier: MIT

// The first load and attach of dokk in a fresh process, as a messenger starts
// with it, against the first load of the smallest Qt plugin, and of the same
// plugin linking what dokk links. Each figure is a process of its own (this
// program again, with --child), so nothing is warm: not the module's pages,
// not Qt's caches; but what a running messenger has loaded before it loads
// its plugins is loaded (Qt, the platform libraries, the application).
// Medians over rounds in which the order rotates. Then the same first loads
// counted in instructions, each in a fresh process under callgrind, which
// the machine's load does not move: the goal is judged by them.
// Usage: bench_first_load [--smoke]

#include "bench/instructioncount.h"

#include "host/hostpluginsystem.h"
#include "host/runtimefolder.h"
#include "platform/winsim.h"
#include "sdk/eventnames.h"
#include "sdk/hostevent.h"
#include "sdk/plugininterface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QPluginLoader>
#include <QProcess>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <vector>

using kavor_sdk_0_2::SimplePluginInterface;
using kavor_sdk_0_2::TabItem;

namespace {

const std::map<QString, const char*> kPlugins = {
    {QStringLiteral("dokk"), DOKK_BENCH_PLUGIN},
    {QStringLiteral("trivial"), DOKK_BENCH_TRIVIAL_PLUGIN},
    {QStringLiteral("trivial-linked"), DOKK_BENCH_TRIVIAL_LINKED_PLUGIN},
};

// What one fresh process measures: the first load (and, for dokk, attach),
// and for dokk its parts, the host's first request for its icon and the
// first alert, which reads the count option. Nanoseconds, in this order.
struct Figures
{
    std::vector<double> total, load, attach, icon, firstAlert;
};

// One first load (and, for dokk, attach) in this process, as a real host has
// it: Qt Core, Gui and Widgets and the platform libraries loaded (here the
// simulated Windows, which stands for the system's own user32 and ole32,
// loaded in every Windows process), the application made and its platform
// plugin loaded, before the host loads any plugin.
int child(const QString& which)
{
    winsim::reset();         // the simulated Windows loaded, as Windows' own are
    HostPluginSystem system; // the host's, made before it loads any plugin
    QWidget chats;           // a window of the host's, for the first alert
    const bool dokk = which == QLatin1String("dokk");
    QPluginLoader loader(QString::fromLocal8Bit(kPlugins.at(which)));
    loader.setLoadHints(QLibrary::LoadHints());
    QElapsedTimer timer;
    if (instructioncount::counting())
        instructioncount::countBegin();
    timer.start();
    QObject* instance = loader.instance();
    const qint64 loaded = timer.nsecsElapsed();
    auto* plugin = dokk ? qobject_cast<SimplePluginInterface*>(instance) : nullptr;
    const bool attached = plugin && plugin->attach(&system);
    const qint64 spent = timer.nsecsElapsed();
    if (instructioncount::counting())
        instructioncount::countEnd("first load");
    if (!instance || (dokk && !attached)) {
        std::fprintf(stderr, "cannot load%s %s\n", dokk ? " and attach" : "", qPrintable(loader.fileName()));
        return 1;
    }
    qint64 icon = 0, firstAlert = 0;
    if (plugin) {
        timer.start();
        const bool drawn = !plugin->pluginIcon()->pixmap(32, 32).isNull();
        icon = timer.nsecsElapsed();
        system.raise(QString::fromLatin1(hostevents::name(hostevents::ChatsWindowCreated)), {&chats});
        TabItem item;
        item.itemType = TabItem::ChatItem;
        item.text1 = QStringLiteral("alice@example.org");
        timer.start();
        system.raise(QString::fromLatin1(hostevents::name(hostevents::TabAlert)), {&item});
        firstAlert = timer.nsecsElapsed();
        plugin->detach();
        if (!drawn)
            return 1;
    }
    std::printf("%lld %lld %lld %lld %lld\n", static_cast<long long>(spent), static_cast<long long>(loaded),
                static_cast<long long>(spent - loaded), static_cast<long long>(icon),
                static_cast<long long>(firstAlert));
    delete instance;
    loader.unload();
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool runChild(const QString& which, Figures* figures)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), which});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return false;
    const QList<QByteArray> read = process.readAllStandardOutput().trimmed().split(' ');
    std::vector<double>* into[] = {&figures->total, &figures->load, &figures->attach, &figures->icon,
                                   &figures->firstAlert};
    if (read.size() != int(std::size(into)))
        return false;
    for (int i = 0; i < read.size(); ++i)
        into[i]->push_back(read.at(i).toDouble());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const PrivateRuntimeFolder runtimeFolder; // the children share it
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("--child"))
        return kPlugins.count(arguments.value(2)) ? child(arguments.value(2)) : 2;

    const int rounds = arguments.contains(QStringLiteral("--smoke")) ? 3 : 21;
    const QStringList kinds{QStringLiteral("dokk"), QStringLiteral("trivial"),
                            QStringLiteral("trivial-linked")};
    std::map<QString, Figures> figures;
    for (int round = 0; round < rounds; ++round)
        for (int i = 0; i < kinds.size(); ++i) {
            const QString& kind = kinds.at((round + i) % kinds.size());
            if (!runChild(kind, &figures[kind])) {
                std::fprintf(stderr, "error: a fresh process for %s failed\n", qPrintable(kind));
                return 1;
            }
        }
    // The same in instructions: one process each under callgrind (three in
    // a full run; they differ only by where the system maps the modules).
    std::map<QString, std::vector<double>> instructions;
    QString whyNot;
    for (int round = 0; round < (rounds > 3 ? 3 : 1) && whyNot.isEmpty(); ++round)
        for (const QString& kind : kinds) {
            const auto counted = instructioncount::run(QCoreApplication::applicationFilePath(),
                                                       {QStringLiteral("--child"), kind}, &whyNot);
            if (!counted || !counted->count("first load"))
                break;
            instructions[kind].push_back(counted->at("first load").front());
        }
    const bool byInstructions = whyNot.isEmpty() && int(instructions.size()) == kinds.size();

    const Figures& dokk = figures["dokk"];
    const double d = median(dokk.total), t = median(figures["trivial"].total),
                 l = median(figures["trivial-linked"].total);
    std::printf("First load in a fresh process that has Qt and the platform libraries loaded and its\n"
                "application made, as a messenger has, medians of %d:\n",
                rounds);
    std::printf("  dokk, loaded and attached            %9.1f us\n", d / 1000);
    std::printf("    of which loading (the plugin object) %7.1f us\n", median(dokk.load) / 1000);
    std::printf("    of which attach                    %9.1f us\n", median(dokk.attach) / 1000);
    std::printf("  a trivial Qt plugin, loaded          %9.1f us\n", t / 1000);
    std::printf("  the trivial plugin with a settings page's classes (a QWidget subclass, a native\n"
                "  event filter installed), linking what dokk links %9.1f us\n",
                l / 1000);
    std::printf("  dokk / trivial                       %9.2f\n", d / t);
    std::printf("  dokk / trivial with a page, by time  %9.2f\n", d / l);
    if (byInstructions) {
        const double di = median(instructions["dokk"]), ti = median(instructions["trivial"]),
                     li = median(instructions["trivial-linked"]);
        std::printf("In instructions (callgrind, a fresh process each, median of %zu):\n",
                    instructions["dokk"].size());
        std::printf("  dokk, loaded and attached %12.0f; the trivial plugin %.0f; with a page %.0f\n", di, ti,
                    li);
        std::printf("  dokk / trivial with a page           %9.2f    goal: at most 1.3: %s%s\n", di / li,
                    di / li <= 1.3 ? "met" : "missed",
                    (di / li <= 1.3) == (d / l <= 1.3) ? ""
                    : d / l <= 1.3                     ? " (by time: met)"
                                                       : " (by time: missed)");
    } else {
        std::printf("  (no instructions counted: %s)\n", qPrintable(whyNot));
        std::printf("  dokk / trivial with a page           %9.2f    goal: at most 1.3: %s (by time)\n",
                    d / l, d / l <= 1.3 ? "met" : "missed");
    }
    std::printf("  the host's first request of dokk's icon %6.1f us (the logo decoded)\n",
                median(dokk.icon) / 1000);
    std::printf("  the first alert (the count option read, dokk's catalogue made) %5.1f us\n",
                median(dokk.firstAlert) / 1000);
    return 0;
}
