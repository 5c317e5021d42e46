// The first load and attach of dokk in a fresh process, as a messenger starts
// with it, against the first load of the smallest Qt plugin. Each figure is a
// process of its own (this program again, with --child), so nothing is warm:
// not the module's pages, not Qt's caches. Medians over rounds in which the
// two take turns going first.
// Usage: bench_first_load [--smoke]

#include <hostpluginsystem.h>
#include <plugininterface.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPluginLoader>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

using kavor_sdk_0_2::SimplePluginInterface;

namespace {

// One first load (and, for dokk, attach) in this process: its nanoseconds.
int child(const QString& which)
{
    HostPluginSystem system; // the host's, made before it loads any plugin
    const bool dokk = which == QLatin1String("dokk");
    QPluginLoader loader(QStringLiteral("%1").arg(dokk ? QLatin1String(DOKK_BENCH_PLUGIN)
                                                       : QLatin1String(DOKK_BENCH_TRIVIAL_PLUGIN)));
    loader.setLoadHints(QLibrary::LoadHints());
    QElapsedTimer timer;
    timer.start();
    QObject* instance = loader.instance();
    bool attached = false;
    if (dokk)
        if (auto* plugin = qobject_cast<SimplePluginInterface*>(instance))
            attached = plugin->attach(&system);
    const qint64 spent = timer.nsecsElapsed();
    if (!instance || (dokk && !attached)) {
        std::fprintf(stderr, "cannot load%s %s\n", dokk ? " and attach" : "", qPrintable(loader.fileName()));
        return 1;
    }
    if (dokk)
        qobject_cast<SimplePluginInterface*>(instance)->detach();
    std::printf("%lld\n", static_cast<long long>(spent));
    delete instance;
    loader.unload();
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool runChild(const QString& which, std::vector<double>* into)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), which});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return false;
    bool ok = false;
    const double ns = process.readAllStandardOutput().trimmed().toDouble(&ok);
    if (ok)
        into->push_back(ns);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("--child"))
        return child(arguments.value(2));

    const int rounds = arguments.contains(QStringLiteral("--smoke")) ? 3 : 21;
    std::vector<double> dokk, trivial;
    for (int round = 0; round < rounds; ++round) {
        const bool dokkFirst = round % 2 == 0;
        if (!runChild(dokkFirst ? QStringLiteral("dokk") : QStringLiteral("trivial"),
                      dokkFirst ? &dokk : &trivial) ||
            !runChild(dokkFirst ? QStringLiteral("trivial") : QStringLiteral("dokk"),
                      dokkFirst ? &trivial : &dokk)) {
            std::fprintf(stderr, "error: a fresh process failed\n");
            return 1;
        }
    }
    const double d = median(dokk), t = median(trivial);
    std::printf("First load in a fresh process, medians of %d:\n", rounds);
    std::printf("  dokk, loaded and attached            %9.1f us\n", d / 1000);
    std::printf("  a trivial Qt plugin, loaded          %9.1f us\n", t / 1000);
    std::printf("  dokk / trivial                       %9.2f    goal: at most 2.5\n", d / t);
    return 0;
}
