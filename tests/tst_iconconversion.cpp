// Qt icons turned into native icons: the 1-bit mask's layout and sense, the
// colour bitmap's alpha, sizes, and no native object left behind.

#include <iconconversion.h>
#include <sim/winsim.h>
#include <simcalls.h>

#include <QBitmap>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QtTest>

namespace {

// Covered (opaque) where `covered` says so, fully transparent elsewhere.
QIcon iconWithMask(int width, int height, const std::function<bool(int, int)>& covered)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, covered(x, y) ? 0xff2040c0u : 0x00000000u);
    return QIcon(QPixmap::fromImage(image));
}

// An engine that has a size to offer but no picture for it.
class NoPictureEngine final : public QIconEngine
{
public:
    void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {}
    QPixmap pixmap(const QSize&, QIcon::Mode, QIcon::State) override { return QPixmap(); }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new NoPictureEngine; }
};

// An engine that offers 12x12 for any request but paints whatever size it is
// asked for: the conversion must ask for what actualSize answers.
class OffersTwelveEngine final : public QIconEngine
{
public:
    void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {}
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::darkGreen);
        return pixmap;
    }
    QSize actualSize(const QSize&, QIcon::Mode, QIcon::State) override { return QSize(12, 12); }
    QIconEngine* clone() const override { return new OffersTwelveEngine; }
};

} // namespace

class tst_iconconversion : public QObject
{
    Q_OBJECT

private slots:
    void init() { winsim::reset(); }
    void cleanup()
    {
        QCOMPARE(winsim::liveBitmaps(), 0);
        QCOMPARE(winsim::liveIcons(), 0);
    }

    void maskRowsHoldEveryPixel_data();
    void maskRowsHoldEveryPixel();
    void opaquePixmapHasAllBitsZero_data();
    void opaquePixmapHasAllBitsZero();
    void coveredPixelIsZeroAndLeftmostIsTopBit();
    void colourKeepsStraightAlpha();
    void smallerImageGivesItsOwnSize();
    void pixmapIsAskedAtTheActualSize();
    void nothingToConvertMakesNoNativeCall_data();
    void nothingToConvertMakesNoNativeCall();
    void failedIconStillDeletesBothBitmaps();
    void failedMaskIsPassedOn();
};

void tst_iconconversion::maskRowsHoldEveryPixel_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rowBytes");
    QTest::newRow("1 wide") << 1 << 2;
    QTest::newRow("7 wide") << 7 << 2;
    QTest::newRow("16 wide") << 16 << 2;
    QTest::newRow("17 wide") << 17 << 4;
    QTest::newRow("33 wide") << 33 << 6;
}

void tst_iconconversion::maskRowsHoldEveryPixel()
{
    QFETCH(int, width);
    QFETCH(int, rowBytes);
    const int height = 5;
    // A pattern that differs from row to row, so a wrong row stride shows.
    auto covered = [](int x, int y) { return (x * 3 + y * 5) % 7 < 3; };
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, covered(x, y) ? 0xff000000u : 0u);
    QBitmap mask = QPixmap::fromImage(image).mask();

    HBITMAP native = createIconMask(mask);
    QVERIFY(native);
    const auto bitmap = winsim::bitmap(native);
    QCOMPARE(bitmap->widthBytes, rowBytes);
    QCOMPARE(int(bitmap->bits.size()), rowBytes * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            QVERIFY2(bitmap->maskBit(x, y) == !covered(x, y),
                     qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        // Past the width the bits mean nothing, but they are the same every time.
        for (int x = width; x < rowBytes * 8; ++x)
            QVERIFY2(bitmap->maskBit(x, y), qPrintable(QStringLiteral("padding %1,%2").arg(x).arg(y)));
    }
    DeleteObject(native);
}

void tst_iconconversion::opaquePixmapHasAllBitsZero_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("16 wide") << 16;
    QTest::newRow("17 wide") << 17;
    QTest::newRow("24 wide") << 24;
}

void tst_iconconversion::opaquePixmapHasAllBitsZero()
{
    QFETCH(int, width);
    QPixmap opaque(width, 16);
    opaque.fill(Qt::darkCyan);
    QVERIFY(opaque.mask().isNull());
    HICON icon = iconToHicon(QIcon(opaque), width, 16);
    QVERIFY(icon);
    const auto image = winsim::icon(icon);
    QCOMPARE(image->width, width);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < image->mask.widthBytes * 8; ++x)
            QCOMPARE(image->mask.maskBit(x, y), x >= width); // covered, then the padding
    DestroyIcon(icon);
}

void tst_iconconversion::coveredPixelIsZeroAndLeftmostIsTopBit()
{
    HICON icon = iconToHicon(iconWithMask(16, 1, [](int x, int) { return x == 0; }), 16, 16);
    QVERIFY(icon);
    const auto image = winsim::icon(icon);
    QCOMPARE(image->width, 16);
    QCOMPARE(image->height, 1);
    QCOMPARE(int(image->mask.bits.at(0)), 0x7f);
    QCOMPARE(int(image->mask.bits.at(1)), 0xff);
    DestroyIcon(icon);
}

void tst_iconconversion::colourKeepsStraightAlpha()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(0x80ff0000u); // half-transparent red
    image.setPixel(0, 0, 0xff00ff00u);
    HICON icon = iconToHicon(QIcon(QPixmap::fromImage(image)), 16, 16);
    QVERIFY(icon);
    const auto native = winsim::icon(icon);
    QVERIFY(native->color.has_value());
    QCOMPARE(native->color->bitsPerPixel, 32);
    QCOMPARE(native->color->argb(0, 0), 0xff00ff00u);
    const std::uint32_t half = native->color->argb(5, 5);
    QCOMPARE(half >> 24, 0x80u);
    QVERIFY2(((half >> 16) & 0xff) >= 0xfd, "red was premultiplied"); // a rounding step at most
    QVERIFY(native->madeAsIcon);                                      // an icon, not a cursor
    QCOMPARE(native->xHotspot, 0u);
    QCOMPARE(native->yHotspot, 0u);
    DestroyIcon(icon);

    // The mask is made before the colour bitmap; once the icon exists the
    // colour bitmap goes first, then the mask, each by its own handle.
    const QStringList expected{"CreateBitmap", "dokkCreateArgbBitmap", "CreateIconIndirect",
                               "DeleteObject", "DeleteObject",         "DestroyIcon"};
    QCOMPARE(calledFunctions(), expected);
    const auto& calls = winsim::calls();
    const std::uintptr_t mask = std::uintptr_t(calls.at(0).result),
                         colour = std::uintptr_t(calls.at(1).result);
    QVERIFY(mask && colour && mask != colour);
    QCOMPARE(calls.at(2).args.at(1), mask);
    QCOMPARE(calls.at(2).args.at(2), colour);
    QCOMPARE(calls.at(3).args.at(0), colour);
    QCOMPARE(calls.at(4).args.at(0), mask);
    QCOMPARE(calls.at(3).result, std::intptr_t(TRUE));
    QCOMPARE(calls.at(4).result, std::intptr_t(TRUE));
}

void tst_iconconversion::smallerImageGivesItsOwnSize()
{
    HICON icon = iconToHicon(iconWithMask(10, 10, [](int x, int y) { return x > y; }), 16, 16);
    QVERIFY(icon);
    const auto image = winsim::icon(icon);
    QCOMPARE(image->width, 10);
    QCOMPARE(image->height, 10);
    QCOMPARE(image->mask.widthBytes, 2);
    QCOMPARE(image->mask.maskBit(9, 0), false);
    QCOMPARE(image->mask.maskBit(0, 9), true);
    DestroyIcon(icon);
}

void tst_iconconversion::pixmapIsAskedAtTheActualSize()
{
    HICON icon = iconToHicon(QIcon(new OffersTwelveEngine), 16, 16);
    QVERIFY(icon);
    const auto image = winsim::icon(icon);
    QCOMPARE(image->width, 12);
    QCOMPARE(image->height, 12);
    DestroyIcon(icon);
}

void tst_iconconversion::nothingToConvertMakesNoNativeCall_data()
{
    QTest::addColumn<QIcon>("icon");
    QTest::newRow("null icon") << QIcon();
    QTest::newRow("no pixmap") << QIcon(new NoPictureEngine);
}

void tst_iconconversion::nothingToConvertMakesNoNativeCall()
{
    QFETCH(QIcon, icon);
    QCOMPARE(iconToHicon(icon, 16, 16), nullptr);
    QVERIFY(winsim::calls().empty());
}

void tst_iconconversion::failedIconStillDeletesBothBitmaps()
{
    winsim::failNext(winsim::Failure::Icon);
    QCOMPARE(iconToHicon(iconWithMask(16, 16, [](int, int) { return true; }), 16, 16), nullptr);
    const QStringList expected{"CreateBitmap", "dokkCreateArgbBitmap", "CreateIconIndirect", "DeleteObject",
                               "DeleteObject"};
    QCOMPARE(calledFunctions(), expected);
    QCOMPARE(winsim::staleHandleUses(), 0);
}

void tst_iconconversion::failedMaskIsPassedOn()
{
    winsim::failNext(winsim::Failure::Bitmap);
    QCOMPARE(iconToHicon(iconWithMask(16, 16, [](int, int) { return true; }), 16, 16), nullptr);
    const auto& calls = winsim::calls();
    QCOMPARE(calls.at(0).result, std::intptr_t(0)); // the mask could not be made
    QCOMPARE(calls.at(2).function, std::string("CreateIconIndirect"));
    QCOMPARE(calls.at(2).args.at(1), std::uintptr_t(0)); // handed on as it is
}

QTEST_MAIN(tst_iconconversion)
#include "tst_iconconversion.moc"
