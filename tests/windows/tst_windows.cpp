// SPDX-License-Identifier: MIT

// The real dokk.dll on a real Win32 (Wine): loaded with Qt's plugin loader and
// driven as kavor drives it, on real windows, against a recording taskbar
// registered under the shell's class id.

#include "tests/hostfixture.h"
#include "tests/picturecompare.h"
#include "tests/subscribedevents.h"
#include "tests/windows/nativeobjects.h"
#include "tests/windows/recorder.h"

#include "host/hostpluginsystem.h"
#include "platform/win32.h"
#include "sdk/hostevent.h"
#include "sdk/plugininterface.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPluginLoader>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QWidget>
#include <QtTest>

#include <cwchar>

using kavor_sdk_0_2::SimplePluginInterface;
using kavor_sdk_0_2::TabItem;

namespace {

struct Recorder
{
    RecorderCountFunction count = nullptr;
    RecorderCallFunction call = nullptr;
    RecorderResetFunction reset = nullptr;
    RecorderFailNextFunction failNext = nullptr;
    RecorderLiveObjectsFunction liveObjects = nullptr;

    QStringList functions() const
    {
        QStringList names;
        for (int i = 0; i < count(); ++i)
            names << QString::fromLatin1(call(i)->function);
        return names;
    }
    const RecordedCall* last(const char* function) const
    {
        for (int i = count() - 1; i >= 0; --i)
            if (qstrcmp(call(i)->function, function) == 0)
                return call(i);
        return nullptr;
    }
    // The last overlay set on this window, null when there is none.
    const RecordedCall* lastOverlayOn(HWND window) const
    {
        for (int i = count() - 1; i >= 0; --i)
            if (qstrcmp(call(i)->function, "SetOverlayIcon") == 0 && call(i)->window == window)
                return call(i);
        return nullptr;
    }
};

Recorder recorder;

template <typename Function> Function resolve(HMODULE module, const char* name)
{
    // Through void(*)(): the one cast between function types that says it means it.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

QString envPath(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// The overlay as the recording taskbar read it back at the call.
NativePicture pictureOf(const RecordedCall& call)
{
    const int width = call.iconWidth, height = call.iconHeight, rowBytes = (width + 15) / 16 * 2;
    // Nothing past the recorder's bound was kept: comparing it would compare
    // another call's bytes, or none.
    if (width > kRecordedSide || height > kRecordedSide)
        qFatal("the recording taskbar keeps pictures up to %d px; this overlay is %dx%d", kRecordedSide,
               width, height);
    NativePicture picture{QImage(width, height, QImage::Format_ARGB32),
                          QImage(width, height, QImage::Format_Mono)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            picture.colour.setPixel(x, y, call.colour[y * width + x]);
            picture.mask.setPixel(x, y, (call.mask[y * rowBytes + x / 8] >> (7 - x % 8)) & 1);
        }
    return picture;
}

// The DPI the suite's run set in the prefix (LogPixels), 96 unless it says.
UINT dpiSet()
{
    const QByteArray set = qgetenv("DOKK_EXPECT_DPI");
    return set.isEmpty() ? 96 : set.toUInt();
}

// The small-icon size, at which the shell draws overlays, that Windows
// documents for each display scaling; 0 for a DPI not in the table.
int overlaySizeAt(UINT dpi)
{
    static const struct
    {
        UINT dpi;
        int size;
    } sizes[] = {{96, 16}, {120, 20}, {144, 24}, {168, 28}, {192, 32}};
    for (const auto& row : sizes)
        if (row.dpi == dpi)
            return row.size;
    return 0;
}

// Whether the overlay is the counted badge of `count` at `size` px: the
// committed reference picture and its text. Empty when it is.
QString countedBadgeDifference(const RecordedCall& set, int count, int size)
{
    const QString file = QStringLiteral("%1/count-%2-%3.png")
                             .arg(envPath("DOKK_BADGE_PICTURES"))
                             .arg(count > 9 ? QStringLiteral("9plus") : QString::number(count))
                             .arg(size);
    const QImage expected(file);
    if (expected.isNull())
        return QStringLiteral("no picture %1").arg(file);
    if (const QString difference = pictureDifference(pictureOf(set), expected); !difference.isEmpty())
        return file + QStringLiteral(": ") + difference;
    const QString text = QString::fromWCharArray(set.description);
    const QString wanted =
        count == 1 ? QStringLiteral("1 unread chat") : QStringLiteral("%1 unread chats").arg(count);
    return text == wanted ? QString() : QStringLiteral("the text \"%1\", not \"%2\"").arg(text, wanted);
}

// One of Explorer's taskbar settings in the user's real registry, as the
// test sets it, and put back as it was when the test ends: run on Windows
// itself, the suite must leave the user's taskbar alone.
class ExplorerSetting
{
public:
    explicit ExplorerSetting(const wchar_t* name) : name(name)
    {
        DWORD size = sizeof before;
        const LSTATUS read =
            RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_ANY, &beforeType, before, &size);
        had = read == ERROR_SUCCESS;
        beforeSize = size;
    }
    ~ExplorerSetting()
    {
        if (had)
            write(beforeType, before, beforeSize);
        else
            remove();
    }
    bool set(DWORD value) { return write(REG_DWORD, &value, sizeof value); }
    bool setText(const wchar_t* text)
    {
        return write(REG_SZ, text, DWORD((std::wcslen(text) + 1) * sizeof(wchar_t)));
    }
    bool setBytes(DWORD type, const QByteArray& bytes)
    {
        return write(type, bytes.constData(), DWORD(bytes.size()));
    }
    void remove() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, name); }

private:
    bool write(DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return false;
        const bool written =
            RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
        RegCloseKey(key);
        return written;
    }
    static constexpr const wchar_t* kKey =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
    const wchar_t* name;
    bool had = false;
    DWORD beforeType = 0;
    BYTE before[256] = {};
    DWORD beforeSize = 0;
};

// dokk attached for a profile (none: the default one), told of a chat
// window and a conference window of the host's.
struct ChatsAndConferences
{
    HostPluginSystem host;
    HostWindow chats{"Chats"};
    HostWindow confs{"Conferences"};
    LoadedModule module;
    bool attached = false;
    explicit ChatsAndConferences(const QString& profile = QString())
    {
        if (!profile.isEmpty())
            module.plugin->setProfile(profile);
        attached = module.plugin->attach(&host);
        host.raise("Core/ChatWindow/TabbedChatsWindowCreated", {&chats.widget});
        host.raise("Core/ChatWindow/TabbedConfsWindowCreated", {&confs.widget});
    }
    // The tabs the checks alert, by name: chats with bob, carol and dan, the
    // conferences room and hall.
    static TabItem tabNamed(const char* name)
    {
        static const struct
        {
            const char* name;
            quint8 type;
            const char* contact;
        } tabs[] = {
            {"bob", TabItem::ChatItem, "bob@example.org"},
            {"carol", TabItem::ChatItem, "carol@example.org"},
            {"dan", TabItem::ChatItem, "dan@example.org"},
            {"room", TabItem::ConferenceItem, "room@conference.example.org"},
            {"hall", TabItem::ConferenceItem, "hall@conference.example.org"},
        };
        for (const auto& each : tabs)
            if (qstrcmp(each.name, name) == 0)
                return tab(each.type, each.contact);
        qFatal("no tab named %s", name);
    }
    void alert(std::initializer_list<const char*> names) { raise("Core/ChatWindow/TabAlert", names); }
    void read(std::initializer_list<const char*> names)
    {
        raise("Core/ChatWindow/TabActivatedByUser", names);
    }
    void raise(const char* event, std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            TabItem item = tabNamed(name);
            host.raise(event, {&item});
        }
    }
};

// Explorer's broadcast after a change of the taskbar's settings, as it
// reaches one of our windows.
void sendTraySettings(HWND window)
{
    SendMessageW(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"TraySettings"));
}

// The native messages of one kind to one window that Qt hands its native
// event filters, as a filter sees them: the event's type and the words.
class MessageWatch : public QAbstractNativeEventFilter
{
public:
    struct Seen
    {
        QByteArray type;
        WPARAM wParam;
        LPARAM lParam;
        QString text; // lParam read as a string, for WM_SETTINGCHANGE
    };
    explicit MessageWatch(HWND window) : window(window)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~MessageWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, long*) override
    {
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg && msg->hwnd == window && msg->message == watched) {
            const auto* text = reinterpret_cast<const wchar_t*>(msg->lParam);
            seen.push_back(
                {type, msg->wParam, msg->lParam,
                 msg->message == WM_SETTINGCHANGE && text ? QString::fromWCharArray(text) : QString()});
        }
        return false; // Qt goes on with it
    }
    HWND window;
    UINT watched = 0;
    std::vector<Seen> seen;
};

} // namespace

class tst_windows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { recorder.reset(); }

    void versionAndAttach();
    void castTableAndIdentity();
    void attachFailures_data();
    void attachFailures();
    void alertSetsTheMessageIconAndReadingClearsIt();
    void alertWithoutAnIconIsWarned();
    void hostIconsAreKeptByPicture();
    void contactListButtonThroughTheSettingsPage();
    void detachReleasesTheTaskbar();
    void hostLetsGoOfDokkInsideItsOwnCall();
    void argbBitmapReadsBack();
    void shellMessagesReachTheNativeFilter_data();
    void shellMessagesReachTheNativeFilter();
    void badgeRemadeOnDpiChange_data();
    void badgeRemadeOnDpiChange();
    void badgePutBackOnSettingChange();
    void combinedGroupFollowsItsBooks();
    void everyButtonCarriesWhatTheRulesGiveIt();
    void refusedIconLeavesTheOthersRight();
    void glomLevelFromTheRegistry_data();
    void glomLevelFromTheRegistry();
    void buttonCreatedRestoresWhatDokkSet();
    void windowHiddenAndShownGetsItsBadgeBack();
    void contactListButtonStaysOffAcrossHideAndShow();
    void settingsReadAsTheRunningWindowsReadsThem();
    void overlayFollowsTheDpi();
    void countedBadgeIsTheReferencePicture();
    void russianHostHearsTheCountInRussian();
};

void tst_windows::initTestCase()
{
    QVERIFY2(QFile::exists(modulePath()), "DOKK_PLUGIN_PATH names no module");
    // The same module that COM loads for the taskbar's class id.
    HMODULE module = LoadLibraryW(reinterpret_cast<const wchar_t*>(envPath("DOKK_RECORDER").utf16()));
    QVERIFY2(module, "DOKK_RECORDER names no recording taskbar");
    recorder.count = resolve<RecorderCountFunction>(module, "recorderCallCount");
    recorder.call = resolve<RecorderCallFunction>(module, "recorderCall");
    recorder.reset = resolve<RecorderResetFunction>(module, "recorderReset");
    recorder.failNext = resolve<RecorderFailNextFunction>(module, "recorderFailNext");
    recorder.liveObjects = resolve<RecorderLiveObjectsFunction>(module, "recorderLiveObjects");
    QVERIFY(recorder.count && recorder.call && recorder.reset && recorder.failNext && recorder.liveObjects);
    // Run as a host with Qt's high-DPI scaling on, it must really be scaled.
    qInfo("Qt's high-DPI scaling %s, device pixel ratio %.2f",
          QCoreApplication::testAttribute(Qt::AA_EnableHighDpiScaling) ? "on" : "off",
          qApp->devicePixelRatio());
    if (!qEnvironmentVariableIsEmpty("DOKK_QT_SCALING"))
        QVERIFY(qApp->devicePixelRatio() > 1);
}

// Run once for each Windows version the prefix is told to report.
void tst_windows::versionAndAttach()
{
    bool ok = false;
    const int expected = qEnvironmentVariable("DOKK_EXPECT_WINVER", QStringLiteral("0xc0")).toInt(&ok, 16);
    QVERIFY(ok);
    QCOMPARE(dokkWindowsVersion(), expected);
    // The build from the same answer: Wine's own for the version it is told
    // (18362 for its Windows 10), or what the prefix's registry says.
    if (!qEnvironmentVariableIsEmpty("DOKK_EXPECT_BUILD"))
        QCOMPARE(static_cast<qulonglong>(dokkWindowsBuild()),
                 qEnvironmentVariable("DOKK_EXPECT_BUILD").toULongLong());

    HostPluginSystem host;
    LoadedModule module;
    QVERIFY(module.plugin);
    const bool attached = module.plugin->attach(&host);
    QCOMPARE(attached, expected >= 0x90);
    if (attached) {
        DOKK_COMPARE_SUBSCRIBED(host.subscriptions().size());
        QCOMPARE(recorder.functions(), (QStringList{"HrInit"}));
        module.plugin->detach();
    } else {
        // Refused: nothing made, nothing subscribed, the shell never asked.
        QVERIFY(host.subscriptions().isEmpty());
        QCOMPARE(module.plugin->pluginIcon(), nullptr);
        QCOMPARE(recorder.count(), 0);
        QTest::ignoreMessage(QtWarningMsg, kNoSystemWarning);
    }
}

void tst_windows::castTableAndIdentity()
{
    HostPluginSystem host;
    LoadedModule module;
    QObject* object = module.instance;
    QVERIFY(object);
    QCOMPARE(object->qt_metacast(nullptr), nullptr);
    QCOMPARE(object->qt_metacast("dokklayer"), static_cast<void*>(object));
    void* simple = object->qt_metacast("SimplePluginInterface");
    QVERIFY(simple);
    QCOMPARE(object->qt_metacast("org.kavor.plugininterface/0.2"), simple);
    QVERIFY(object->qt_metacast("EventHandler"));
    QCOMPARE(module.plugin->pluginName(), QStringLiteral("Dokk"));
    QCOMPARE(module.plugin->pluginDescription(), QStringLiteral("Windows 7 shell integration plugin"));
    QCOMPARE(module.plugin->pluginType(), QStringLiteral("integration"));
    QVERIFY(module.plugin->attach(&host));
    QCOMPARE(module.plugin->pluginIcon()->pixmap(32, 32).size(), QSize(32, 32));
    QStringList names;
    for (const auto& subscription : host.subscriptions()) {
        names << subscription.eventName;
        QCOMPARE(subscription.priority, 4096);
        QCOMPARE(static_cast<void*>(subscription.handler), object->qt_metacast("EventHandler"));
    }
    DOKK_COMPARE_SUBSCRIBED(names.size());
    QCOMPARE(names.first(), QLatin1String(hostevents::name(hostevents::LayersInitialized)));
    QCOMPARE(names.last(), QLatin1String(hostevents::name(hostevents::ContactListLoaded)));
    module.plugin->detach();
}

void tst_windows::attachFailures_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QStringList>("calls");
    // dokk's warning names the HRESULT; its text is the system's, which Wine words its own way.
    QTest::addColumn<QString>("warning");
    QTest::newRow("taskbar class cannot be made")
        << int(FailClassFactory) << QStringList{}
        << "^the shell's taskbar object cannot be made: CoCreateInstance failed with 0x80040111 \\(.+\\)$";
    QTest::newRow("HrInit fails")
        << int(FailHrInit) << QStringList{"HrInit", "Release"}
        << "^the shell's taskbar object cannot be initialised: HrInit failed with 0x80004005 \\(.+\\)$";
}

void tst_windows::attachFailures()
{
    QFETCH(int, failure);
    QFETCH(QStringList, calls);
    QFETCH(QString, warning);
    HostPluginSystem host;
    LoadedModule module;
    recorder.failNext(failure);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    QVERIFY(!module.plugin->attach(&host));
    QVERIFY(host.subscriptions().isEmpty());
    QCOMPARE(recorder.functions(), calls);
    QCOMPARE(recorder.liveObjects(), 0);
    QVERIFY(module.plugin->attach(&host)); // the shell's taskbar came: tried again
    module.plugin->detach();
}

void tst_windows::alertSetsTheMessageIconAndReadingClearsIt()
{
    HostPluginSystem host;
    HostWindow chats("Chats");
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});
    QVERIFY(nativeobjects::countObjectsOf(GetModuleHandleW(L"dokk.dll")) > 0);
    const nativeobjects::Counts before = nativeobjects::counts();

    TabItem bob = tab(TabItem::ChatItem, "bob@example.org");
    host.raise(hostevents::TabAlert, {&bob});
    const RecordedCall* set = recorder.last("SetOverlayIcon");
    QVERIFY(set);
    QCOMPARE(set->window, chats.handle);
    QVERIFY(set->isWindow);
    QVERIFY(set->icon);
    QCOMPARE(set->iconWidth, 16);
    QCOMPARE(set->iconHeight, 16);
    QCOMPARE(set->hasDescription, 1);
    QCOMPARE(QString::fromWCharArray(set->description), QStringLiteral("Unread messages"));

    // The host's "message" icon, pixel for pixel with straight alpha, and a
    // mask bit 1 exactly where it is fully transparent.
    // From the picture's file: QIcon would hand a high-DPI Qt host a larger one.
    DOKK_COMPARE_PICTURE(pictureOf(*set), HostPluginSystem::messagePicture(16));

    // The icon is kept for the next alert, which hands the shell the same
    // one and makes no GDI or USER object; the bitmaps went at once.
    const HICON kept = set->icon;
    const nativeobjects::Counts afterOne = nativeobjects::counts();
    QCOMPARE(afterOne.userAlive() - before.userAlive(), 1);
    QCOMPARE(afterOne.gdiAlive() - before.gdiAlive(), 2); // the icon's own bitmaps
    TabItem carol = tab(TabItem::ChatItem, "carol@example.org");
    host.raise(hostevents::TabAlert, {&carol});
    QCOMPARE(recorder.last("SetOverlayIcon")->icon, kept);
    QCOMPARE(nativeobjects::counts().gdiMade, afterOne.gdiMade);
    QCOMPARE(nativeobjects::counts().userMade, afterOne.userMade);

    host.raise(hostevents::TabActivatedByUser, {&bob});
    host.raise(hostevents::TabActivatedByUser, {&carol});
    const RecordedCall* clear = recorder.last("SetOverlayIcon");
    QCOMPARE(clear->window, chats.handle);
    QCOMPARE(clear->icon, nullptr);
    QCOMPARE(clear->hasDescription, 0);
    // Detach frees all: the icon and everything of it.
    ICONINFO info{};
    QVERIFY(GetIconInfo(kept, &info));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    module.plugin->detach();
    QVERIFY(!GetIconInfo(kept, &info));
    QCOMPARE(nativeobjects::counts().gdiAlive(), before.gdiAlive());
    QCOMPARE(nativeobjects::counts().userAlive(), before.userAlive());
    QSet<HICON> given;
    for (int i = 0; i < recorder.count(); ++i)
        if (qstrcmp(recorder.call(i)->function, "SetOverlayIcon") == 0 && recorder.call(i)->icon)
            given.insert(recorder.call(i)->icon);
    QCOMPARE(given.size(), 1); // two badges, one icon
}

// A host that hands a new QIcon of the same picture at every request gets the
// native icon kept for it; one that changes the picture behind the same QIcon
// and key gets it at the next alert.
void tst_windows::hostIconsAreKeptByPicture()
{
    // One QIcon, one key, whose engine repaints the pixmap it keeps.
    class RepaintedEngine final : public QIconEngine
    {
    public:
        explicit RepaintedEngine(const QRgb* colour) : colour(colour) {}
        void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {}
        QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
        {
            if (kept.size() != size || painted != *colour) {
                kept = QPixmap(size);
                kept.fill(QColor::fromRgba(*colour));
                painted = *colour;
            }
            return kept;
        }
        QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
        QIconEngine* clone() const override { return new RepaintedEngine(colour); }

    private:
        const QRgb* colour;
        QPixmap kept;
        QRgb painted = 0;
    };

    HostPluginSystem host;
    HostWindow chats("Chats");
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});
    QVERIFY(nativeobjects::countObjectsOf(GetModuleHandleW(L"dokk.dll")) > 0);
    const nativeobjects::Counts before = nativeobjects::counts();

    QPixmap decoded(32, 32);
    decoded.fill(QColor(0x20, 0x60, 0xc0));
    TabItem bob = tab(TabItem::ChatItem, "bob@example.org");
    for (int alert = 0; alert < 5; ++alert) {
        host.setMessageIcon(QIcon(decoded)); // a new key every time
        host.raise(hostevents::TabAlert, {&bob});
    }
    QCOMPARE(nativeobjects::counts().userMade - before.userMade, 1);
    DOKK_COMPARE_PICTURE(pictureOf(*recorder.last("SetOverlayIcon")),
                         plainPicture(QSize(16, 16), 0xff2060c0u));

    QRgb colour = 0xffc02020u;
    host.setMessageIcon(QIcon(new RepaintedEngine(&colour)));
    host.raise(hostevents::TabAlert, {&bob});
    host.raise(hostevents::TabAlert, {&bob});
    QCOMPARE(nativeobjects::counts().userMade - before.userMade, 2);
    DOKK_COMPARE_PICTURE(pictureOf(*recorder.last("SetOverlayIcon")), plainPicture(QSize(16, 16), colour));
    colour = 0xff20c020u; // the same QIcon and key
    host.raise(hostevents::TabAlert, {&bob});
    QCOMPARE(nativeobjects::counts().userMade - before.userMade, 3);
    DOKK_COMPARE_PICTURE(pictureOf(*recorder.last("SetOverlayIcon")), plainPicture(QSize(16, 16), colour));

    module.plugin->detach();
    QCOMPARE(nativeobjects::counts().userAlive(), before.userAlive());
    QCOMPARE(nativeobjects::counts().gdiAlive(), before.gdiAlive());
}

// A host without a "message" icon: no overlay, and a warning that says why.
void tst_windows::alertWithoutAnIconIsWarned()
{
    HostPluginSystem host;
    host.setMessageIcon(QIcon());
    HostWindow chats("Chats");
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});
    TabItem bob = tab(TabItem::ChatItem, "bob@example.org");
    QTest::ignoreMessage(QtWarningMsg, "the host has no \"message\" icon for the badge");
    host.raise(hostevents::TabAlert, {&bob});
    QCOMPARE(recorder.last("SetOverlayIcon"), nullptr);
    module.plugin->detach();
}

void tst_windows::contactListButtonThroughTheSettingsPage()
{
    HostPluginSystem host;
    HostWindow contactList("kavor");
    LoadedModule module;
    module.plugin->setProfile(QStringLiteral("wine"));
    QVERIFY(module.plugin->attach(&host));
    host.raise(hostevents::ContactListLoaded, {contactList.handle});
    host.raise(hostevents::LayersInitialized);
    QCOMPARE(recorder.functions().filter("Tab"), QStringList{"AddTab"});

    QWidget* page = module.plugin->createSettingsPage();
    page->findChild<QCheckBox*>(QStringLiteral("showCLBox"))->setChecked(false);
    module.plugin->storeSettings();
    QCOMPARE(recorder.last("DeleteTab")->window, contactList.handle);
    QVERIFY(recorder.last("DeleteTab")->isWindow);

    // Windows keeps settings in the registry, one key for the organisation.
    QCOMPARE(storedOption(QStringLiteral("wine"), "main/showcl"), QVariant(false));
    QProcess reg;
    reg.start(QStringLiteral("reg"), {QStringLiteral("query"),
                                      QStringLiteral("HKCU\\Software\\kavor/kavor.wine\\dokksettings\\main"),
                                      QStringLiteral("/v"), QStringLiteral("showcl")});
    QVERIFY(reg.waitForFinished(60000));
    QVERIFY2(reg.readAllStandardOutput().contains("showcl"), "reg query found no showcl");

    page->findChild<QCheckBox*>(QStringLiteral("showCLBox"))->setChecked(true);
    module.plugin->storeSettings();
    QCOMPARE(recorder.last("AddTab")->window, contactList.handle);
    module.plugin->destroySettingsPage();
    module.plugin->detach();
}

void tst_windows::detachReleasesTheTaskbar()
{
    HostPluginSystem host;
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    QCOMPARE(recorder.liveObjects(), 1);
    module.plugin->detach();
    QVERIFY(recorder.last("Release"));
    QCOMPARE(recorder.last("Release")->referencesLeft, 0ul);
    QCOMPARE(recorder.liveObjects(), 0);
}

// A host that detaches dokk from inside a call dokk makes into it (its icon
// request, a subscription), as a nested event loop can: no badge set once
// dokk is let go, the shell's object released, nothing dokk made left alive,
// no subscription of the broken attach.
void tst_windows::hostLetsGoOfDokkInsideItsOwnCall()
{
    HostPluginSystem host;
    HostWindow chats("Chats");
    LoadedModule module;
    const nativeobjects::Counts before = nativeobjects::counts();
    QVERIFY(module.plugin->attach(&host));
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});
    host.callBackFrom(HostPluginSystem::CallBackPoint::IconByName, [&] { module.plugin->detach(); });
    TabItem bob = tab(TabItem::ChatItem, "bob@example.org");
    host.raise(hostevents::TabAlert, {&bob});
    QVERIFY(!host.callBackPending());
    for (int i = 0; i < recorder.count(); ++i)
        QVERIFY(qstrcmp(recorder.call(i)->function, "SetOverlayIcon") != 0 || !recorder.call(i)->icon);
    QCOMPARE(recorder.liveObjects(), 0);
    QCOMPARE(nativeobjects::counts().userAlive(), before.userAlive());
    QCOMPARE(nativeobjects::counts().gdiAlive(), before.gdiAlive());

    host.callBackFrom(
        HostPluginSystem::CallBackPoint::SubscribeEvent, [&] { module.plugin->detach(); }, 5);
    QVERIFY(!module.plugin->attach(&host));
    QVERIFY(host.subscriptions().isEmpty());
    QCOMPARE(recorder.liveObjects(), 0);
    QVERIFY(module.plugin->attach(&host)); // and a whole attach after it
    DOKK_COMPARE_SUBSCRIBED(host.subscriptions().size());
}

void tst_windows::argbBitmapReadsBack()
{
    const std::uint32_t pixels[4] = {0xff102030u, 0x80ff0000u, 0x00000000u, 0xffffffffu};
    HBITMAP bitmap = dokkCreateArgbBitmap(2, 2, pixels);
    QVERIFY(bitmap);
    BITMAP info{};
    QVERIFY(GetObject(bitmap, sizeof info, &info));
    QCOMPARE(int(info.bmWidth), 2);
    QCOMPARE(int(info.bmHeight), 2);
    QCOMPARE(int(info.bmBitsPixel), 32);
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = 2;
    header.bmiHeader.biHeight = -2;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    std::uint32_t back[4] = {};
    HDC screen = GetDC(nullptr);
    QCOMPARE(GetDIBits(screen, bitmap, 0, 2, back, &header, DIB_RGB_COLORS), 2);
    ReleaseDC(nullptr, screen);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(back[i], pixels[i]); // top row first, straight alpha
    QVERIFY(DeleteObject(bitmap));
    QCOMPARE(GetObjectType(bitmap), DWORD(0));
}

void tst_windows::shellMessagesReachTheNativeFilter_data()
{
    QTest::addColumn<uint>("message");
    QTest::addColumn<quintptr>("wParam");
    QTest::addColumn<QString>("text"); // lParam: this text, or for WM_DPICHANGED the suggested rectangle
    QTest::newRow("WM_DPICHANGED to 144 dpi")
        << uint(WM_DPICHANGED) << quintptr(MAKEWPARAM(144, 144)) << QString();
    QTest::newRow("WM_DPICHANGED to 120 dpi")
        << uint(WM_DPICHANGED) << quintptr(MAKEWPARAM(120, 120)) << QString();
    QTest::newRow("WM_SETTINGCHANGE, the taskbar's")
        << uint(WM_SETTINGCHANGE) << quintptr(0) << QStringLiteral("TraySettings");
    QTest::newRow("WM_SETTINGCHANGE, another")
        << uint(WM_SETTINGCHANGE) << quintptr(SPI_SETWORKAREA) << QStringLiteral("Policy");
}

// What the simulated Windows leaves to the host stand-in, which hands the
// message to the native filters as MSG{window, message, wParam, lParam} of
// "windows_generic_MSG": Qt does the same with a message sent to a real Qt
// window, once, with the very words sent.
void tst_windows::shellMessagesReachTheNativeFilter()
{
    QFETCH(uint, message);
    QFETCH(quintptr, wParam);
    QFETCH(QString, text);
    HostWindow chats("Chats");
    MessageWatch watch(chats.handle);
    watch.watched = message;
    RECT suggested{};
    QVERIFY(GetWindowRect(chats.handle, &suggested));
    const std::wstring wide = text.toStdWString();
    const LPARAM lParam = message == WM_DPICHANGED ? reinterpret_cast<LPARAM>(&suggested)
                                                   : reinterpret_cast<LPARAM>(wide.c_str());
    SendMessageW(chats.handle, message, wParam, lParam);
    QCOMPARE(int(watch.seen.size()), 1);
    const MessageWatch::Seen& seen = watch.seen.front();
    QCOMPARE(seen.type, QByteArray("windows_generic_MSG"));
    QCOMPARE(seen.wParam, WPARAM(wParam));
    QCOMPARE(seen.lParam, lParam); // the sender's own rectangle or text
    if (message == WM_SETTINGCHANGE)
        QCOMPARE(seen.text, text);
}

void tst_windows::badgeRemadeOnDpiChange_data()
{
    QTest::addColumn<bool>("counted");
    QTest::newRow("the host's icon") << false;
    QTest::newRow("counted") << true;
}

// WM_DPICHANGED to a window that carries dokk's badge: the badge is made
// again at the small-icon size of the DPI the window answers now. Wine gives
// every window the prefix's DPI (LogPixels) and keeps it, so the new size is
// the one the run set (16 px, and 24 px at 144 dpi): what is proven here is
// the remake, to that window only, at the size its own DPI gives.
void tst_windows::badgeRemadeOnDpiChange()
{
    QFETCH(bool, counted);
    const QString profile = counted ? QStringLiteral("wine-dpi-count") : QStringLiteral("wine-dpi");
    storeOption(profile, "main/showcount", counted);
    ChatsAndConferences dokk(profile);
    QVERIFY(dokk.attached);
    dokk.alert({"bob", "carol"});

    using DpiForWindow = UINT(WINAPI*)(HWND);
    auto dpiForWindow = resolve<DpiForWindow>(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow");
    QVERIFY(dpiForWindow);
    const UINT dpi = dpiForWindow(dokk.chats.handle);
    QCOMPARE(dpi, dpiSet());
    const int size = overlaySizeAt(dpi);
    RECT suggested{};
    QVERIFY(GetWindowRect(dokk.chats.handle, &suggested));
    recorder.reset();
    SendMessageW(dokk.confs.handle, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    // Combined: it carries the group's badge too, made again on its own.
    QCOMPARE(recorder.functions(), QStringList{"SetOverlayIcon"});
    QCOMPARE(recorder.last("SetOverlayIcon")->window, dokk.confs.handle);
    recorder.reset();
    SendMessageW(dokk.chats.handle, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    QCOMPARE(recorder.functions(), QStringList{"SetOverlayIcon"});
    const RecordedCall remade = *recorder.last("SetOverlayIcon");
    QCOMPARE(remade.window, dokk.chats.handle);
    QVERIFY(remade.icon);
    QCOMPARE(remade.iconWidth, size);
    QCOMPARE(remade.iconHeight, size);
    if (counted) {
        const QString difference = countedBadgeDifference(remade, 2, size);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    } else {
        DOKK_COMPARE_PICTURE(pictureOf(remade), HostPluginSystem::messagePicture(size));
        QCOMPARE(QString::fromWCharArray(remade.description), QStringLiteral("Unread messages"));
    }
    qInfo("WM_DPICHANGED at %u dpi: the badge made again at %d px", dpi, size);

    // Read, the window carries no badge: nothing to remake.
    dokk.read({"bob", "carol"});
    recorder.reset();
    SendMessageW(dokk.chats.handle, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    QCOMPARE(recorder.functions(), QStringList{});
    dokk.module.plugin->detach();
}

// WM_SETTINGCHANGE "TraySettings" to a window: dokk puts its badge back, as
// Windows ignored what was set while small buttons were on; once for the
// window told, none for a window without alerts, none after detach.
void tst_windows::badgePutBackOnSettingChange()
{
    ExplorerSetting smallIcons(L"TaskbarSmallIcons");
    QVERIFY(smallIcons.set(1));
    ChatsAndConferences dokk;
    QVERIFY(dokk.attached);
    dokk.alert({"bob"}); // while Windows ignores overlays

    QVERIFY(smallIcons.set(0)); // the user makes the buttons large again
    // Combined: each window carries the group's badge, and each puts back
    // its own as it hears of the change.
    recorder.reset();
    sendTraySettings(dokk.confs.handle);
    QCOMPARE(recorder.functions(), QStringList{"SetOverlayIcon"});
    QCOMPARE(recorder.last("SetOverlayIcon")->window, dokk.confs.handle);
    recorder.reset();
    sendTraySettings(dokk.chats.handle);
    QCOMPARE(recorder.functions(), QStringList{"SetOverlayIcon"});
    const RecordedCall put = *recorder.last("SetOverlayIcon");
    QCOMPARE(put.window, dokk.chats.handle);
    QVERIFY(put.icon);
    const int size = overlaySizeAt(dpiSet());
    QCOMPARE(put.iconWidth, size);
    DOKK_COMPARE_PICTURE(pictureOf(put), HostPluginSystem::messagePicture(size));
    QCOMPARE(QString::fromWCharArray(put.description), QStringLiteral("Unread messages"));

    dokk.module.plugin->detach();
    recorder.reset();
    sendTraySettings(dokk.chats.handle);
    QCOMPARE(recorder.count(), 0); // the filter left with detach
}

// Combined buttons, counting on: the window that carries the group's total
// closes, and the one left carries the new total; a SetOverlayIcon that the
// shell refuses on one window is warned and leaves the other's badge right.
void tst_windows::combinedGroupFollowsItsBooks()
{
    ExplorerSetting glom(L"TaskbarGlomLevel");
    glom.remove();
    storeOption(QStringLiteral("wine-group"), "main/showcount", true);
    storeOption(QStringLiteral("wine-group-plain"), "main/showcount", false);
    ChatsAndConferences dokk(QStringLiteral("wine-group"));
    QVERIFY(dokk.attached);
    dokk.alert({"bob", "carol", "room"});
    const int size = overlaySizeAt(dpiSet());
    const RecordedCall* carried = recorder.lastOverlayOn(dokk.chats.handle);
    QVERIFY(carried);
    QString difference = countedBadgeDifference(*carried, 3, size);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    recorder.reset();
    dokk.host.raise("Core/ChatWindow/TabbedChatsWindowDeleted");
    // Told closed while Windows still has it: dokk's badge comes off it.
    const RecordedCall* cleared = recorder.lastOverlayOn(dokk.chats.handle);
    QVERIFY(cleared && !cleared->icon);
    carried = recorder.lastOverlayOn(dokk.confs.handle);
    QVERIFY(carried);
    difference = countedBadgeDifference(*carried, 1, size);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // Separate buttons, each window its own; then the host's icon for both,
    // and the shell refuses the first of the two calls.
    dokk.host.raise("Core/ChatWindow/TabbedChatsWindowCreated", {&dokk.chats.widget});
    dokk.alert({"bob"});
    QVERIFY(glom.set(2));
    sendTraySettings(dokk.chats.handle);
    sendTraySettings(dokk.confs.handle);
    recorder.reset();
    recorder.failNext(FailOverlay);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^SetOverlayIcon failed on window .* with 0x80004005 \\(.+\\)$")));
    dokk.module.plugin->setProfile(QStringLiteral("wine-group-plain"));
    const RecordedCall* refused = recorder.lastOverlayOn(dokk.chats.handle);
    QVERIFY(refused);
    QCOMPARE(refused->result, E_FAIL);
    const RecordedCall* other = recorder.lastOverlayOn(dokk.confs.handle);
    QVERIFY(other && other->icon);
    DOKK_COMPARE_PICTURE(pictureOf(*other), HostPluginSystem::messagePicture(size));
    // Tried again at the next change.
    dokk.alert({"carol"});
    const RecordedCall* again = recorder.lastOverlayOn(dokk.chats.handle);
    QVERIFY(again && again->result == S_OK && again->icon);
    DOKK_COMPARE_PICTURE(pictureOf(*again), HostPluginSystem::messagePicture(size));
    dokk.module.plugin->detach();
}

// Combined: every window with a button carries the group's badge, and a
// change of it is one call on each. Separate: the tabs of a window in the
// tray go on the contact list's button, and back to their own when it is
// shown again.
void tst_windows::everyButtonCarriesWhatTheRulesGiveIt()
{
    ExplorerSetting glom(L"TaskbarGlomLevel");
    glom.remove();
    storeOption(QStringLiteral("wine-every-button"), "main/showcount", true);
    ChatsAndConferences dokk(QStringLiteral("wine-every-button"));
    QVERIFY(dokk.attached);
    HostWindow contactList("kavor");
    dokk.host.raise(hostevents::ContactListLoaded, {contactList.handle});
    dokk.host.raise(hostevents::LayersInitialized);
    TabItem bob = tab(TabItem::ChatItem, "bob@example.org"),
            carol = tab(TabItem::ChatItem, "carol@example.org");
    TabItem room = tab(TabItem::ConferenceItem, "room@conference.example.org");
    for (TabItem* tab : {&bob, &carol, &room})
        dokk.host.raise("Core/ChatWindow/TabAlert", {tab});
    const int size = overlaySizeAt(dpiSet());
    const HWND everyWindow[] = {dokk.chats.handle, dokk.confs.handle, contactList.handle};
    auto carries = [&](HWND window, int count) {
        const RecordedCall* set = recorder.lastOverlayOn(window);
        if (!set)
            return QStringLiteral("no overlay set");
        if (!count)
            return set->icon ? QStringLiteral("an overlay, where none is due") : QString();
        return set->icon ? countedBadgeDifference(*set, count, size) : QStringLiteral("the overlay cleared");
    };
    for (HWND window : everyWindow)
        QVERIFY2(carries(window, 3).isEmpty(), qPrintable(carries(window, 3)));

    recorder.reset();
    dokk.host.raise("Core/ChatWindow/TabActivatedByUser", {&bob});
    QCOMPARE(recorder.functions().filter(QStringLiteral("SetOverlayIcon")).size(), 3); // one each
    for (HWND window : everyWindow)
        QVERIFY2(carries(window, 2).isEmpty(), qPrintable(carries(window, 2)));

    // Separate buttons: each tabbed window its own, the contact list none.
    QVERIFY(glom.set(2));
    for (HWND window : everyWindow)
        sendTraySettings(window);
    QVERIFY2(carries(dokk.chats.handle, 1).isEmpty(), qPrintable(carries(dokk.chats.handle, 1)));
    QVERIFY2(carries(dokk.confs.handle, 1).isEmpty(), qPrintable(carries(dokk.confs.handle, 1)));
    QVERIFY2(carries(contactList.handle, 0).isEmpty(), qPrintable(carries(contactList.handle, 0)));

    // The chats window to the tray: its chat on the contact list's button.
    recorder.reset();
    dokk.chats.widget.hide();
    QVERIFY(!IsWindowVisible(dokk.chats.handle));
    QVERIFY2(carries(contactList.handle, 1).isEmpty(), qPrintable(carries(contactList.handle, 1)));
    QVERIFY(!recorder.lastOverlayOn(dokk.chats.handle)); // nothing asked of a hidden window
    QVERIFY(!recorder.lastOverlayOn(dokk.confs.handle)); // its own, untouched
    TabItem dan = tab(TabItem::ChatItem, "dan@example.org");
    dokk.host.raise("Core/ChatWindow/TabAlert", {&dan}); // in the hidden window
    QVERIFY2(carries(contactList.handle, 2).isEmpty(), qPrintable(carries(contactList.handle, 2)));

    // Shown again: its tabs back on its own button, off the contact list's.
    recorder.reset();
    dokk.chats.widget.show();
    SendMessageW(dokk.chats.handle, RegisterWindowMessageW(L"TaskbarButtonCreated"), 0, 0);
    QVERIFY2(carries(dokk.chats.handle, 2).isEmpty(), qPrintable(carries(dokk.chats.handle, 2)));
    QVERIFY2(carries(contactList.handle, 0).isEmpty(), qPrintable(carries(contactList.handle, 0)));
    dokk.module.plugin->detach();
}

// Separate buttons, counting switched on: Windows cannot make the chats
// window's new badge, and the conferences window gets its own all the same.
void tst_windows::refusedIconLeavesTheOthersRight()
{
    ExplorerSetting glom(L"TaskbarGlomLevel");
    QVERIFY(glom.set(2));
    storeOption(QStringLiteral("wine-refused-plain"), "main/showcount", false);
    storeOption(QStringLiteral("wine-refused-counted"), "main/showcount", true);
    ChatsAndConferences dokk(QStringLiteral("wine-refused-plain"));
    QVERIFY(dokk.attached);
    QVERIFY(nativeobjects::countObjectsOf(GetModuleHandleW(L"dokk.dll")) > 0);
    dokk.alert({"bob", "room", "hall"});

    recorder.reset();
    nativeobjects::counts().iconsToRefuse = 1; // the first badge made: the chats window's count 1
    dokk.module.plugin->setProfile(QStringLiteral("wine-refused-counted"));
    QCOMPARE(nativeobjects::counts().iconsToRefuse, 0);
    const RecordedCall* confs = recorder.lastOverlayOn(dokk.confs.handle);
    QVERIFY(confs);
    const QString difference = countedBadgeDifference(*confs, 2, overlaySizeAt(dpiSet()));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Tried again at the next change: the chats window's count comes.
    dokk.alert({"carol"});
    const RecordedCall* chats = recorder.lastOverlayOn(dokk.chats.handle);
    QVERIFY(chats);
    const QString again = countedBadgeDifference(*chats, 2, overlaySizeAt(dpiSet()));
    QVERIFY2(again.isEmpty(), qPrintable(again));
    dokk.module.plugin->detach();
    glom.remove();
}

void tst_windows::glomLevelFromTheRegistry_data()
{
    QTest::addColumn<QString>("written"); // TaskbarGlomLevel as the test leaves it: a number, text or absent
    QTest::addColumn<bool>("totals");     // whether every badge counts the tabs of both windows
    QTest::addColumn<QString>("after");   // written before a WM_SETTINGCHANGE
    QTest::newRow("absent: combined") << QString() << true << QStringLiteral("2");
    QTest::newRow("0: always combined") << QStringLiteral("0") << true << QStringLiteral("2");
    QTest::newRow("1: combined when full") << QStringLiteral("1") << false << QStringLiteral("0");
    QTest::newRow("2: never combined") << QStringLiteral("2") << false << QString();
    QTest::newRow("7: unknown, Windows' default") << QStringLiteral("7") << true << QStringLiteral("1");
    // Of another type, Windows' default, though the bytes would read as 2.
    QTest::newRow("the text U+0002: not a DWORD, Windows' default")
        << QStringLiteral("text") << true << QStringLiteral("2");
    QTest::newRow("REG_BINARY 02 00 00 00: not a DWORD, Windows' default")
        << QStringLiteral("binary") << true << QStringLiteral("2");
}

// Counting on, a chat window and a conference window with alerts in each:
// with the buttons combined one window carries the count of all three tabs,
// since the one button shows whichever was set last; otherwise each counts
// its own. Read
// from the real registry at attach and again on WM_SETTINGCHANGE.
void tst_windows::glomLevelFromTheRegistry()
{
    QFETCH(QString, written);
    QFETCH(bool, totals);
    QFETCH(QString, after);
    ExplorerSetting glom(L"TaskbarGlomLevel");
    auto write = [&](const QString& value) {
        if (value.isEmpty())
            glom.remove();
        else if (value == QLatin1String("text"))
            QVERIFY(glom.setText(L"\x02"));
        else if (value == QLatin1String("binary"))
            QVERIFY(glom.setBytes(REG_BINARY, QByteArray("\x02\0\0\0", 4)));
        else
            QVERIFY(glom.set(value.toUInt()));
    };
    write(written);
    storeOption(QStringLiteral("wine-glom"), "main/showcount", true);
    ChatsAndConferences dokk(QStringLiteral("wine-glom"));
    QVERIFY(dokk.attached);
    dokk.alert({"bob", "carol", "room"});
    const int size = overlaySizeAt(dpiSet());
    // What each window carries of dokk's, 0 for nothing: on combined buttons
    // every window carries the group's total.
    auto counts = [&](int onChats, int onConfs) {
        const RecordedCall* chatsBadge = recorder.lastOverlayOn(dokk.chats.handle);
        const RecordedCall* confsBadge = recorder.lastOverlayOn(dokk.confs.handle);
        const auto carries = [&](const RecordedCall* badge, int count, const char* window) {
            if (count == 0) {
                QVERIFY2(!badge || !badge->icon, window);
                return;
            }
            QVERIFY2(badge, window);
            const QString difference = countedBadgeDifference(*badge, count, size);
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QLatin1String(window) + QStringLiteral(": ") + difference));
        };
        carries(chatsBadge, onChats, "chats");
        carries(confsBadge, onConfs, "conferences");
    };
    counts(totals ? 3 : 2, totals ? 3 : 1);
    if (QTest::currentTestFailed())
        return;

    if (!after.isEmpty()) {
        write(after);
        const bool totalsAfter = after != QLatin1String("1") && after != QLatin1String("2");
        recorder.reset();
        // Explorer tells every window: each puts back its badge, with the count
        // the new setting gives.
        sendTraySettings(dokk.chats.handle);
        sendTraySettings(dokk.confs.handle);
        counts(totalsAfter ? 3 : 2, totalsAfter ? 3 : 1);
    }
    dokk.module.plugin->detach();
}

// With the count on: the overlay is the committed reference picture of the
// count at the window's small-icon size, pixel for pixel, with its text, and
// the shell's "TaskbarButtonCreated" puts back the count.
void tst_windows::countedBadgeIsTheReferencePicture()
{
    storeOption(QStringLiteral("wine-count"), "main/showcount", true);
    HostPluginSystem host;
    HostWindow chats("Chats");
    LoadedModule module;
    module.plugin->setProfile(QStringLiteral("wine-count"));
    QVERIFY(module.plugin->attach(&host));
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});
    const UINT created = RegisterWindowMessageW(L"TaskbarButtonCreated");
    // At the size of the DPI the run set, not the one the plugin chose.
    const int size = overlaySizeAt(dpiSet());
    QVERIFY(size);
    std::vector<TabItem> tabs(12);
    for (int n = 1; n <= 12; ++n) {
        tabs[n - 1] = tab(TabItem::ChatItem, qPrintable(QStringLiteral("contact%1@example.org").arg(n)));
        host.raise(hostevents::TabAlert, {&tabs[n - 1]});
        if (n == 12)
            SendMessageW(chats.handle, created, 0, 0); // put back as it was
        QVERIFY(recorder.last("SetOverlayIcon"));
        const RecordedCall set = *recorder.last("SetOverlayIcon");
        const QString file = QStringLiteral("%1/count-%2-%3.png")
                                 .arg(envPath("DOKK_BADGE_PICTURES"))
                                 .arg(n > 9 ? QStringLiteral("9plus") : QString::number(n))
                                 .arg(size);
        const QImage expected(file);
        QVERIFY2(!expected.isNull(), qPrintable(file));
        QCOMPARE(set.iconWidth, size);
        QCOMPARE(set.iconHeight, size);
        const QString difference = pictureDifference(pictureOf(set), expected);
        QVERIFY2(difference.isEmpty(), qPrintable(file + QStringLiteral(": ") + difference));
        QCOMPARE(QString::fromWCharArray(set.description),
                 n == 1 ? QStringLiteral("1 unread chat") : QStringLiteral("%1 unread chats").arg(n));
    }
    qInfo("counts 1 to 12: the reference pictures at %d px", size);
    module.plugin->detach();
}

// A host whose interface is Russian: the module's own catalogue, embedded in
// dokk.dll, says the count with the Russian plural form for 5.
void tst_windows::russianHostHearsTheCountInRussian()
{
    storeOption(QStringLiteral("wine-russian"), "main/showcount", true);
    struct HostLanguage
    {
        QLocale before;
        HostLanguage() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
        ~HostLanguage() { QLocale::setDefault(before); }
    } russian;
    HostPluginSystem host;
    HostWindow chats("Chats");
    LoadedModule module;
    module.plugin->setProfile(QStringLiteral("wine-russian"));
    QVERIFY(module.plugin->attach(&host));
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});
    std::vector<TabItem> tabs;
    for (const char* contact : {"anna", "boris", "vera", "gleb", "dasha"})
        tabs.push_back(tab(TabItem::ChatItem, contact));
    for (TabItem& each : tabs)
        host.raise(hostevents::TabAlert, {&each});
    const RecordedCall* set = recorder.last("SetOverlayIcon");
    QVERIFY(set && set->icon && set->hasDescription);
    QCOMPARE(QString::fromWCharArray(set->description), QStringLiteral("5 непрочитанных чатов"));
    module.plugin->detach();
}

// DOKK_QT_SCALING makes the suite a host with Qt's high-DPI scaling on, as
// many Qt 5 applications on Windows are: "screen" takes the ratio from the
// screen's DPI, a number (1.5) sets Qt's scale factor on top of it.
int main(int argc, char** argv)
{
    const QByteArray scaling = qgetenv("DOKK_QT_SCALING");
    if (!scaling.isEmpty()) {
        if (scaling != "screen")
            qputenv("QT_SCALE_FACTOR", scaling);
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    }
    QApplication app(argc, argv);
    // A host in English unless a test says otherwise, whatever the prefix's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    tst_windows test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_windows.moc"

void tst_windows::buttonCreatedRestoresWhatDokkSet()
{
    storeOption(QStringLiteral("wine-restart"), "main/showcl", false);
    HostPluginSystem host;
    HostWindow chats("Chats"), contactList("kavor"), stranger("Another program");
    LoadedModule module;
    module.plugin->setProfile(QStringLiteral("wine-restart"));
    QVERIFY(module.plugin->attach(&host));
    host.raise(hostevents::ContactListLoaded, {contactList.handle});
    host.raise(hostevents::LayersInitialized);
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});
    TabItem bob = tab(TabItem::ChatItem, "bob@example.org");
    host.raise(hostevents::TabAlert, {&bob});
    QVERIFY(recorder.last("SetOverlayIcon"));

    // What Explorer sends each window once it has made the button anew; it
    // reaches the module through Qt's window procedure and native event filters.
    const UINT created = RegisterWindowMessageW(L"TaskbarButtonCreated");
    QVERIFY(created >= 0xC000);
    recorder.reset();
    SendMessageW(stranger.handle, created, 0, 0);
    QCOMPARE(recorder.functions(), QStringList{});
    SendMessageW(chats.handle, created, 0, 0);
    QCOMPARE(recorder.functions(), QStringList{"SetOverlayIcon"});
    const RecordedCall* restored = recorder.last("SetOverlayIcon");
    QCOMPARE(restored->window, chats.handle);
    QVERIFY(restored->icon);
    QCOMPARE(QString::fromWCharArray(restored->description), QStringLiteral("Unread messages"));

    // Posted, it passes Qt's message loop and then the window procedure, and
    // the filter sees it at both: restored, maybe twice, and nothing else.
    recorder.reset();
    QVERIFY(PostMessageW(chats.handle, created, 0, 0));
    QCoreApplication::processEvents();
    QVERIFY(!recorder.functions().isEmpty());
    QCOMPARE(recorder.functions().filter(QStringLiteral("SetOverlayIcon")), recorder.functions());
    QCOMPARE(recorder.last("SetOverlayIcon")->window, chats.handle);
    QVERIFY(recorder.last("SetOverlayIcon")->icon);
    qInfo("a posted TaskbarButtonCreated restored the badge %d time(s)", int(recorder.functions().size()));

    recorder.reset();
    SendMessageW(contactList.handle, created, 0, 0); // the option is off: removed again
    QCOMPARE(recorder.functions(), QStringList{"DeleteTab"});
    QCOMPARE(recorder.last("DeleteTab")->window, contactList.handle);

    module.plugin->detach();
    recorder.reset();
    SendMessageW(chats.handle, created, 0, 0);
    QCOMPARE(recorder.count(), 0); // the filter left with detach
}

// The host hides a window to the tray and shows it again, as Qt does it
// (ShowWindow, which sends WM_SHOWWINDOW through Qt's window procedure to the
// native filters); the suite then sends "TaskbarButtonCreated", as Explorer
// does once the new button is in place.
void tst_windows::windowHiddenAndShownGetsItsBadgeBack()
{
    ExplorerSetting glom(L"TaskbarGlomLevel");
    glom.remove();
    ChatsAndConferences dokk(QStringLiteral("wine-tray"));
    QVERIFY(dokk.attached);
    QVERIFY(IsWindowVisible(dokk.chats.handle));
    dokk.alert({"bob"});
    QVERIFY(recorder.lastOverlayOn(dokk.chats.handle));
    const UINT created = RegisterWindowMessageW(L"TaskbarButtonCreated");

    // Combined: every window with a button carries the group's badge, so the
    // chats window to the tray leaves it where it is, on the other: no call.
    const RecordedCall* other = recorder.lastOverlayOn(dokk.confs.handle);
    QVERIFY(other && other->icon);
    QCOMPARE(QString::fromWCharArray(other->description), QStringLiteral("Unread messages"));
    recorder.reset();
    dokk.chats.widget.hide();
    QVERIFY(!IsWindowVisible(dokk.chats.handle));
    QVERIFY(recorder.functions().filter(QStringLiteral("SetOverlayIcon")).isEmpty());

    // Separate buttons: each window its own. Hidden, the chats window gets
    // nothing; shown, it has its badge back at "TaskbarButtonCreated", each
    // time.
    QVERIFY(glom.set(2));
    sendTraySettings(dokk.chats.handle);
    sendTraySettings(dokk.confs.handle);
    for (int time = 0; time < 2; ++time) {
        recorder.reset();
        dokk.chats.widget.show();
        QVERIFY(IsWindowVisible(dokk.chats.handle));
        SendMessageW(dokk.chats.handle, created, 0, 0);
        const RecordedCall* back = recorder.lastOverlayOn(dokk.chats.handle);
        QVERIFY(back && back->icon);
        QCOMPARE(QString::fromWCharArray(back->description), QStringLiteral("Unread messages"));
        recorder.reset();
        dokk.chats.widget.hide();
        dokk.alert({time ? "dan" : "carol"}); // in the hidden window
        QVERIFY(!recorder.lastOverlayOn(dokk.chats.handle));
    }
    dokk.chats.widget.show();
    dokk.module.plugin->detach();
}

void tst_windows::contactListButtonStaysOffAcrossHideAndShow()
{
    storeOption(QStringLiteral("wine-tray-contacts"), "main/showcl", false);
    HostPluginSystem host;
    HostWindow contactList("kavor");
    LoadedModule module;
    module.plugin->setProfile(QStringLiteral("wine-tray-contacts"));
    QVERIFY(module.plugin->attach(&host));
    host.raise(hostevents::ContactListLoaded, {contactList.handle});
    host.raise(hostevents::LayersInitialized);
    QCOMPARE(recorder.functions().filter("Tab"), QStringList{"DeleteTab"});
    const UINT created = RegisterWindowMessageW(L"TaskbarButtonCreated");
    for (int time = 0; time < 3; ++time) {
        recorder.reset();
        contactList.widget.hide();
        contactList.widget.show();
        // Windows makes it a new button; dokk takes it away again.
        SendMessageW(contactList.handle, created, 0, 0);
        QCOMPARE(recorder.functions().filter("Tab"), QStringList{"DeleteTab"});
        QCOMPARE(recorder.last("DeleteTab")->window, contactList.handle);
    }
    // The message posted to the list while it is hidden, as any program may:
    // no button was made, and there is nothing to take away.
    contactList.widget.hide();
    recorder.reset();
    SendMessageW(contactList.handle, created, 0, 0);
    QVERIFY(recorder.functions().filter("Tab").isEmpty());
    contactList.widget.show();
    SendMessageW(contactList.handle, created, 0, 0);

    // dokk switched off and on with the chats window in the tray: the
    // option ticked adds the list's button, new and bare, and the group's
    // badge goes on it after it is made.
    module.plugin->detach();
    QVERIFY(module.plugin->attach(&host));
    HostWindow chats("Chats");
    host.raise("Core/ChatWindow/TabbedChatsWindowCreated", {&chats.widget});
    chats.widget.hide();
    TabItem bob = tab(TabItem::ChatItem, "bob@example.org");
    host.raise("Core/ChatWindow/TabAlert", {&bob});
    // Told of the list again before the layers are: its button, which the
    // option took away before the detach, is still away.
    host.raise(hostevents::ContactListLoaded, {contactList.handle});
    recorder.reset();
    QWidget* page = module.plugin->createSettingsPage();
    page->findChild<QCheckBox*>(QStringLiteral("showCLBox"))->setChecked(true);
    module.plugin->storeSettings();
    module.plugin->destroySettingsPage();
    const QStringList calls = recorder.functions();
    const int added = calls.lastIndexOf(QStringLiteral("AddTab"));
    QVERIFY2(added >= 0, qPrintable(calls.join(QLatin1Char(' '))));
    const RecordedCall* badge = recorder.lastOverlayOn(contactList.handle);
    QVERIFY(badge && badge->icon);
    QVERIFY2(calls.lastIndexOf(QStringLiteral("SetOverlayIcon")) > added,
             qPrintable(calls.join(QLatin1Char(' '))));
    module.plugin->detach();
}

// As Windows 10 (Wine's build 18362) and as Windows 11 (the prefix's
// registry told 22621, 22H2): TaskbarSmallIcons hides badges and the page
// says so on 10 only; TaskbarGlomLevel 2 gives each window its own badge
// except on Windows 11 before 23H2 (22631), which always combines.
void tst_windows::settingsReadAsTheRunningWindowsReadsThem()
{
    const qulonglong build = qEnvironmentVariable("DOKK_EXPECT_BUILD", QStringLiteral("18362")).toULongLong();
    QCOMPARE(static_cast<qulonglong>(dokkWindowsBuild()), build);
    const bool windows11 = build >= 22000;
    const bool alwaysCombined = windows11 && build < 22631;

    ExplorerSetting small(L"TaskbarSmallIcons"), glom(L"TaskbarGlomLevel");
    QVERIFY(small.set(1));
    glom.remove();
    {
        ChatsAndConferences dokk(QStringLiteral("wine-eleven"));
        QVERIFY(dokk.attached);
        QWidget* page = dokk.module.plugin->createSettingsPage();
        const QLabel* line = page->findChild<QLabel*>(QStringLiteral("badgesHiddenLabel"));
        QVERIFY(line);
        QCOMPARE(line->isVisibleTo(page), !windows11);
        dokk.module.plugin->destroySettingsPage();
        dokk.module.plugin->detach();
    }
    small.remove();
    QVERIFY(glom.set(2));
    storeOption(QStringLiteral("wine-eleven-count"), "main/showcount", true);
    ChatsAndConferences dokk(QStringLiteral("wine-eleven-count"));
    QVERIFY(dokk.attached);
    dokk.alert({"bob", "room"});
    const int size = overlaySizeAt(dpiSet());
    const RecordedCall* chats = recorder.lastOverlayOn(dokk.chats.handle);
    const RecordedCall* confs = recorder.lastOverlayOn(dokk.confs.handle);
    QVERIFY(chats && chats->icon);
    if (alwaysCombined) {
        // One button: each window carries the group's badge, both tabs.
        QVERIFY(confs && confs->icon);
        QString difference = countedBadgeDifference(*chats, 2, size);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        difference = countedBadgeDifference(*confs, 2, size);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    } else {
        QVERIFY(confs && confs->icon);
        QString difference = countedBadgeDifference(*chats, 1, size);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        difference = countedBadgeDifference(*confs, 1, size);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    dokk.module.plugin->detach();
}

void tst_windows::overlayFollowsTheDpi()
{
    HostPluginSystem host;
    HostWindow chats("Chats");
    LoadedModule module;
    QVERIFY(module.plugin->attach(&host));
    host.raise(hostevents::ChatsWindowCreated, {&chats.widget});
    TabItem bob = tab(TabItem::ChatItem, "bob@example.org");
    host.raise(hostevents::TabAlert, {&bob});
    // A copy: the calls that follow (detach's among them) may move the log.
    QVERIFY(recorder.last("SetOverlayIcon"));
    const RecordedCall overlay = *recorder.last("SetOverlayIcon");
    const RecordedCall* set = &overlay;

    // The size the table gives for the DPI the run set; a Windows without
    // per-window DPI has the system's small-icon size.
    using DpiForWindow = UINT(WINAPI*)(HWND);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto dpiForWindow = resolve<DpiForWindow>(user32, "GetDpiForWindow");
    const bool perWindow = dpiForWindow && resolve<void (*)()>(user32, "GetSystemMetricsForDpi");
    const UINT dpi = dpiSet(), windowDpi = perWindow ? dpiForWindow(chats.handle) : 0;
    const int size = perWindow ? overlaySizeAt(dpi) : GetSystemMetrics(SM_CXSMICON);
    qInfo("DPI set %u, the window's %u, overlay %dx%d", dpi, windowDpi, set->iconWidth, set->iconHeight);
    module.plugin->detach();
    if (perWindow)
        QVERIFY2(windowDpi == dpi, "Wine did not give the window the DPI set in LogPixels");
    QVERIFY(size);
    QCOMPARE(set->iconWidth, size);
    QCOMPARE(set->iconHeight, size);
    // The host's picture at that size, pixel for pixel.
    DOKK_COMPARE_PICTURE(pictureOf(*set), HostPluginSystem::messagePicture(size));
}
