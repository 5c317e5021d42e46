// SPDX-License-Identifier: MIT

#include "taskbar/contactlistbutton.h"

#include "taskbar/badgebooks.h"
#include "taskbar/windowkind.h"

using ContactListButton = BadgeBooks::ContactListButton;

bool contactListHasButton(const BadgeBooks& books)
{
    return books.contactListButton() != ContactListButton::Removed;
}

bool contactListButtonSure(const BadgeBooks& books)
{
    return books.contactListButton() != ContactListButton::Unsure;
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

HWND carrierToKeep(const BadgeBooks& books, HWND carrier, const std::function<bool(HWND)>& hasButton)
{
    const HWND list = books.window(ContactListWindow);
    if (!carrier || carrier != list || contactListButtonSure(books))
        return carrier;
    for (WindowKind kind : books.kindsWithWindows()) {
        const HWND handle = books.window(kind);
        if (handle != list && hasButton(handle))
            return nullptr;
    }
    return carrier;
}
