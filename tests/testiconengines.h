// SPDX-License-Identifier: MIT

// Icon engines of the kinds a host may hand out, for the conversion's tests
// and the fuzzer.
#pragma once

#include <QIconEngine>
#include <QPixmap>

// One that has a size to offer but no picture for it.
class NoPictureEngine final : public QIconEngine
{
public:
    void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {}
    QPixmap pixmap(const QSize&, QIcon::Mode, QIcon::State) override { return QPixmap(); }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new NoPictureEngine; }
};

// One that paints 48x48 (dark red) whatever it is asked for.
class PaintsLargeEngine final : public QIconEngine
{
public:
    void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {}
    QPixmap pixmap(const QSize&, QIcon::Mode, QIcon::State) override
    {
        QPixmap pixmap(48, 48);
        pixmap.fill(Qt::darkRed);
        return pixmap;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new PaintsLargeEngine; }
};

// Paints taller than asked, never wider.
class PaintsTallEngine final : public QIconEngine
{
public:
    void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {}
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        QPixmap pixmap(size.width(), 48);
        pixmap.fill(Qt::darkGreen);
        return pixmap;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new PaintsTallEngine; }
};
