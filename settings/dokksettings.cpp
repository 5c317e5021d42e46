// SPDX-License-Identifier: MIT

#include "settings/dokksettings.h"

#include "settings/settingsstore.h"
#include "ui_dokksettings.h"

#include <QEvent>

dokksettings::dokksettings(QString profileName, bool badgesHidden)
    : QWidget(nullptr), ui(std::make_unique<Ui::dokksettingsClass>()), profileName(std::move(profileName))
{
    ui->setupUi(this);
    ui->showCLBox->setChecked(settingsstore::readShowContactList(this->profileName));
    ui->showCountBox->setChecked(settingsstore::readShowCount(this->profileName));
    ui->badgesHiddenLabel->setVisible(badgesHidden);
}

// Deleting an unsaved page writes nothing.
dokksettings::~dokksettings() = default;

void dokksettings::save()
{
    settingsstore::writeShowContactList(profileName, ui->showCLBox->isChecked());
    settingsstore::writeShowCount(profileName, ui->showCountBox->isChecked());
}

void dokksettings::changeEvent(QEvent* event)
{
    // The host tells its widgets when its language changes; the page is one of them.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
