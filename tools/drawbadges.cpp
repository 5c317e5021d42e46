// SPDX-License-Identifier: MIT

// Writes the counted badges as dokk draws them, for every count shown (1 to 9
// and "9+") at every overlay size (16, 20, 24, 28 and 32 px), and one sheet of
// them all enlarged. The tests hold the real overlays to these files, so they
// are written once, looked at by a person, and committed; run it again only
// when the badge should change:
//   dokk-drawbadges tests/data/badges docs/badges.png

#include "platform/displayscales.h"
#include "taskbar/countbadge.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <iterator>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: dokk-drawbadges FOLDER SHEET.png\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    constexpr int kSizes = int(std::size(displayScales));
    // Every badge in the middle of a cell of the largest's size, so that the
    // rows are evenly spaced; each row named by its size in a column of its own.
    constexpr int kZoom = 4, kCell = largestSmallIcon * kZoom + 8, kLabel = 150;
    QImage sheet(kLabel + 10 * kCell, kSizes * kCell * 2, QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPixelSize(22);
    p.setFont(font);
    // Each row twice: on a light taskbar and on a dark one.
    for (int row = 0; row < 2 * kSizes; ++row) {
        const bool light = row < kSizes;
        const QRect band(0, row * kCell, sheet.width(), kCell);
        p.fillRect(band, light ? QColor(0xee, 0xee, 0xee) : QColor(0x1c, 0x27, 0x33));
        const DisplayScale& scale = displayScales[row % kSizes];
        p.setPen(light ? QColor(0x33, 0x33, 0x33) : QColor(0xdd, 0xdd, 0xdd));
        p.drawText(band.adjusted(12, 0, 0, 0).intersected(QRect(0, band.top(), kLabel, kCell)),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("%1 px\nat %2 %").arg(scale.smallIcon).arg(scale.percent));
    }
    for (int s = 0; s < kSizes; ++s)
        for (int count = 1; count <= 10; ++count) {
            const int size = displayScales[s].smallIcon;
            const QImage badge = countBadge(count, size);
            const QString name = QStringLiteral("count-%1-%2.png")
                                     .arg(count > 9 ? QStringLiteral("9plus") : QString::number(count))
                                     .arg(size);
            if (!badge.save(folder.filePath(name))) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(folder.filePath(name)));
                return 1;
            }
            const QImage big = badge.scaled(badge.size() * kZoom); // nearest: every pixel shows
            const int inset = (kCell - big.width()) / 2;
            for (int shade = 0; shade < 2; ++shade)
                p.drawImage(kLabel + (count - 1) * kCell + inset, (shade * kSizes + s) * kCell + inset, big);
        }
    p.end();
    return sheet.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
