#include "dokksettings.h"

#include "settingsstore.h"

dokksettings::dokksettings(QString profileName) : QWidget(nullptr), profileName(std::move(profileName))
{
    ui.setupUi(this);
    ui.showCLBox->setChecked(settingsstore::readShowContactList(this->profileName));
    ui.showCountBox->setChecked(settingsstore::readShowCount(this->profileName));
}

// Deleting an unsaved page writes nothing.
dokksettings::~dokksettings() = default;

void dokksettings::save()
{
    settingsstore::writeShowContactList(profileName, ui.showCLBox->isChecked());
    settingsstore::writeShowCount(profileName, ui.showCountBox->isChecked());
}
