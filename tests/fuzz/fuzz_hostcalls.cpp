// A libFuzzer target that plays its input on the real module as a host would,
// and as a faulty host might. The input is scenario text: every dokk-host
// command, plus what a careless host does (raw events with any id or argument,
// duplicated ids, settings page calls in any order, floods of tabs, very long
// texts, reloading the module). Lines that make no sense are skipped.
//
// After every line: no bitmap or icon is alive in the simulated Windows, and
// no call reached it with a handle that had been freed.

#include <eventhandler.h>
#include <hostevent.h>
#include <pluginhost.h>
#include <plugininterface.h>
#include <scenario.h>
#include <scenarioplayer.h>
#include <sim/winsim.h>

#include <hostevents.h>
#include <hostpluginsystem.h>

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

using kavor_sdk_0_2::EventHandler;

namespace {

constexpr int kEventCount = hostevents::Count;

QString eventNamed(int event)
{
    return QString::fromLatin1(hostevents::name(hostevents::Event(event)));
}

QString pluginPath()
{
    return QString::fromLocal8Bit(DOKK_FUZZ_PLUGIN);
}

// 0: no argument read (or, for the contact list, a handle that those rows
// ignore), 1: a window's widget, 2: a tab.
int argumentConvention(int event)
{
    switch (event) {
    case 1:
    case 3:
    case 5:
        return 1;
    case 7:
    case 8:
    case 9:
        return 2;
    default:
        return 0;
    }
}

int number(const QStringList& args, int index, int fallback = 0)
{
    bool ok = false;
    const int value = args.value(index).toInt(&ok, 0);
    return ok ? value : fallback;
}

class FaultyHost
{
public:
    // One host for the whole process, with the module loaded once; each input
    // starts it afresh.
    FaultyHost() : host(&system, true), player(host, sink, true)
    {
        QString error;
        if (!host.load(pluginPath(), &error))
            fail(error);
    }

    void startInput()
    {
        QString error;
        if (!host.restart(&error))
            fail(error);
        delete page.data();
        floodDone = false;
    }

    void endInput()
    {
        // The host closes: its plugin object goes, as at the end of a session.
        if (QObject* object = host.pluginObject())
            delete object;
        delete page.data();
    }

    void play(const QStringList& words)
    {
        ScenarioCommand command;
        command.verb = words.first();
        command.args = words.mid(1);
        command.text = words.join(QLatin1Char(' '));
        if (!faultyAction(command) && checkScenarioCommand(command).isEmpty()) {
            QString ignored, found;
            if (command.verb == QLatin1String("expect"))
                player.check(command, &ignored, &found);
            else
                player.perform(command, &ignored);
        }
    }

private:
    EventHandler* handler() const
    {
        QObject* object = host.pluginObject();
        return object ? static_cast<EventHandler*>(object->qt_metacast("EventHandler")) : nullptr;
    }

    // The argument that the event's convention asks for.
    QVector<void*> properArgument(int event, kavor_sdk_0_2::TabItem* item)
    {
        switch (event) {
        case 1:
        case 3:
        case 5:
            return {&window};
        case 7:
        case 8:
        case 9:
            return {item};
        case 10:
            return {reinterpret_cast<void*>(window.winId())};
        default:
            return {};
        }
    }

    bool faultyAction(const ScenarioCommand& command)
    {
        const QString& verb = command.verb;
        const QStringList& args = command.args;
        if (verb == QLatin1String("raw")) {
            // raw EVENT|ID none|null|proper: EVENT 0-10 uses that event's id,
            // anything else is taken as the id itself, with no or a null argument.
            EventHandler* target = handler();
            if (!target)
                return true;
            const int which = number(args, 0, -1);
            const QString mode = args.value(1);
            kavor_sdk_0_2::TabItem item;
            item.text1 = args.value(2, QStringLiteral("raw"));
            item.itemType = static_cast<quint8>(number(args, 3, 34));
            kavor_sdk_0_2::HostEvent event;
            if (which >= 0 && which < kEventCount) {
                event.id = host.system().eventId(eventNamed(which));
                if (mode == QLatin1String("proper"))
                    event.args = properArgument(which, &item);
            } else {
                event.id = static_cast<quint16>(which);
                if (subscribedId(event.id))
                    return true; // a known id needs its own kind of argument
            }
            if (mode == QLatin1String("null"))
                event.args = {nullptr};
            target->handleEvent(event);
            return true;
        }
        if (verb == QLatin1String("dupid")) {
            // Only events whose arguments follow one convention may share an id:
            // a plugin cannot tell a tab from a window behind an untyped pointer.
            const int from = number(args, 0), to = number(args, 1);
            if (from >= 0 && from < kEventCount && to >= 0 && to < kEventCount &&
                argumentConvention(from) == argumentConvention(to))
                host.system().assignId(eventNamed(to), host.system().eventId(eventNamed(from)));
            return true;
        }
        if (verb == QLatin1String("page")) {
            auto* plugin = host.pluginInterface();
            if (!plugin)
                return true;
            const QString what = args.value(0);
            if (what == QLatin1String("create"))
                page = plugin->createSettingsPage();
            else if (what == QLatin1String("destroy"))
                plugin->destroySettingsPage();
            else if (what == QLatin1String("store"))
                plugin->storeSettings();
            else if (what == QLatin1String("delete")) // the host's dialog takes the page with it
                delete page.data();
            else if (page && (what == QLatin1String("on") || what == QLatin1String("off")))
                if (auto* box = page->findChild<QCheckBox*>(QStringLiteral("showCLBox")))
                    box->setChecked(what == QLatin1String("on"));
            return true;
        }
        if (verb == QLatin1String("manytabs")) {
            // manytabs COUNT TYPE: COUNT distinct tabs alerted, then all read.
            // Once an input, so that a run stays short.
            if (floodDone)
                return true;
            floodDone = true;
            const int count = qBound(0, number(args, 0, 1000), 2000);
            quint8 type = 34;
            parseItemType(args.value(1, QStringLiteral("chat")), &type);
            for (int pass = 0; pass < 2; ++pass)
                for (int i = 0; i < count; ++i)
                    host.tabEvent(pass ? PluginHost::TabEvent::Closed : PluginHost::TabEvent::Alert, type,
                                  QStringLiteral("contact%1").arg(i), QStringLiteral("me"),
                                  QStringLiteral("net"));
            return true;
        }
        if (verb == QLatin1String("longtab")) {
            // longtab LENGTH TYPE: a tab whose texts are long and far from ASCII.
            // Counted with the floods: one of them an input.
            if (floodDone)
                return true;
            floodDone = true;
            const int length = qBound(0, number(args, 0, 10000), 100000);
            quint8 type = 34;
            parseItemType(args.value(1, QStringLiteral("chat")), &type);
            const QString text = QString(length, QChar(0x4e2d)) + QStringLiteral("%1\u00e9\U0001F600");
            host.tabEvent(PluginHost::TabEvent::Alert, type, text, text, QStringLiteral("%2"));
            host.tabEvent(PluginHost::TabEvent::Activated, type, text, text, QStringLiteral("%2"));
            return true;
        }
        if (verb == QLatin1String("reload")) {
            host.unload();
            QString error;
            host.load(pluginPath(), &error);
            return true;
        }
        return false;
    }

    bool subscribedId(quint16 id) const
    {
        for (const auto& subscription : host.system().subscriptions())
            if (subscription.id == id)
                return true;
        return false;
    }

    [[noreturn]] static void fail(const QString& error)
    {
        std::fprintf(stderr, "cannot load %s: %s\n", qPrintable(pluginPath()), qPrintable(error));
        std::abort();
    }

    // The host's plugin system lives as long as the process, as a real host's
    // does: the module's registry keeps pointing at it across inputs.
    HostPluginSystem system;
    PluginHost host;
    QString sinkText;
    QTextStream sink{&sinkText};
    ScenarioPlayer player;
    QWidget window; // what "proper" window arguments point at
    QPointer<QWidget> page;
    bool floodDone = false;
};

void requireNothingLeft(const QString& line)
{
    if (winsim::liveBitmaps() == 0 && winsim::liveIcons() == 0 && winsim::staleHandleUses() == 0)
        return;
    std::fprintf(stderr, "after \"%s\": %d bitmap(s) and %d icon(s) alive, %d use(s) of freed handles\n",
                 qPrintable(line), winsim::liveBitmaps(), winsim::liveIcons(), winsim::staleHandleUses());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: libFuzzer ends with exit(), after which Qt cannot tear
    // down widgets any more.
    static int qtArgc = 1;
    static QApplication* app = new QApplication(qtArgc, *argv);
    static QTemporaryDir settings;
    (void)app;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    (void)argc;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return -1;                            // keep single runs short; long texts come from longtab
    static FaultyHost* host = new FaultyHost; // lives until the process ends
    winsim::reset();
    host->startInput();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    int played = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QStringList words;
        if (!splitWords(line, &words) || words.isEmpty())
            continue;
        if (++played > 200)
            break;
        host->play(words);
        requireNothingLeft(line);
    }
    host->endInput();
    requireNothingLeft(QStringLiteral("the host's end"));
    return 0;
}
