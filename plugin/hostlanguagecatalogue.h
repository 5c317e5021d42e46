// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class QTranslator;

// dokk's own catalogue for the host's interface language, which is QLocale(),
// among the application's translators for as long as this object lives. A host
// that changes its language sets the default locale and tells the application
// (QEvent::LanguageChange); the catalogue follows it. For a language dokk has
// no catalogue for, none is installed and dokk speaks English.
class HostLanguageCatalogue final : public QObject
{
public:
    HostLanguageCatalogue();
    ~HostLanguageCatalogue() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followHostLanguage();

    QStringList language; // QLocale().uiLanguages() as the catalogue was chosen for
    std::unique_ptr<QTranslator> translator;
};
