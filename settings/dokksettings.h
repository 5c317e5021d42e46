// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class dokksettingsClass;
}

// The settings page that the host embeds: a check box for the contact list's
// taskbar button and one for the count on the badge, loaded from the store when
// made and written back by save(), and a line that says why no badge shows
// while Windows hides them. Its texts follow the host's language.
class dokksettings : public QWidget
{
    Q_OBJECT

public:
    // badgesHidden: whether Windows hides badges now (small taskbar buttons,
    // or badges turned off), which the page then says.
    explicit dokksettings(QString profileName, bool badgesHidden = false);
    ~dokksettings() override;

    void save();

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::dokksettingsClass> ui; // the form, made from dokksettings.ui
    QString profileName;
};
