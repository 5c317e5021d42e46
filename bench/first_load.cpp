// The first load and attach of dokk in a fresh process, as a messenger starts
// with it, against the first load of the smallest Qt plugin, and of the same
// plugin linking what dokk links. Each figure is a process of its own (this
// program again, with --child), so nothing is warm: not the module's pages,
// not Qt's caches. Medians over rounds in which the order rotates.
// Usage: bench_first_load [--smoke]

#include "host/hostpluginsystem.h"
#include "host/runtimefolder.h"
#include "sdk/plugininterface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QPluginLoader>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using kavor_sdk_0_2::SimplePluginInterface;

namespace {

const std::map<QString, const char*> kPlugins = {
    {QStringLiteral("dokk"), DOKK_BENCH_PLUGIN},
    {QStringLiteral("trivial"), DOKK_BENCH_TRIVIAL_PLUGIN},
    {QStringLiteral("trivial-linked"), DOKK_BENCH_TRIVIAL_LINKED_PLUGIN},
};

// One first load (and, for dokk, attach) in this process: its nanoseconds,
// and for dokk those of the host's first request for its icon.
int child(const QString& which)
{
    HostPluginSystem system; // the host's, made before it loads any plugin
    const bool dokk = which == QLatin1String("dokk");
    QPluginLoader loader(QString::fromLocal8Bit(kPlugins.at(which)));
    loader.setLoadHints(QLibrary::LoadHints());
    QElapsedTimer timer;
    timer.start();
    QObject* instance = loader.instance();
    auto* plugin = dokk ? qobject_cast<SimplePluginInterface*>(instance) : nullptr;
    const bool attached = plugin && plugin->attach(&system);
    const qint64 spent = timer.nsecsElapsed();
    if (!instance || (dokk && !attached)) {
        std::fprintf(stderr, "cannot load%s %s\n", dokk ? " and attach" : "", qPrintable(loader.fileName()));
        return 1;
    }
    qint64 icon = 0;
    if (plugin) {
        timer.start();
        const bool drawn = !plugin->pluginIcon()->pixmap(32, 32).isNull();
        icon = timer.nsecsElapsed();
        plugin->detach();
        if (!drawn)
            return 1;
    }
    std::printf("%lld %lld\n", static_cast<long long>(spent), static_cast<long long>(icon));
    delete instance;
    loader.unload();
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool runChild(const QString& which, std::vector<double>* load, std::vector<double>* icon)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), which});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return false;
    const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 2)
        return false;
    load->push_back(figures.at(0).toDouble());
    icon->push_back(figures.at(1).toDouble());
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
    std::map<QString, std::vector<double>> loads, icons;
    for (int round = 0; round < rounds; ++round)
        for (int i = 0; i < kinds.size(); ++i) {
            const QString& kind = kinds.at((round + i) % kinds.size());
            if (!runChild(kind, &loads[kind], &icons[kind])) {
                std::fprintf(stderr, "error: a fresh process for %s failed\n", qPrintable(kind));
                return 1;
            }
        }
    const double d = median(loads["dokk"]), t = median(loads["trivial"]), l = median(loads["trivial-linked"]);
    std::printf("First load in a fresh process, medians of %d:\n", rounds);
    std::printf("  dokk, loaded and attached            %9.1f us\n", d / 1000);
    std::printf("  a trivial Qt plugin, loaded          %9.1f us\n", t / 1000);
    std::printf("  the same, linking what dokk links    %9.1f us\n", l / 1000);
    std::printf("  dokk / trivial                       %9.2f    goal: at most 2.5\n", d / t);
    std::printf("  dokk / trivial linking the same      %9.2f\n", d / l);
    std::printf("  the host's first request of dokk's icon %6.1f us (the logo decoded)\n",
                median(icons["dokk"]) / 1000);
    return 0;
}
