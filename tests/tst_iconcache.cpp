// SPDX-License-Identifier: MIT

// The native icons dokk keeps for its badges, known by what they show: a host
// icon's picture at a size, pixel for pixel, whatever QIcon it came in, and a
// count at a size. Read back from the simulated Windows: the icons it made,
// those alive, and their pixels.

#include "platform/winsim.h"
#include "taskbar/iconcache.h"
#include "tests/testiconengines.h"

#include <QColor>
#include <QIcon>
#include <QIconEngine>
#include <QPixmap>
#include <QtTest>

#include <memory>

namespace {

QColor colourNumbered(int n)
{
    return QColor::fromHsv(n * 67 % 360, 255, 200);
}

QPixmap square(int n, int side = 32)
{
    QPixmap pixmap(side, side);
    pixmap.fill(colourNumbered(n));
    return pixmap;
}

// One QIcon, one key, whose picture the host changes behind it, as an icon
// engine that follows a theme does: it repaints the pixmap it keeps.
class RepaintedEngine final : public QIconEngine
{
public:
    explicit RepaintedEngine(const int* colour) : colour(colour) {}
    void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {}
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        if (kept.size() != size || paintedWith != *colour) {
            if (kept.size() != size)
                kept = QPixmap(size);
            kept.fill(colourNumbered(*colour));
            paintedWith = *colour;
        }
        return kept;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new RepaintedEngine(colour); }

private:
    const int* colour;
    QPixmap kept;
    int paintedWith = -1;
};

// One 48 px pixmap, the same at every size asked.
class OneLargePixmapEngine final : public QIconEngine
{
public:
    void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {}
    QPixmap pixmap(const QSize&, QIcon::Mode, QIcon::State) override { return large; }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new OneLargePixmapEngine; }

private:
    QPixmap large = square(7, 48);
};

// A host handing out icons in the ways hosts do. A request is "WAY N" or
// "WAY N @SIZE" (16 by default):
// - same: the one QIcon it keeps of picture N, the same key every time;
// - fresh: a new QIcon around the one decoded pixmap of picture N;
// - decoded: a new QIcon of picture N decoded anew, a pixmap of its own;
// - other: a new QIcon around a second decoded pixmap of picture N, the
//   same one every time;
// - repainted: the one QIcon whose engine now paints picture N;
// - large: an engine that hands one 48 px pixmap (picture 7) at every size.
class Host
{
public:
    QIcon icon(const QString& way, int n)
    {
        if (way == QLatin1String("same")) {
            if (!kept.contains(n))
                kept.insert(n, QIcon(pixmapNumbered(n)));
            return kept.value(n);
        }
        if (way == QLatin1String("fresh"))
            return QIcon(pixmapNumbered(n));
        if (way == QLatin1String("decoded"))
            return QIcon(square(n));
        if (way == QLatin1String("other")) {
            if (!others.contains(n))
                others.insert(n, square(n));
            return QIcon(others.value(n));
        }
        if (way == QLatin1String("repainted")) {
            repaintedColour = n;
            return repainted;
        }
        return large;
    }

private:
    QPixmap pixmapNumbered(int n)
    {
        if (!decoded.contains(n))
            decoded.insert(n, square(n));
        return decoded.value(n);
    }

    QHash<int, QPixmap> decoded;
    QHash<int, QPixmap> others;
    QHash<int, QIcon> kept;
    int repaintedColour = 0;
    QIcon repainted{new RepaintedEngine(&repaintedColour)};
    QIcon large{new OneLargePixmapEngine};
};

int iconsMade()
{
    int made = 0;
    for (const auto& call : winsim::calls())
        made += call.function == "CreateIconIndirect" && call.result;
    return made;
}

// "N at SIZE" when the native icon is a plain square of picture N at that
// size, else what it is.
QString shown(HICON handle)
{
    const auto icon = winsim::icon(handle);
    if (!icon || !icon->color)
        return QStringLiteral("no icon");
    const QRgb centre = icon->color->argb(icon->width / 2, icon->height / 2);
    for (int n = 1; n <= 40; ++n)
        if (centre == colourNumbered(n).rgba())
            return QStringLiteral("%1 at %2").arg(n).arg(icon->width);
    return QStringLiteral("another picture at %1").arg(icon->width);
}

} // namespace

class tst_iconcache : public QObject
{
    Q_OBJECT

private slots:
    void init() { winsim::reset(); }
    void hostIconsAreKeptByPicture_data();
    void hostIconsAreKeptByPicture();
    void countedBadgesAreKeptByCountAndSize_data();
    void countedBadgesAreKeptByCountAndSize();
    void theBoundDropsTheLeastRecentlyUsed();
    void everyIconIsFreedWhenTheCacheGoes();
    void iconWithoutAPictureKeepsNothing();
    void iconWindowsCouldNotMakeIsAskedAgain();
};

void tst_iconcache::hostIconsAreKeptByPicture_data()
{
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<int>("made");
    QTest::addColumn<QString>("last"); // what the last request's icon shows
    // Requests whose pixmap the cache did not know by its key at that size,
    // and so drew and compared: a pixmap once seen is known by its key.
    QTest::addColumn<int>("looks");

    QTest::newRow("the same QIcon again") << QStringList{"same 1", "same 1", "same 1"} << 1 << "1 at 16" << 1;
    QTest::newRow("a fresh QIcon of the same pixmap each time")
        << QStringList{"same 1", "fresh 1", "fresh 1", "fresh 1"} << 1 << "1 at 16" << 1;
    QTest::newRow("a fresh QIcon of the same picture decoded anew each time")
        << QStringList{"decoded 1", "decoded 1", "decoded 1"} << 1 << "1 at 16" << 3;
    QTest::newRow("another pixmap of the same picture, again and again")
        << QStringList{"same 1", "other 1", "other 1", "other 1", "same 1"} << 1 << "1 at 16" << 3;
    QTest::newRow("another picture") << QStringList{"same 1", "same 2"} << 2 << "2 at 16" << 2;
    QTest::newRow("a fresh QIcon of another picture")
        << QStringList{"fresh 1", "fresh 2"} << 2 << "2 at 16" << 2;
    QTest::newRow("another picture behind the same QIcon and key")
        << QStringList{"repainted 1", "repainted 1", "repainted 2"} << 2 << "2 at 16" << 2;
    QTest::newRow("the first picture back behind it: its icon again")
        << QStringList{"repainted 1", "repainted 2", "repainted 1"} << 2 << "1 at 16" << 3;
    QTest::newRow("the same picture at another size")
        << QStringList{"same 1", "same 1 @24", "fresh 1 @24"} << 2 << "1 at 24" << 2;
    QTest::newRow("one large pixmap at every size, brought down to each")
        << QStringList{"large 7", "large 7 @24", "large 7"} << 2 << "7 at 16" << 2;
}

void tst_iconcache::hostIconsAreKeptByPicture()
{
    QFETCH(QStringList, requests);
    QFETCH(int, made);
    QFETCH(QString, last);
    QFETCH(int, looks);

    Host host;
    IconCache cache;
    HICON icon = nullptr;
    for (const QString& request : requests) {
        const QStringList words = request.split(QLatin1Char(' '));
        const int size = words.size() > 2 ? words.at(2).mid(1).toInt() : 16;
        icon = cache.hostIcon(host.icon(words.at(0), words.at(1).toInt()), size);
        QVERIFY2(icon, qPrintable(request));
    }
    QCOMPARE(iconsMade(), made);
    QCOMPARE(winsim::liveIcons(), made);
    QCOMPARE(shown(icon), last);
    QCOMPARE(cache.pictureLooks(), looks);
}

void tst_iconcache::countedBadgesAreKeptByCountAndSize_data()
{
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<int>("made");

    QTest::newRow("one count again") << QList<int>{3, 3, 3} << QList<int>{16, 16, 16} << 1;
    QTest::newRow("each count its own") << QList<int>{1, 2, 3, 2} << QList<int>{16, 16, 16, 16} << 3;
    QTest::newRow("ten and more are 9+") << QList<int>{9, 10, 11, 250} << QList<int>{16, 16, 16, 16} << 2;
    QTest::newRow("another size") << QList<int>{2, 2, 2} << QList<int>{16, 24, 16} << 2;
}

void tst_iconcache::countedBadgesAreKeptByCountAndSize()
{
    QFETCH(QList<int>, counts);
    QFETCH(QList<int>, sizes);
    QFETCH(int, made);

    IconCache cache;
    QList<HICON> icons;
    for (int i = 0; i < counts.size(); ++i) {
        icons << cache.countedBadge(counts.at(i), sizes.at(i));
        QVERIFY(icons.last());
        QCOMPARE(winsim::icon(icons.last())->width, sizes.at(i));
    }
    QCOMPARE(iconsMade(), made);
    QCOMPARE(winsim::liveIcons(), made);
    // A count and the host's picture are never one icon.
    Host host;
    QVERIFY(!icons.contains(cache.hostIcon(host.icon("same", 1), 16)));
    QCOMPARE(cache.countedBadge(0, 16), nullptr);
}

void tst_iconcache::theBoundDropsTheLeastRecentlyUsed()
{
    Host host;
    IconCache cache;
    // 32 pictures fill the cache. The first, asked again (in a fresh QIcon),
    // is no longer the least recently used, so the 33rd drops the second.
    HICON first = nullptr;
    for (int n = 1; n <= IconCache::kCapacity; ++n) {
        HICON icon = cache.hostIcon(host.icon("same", n), 16);
        if (n == 1)
            first = icon;
    }
    QCOMPARE(winsim::liveIcons(), 32);
    QCOMPARE(cache.hostIcon(host.icon("fresh", 1), 16), first);
    cache.hostIcon(host.icon("same", 33), 16);
    QCOMPARE(iconsMade(), 33);
    QCOMPARE(winsim::liveIcons(), 32);
    QCOMPARE(cache.size(), 32);
    QCOMPARE(cache.hostIcon(host.icon("decoded", 1), 16), first); // still kept
    QCOMPARE(iconsMade(), 33);
    QCOMPARE(shown(cache.hostIcon(host.icon("same", 2), 16)), QStringLiteral("2 at 16")); // made again
    QCOMPARE(iconsMade(), 34);
    QCOMPARE(winsim::liveIcons(), 32);
    QCOMPARE(winsim::staleHandleUses(), 0);
}

void tst_iconcache::everyIconIsFreedWhenTheCacheGoes()
{
    Host host;
    {
        IconCache cache;
        for (int n = 1; n <= IconCache::kCapacity + 8; ++n)
            cache.hostIcon(host.icon(n % 2 ? "same" : "decoded", n), 16);
        for (int count = 1; count <= 4; ++count)
            cache.countedBadge(count, 20);
        QCOMPARE(winsim::liveIcons(), 32);
    }
    QCOMPARE(iconsMade(), 44);
    QCOMPARE(winsim::liveIcons(), 0);
    QCOMPARE(winsim::liveBitmaps(), 0);
    QCOMPARE(winsim::staleHandleUses(), 0);
}

void tst_iconcache::iconWithoutAPictureKeepsNothing()
{
    IconCache cache;
    QCOMPARE(cache.hostIcon(QIcon(), 16), nullptr);
    QCOMPARE(cache.hostIcon(QIcon(new NoPictureEngine), 16), nullptr);
    QCOMPARE(cache.size(), 0);
    QCOMPARE(iconsMade(), 0);
}

void tst_iconcache::iconWindowsCouldNotMakeIsAskedAgain()
{
    Host host;
    IconCache cache;
    winsim::failNext(winsim::Failure::Icon);
    QCOMPARE(cache.hostIcon(host.icon("same", 1), 16), nullptr);
    QCOMPARE(cache.size(), 0);
    HICON icon = cache.hostIcon(host.icon("same", 1), 16);
    QCOMPARE(shown(icon), QStringLiteral("1 at 16"));
    QCOMPARE(cache.hostIcon(host.icon("fresh", 1), 16), icon);
    QCOMPARE(iconsMade(), 1);
}

QTEST_MAIN(tst_iconcache)
#include "tst_iconcache.moc"
