// SPDX-License-Identifier: MIT

// The lines that only the fuzzer's faulty host plays, beside the scenario
// language's: what a host that breaks its conventions, or Windows at its
// edges, can do to the plugin. The dictionary must offer every verb and word
// (tst_dokkhost checks it); the faulty host carries out each action.
#pragma once

#include <QString>

namespace faulty {

enum class Action {
    Raw,        // raw EVENT|ID none|null|proper [TEXT TYPE]
    DupId,      // dupid FROM TO: the second event gets the first's id
    Page,       // page create|destroy|store|adopt|delete|on|off|counton|countoff
    ManyTabs,   // manytabs COUNT TYPE
    LongTab,    // longtab LENGTH TYPE
    Identity,   // identity
    HostIcon,   // hosticon own|none|opaque|nopixmap|large|tall
    QtPixmaps,  // qtpixmaps on|off
    Native,     // native generic|dispatcher|xcb|nomessage created|other|dpi|setting [nowindow]
    NullAttach, // nullattach
    Lack,       // lack dpi|metrics: a Windows without one of the per-window DPI functions
    Reload,     // reload
    // reenter icon|subscribe detach|delete|showcl|showcount|read [N]: the
    // host calls back into dokk from inside its next icon request (or the
    // subscription N after the next), as a nested event loop does.
    Reenter,
    Registry, // registry TaskbarGlomLevel|TaskbarSmallIcons|TaskbarBadges NUMBER|text|delete
};

struct Verb
{
    Action action;
    const char* verb;
    const char* words; // every word its lines may take, "a|b|c"; none: numbers or nothing
};

inline constexpr Verb verbs[] = {
    {Action::Raw, "raw", "none|null|proper"},
    {Action::DupId, "dupid", nullptr},
    {Action::Page, "page", "create|destroy|store|adopt|delete|on|off|counton|countoff"},
    {Action::ManyTabs, "manytabs", nullptr},
    {Action::LongTab, "longtab", nullptr},
    {Action::Identity, "identity", nullptr},
    {Action::HostIcon, "hosticon", "own|none|opaque|nopixmap|large|tall"},
    {Action::QtPixmaps, "qtpixmaps", "on|off"},
    {Action::Native, "native", "generic|dispatcher|xcb|nomessage|created|other|dpi|setting|nowindow"},
    {Action::NullAttach, "nullattach", nullptr},
    {Action::Lack, "lack", "dpi|metrics"},
    {Action::Reload, "reload", nullptr},
    {Action::Reenter, "reenter", "icon|subscribe|detach|delete|showcl|showcount|read"},
    {Action::Registry, "registry", "TaskbarGlomLevel|TaskbarSmallIcons|TaskbarBadges|text|delete"},
};

inline const Verb* find(const QString& verb)
{
    for (const Verb& each : verbs)
        if (verb == QLatin1String(each.verb))
            return &each;
    return nullptr;
}

} // namespace faulty
