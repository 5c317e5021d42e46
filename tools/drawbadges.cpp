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
    constexpr int kZoom = 4, kCell = largestSmallIcon * kZoom + 8;
    QImage sheet(10 * kCell, kSizes * kCell * 2, QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    QPainter p(&sheet);
    // Each row twice: on a light taskbar and on a dark one.
    for (int row = 0; row < 2 * kSizes; ++row)
        p.fillRect(0, row * kCell, sheet.width(), kCell,
                   row < kSizes ? QColor(0xee, 0xee, 0xee) : QColor(0x1c, 0x27, 0x33));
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
            for (int shade = 0; shade < 2; ++shade)
                p.drawImage((count - 1) * kCell + 4, (shade * kSizes + s) * kCell + 4, big);
        }
    p.end();
    return sheet.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
