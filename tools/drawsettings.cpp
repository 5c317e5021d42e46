// SPDX-License-Identifier: MIT

// Draws dokk's settings page as the host shows it, in English and in every
// language dokk ships, onto one sheet: the built module loaded as kavor loads
// it, in a host of that language, on a simulated Windows whose taskbar buttons
// are small, so that the page says why no badge shows. The host's interface
// font is DejaVu Sans 9 pt, as in the tests (fonts-dejavu-core). Run it when
// the page changes, from the source root:
//   cmake --build build --target dokk-drawsettings
//   build/tools/dokk-drawsettings docs/settings-page.png

#include "host/messenger.h"
#include "sdk/plugininterface.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

struct Page
{
    QImage picture;
    QString title; // the page's name in the host's settings dialog
};

// The page as kavor would embed it: at its own width, and as high as its
// contents need there.
Page drawPage(const QString& language, QString* error)
{
    QLocale::setDefault(QLocale(language));
    Messenger host;
    if (!host.load(QStringLiteral(DOKK_PLUGIN_FILE), error))
        return {};
    host.setProfile(QStringLiteral("picture"));
    // Small buttons from before kavor starts: dokk reads them as it attaches
    // (a change later reaches it through a window, and this host has none).
    host.changeTaskbarSetting(QStringLiteral("buttons"), QStringLiteral("small"));
    if (!host.attach()) {
        *error = QStringLiteral("the plugin did not attach");
        return {};
    }
    QWidget* page = host.pluginInterface()->createSettingsPage();
    if (!page) {
        *error = QStringLiteral("the plugin made no settings page");
        return {};
    }
    page->resize(page->width(), page->heightForWidth(page->width()));
    page->show();
    QApplication::processEvents();
    // The picture is there to show the line: without it, it would mislead.
    bool lineShown = false;
    for (const QLabel* label : page->findChildren<QLabel*>())
        lineShown = lineShown || label->isVisible();
    if (!lineShown) {
        *error = QStringLiteral("the page shows no line on why Windows hides badges");
        return {};
    }
    const Page drawn{page->grab().toImage(), page->windowTitle()};
    host.pluginInterface()->destroySettingsPage();
    host.detach();
    return drawn;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Options never stored: the page shows what a new user sees.
    const QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: dokk-drawsettings SHEET.png\n");
        return 2;
    }
    const QFont hostFont(QStringLiteral("DejaVu Sans"), 9);
    if (QFontInfo(hostFont).family() != QLatin1String("DejaVu Sans")) {
        std::fprintf(stderr, "DejaVu Sans is not installed (Debian: fonts-dejavu-core)\n");
        return 1;
    }
    QApplication::setFont(hostFont);

    QStringList languages{QStringLiteral("en")};
    languages += QString::fromLatin1(DOKK_LANGUAGES).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<QImage> pages;
    QStringList captions;
    for (const QString& language : languages) {
        QString error;
        const Page page = drawPage(language, &error);
        pages << page.picture;
        captions << QLocale::languageToString(QLocale(language).language()) + QStringLiteral(": ") +
                        page.title;
        if (pages.last().isNull()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(language), qPrintable(error));
            return 1;
        }
    }

    // Two columns, each page under its language's name and its own, a row as
    // high as its highest page.
    constexpr int kColumns = 2, kMargin = 16, kCaption = 24;
    const int column = pages.first().width() + kMargin;
    QList<int> rowTops{kMargin};
    for (int i = 0; i < pages.size(); i += kColumns) {
        int high = 0;
        for (int j = i; j < qMin(i + kColumns, int(pages.size())); ++j)
            high = qMax(high, pages.at(j).height());
        rowTops << rowTops.last() + kCaption + high + kMargin;
    }
    QImage sheet(kColumns * column + kMargin, rowTops.last(), QImage::Format_ARGB32);
    sheet.fill(QColor(0xd8, 0xdc, 0xe0));
    QPainter p(&sheet);
    QFont captionFont = hostFont;
    captionFont.setBold(true);
    p.setFont(captionFont);
    for (int i = 0; i < pages.size(); ++i) {
        const QPoint at(kMargin + (i % kColumns) * column, rowTops.at(i / kColumns));
        p.setPen(Qt::black);
        p.drawText(QRect(at, QSize(pages.at(i).width(), kCaption)), Qt::AlignLeft | Qt::AlignVCenter,
                   captions.at(i));
        p.drawImage(at + QPoint(0, kCaption), pages.at(i));
        p.setPen(QColor(0x9a, 0xa0, 0xa6));
        p.drawRect(QRect(at + QPoint(0, kCaption), pages.at(i).size()).adjusted(0, 0, -1, -1));
    }
    p.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
