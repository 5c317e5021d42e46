// SPDX-License-Identifier: MIT

#include "plugin/hostlanguagecatalogue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QTranslator>

HostLanguageCatalogue::HostLanguageCatalogue()
{
    // Without an application there are no translators to join.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    followHostLanguage();
    application->installEventFilter(this);
}

// The catalogue reads the module's own resource in place, so it must leave the
// application before the module does: a deleted QTranslator takes itself out.
HostLanguageCatalogue::~HostLanguageCatalogue() = default;

bool HostLanguageCatalogue::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        followHostLanguage();
    return false; // the host's widgets hear of the change as ever
}

void HostLanguageCatalogue::followHostLanguage()
{
    const QLocale host;
    const QStringList hostLanguage = host.uiLanguages();
    if (hostLanguage == language)
        return;
    // Set first: changing translators tells the application of a change again.
    language = hostLanguage;
    auto chosen = std::make_unique<QTranslator>();
    if (!chosen->load(host, QStringLiteral("dokk"), QStringLiteral("_"),
                      QStringLiteral(":/dokk/translations")))
        chosen.reset();
    translator = std::move(chosen); // the one replaced leaves the application
    if (translator)
        QCoreApplication::installTranslator(translator.get());
}
