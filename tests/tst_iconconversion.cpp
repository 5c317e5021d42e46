// SPDX-License-Identifier: MIT

// Qt icons turned into native icons: the 1-bit mask's layout and sense, the
// colour bitmap's alpha, sizes, and no native object left behind.

#include "host/hostpluginsystem.h"
#include "platform/winsim.h"
#include "taskbar/iconconversion.h"
#include "tests/simcalls.h"
#include "tests/simpicture.h"
#include "tests/testiconengines.h"

#include <QApplication>
#include <QBitmap>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QtTest>

namespace {

#ifdef DOKK_QT_SCALING
constexpr qreal kQtScaling = DOKK_QT_SCALING;
#else
constexpr qreal kQtScaling = 1;
#endif

// Covered (opaque) where `covered` says so, fully transparent elsewhere.
QIcon iconWithMask(int width, int height, const std::function<bool(int, int)>& covered)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, covered(x, y) ? 0xff2040c0u : 0x00000000u);
    return QIcon(QPixmap::fromImage(image));
}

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

// A picture whose alpha comes from `alpha`, with colours that vary too.
QImage pictureWithAlpha(int width, int height, const std::function<int(int, int)>& alpha)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 7 % 256, y * 11 % 256, 128, alpha(x, y)));
    return image;
}

// Qt's own 1-bit mask of the picture as a pixmap: covered where true.
QVector<bool> qtMask(const QImage& picture)
{
    const QBitmap mask = QPixmap::fromImage(picture).mask();
    QVector<bool> covered(picture.width() * picture.height(), true); // no mask: all covered
    if (!mask.isNull()) {
        const QImage mono = mask.toImage().convertToFormat(QImage::Format_Mono);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                covered[y * picture.width() + x] = mono.pixelIndex(x, y) == 1;
    }
    return covered;
}

} // namespace

class tst_iconconversion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { winsim::reset(); }
    void cleanup()
    {
        QCOMPARE(winsim::liveBitmaps(), 0);
        QCOMPARE(winsim::liveIcons(), 0);
    }

    void maskIsQtsOwnMask_data();
    void maskIsQtsOwnMask();
    void overlaySizesAreDevicePixels_data();
    void overlaySizesAreDevicePixels();
    void largerPictureIsBroughtDown_data();
    void largerPictureIsBroughtDown();
    void colourKeepsStraightAlpha();
    void smallerImageGivesItsOwnSize();
    void pixmapIsAskedAtTheActualSize();
    void nothingToConvertMakesNoNativeCall_data();
    void nothingToConvertMakesNoNativeCall();
    void failedIconStillDeletesBothBitmaps();
    void failedMaskIsPassedOn();
};

void tst_iconconversion::initTestCase()
{
    // Built a second time as a host with Qt's high-DPI scaling on: make sure
    // it really is one, or its rows would pass for the wrong reason.
    QCOMPARE(qApp->devicePixelRatio(), kQtScaling);
}

void tst_iconconversion::maskIsQtsOwnMask_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("rowBytes");
    QTest::addColumn<QByteArray>("firstRow"); // its bytes exactly, where given
    auto rows = [](int width) { return ((width + 15) / 16) * 2; };
    // Rows padded to 16 bits, not 32: a pattern that differs from row to row
    // shows a wrong stride.
    auto pattern = [](int x, int y) { return (x * 3 + y * 5) % 7 < 3 ? 255 : 0; };
    QTest::newRow("pattern, 1 wide") << pictureWithAlpha(1, 5, pattern) << 2 << QByteArray();
    QTest::newRow("pattern, 7 wide") << pictureWithAlpha(7, 5, pattern) << 2 << QByteArray();
    QTest::newRow("pattern, 16 wide") << pictureWithAlpha(16, 5, pattern) << 2 << QByteArray();
    QTest::newRow("pattern, 17 wide") << pictureWithAlpha(17, 5, pattern) << 4 << QByteArray();
    QTest::newRow("pattern, 33 wide") << pictureWithAlpha(33, 5, pattern) << 6 << QByteArray();
    // Covered is bit 0, and the leftmost pixel is the first byte's top bit.
    QTest::newRow("only the leftmost pixel covered")
        << pictureWithAlpha(16, 1, [](int x, int) { return x == 0 ? 255 : 0; }) << 2
        << QByteArray("\x7f\xff");
    // A picture without transparency is covered whole: every used bit 0.
    for (int width : {16, 17, 24}) {
        QPixmap opaque(width, 16);
        opaque.fill(Qt::darkCyan);
        QTest::addRow("opaque pixmap, %d wide", width) << opaque.toImage() << rows(width) << QByteArray();
    }
    QTest::newRow("every alpha level")
        << pictureWithAlpha(16, 16, [](int x, int y) { return y * 16 + x; }) << 2 << QByteArray();
    QTest::newRow("every alpha level, 17 wide")
        << pictureWithAlpha(17, 16, [](int x, int y) { return (y * 17 + x) % 256; }) << 4 << QByteArray();
    QTest::newRow("1x1 transparent") << pictureWithAlpha(1, 1, [](int, int) { return 0; }) << 2
                                     << QByteArray("\xff\xff");
    QTest::newRow("1x1 alpha 1") << pictureWithAlpha(1, 1, [](int, int) { return 1; }) << 2
                                 << QByteArray("\x7f\xff");
    QTest::newRow("1x1 opaque") << pictureWithAlpha(1, 1, [](int, int) { return 255; }) << 2
                                << QByteArray("\x7f\xff");
    QTest::newRow("opaque, no alpha channel")
        << pictureWithAlpha(20, 3, [](int, int) { return 255; }).convertToFormat(QImage::Format_RGB32) << 4
        << QByteArray();
    QRandomGenerator random(20261223);
    for (int width : {15, 16, 17, 33})
        QTest::addRow("random, %d wide", width) << pictureWithAlpha(width, 9, [&random](int, int) {
            // Mostly the two ends, where a threshold's mistake shows.
            const int pick = random.bounded(4);
            return pick == 0 ? 0 : pick == 1 ? 255 : pick == 2 ? 1 + random.bounded(2) : random.bounded(256);
        }) << rows(width) << QByteArray();
    for (int picture = 0; picture < 40; ++picture) {
        const int width = 1 + random.bounded(40), height = 1 + random.bounded(40);
        QTest::addRow("random %d, %dx%d", picture, width, height)
            << pictureWithAlpha(
                   width, height,
                   [&random](int, int) { return random.bounded(3) == 0 ? 0 : random.bounded(256); })
            << rows(width) << QByteArray();
    }
}

void tst_iconconversion::maskIsQtsOwnMask()
{
    QFETCH(QImage, picture);
    QFETCH(int, rowBytes);
    QFETCH(QByteArray, firstRow);
    const QVector<bool> covered = qtMask(picture);
    HBITMAP native = createIconMask(picture);
    QVERIFY(native);
    const auto bitmap = winsim::bitmap(native);
    QCOMPARE(bitmap->width, picture.width());
    QCOMPARE(bitmap->height, picture.height());
    QCOMPARE(bitmap->widthBytes, rowBytes);
    QCOMPARE(int(bitmap->bits.size()), rowBytes * picture.height());
    if (!firstRow.isEmpty())
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(bitmap->bits.data()), rowBytes), firstRow);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            QVERIFY2(bitmap->maskBit(x, y) == !covered.at(y * picture.width() + x),
                     qPrintable(QStringLiteral("pixel %1,%2 of alpha %3")
                                    .arg(x)
                                    .arg(y)
                                    .arg(qAlpha(picture.pixel(x, y)))));
        // Past the width the bits mean nothing, but they are the same every time.
        for (int x = picture.width(); x < rowBytes * 8; ++x)
            QVERIFY2(bitmap->maskBit(x, y), qPrintable(QStringLiteral("padding %1,%2").arg(x).arg(y)));
    }
    DeleteObject(native);
}

void tst_iconconversion::overlaySizesAreDevicePixels_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 20, 24, 28, 32}) // every overlay size, from 100 % to 200 %
        QTest::addRow("%d px", size) << size;
}

void tst_iconconversion::overlaySizesAreDevicePixels()
{
    // The host's icon, which has a picture for each of these sizes: the native
    // icon is that picture, whatever Qt's device pixel ratio.
    QFETCH(int, size);
    HostPluginSystem host;
    HICON icon = iconToHicon(host.iconByName(QStringLiteral("message")), size, size);
    QVERIFY(icon);
    const QImage expected = HostPluginSystem::messagePicture(size);
    QCOMPARE(expected.size(), QSize(size, size));
    DOKK_COMPARE_PICTURE(pictureOf(*winsim::icon(icon)), expected);
    DestroyIcon(icon);
    // The host's setting is as it was.
    QCOMPARE(QCoreApplication::testAttribute(Qt::AA_UseHighDpiPixmaps), kQtScaling != 1);
}

void tst_iconconversion::largerPictureIsBroughtDown_data()
{
    QTest::addColumn<QIcon>("icon");
    QTest::addColumn<int>("request");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("48x48 for 16") << QIcon(new PaintsLargeEngine) << 16 << QSize(16, 16)
                                  << QColor(Qt::darkRed);
    // Too tall alone is too large, and its shape stays: 16x48 fits 16x16 as 5x16.
    QTest::newRow("16x48 for 16") << QIcon(new PaintsTallEngine) << 16 << QSize(5, 16)
                                  << QColor(Qt::darkGreen);
    QTest::newRow("24x48 for 24") << QIcon(new PaintsTallEngine) << 24 << QSize(12, 24)
                                  << QColor(Qt::darkGreen);
}

void tst_iconconversion::largerPictureIsBroughtDown()
{
    QFETCH(QIcon, icon);
    QFETCH(int, request);
    QFETCH(QSize, size);
    QFETCH(QColor, colour);
    HICON hicon = iconToHicon(icon, request, request);
    QVERIFY(hicon);
    DOKK_COMPARE_PICTURE(pictureOf(*winsim::icon(hicon)), plainPicture(size, colour.rgba()));
    DestroyIcon(hicon);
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

#ifndef DOKK_QT_SCALING
QTEST_MAIN(tst_iconconversion)
#else
// As a Qt 5 host that turns Qt's high-DPI support on, on a scaled screen.
int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", QByteArray::number(DOKK_QT_SCALING));
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    tst_iconconversion test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#endif
#include "tst_iconconversion.moc"
