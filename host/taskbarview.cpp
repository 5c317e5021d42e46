// SPDX-License-Identifier: MIT

#include "host/taskbarview.h"

#include "host/hostpluginsystem.h"
#include "host/readerwords.h"

#include <QHash>
#include <QPair>
#include <QRegularExpression>
#include <QSaveFile>

#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kBarHeight = 40;
constexpr int kSmallBarHeight = 30;
constexpr int kStartWidth = 54;
constexpr int kButtonWidth = 164;     // with its title
constexpr int kIconButtonWidth = 60;  // combined: the icon alone
constexpr int kSmallButtonWidth = 44; // combined and small
constexpr int kSmallLabelledWidth = 140;
// The lengths above are Windows' at 100 %; it lays each taskbar out at its
// monitor's scaling, and the picture is drawn at that scaling, one of its
// pixels a pixel of the screen: the overlays as dokk made them.

QImage imageOf(const winsim::IconImage& icon)
{
    QImage image(icon.width, icon.height, QImage::Format_ARGB32);
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) {
            // Where the mask says transparent nothing shows; elsewhere the colour with its alpha.
            const std::uint32_t colour = icon.color ? icon.color->argb(x, y) : 0xff000000u;
            image.setPixel(x, y, icon.mask.maskBit(x, y) ? 0u : colour);
        }
    return image;
}

void drawWindowIcon(QPainter& p, const QRect& r, const QString& name)
{
    // The host's window icon: a small rounded square with the window's
    // initial; the program's ("kavor") is the contact list's colour.
    const bool program = name == QLatin1String("contactlist") || name == QLatin1String("kavor");
    p.setPen(Qt::NoPen);
    p.setBrush(program ? QColor(0x3c, 0x9d, 0x4a) : QColor(0x2d, 0x6c, 0xc0));
    p.drawRoundedRect(r, 4, 4);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(r.height() * 14 / 24);
    p.setFont(font);
    p.drawText(r, Qt::AlignCenter, name.left(1).toUpper());
}

} // namespace

bool overlayShows(const winsim::IconImage& overlay, const QImage& picture)
{
    if (picture.isNull() || !overlay.color || overlay.width != picture.width() ||
        overlay.height != picture.height())
        return false;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint32_t wanted = picture.pixel(x, y);
            if (overlay.color->argb(x, y) != wanted && (wanted >> 24 || overlay.color->argb(x, y) >> 24))
                return false;
            if (overlay.mask.maskBit(x, y) != (wanted >> 24 == 0))
                return false; // what shows of it is what its mask lets through
        }
    return true;
}

QImage countedBadgePicture(int count, int size)
{
    // Read once each: the fuzzer looks at every window after every line.
    static QHash<QPair<int, int>, QImage> read;
    const QPair<int, int> key(qMin(count, 10), size);
    auto found = read.constFind(key);
    if (found != read.constEnd())
        return found.value();
    const QImage picture = QImage(QStringLiteral(":/host/badges/count-%1-%2.png")
                                      .arg(count > 9 ? QStringLiteral("9plus") : QString::number(count))
                                      .arg(size))
                               .convertToFormat(QImage::Format_ARGB32);
    read.insert(key, picture);
    return picture;
}

namespace {

// The count a counted badge's text for screen readers says: "1 unread chat",
// "N unread chats" for more, in the host's language by that language's own
// plural rule (host/readerwords.h), never through dokk's catalogue, which
// would take a wrong form it holds for the right one; 0 for any other text.
int countInText(const QString& text)
{
    static const QRegularExpression leadingNumber(QStringLiteral("^[1-9][0-9]*"));
    const int count = leadingNumber.match(text).captured().toInt();
    if (count <= 0)
        return 0;
    return text == readerwords::countedText(readerwords::wordsFor(QLocale()), count) ? count : 0;
}

} // namespace

QString overlayState(const std::optional<winsim::IconImage>& overlay,
                     const std::optional<std::wstring>& description)
{
    if (!overlay)
        return QStringLiteral("none");
    // The host's picture at the size the overlay was made: at 150 % scaling a
    // 16 px picture blown up would not pass for it. Read from the picture's
    // file, not through QIcon, which a high-DPI Qt host scales.
    if (overlayShows(*overlay, HostPluginSystem::messagePicture(overlay->width)))
        return QStringLiteral("message");
    // dokk's counted badge of N only when its picture and its text both say
    // N (10 and more share the picture "9+"): a screen reader hears the text.
    const QString text = description ? QString::fromStdWString(*description) : QString();
    const int count = countInText(text);
    if (count > 0 && overlayShows(*overlay, countedBadgePicture(count, overlay->width)))
        return QStringLiteral("count %1").arg(count);
    // A counted picture whose text says otherwise is named as such.
    for (int shown = 1; shown <= 10; ++shown)
        if (overlayShows(*overlay, countedBadgePicture(shown, overlay->width)))
            return QStringLiteral("picture of count %1, %2")
                .arg(shown > 9 ? QStringLiteral("9+") : QString::number(shown),
                     description ? QStringLiteral("text \"%1\"").arg(text) : QStringLiteral("no text"));
    return QStringLiteral("another icon");
}

QString overlayState(HWND window)
{
    return overlayState(winsim::overlay(window), winsim::overlayDescription(window));
}

QString shownOverlayState(HWND window)
{
    return overlayState(winsim::shownOverlay(window), winsim::shownOverlayDescription(window));
}

QString shownOverlayState(HWND window, const QString& monitor)
{
    const std::string name = monitor.toStdString();
    return overlayState(winsim::shownOverlay(window, name), winsim::shownOverlayDescription(window, name));
}

TaskbarView taskbarView(Messenger& host)
{
    TaskbarView view;
    const int version = winsim::windowsVersion();
    const DWORD build = winsim::windowsBuild();
    static const std::pair<int, const char*> names[] = {
        {0x80, "Vista"}, {0x90, "7"}, {0xa0, "8"}, {0xb0, "8.1"}, {0xc0, "10"}};
    QString name = QStringLiteral("before Vista");
    for (const auto& [from, word] : names)
        if (version >= from)
            name = QLatin1String(word);
    if (version >= 0xc0 && build >= winsim::kFirstWindows11Build)
        name = QStringLiteral("11");
    view.system = QStringLiteral("Windows %1, build %2").arg(name).arg(build);
    view.combine = host.taskbarChoice(QStringLiteral("combine"));
    view.buttons = host.taskbarChoice(QStringLiteral("buttons"));
    view.badges = host.taskbarChoice(QStringLiteral("badges"));
    view.displays = host.taskbarChoice(QStringLiteral("displays"));
    view.otherCombine = host.taskbarChoice(QStringLiteral("other-combine"));
    view.desktops = host.taskbarChoice(QStringLiteral("desktops"));
    view.primaryScale = winsim::displayScale();
    view.desktop = winsim::desktopInUse();
    auto nameOf = [&host](HWND window) {
        for (const HostWindow& named : hostWindows)
            if (host.windowHandle(named.name) == window)
                return QString::fromLatin1(named.word);
        return QStringLiteral("other");
    };
    const std::vector<winsim::Taskbar> taskbars = winsim::taskbars();
    for (const winsim::Taskbar& taskbar : taskbars) {
        TaskbarBarView bar;
        bar.monitor = QString::fromStdString(taskbar.monitor);
        bar.main = taskbar.monitor == taskbars.front().monitor;
        bar.scale = winsim::monitorScale(taskbar.monitor);
        for (const winsim::Button& button : taskbar.buttons) {
            TaskbarButtonView shown;
            for (HWND window : button.windows)
                shown.windows << nameOf(window);
            shown.combined = taskbar.combined;
            shown.name = shown.combined ? QStringLiteral("kavor") : shown.windows.value(0);
            shown.title = shown.combined || button.windows.empty()
                              ? QStringLiteral("kavor")
                              : QString::fromStdString(winsim::windowTitle(button.windows.front()));
            shown.overlay = overlayState(button.overlay, button.overlayDescription);
            shown.overlayImage = button.overlay;
            bar.shown << shown;
        }
        view.taskbars << bar;
    }
    for (HWND window : winsim::windows()) {
        TaskbarWindowView entry;
        entry.name = nameOf(window);
        entry.title = QString::fromStdString(winsim::windowTitle(window));
        entry.button = winsim::hasButton(window);
        entry.monitor = QString::fromStdString(winsim::monitorOf(window));
        entry.desktop = winsim::desktopOf(window);
        entry.scale = winsim::windowScale(window);
        entry.dokksOverlay = overlayState(window);
        view.windows << entry;
    }
    return view;
}

QStringList taskbarTable(const TaskbarView& view)
{
    QStringList lines;
    lines << QStringLiteral("Taskbar at the end:");
    lines << QStringLiteral("  %1; taskbar combine %2, buttons %3, badges %4; primary monitor at %5 %")
                 .arg(view.system, view.combine, view.buttons, view.badges)
                 .arg(view.primaryScale);
    lines << QStringLiteral("  taskbar displays %1, other-combine %2, desktops %3; desktop %4 in use")
                 .arg(view.displays, view.otherCombine, view.desktops)
                 .arg(view.desktop);
    if (view.windows.isEmpty()) {
        lines << QStringLiteral("  (no windows)");
        return lines;
    }
    for (const TaskbarBarView& bar : view.taskbars) {
        lines << QStringLiteral("  the taskbar of %1 (%2%3 %):")
                     .arg(bar.monitor, bar.main ? QStringLiteral("the main one, ") : QString())
                     .arg(bar.scale);
        lines << QStringLiteral("  %1 %2").arg(QStringLiteral("button"), -45).arg(QStringLiteral("shows"));
        if (bar.shown.isEmpty())
            lines << QStringLiteral("  (none)");
        for (const TaskbarButtonView& button : bar.shown)
            lines << QStringLiteral("  %1 %2")
                         .arg(QStringLiteral("%1 (%2)").arg(button.title,
                                                            button.windows.join(QLatin1String(", "))),
                              -45)
                         .arg(button.overlay);
    }
    lines << QStringLiteral("  %1 %2 %3 %4 %5 %6")
                 .arg(QStringLiteral("window"), -36)
                 .arg(QStringLiteral("button"), -8)
                 .arg(QStringLiteral("monitor"), -10)
                 .arg(QStringLiteral("desktop"), -8)
                 .arg(QStringLiteral("scaling"), -8)
                 .arg(QStringLiteral("overlay dokk set"));
    for (const TaskbarWindowView& entry : view.windows)
        lines << QStringLiteral("  %1 %2 %3 %4 %5 %6")
                     .arg(QStringLiteral("%1 (%2)").arg(entry.title, entry.name), -36)
                     .arg(entry.button ? QStringLiteral("yes") : QStringLiteral("no"), -8)
                     .arg(entry.monitor, -10)
                     .arg(entry.desktop ? QString::number(entry.desktop) : QStringLiteral("-"), -8)
                     .arg(QStringLiteral("%1 %").arg(entry.scale), -8)
                     .arg(entry.button ? entry.dokksOverlay : QStringLiteral("-"));
    return lines;
}

namespace {

bool smallButtons(const TaskbarView& view)
{
    return view.buttons == QLatin1String("small");
}

int buttonWidth(const TaskbarView& view, const TaskbarButtonView& button)
{
    if (button.combined)
        return smallButtons(view) ? kSmallButtonWidth : kIconButtonWidth;
    return smallButtons(view) ? kSmallLabelledWidth : kButtonWidth;
}

// In Windows' lengths at 100 %.
QSize taskbarLayoutSize(const TaskbarView& view, const TaskbarBarView& bar)
{
    int width = kStartWidth + 8;
    for (const TaskbarButtonView& button : bar.shown)
        width += buttonWidth(view, button);
    return QSize(width, smallButtons(view) ? kSmallBarHeight : kBarHeight);
}

qreal pictureScale(const TaskbarBarView& bar)
{
    return bar.scale / 100.0;
}

QSize barPictureSize(const TaskbarView& view, const TaskbarBarView& bar)
{
    const QSize layout = taskbarLayoutSize(view, bar);
    const qreal scale = pictureScale(bar);
    return QSize(qRound(layout.width() * scale), qRound(layout.height() * scale));
}

// The lines of text above the bars, in the picture's pixels.
constexpr int kCaptionHeight = 20;

QString captionOf(const TaskbarBarView& bar)
{
    return QStringLiteral("%1: %2%3 %")
        .arg(bar.monitor, bar.main ? QStringLiteral("the main taskbar, ") : QStringLiteral("taskbar, "))
        .arg(bar.scale);
}

void drawCaption(QPainter& p, const QRect& area, const QString& text)
{
    p.fillRect(area, QColor(0x20, 0x22, 0x26));
    p.setPen(QColor(0xe8, 0xe8, 0xe8));
    QFont font = p.font();
    font.setBold(false);
    font.setPixelSize(area.height() * 12 / 20);
    p.setFont(font);
    p.drawText(area.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
}

// One monitor's taskbar, its top left corner at `top`, in the picture's pixels.
void drawBar(QPainter& p, const TaskbarView& view, const TaskbarBarView& taskbar, int top)
{
    const QSize layout = taskbarLayoutSize(view, taskbar);
    const int barHeight = layout.height();
    const int iconSize = smallButtons(view) ? 16 : 24;
    const qreal scale = pictureScale(taskbar);
    p.save();
    p.translate(0, top);
    p.scale(scale, scale); // from here on in Windows' lengths at 100 %

    QLinearGradient bar(0, 0, 0, barHeight);
    bar.setColorAt(0, QColor(0x3a, 0x4b, 0x5e));
    bar.setColorAt(0.5, QColor(0x1c, 0x27, 0x33));
    bar.setColorAt(1, QColor(0x10, 0x17, 0x1f));
    p.fillRect(QRect(QPoint(), layout), bar);

    // The start orb.
    const qreal orbRadius = barHeight / 2.0 - 4;
    QRadialGradient orb(27, barHeight / 2.0, orbRadius + 1);
    orb.setColorAt(0, QColor(0x7f, 0xc8, 0xff));
    orb.setColorAt(1, QColor(0x14, 0x4f, 0x8c));
    p.setPen(QPen(QColor(0x0a, 0x24, 0x40), 1));
    p.setBrush(orb);
    p.drawEllipse(QPointF(27, barHeight / 2.0), orbRadius, orbRadius);

    int left = kStartWidth;
    for (const TaskbarButtonView& entry : taskbar.shown) {
        const int width = buttonWidth(view, entry);
        QRect button(left, 2, width - 4, barHeight - 4);
        left += width;
        // A button that stands for several windows is drawn stacked: the
        // edges of the ones behind it show at its right.
        const int behind = entry.combined ? qMin(int(entry.windows.size()) - 1, 2) : 0;
        button.setRight(button.right() - 3 * behind);
        for (int i = behind; i > 0; --i) {
            p.setPen(QPen(QColor(255, 255, 255, 60), 1));
            p.setBrush(QColor(255, 255, 255, 20));
            p.drawRoundedRect(QRectF(button.translated(3 * i, 0)).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        }
        QLinearGradient glass(button.topLeft(), button.bottomLeft());
        glass.setColorAt(0, QColor(0x5a, 0x6b, 0x7e));
        glass.setColorAt(1, QColor(0x32, 0x3d, 0x4a));
        p.setPen(QPen(QColor(255, 255, 255, 90), 1));
        p.setBrush(glass);
        p.drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);

        const int iconLeft = entry.combined ? button.center().x() - iconSize / 2 + 1 : button.left() + 8;
        const QRect icon(iconLeft, button.top() + (button.height() - iconSize) / 2, iconSize, iconSize);
        drawWindowIcon(p, icon, entry.name);
        // Overlays as dokk made them for the scaling, pixel for pixel, their
        // lower right corner on the icon's.
        if (entry.overlayImage) {
            const QImage overlay = imageOf(*entry.overlayImage);
            const QPoint corner(qRound((icon.left() + iconSize + 6) * scale),
                                qRound((icon.top() + iconSize + 6) * scale));
            p.save();
            p.resetTransform();
            p.translate(0, top);
            p.drawImage(corner - QPoint(overlay.width(), overlay.height()), overlay);
            p.restore();
        }
        if (entry.combined)
            continue; // a combined button shows no title
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setBold(false);
        font.setPixelSize(12);
        p.setFont(font);
        const QRect text(icon.right() + 8, button.top(), button.right() - icon.right() - 12, button.height());
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(font).elidedText(entry.title, Qt::ElideRight, text.width()));
    }
    p.restore();
}

} // namespace

QSize taskbarPictureSize(const TaskbarView& view)
{
    int width = 0, height = kCaptionHeight;
    for (const TaskbarBarView& bar : view.taskbars) {
        const QSize size = barPictureSize(view, bar);
        width = qMax(width, size.width());
        height += kCaptionHeight + size.height();
    }
    return QSize(qMax(width, 240), height);
}

bool drawTaskbar(const TaskbarView& view, const QString& fileName, QString* error)
{
    QImage image(taskbarPictureSize(view), QImage::Format_ARGB32);
    image.fill(QColor(0x20, 0x22, 0x26));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawCaption(p, QRect(0, 0, image.width(), kCaptionHeight),
                QStringLiteral("desktop %1 in use").arg(view.desktop));
    int top = kCaptionHeight;
    for (const TaskbarBarView& bar : view.taskbars) {
        drawCaption(p, QRect(0, top, image.width(), kCaptionHeight), captionOf(bar));
        top += kCaptionHeight;
        drawBar(p, view, bar, top);
        top += barPictureSize(view, bar).height();
    }
    p.end();
    // Written beside the old picture and renamed over it once whole: a full
    // disk leaves the old one as it was, and no part of a new one. Flushed
    // first: Qt 5's commit does not see a write that fails in its own flush.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.flush() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}
