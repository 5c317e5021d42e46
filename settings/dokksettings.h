#pragma once

#include "ui_dokksettings.h"

#include <QString>
#include <QWidget>

// The settings page that the host embeds: a check box for the contact list's
// taskbar button and one for the count on the badge, loaded from the store when
// made and written back by save().
class dokksettings : public QWidget
{
    Q_OBJECT

public:
    explicit dokksettings(QString profileName);
    ~dokksettings() override;

    void save();

    QCheckBox* showContactListBox() const { return ui.showCLBox; }

private:
    Ui::dokksettingsClass ui;
    QString profileName;
};
