// SPDX-License-Identifier: MIT

// The first load and attach of the dokk.dll users get (the stripped one from
// the zip) on a real Win32 (here: Wine), each in a fresh process, against the
// first load of the smallest Qt plugin and of the same plugin with what a
// plugin with a settings page carries (a QWidget subclass, a native event
// filter installed), linking what dokk links. A process has Qt, its platform
// plugin, the application and COM before it loads a plugin, as a messenger
// has. dokk is measured twice: in a process whose first shell object is the
// one dokk's attach makes (the first CoCreateInstance(CLSID_TaskbarList) in a
// process loads the shell's libraries, which under Wine costs about 10 ms),
// and in one that made and released one before loading dokk, as a host that
// uses the taskbar itself has. Medians over rounds in which the order rotates.
// Usage: bench_first_load_windows.exe DOKK.dll TRIVIAL.dll TRIVIAL-LINKED.dll [ROUNDS]

#include "host/hostpluginsystem.h"
#include "platform/win32.h"
#include "sdk/plugininterface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPluginLoader>
#include <QProcess>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using kavor_sdk_0_2::SimplePluginInterface;

namespace {

// The shell's taskbar object made and released: what the first one costs.
qint64 makeShellObject()
{
    QElapsedTimer timer;
    timer.start();
    ITaskbarList3* taskbar = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&taskbar))) ||
        !taskbar)
        return -1;
    taskbar->Release();
    return timer.nsecsElapsed();
}

// One first load (and, for dokk, attach) in this process; prints the
// nanoseconds spent in all, in loading, in attach, and in the shell object
// made before (0 where none was).
int child(const QString& which, const QString& path)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); // as the host has done
    HostPluginSystem system;                           // the host's, made before it loads any plugin
    QWidget window;                                    // a window of the host's, shown
    window.show();
    QCoreApplication::processEvents();
    const bool dokk = which.startsWith(QLatin1String("dokk"));
    qint64 shell = 0;
    if (which == QLatin1String("dokk-after-shell") && (shell = makeShellObject()) < 0) {
        std::fprintf(stderr, "cannot make the shell's taskbar object\n");
        return 1;
    }
    QPluginLoader loader(path);
    loader.setLoadHints(QLibrary::LoadHints());
    QElapsedTimer timer;
    timer.start();
    QObject* instance = loader.instance();
    const qint64 loaded = timer.nsecsElapsed();
    auto* plugin = dokk ? qobject_cast<SimplePluginInterface*>(instance) : nullptr;
    const bool attached = plugin && plugin->attach(&system);
    const qint64 spent = timer.nsecsElapsed();
    if (!instance || (dokk && !attached)) {
        std::fprintf(stderr, "cannot load%s %s: %s\n", dokk ? " and attach" : "", qPrintable(path),
                     qPrintable(loader.errorString()));
        return 1;
    }
    if (plugin)
        plugin->detach();
    std::printf("%lld %lld %lld %lld\n", static_cast<long long>(spent), static_cast<long long>(loaded),
                static_cast<long long>(spent - loaded), static_cast<long long>(shell));
    std::fflush(stdout);
    return 0;
}

struct Figures
{
    std::vector<double> total, load, attach, shell;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

bool runChild(const QString& which, const QString& path, Figures* figures)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), which, path});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return false;
    const QList<QByteArray> read = process.readAllStandardOutput().trimmed().split(' ');
    if (read.size() != 4)
        return false;
    std::vector<double>* into[] = {&figures->total, &figures->load, &figures->attach, &figures->shell};
    for (int i = 0; i < read.size(); ++i)
        into[i]->push_back(read.at(i).toDouble());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("--child") && arguments.size() == 4)
        return child(arguments.at(2), arguments.at(3));
    if (arguments.size() < 4) {
        std::fprintf(stderr,
                     "usage: bench_first_load_windows DOKK.dll TRIVIAL.dll TRIVIAL-LINKED.dll [ROUNDS]\n");
        return 2;
    }
    const int rounds = arguments.size() > 4 ? std::max(1, arguments.at(4).toInt()) : 21;
    const std::vector<std::pair<QString, QString>> kinds{
        {QStringLiteral("dokk"), arguments.at(1)},
        {QStringLiteral("dokk-after-shell"), arguments.at(1)},
        {QStringLiteral("trivial"), arguments.at(2)},
        {QStringLiteral("trivial-linked"), arguments.at(3)},
    };
    std::map<QString, Figures> figures;
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const auto& kind = kinds.at((std::size_t(round) + i) % kinds.size());
            if (!runChild(kind.first, kind.second, &figures[kind.first])) {
                std::fprintf(stderr, "error: a fresh process for %s failed\n", qPrintable(kind.first));
                return 1;
            }
        }
    const Figures &cold = figures["dokk"], &warm = figures["dokk-after-shell"];
    const double d = median(cold.total), w = median(warm.total), t = median(figures["trivial"].total),
                 l = median(figures["trivial-linked"].total);
    std::printf("First load under Wine in a fresh process that has Qt, its application and COM,\n"
                "as a messenger has, medians of %d:\n",
                rounds);
    std::printf("  dokk (the packaged dll), loaded and attached %9.1f us\n", d / 1000);
    std::printf("    of which loading (the plugin object)       %9.1f us\n", median(cold.load) / 1000);
    std::printf("    of which attach (the shell's first object) %9.1f us\n", median(cold.attach) / 1000);
    std::printf("  the same after the process made a shell object %7.1f us\n", w / 1000);
    std::printf("    of which loading (the plugin object)       %9.1f us\n", median(warm.load) / 1000);
    std::printf("    of which attach                            %9.1f us\n", median(warm.attach) / 1000);
    std::printf("  the shell's first object alone, made before  %9.1f us\n", median(warm.shell) / 1000);
    std::printf("  a trivial Qt plugin, loaded                  %9.1f us\n", t / 1000);
    std::printf("  the same with a settings page's classes      %9.1f us\n", l / 1000);
    std::printf(
        "  dokk / trivial with a page                   %9.2f    (the shell's first object in dokk's)\n",
        d / l);
    std::printf("  dokk after a shell object / trivial with a page %5.2f\n", w / l);
    return 0;
}
