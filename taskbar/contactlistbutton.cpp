// SPDX-License-Identifier: MIT

#include "taskbar/contactlistbutton.h"

#include "taskbar/badgebooks.h"
#include "taskbar/windowkind.h"

using ContactListButton = BadgeBooks::ContactListButton;

bool contactListHasButton(const BadgeBooks& books)
{
    return books.contactListButton() != ContactListButton::Removed;
}

std::optional<bool> contactListButtonDue(const BadgeBooks& books)
{
    const std::optional<bool> option = books.contactListOption();
    if (!books.window(ContactListWindow) || !books.layersReady() || !option)
        return std::nullopt;
    switch (books.contactListButton()) {
    case ContactListButton::Unsure:
    case ContactListButton::MadeByTheShell:
        return option;
    case ContactListButton::Added:
    case ContactListButton::Removed:
        break; // the host's own calls apply a new choice (the page stored, the layers ready)
    }
    return std::nullopt;
}
