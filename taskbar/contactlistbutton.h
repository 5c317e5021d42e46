// SPDX-License-Identifier: MIT

#pragma once

#include "platform/handles.h"

#include <functional>
#include <optional>

class BadgeBooks;

// What the contact list's button must be, derived from the books as the
// badges are: the option adds or removes it once the host's layers are ready,
// and every button Windows gives the list anew (a new window, a show, an
// Explorer restart) gets the option again.

// Whether the list has its button, as far as dokk knows: it has, unless
// dokk took it away. A list told of at attach, whose button the option may
// have taken away while dokk was attached before, is taken to have it.
bool contactListHasButton(const BadgeBooks& books);

// The call the option still wants of the list's button: AddTab (true),
// DeleteTab (false), or none. None before the layers are ready, and none for
// a button the option has already been applied to.
std::optional<bool> contactListButtonDue(const BadgeBooks& books);
