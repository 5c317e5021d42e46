// SPDX-License-Identifier: MIT

// dokk-host's checks fail when they should: each fault a check is for is
// planted as a plugin would make it, through the Windows API, and the check
// must name it. A leaked icon, bitmap or screen device context, or shcore.dll
// left loaded, for `expect leaks none`; a badge whose mask shows nothing, or
// whose colours differ, and a count's text in a wrong plural form, for
// `expect overlay WINDOW message|count N`; an overlay of another shape for
// `expect overlay-size`; calls of the shell's taskbar made beside dokk for
// `expect calls`; and the builds a `windows` line refuses.

#include "host/hostpluginsystem.h"
#include "host/messenger.h"
#include "host/scenario.h"
#include "host/scenarioplayer.h"
#include "host/taskbarview.h"
#include "platform/win32.h"
#include "platform/winsim.h"
#include "tests/lineplayer.h"

#include <QImage>
#include <QTextStream>
#include <QTranslator>
#include <QtTest>

#include <vector>

namespace {

// A scenario played a line at a time, so that a test can plant its fault
// between two lines.
struct Play : LinePlayer
{
    Play() : LinePlayer(QStringLiteral("planted.scn"), false) {}
    // What the last `expect` said when it failed, or an empty text.
    QString failure()
    {
        err.flush();
        const QString prefix = QStringLiteral("planted.scn:%1: ").arg(line);
        const QString last = errText.trimmed().section(QLatin1Char('\n'), -1);
        return last.startsWith(prefix) ? last.mid(prefix.size()) : QString();
    }
};

// A 1-bit mask as CreateBitmap takes it: rows of whole 16-bit words, the
// leftmost pixel in the highest bit, 1 where the icon is transparent.
std::vector<unsigned char> maskBits(int width, int height, const std::function<bool(int, int)>& transparent)
{
    const int rowBytes = (width + 15) / 16 * 2;
    std::vector<unsigned char> bits(static_cast<std::size_t>(rowBytes) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (transparent(x, y))
                bits[static_cast<std::size_t>(y) * rowBytes + x / 8] |=
                    static_cast<unsigned char>(0x80 >> x % 8);
    return bits;
}

// An icon of these colours and this mask, made as a plugin makes one; its
// bitmaps go at once, as the icon holds copies.
HICON makeIcon(const QImage& colours, const std::vector<unsigned char>& mask)
{
    const QImage argb = colours.convertToFormat(QImage::Format_ARGB32);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = CreateBitmap(argb.width(), argb.height(), 1, 1, mask.data());
    info.hbmColor = dokkCreateArgbBitmap(argb.width(), argb.height(),
                                         reinterpret_cast<const std::uint32_t*>(argb.constBits()));
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return icon;
}

HICON iconOf(const QImage& picture)
{
    return makeIcon(picture, maskBits(picture.width(), picture.height(),
                                      [&](int x, int y) { return qAlpha(picture.pixel(x, y)) == 0; }));
}

// The shell shows this icon and text as the window's overlay, as a plugin
// would ask it; false when it cannot.
bool setOverlay(HWND window, HICON icon, const QString& text)
{
    ITaskbarList3* taskbar = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&taskbar))))
        return false;
    const std::wstring wide = text.toStdWString();
    const bool set = SUCCEEDED(taskbar->SetOverlayIcon(window, icon, text.isNull() ? nullptr : wide.c_str()));
    taskbar->Release();
    return set;
}

// A catalogue of dokk's that holds a wrong plural form for the right one, in
// every language: the "many" form (or the plural) for every count. The
// check must not take it for the language's word.
class WrongFormsCatalogue : public QTranslator
{
public:
    QString forms[3];
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "dokk") != 0 || !QByteArray(source).contains("unread chat"))
            return QString();
        QString wrong = forms[2].isEmpty() ? forms[1] : forms[2];
        return wrong.replace(QLatin1String("%1"), QLatin1String("%n"));
    }
};

} // namespace

class tst_hostchecks : public QObject
{
    Q_OBJECT

private slots:
    void init() { winsim::reset(); }
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        QCOMPARE(winsim::liveIcons(), 0);
        QCOMPARE(winsim::liveBitmaps(), 0);
    }
    void leaksAreNamed_data();
    void leaksAreNamed();
    void invisibleBadgeIsNoBadge_data();
    void invisibleBadgeIsNoBadge();
    void countsTextIsTheLanguagesPluralForm_data();
    void countsTextIsTheLanguagesPluralForm();
    void wrongColoursAreAnotherBadge_data();
    void wrongColoursAreAnotherBadge();
    void overlaySizeIsItsLargerSide_data();
    void overlaySizeIsItsLargerSide();
    void callsAreTheShellsOwn_data();
    void callsAreTheShellsOwn();
    void windowsBuildsAreTheVersions_data();
    void windowsBuildsAreTheVersions();
};

void tst_hostchecks::leaksAreNamed_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("detached");
    QTest::addColumn<QString>("found"); // after "expected leaks none, found "; empty when it holds
    // While attached dokk keeps an icon for the badge it showed: a leaked
    // icon must not pass for a second one it keeps.
    for (bool detached : {false, true}) {
        const char* when = detached ? "after detach" : "while attached";
        const QString icons = detached ? QStringLiteral("icon(s) alive after detach")
                                       : QStringLiteral("icon(s) alive that no badge showed");
        QTest::addRow("nothing planted, %s", when) << "" << detached << "";
        QTest::addRow("an icon of CreateIconIndirect, %s", when) << "icon" << detached << "1 " + icons;
        QTest::addRow("a monochrome icon, as CreateIcon makes, %s", when)
            << "monochrome" << detached << "1 " + icons;
        QTest::addRow("two icons, %s", when) << "icon icon" << detached << "2 " + icons;
        QTest::addRow("a bitmap of CreateBitmap, %s", when) << "bitmap" << detached << "1 bitmap(s) alive";
        QTest::addRow("a DIB section's colour bitmap, %s", when) << "dib" << detached << "1 bitmap(s) alive";
        QTest::addRow("a bitmap and an icon, %s", when)
            << "dib icon" << detached << "1 bitmap(s) alive, 1 " + icons;
        QTest::addRow("a screen device context of GetDC, %s", when)
            << "dc" << detached << "1 screen device context(s) alive";
    }
    // shcore.dll, which dokk may keep loaded while attached for the monitors'
    // DPI, once at most, and frees at detach.
    QTest::newRow("shcore.dll loaded twice, while attached")
        << "shcore shcore" << false << "2 library load(s) alive";
    QTest::newRow("shcore.dll loaded, after detach") << "shcore" << true << "1 library load(s) alive";
    // An icon that was a badge once is one dokk may keep while attached;
    // after detach it is a leak all the same.
    QTest::newRow("a badge's icon never destroyed, after detach")
        << "badge" << true << "1 icon(s) alive after detach";
}

void tst_hostchecks::leaksAreNamed()
{
    QFETCH(QString, planted);
    QFETCH(bool, detached);
    QFETCH(QString, found);
    std::vector<HICON> icons;
    std::vector<HBITMAP> bitmaps;
    std::vector<HDC> contexts;
    std::vector<HMODULE> modules;
    {
        Play play;
        QVERIFY2(play.problem.isEmpty(), qPrintable(play.problem));
        for (const char* line : {"attach", "open chats", "alert chat alice@example.org me jabber",
                                 "expect overlay chats message", "expect leaks none"})
            QVERIFY2(play(QLatin1String(line)), qPrintable(play.problem));
        if (detached)
            QVERIFY(play(QStringLiteral("detach")));
        QVERIFY2(play.player.failedExpectations() == 0, qPrintable(play.errText));

        const QImage picture = HostPluginSystem::messagePicture(16);
        const HWND chats = play.host.windowHandle(HostWindowName::Chats);
        for (const QString& what : planted.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (what == QLatin1String("icon")) {
                icons.push_back(iconOf(picture));
            } else if (what == QLatin1String("monochrome")) {
                ICONINFO info{};
                info.fIcon = TRUE;
                const std::vector<unsigned char> halves = maskBits(16, 32, [](int, int y) { return y < 16; });
                info.hbmMask = CreateBitmap(16, 32, 1, 1, halves.data());
                icons.push_back(CreateIconIndirect(&info));
                DeleteObject(info.hbmMask);
            } else if (what == QLatin1String("bitmap")) {
                bitmaps.push_back(CreateBitmap(16, 16, 1, 1, nullptr));
            } else if (what == QLatin1String("dib")) {
                const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
                bitmaps.push_back(
                    dokkCreateArgbBitmap(16, 16, reinterpret_cast<const std::uint32_t*>(argb.constBits())));
            } else if (what == QLatin1String("dc")) {
                contexts.push_back(GetDC(nullptr));
            } else if (what == QLatin1String("shcore")) {
                modules.push_back(LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
            } else if (what == QLatin1String("badge")) {
                icons.push_back(iconOf(picture));
                QVERIFY(setOverlay(chats, icons.back(), QStringLiteral("Unread messages")));
            }
        }
        for (HICON icon : icons)
            QVERIFY(icon);
        for (HBITMAP bitmap : bitmaps)
            QVERIFY(bitmap);
        for (HDC context : contexts)
            QVERIFY(context);
        for (HMODULE module : modules)
            QVERIFY(module);

        QVERIFY(play(QStringLiteral("expect leaks none")));
        QCOMPARE(play.failure(),
                 found.isEmpty() ? QString() : QStringLiteral("expected leaks none, found ") + found);
        QCOMPARE(play.player.failedExpectations(), found.isEmpty() ? 0 : 1);
    }
    for (HICON icon : icons)
        QVERIFY(DestroyIcon(icon));
    for (HBITMAP bitmap : bitmaps)
        QVERIFY(DeleteObject(bitmap));
    for (HDC context : contexts)
        QCOMPARE(ReleaseDC(nullptr, context), 1);
    for (HMODULE module : modules)
        QVERIFY(FreeLibrary(module));
}

void tst_hostchecks::invisibleBadgeIsNoBadge_data()
{
    QTest::addColumn<int>("count"); // 0: the host's "message" picture
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("state");
    for (int count : {0, 2}) {
        const QString badge = count ? QStringLiteral("count 2") : QStringLiteral("message");
        const QByteArray name = count ? "count 2" : "message";
        QTest::addRow("%s, its own mask", name.constData()) << count << "picture" << badge;
        // The right colours behind a mask that lets none of them through: the
        // user sees no badge.
        QTest::addRow("%s, every mask bit transparent", name.constData()) << count << "transparent"
                                                                          << "another icon";
        // A square where the picture has its transparent corners.
        QTest::addRow("%s, every mask bit opaque", name.constData()) << count << "opaque"
                                                                     << "another icon";
        QTest::addRow("%s, a pixel of the mask transparent", name.constData()) << count << "one hole"
                                                                               << "another icon";
    }
}

void tst_hostchecks::invisibleBadgeIsNoBadge()
{
    QFETCH(int, count);
    QFETCH(QString, mask);
    QFETCH(QString, state);
    const QImage picture = count ? countedBadgePicture(count, 16) : HostPluginSystem::messagePicture(16);
    QVERIFY(!picture.isNull());
    // An opaque pixel of the picture, for the mask with one hole.
    QPoint opaque(-1, -1);
    for (int y = 0; y < picture.height() && opaque.x() < 0; ++y)
        for (int x = 0; x < picture.width() && opaque.x() < 0; ++x)
            if (qAlpha(picture.pixel(x, y)) == 255)
                opaque = QPoint(x, y);
    QVERIFY(opaque.x() >= 0);
    const std::function<bool(int, int)> transparent = [&](int x, int y) {
        if (mask == QLatin1String("transparent"))
            return true;
        if (mask == QLatin1String("opaque"))
            return false;
        return qAlpha(picture.pixel(x, y)) == 0 ||
               (mask == QLatin1String("one hole") && QPoint(x, y) == opaque);
    };
    const HWND window = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    winsim::createWindow(window, "Chats");
    HICON icon = makeIcon(picture, maskBits(picture.width(), picture.height(), transparent));
    QVERIFY(icon);
    QVERIFY(setOverlay(window, icon,
                       count ? QStringLiteral("2 unread chats") : QStringLiteral("Unread messages")));
    QVERIFY(DestroyIcon(icon));
    QCOMPARE(overlayState(window), state);
}

void tst_hostchecks::countsTextIsTheLanguagesPluralForm_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("forms"); // the language's words for a count, %1 the number
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("form"); // the one the language takes for the count
    QTest::addColumn<int>("said"); // the one the badge's text has
    struct Language
    {
        const char* name;
        QStringList forms;
        // Each count with its form, as the language's grammar has it (CLDR's
        // plural rules), written out here count by count.
        std::vector<std::pair<int, int>> counts;
    };
    const Language languages[] = {
        {"ru",
         {"%1 непрочитанный чат", "%1 непрочитанных чата", "%1 непрочитанных чатов"},
         {{1, 0},
          {2, 1},
          {4, 1},
          {5, 2},
          {11, 2},
          {12, 2},
          {14, 2},
          {21, 0},
          {22, 1},
          {25, 2},
          {111, 2},
          {122, 1}}},
        {"uk",
         {"%1 непрочитаний чат", "%1 непрочитані чати", "%1 непрочитаних чатів"},
         {{1, 0}, {3, 1}, {5, 2}, {11, 2}, {13, 2}, {21, 0}, {22, 1}, {25, 2}, {101, 0}}},
        {"pl",
         {"%1 nieprzeczytany czat", "%1 nieprzeczytane czaty", "%1 nieprzeczytanych czatów"},
         {{1, 0}, {2, 1}, {4, 1}, {5, 2}, {12, 2}, {14, 2}, {21, 2}, {22, 1}, {25, 2}, {101, 2}, {104, 1}}},
        {"de", {"%1 ungelesener Chat", "%1 ungelesene Chats"}, {{1, 0}, {2, 1}, {21, 1}}},
        {"fr", {"%1 conversation non lue", "%1 conversations non lues"}, {{1, 0}, {2, 1}, {21, 1}}},
        {"es", {"%1 chat sin leer", "%1 chats sin leer"}, {{1, 0}, {2, 1}, {21, 1}}},
        {"en", {"%1 unread chat", "%1 unread chats"}, {{1, 0}, {2, 1}, {21, 1}}},
    };
    // The right form is the badge; each other form is named as the wrong one.
    for (const Language& language : languages)
        for (const auto& [count, form] : language.counts)
            for (int said = 0; said < language.forms.size(); ++said)
                QTest::addRow("%s %d, form %d of %d%s", language.name, count, said + 1,
                              int(language.forms.size()), said == form ? ", its own" : "")
                    << QString::fromLatin1(language.name) << language.forms << count << form << said;
}

void tst_hostchecks::countsTextIsTheLanguagesPluralForm()
{
    QFETCH(QString, language);
    QFETCH(QStringList, forms);
    QFETCH(int, count);
    QFETCH(int, form);
    QFETCH(int, said);
    QLocale::setDefault(QLocale(language));
    WrongFormsCatalogue catalogue;
    for (int i = 0; i < forms.size(); ++i)
        catalogue.forms[i] = forms.at(i);
    QCoreApplication::installTranslator(&catalogue);
    const HWND window = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    winsim::createWindow(window, "Chats");
    HICON icon = iconOf(countedBadgePicture(count, 16));
    QVERIFY(icon);
    const QString text = forms.at(said).arg(count);
    QVERIFY(setOverlay(window, icon, text));
    QVERIFY(DestroyIcon(icon));
    const QString shown = count > 9 ? QStringLiteral("9+") : QString::number(count);
    const QString state = overlayState(window);
    QCoreApplication::removeTranslator(&catalogue);
    QCOMPARE(state, said == form ? QStringLiteral("count %1").arg(count)
                                 : QStringLiteral("picture of count %1, text \"%2\"").arg(shown, text));
}

void tst_hostchecks::wrongColoursAreAnotherBadge_data()
{
    QTest::addColumn<int>("count"); // 0: the host's "message" picture
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("state");
    for (int count : {0, 2}) {
        const QString badge = count ? QStringLiteral("count 2") : QStringLiteral("message");
        const QByteArray name = count ? "count 2" : "message";
        QTest::addRow("%s, as it is", name.constData()) << count << "none" << badge;
        // The mask is the picture's own: only the colours differ.
        QTest::addRow("%s, one opaque pixel of another colour", name.constData()) << count << "colour"
                                                                                  << "another icon";
        QTest::addRow("%s, every colour inverted", name.constData()) << count << "inverted"
                                                                     << "another icon";
        QTest::addRow("%s, a translucent pixel more opaque", name.constData()) << count << "alpha"
                                                                               << "another icon";
        // Behind the picture's own mask, an opaque pixel clear in the colour
        // bitmap: Windows draws a 32-bit icon by its alpha, and a hole shows.
        QTest::addRow("%s, an opaque pixel clear behind an opaque mask", name.constData()) << count << "clear"
                                                                                           << "another icon";
    }
    // The disc of another count, with the text of 2: the digit's colours
    // tell them apart, not the mask.
    QTest::newRow("count 3's picture with the text of 2") << 3 << "none"
                                                          << "picture of count 3, text \"2 unread chats\"";
}

void tst_hostchecks::wrongColoursAreAnotherBadge()
{
    QFETCH(int, count);
    QFETCH(QString, change);
    QFETCH(QString, state);
    QImage picture = (count ? countedBadgePicture(count, 16) : HostPluginSystem::messagePicture(16))
                         .convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!picture.isNull());
    // The mask is the picture's own, whatever the change does to the colours.
    const std::vector<unsigned char> mask = maskBits(
        picture.width(), picture.height(), [&](int x, int y) { return qAlpha(picture.pixel(x, y)) == 0; });
    bool changed = change == QLatin1String("none");
    for (int y = 0; y < picture.height() && !changed; ++y)
        for (int x = 0; x < picture.width() && !changed; ++x) {
            const QRgb pixel = picture.pixel(x, y);
            const int alpha = qAlpha(pixel);
            if (change == QLatin1String("colour") && alpha == 255) {
                picture.setPixel(x, y, qRgba(qRed(pixel) ^ 0x80, qGreen(pixel), qBlue(pixel), alpha));
                changed = true;
            } else if (change == QLatin1String("clear") && alpha == 255) {
                picture.setPixel(x, y, 0u);
                changed = true;
            } else if (change == QLatin1String("alpha") && alpha > 0 && alpha < 192) {
                picture.setPixel(x, y, qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), alpha + 64));
                changed = true;
            }
        }
    if (change == QLatin1String("inverted")) {
        picture.invertPixels(QImage::InvertRgb);
        changed = true;
    }
    QVERIFY2(changed, "the picture has no pixel to change");
    const HWND window = reinterpret_cast<HWND>(std::uintptr_t(0x20));
    winsim::createWindow(window, "Chats");
    HICON icon = makeIcon(picture, mask);
    QVERIFY(icon);
    QVERIFY(setOverlay(window, icon,
                       count ? QStringLiteral("2 unread chats") : QStringLiteral("Unread messages")));
    QVERIFY(DestroyIcon(icon));
    QCOMPARE(overlayState(window), state);
}

void tst_hostchecks::overlaySizeIsItsLargerSide_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("size");
    QTest::newRow("square") << 16 << 16 << 16;
    // A host picture of another shape is brought down to fit, its shape kept.
    QTest::newRow("wide") << 16 << 8 << 16;
    QTest::newRow("tall") << 8 << 16 << 16;
    QTest::newRow("wide at 150 %") << 24 << 12 << 24;
    QTest::newRow("tall at 150 %") << 12 << 24 << 24;
}

void tst_hostchecks::overlaySizeIsItsLargerSide()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, size);
    Play play;
    QVERIFY2(play.problem.isEmpty(), qPrintable(play.problem));
    for (const char* line : {"attach", "open chats", "expect overlay-size chats none"})
        QVERIFY2(play(QLatin1String(line)), qPrintable(play.problem));
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(QColor(200, 0, 0));
    HICON icon = iconOf(picture);
    QVERIFY(icon);
    QVERIFY(
        setOverlay(play.host.windowHandle(HostWindowName::Chats), icon, QStringLiteral("Unread messages")));
    QVERIFY(DestroyIcon(icon));
    QVERIFY(play(QStringLiteral("expect overlay-size chats %1").arg(size)));
    QCOMPARE(play.failure(), QString());
    // Neither the other side nor any other size passes for it.
    for (int wrong : {std::min(width, height), size * 2}) {
        if (wrong == size)
            continue;
        QVERIFY(play(QStringLiteral("expect overlay-size chats %1").arg(wrong)));
        QCOMPARE(play.failure(), QStringLiteral("expected overlay-size chats %1, found overlay-size chats %2")
                                     .arg(wrong)
                                     .arg(size));
    }
    QVERIFY(play(QStringLiteral("detach")));
}

void tst_hostchecks::callsAreTheShellsOwn_data()
{
    QTest::addColumn<int>("overlays");
    QTest::addColumn<int>("tabsAdded");
    QTest::addColumn<int>("refusedOverlays"); // of no window, beside the others
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("one overlay") << 1 << 0 << 0;
    QTest::newRow("three overlays, two tabs added") << 3 << 2 << 0;
    QTest::newRow("one overlay, one refused") << 1 << 0 << 1;
    QTest::newRow("two refused") << 0 << 0 << 2;
}

void tst_hostchecks::callsAreTheShellsOwn()
{
    QFETCH(int, overlays);
    QFETCH(int, tabsAdded);
    QFETCH(int, refusedOverlays);
    Play play;
    QVERIFY2(play.problem.isEmpty(), qPrintable(play.problem));
    // Never attached, dokk makes no call: every one is planted here, as a
    // plugin would make it, and the next line is the one that made them.
    QVERIFY2(play(QStringLiteral("open chats")), qPrintable(play.problem));
    const HWND chats = play.host.windowHandle(HostWindowName::Chats);
    ITaskbarList3* taskbar = nullptr;
    QVERIFY(SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                       reinterpret_cast<void**>(&taskbar))));
    for (int i = 0; i < overlays; ++i)
        taskbar->SetOverlayIcon(chats, nullptr, nullptr);
    for (int i = 0; i < tabsAdded; ++i)
        taskbar->AddTab(chats);
    for (int i = 0; i < refusedOverlays; ++i)
        QVERIFY(FAILED(taskbar->SetOverlayIcon(nullptr, nullptr, nullptr)));
    taskbar->Release();
    QVERIFY2(play(QStringLiteral("regedit TaskbarBadges 1")), qPrintable(play.problem));
    const QList<QPair<QString, int>> made{{"SetOverlayIcon", overlays + refusedOverlays},
                                          {"SetOverlayIcon refused", refusedOverlays},
                                          {"AddTab", tabsAdded},
                                          {"AddTab refused", 0},
                                          {"DeleteTab", 0}};
    for (const auto& [function, count] : made) {
        QVERIFY(play(QStringLiteral("expect calls %1 %2").arg(function).arg(count)));
        QCOMPARE(play.failure(), QString());
        // Neither one more nor one fewer passes for it, and an expect line
        // between makes none: they are still the line's.
        for (int wrong : {count + 1, count - 1}) {
            if (wrong < 0)
                continue;
            QVERIFY(play(QStringLiteral("expect calls %1 %2").arg(function).arg(wrong)));
            QCOMPARE(play.failure(), QStringLiteral("expected calls %1 %2, found calls %1 %3")
                                         .arg(function)
                                         .arg(wrong)
                                         .arg(count));
        }
    }
    // The next line's calls are its own.
    QVERIFY2(play(QStringLiteral("regedit TaskbarBadges 1")), qPrintable(play.problem));
    QVERIFY(play(QStringLiteral("expect calls SetOverlayIcon 0")));
    QCOMPARE(play.failure(), QString());
    QVERIFY(play(QStringLiteral("close chats")));
}

void tst_hostchecks::windowsBuildsAreTheVersions_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("refused"); // a part of the error; empty where the line is taken
    const QString ten = QStringLiteral("Windows 10's builds run from 10240 to 21999");
    const QString eleven = QStringLiteral("Windows 11's builds start at 22000");
    const QString number = QStringLiteral("a Windows build is a number");
    QTest::newRow("10: its first build") << "windows 10 10240"
                                         << "";
    QTest::newRow("10: its last build") << "windows 10 21999"
                                        << "";
    QTest::newRow("10: before its first build") << "windows 10 10239" << ten;
    QTest::newRow("10: Windows 11's first build") << "windows 10 22000" << ten;
    QTest::newRow("10: Windows 11 23H2") << "windows 10 22631" << ten;
    QTest::newRow("11: its first build") << "windows 11 22000"
                                         << "";
    QTest::newRow("11: 23H2") << "windows 11 22631"
                              << "";
    QTest::newRow("11: Windows 10's last build") << "windows 11 21999" << eleven;
    QTest::newRow("11: a build with a plus sign") << "windows 11 +22631" << number;
    QTest::newRow("10: a build with a plus sign") << "windows 10 +19045" << number;
    QTest::newRow("11: a build with blanks in quotes") << "windows 11 \" 22631\"" << number;
}

void tst_hostchecks::windowsBuildsAreTheVersions()
{
    QFETCH(QString, line);
    QFETCH(QString, refused);
    ScenarioCommand command;
    const QString problem = parseScenarioLine(line, 1, &command);
    if (refused.isEmpty())
        QCOMPARE(problem, QString());
    else
        QVERIFY2(problem.contains(refused), qPrintable(problem));
}

QTEST_MAIN(tst_hostchecks)
#include "tst_hostchecks.moc"
