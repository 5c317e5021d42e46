// SPDX-License-Identifier: MIT

#pragma once

#include "platform/handles.h"
#include "taskbar/windowkind.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVarLengthArray>

#include <functional>
#include <optional>
#include <tuple>

namespace kavor_sdk_0_2 {
struct TabItem;
}

// What dokk knows of the host and of the contact list's button: the window of
// each kind, the tabs with unseen alerts that each kind holds, the contact
// list's option and whether the layers are ready, and what became of the
// list's button. No Windows in here: what the taskbar must show is derived
// from these books (badgeplan.h, contactlistbutton.h).
class BadgeBooks
{
public:
    // A tab as the host names it: its item type and its three texts, exactly.
    struct Tab
    {
        quint8 type;
        QString text1;
        QString text2;
        QString text3;
        static Tab of(const kavor_sdk_0_2::TabItem& item);
        // What makes the key, for equality and the hash alike.
        auto fields() const { return std::tie(type, text1, text2, text3); }
        bool operator==(const Tab& other) const { return fields() == other.fields(); }
    };

    // The window of a kind; null: the kind has none now, and its tabs go with
    // the window that had them.
    // A new contact list window has the button Windows gives it, as far as
    // dokk knows (ContactListButton::Unsure).
    void setWindow(HWND handle, WindowKind kind);
    HWND window(WindowKind kind) const { return windows.value(kind, nullptr); }
    // Whether the window is one of a kind's.
    bool knows(HWND handle) const;
    // The kinds that have a window now, in the order of kinds.
    QVarLengthArray<WindowKind, 4> kindsWithWindows() const;

    // Books an alerted tab in the window that takes it now: the kind it went
    // to, or none when no open window can hold it, which books nothing.
    std::optional<WindowKind> alert(const kavor_sdk_0_2::TabItem& item);
    // The tab was seen or closed: it leaves every kind that holds it. Whether
    // any held it.
    bool seenOrClosed(const kavor_sdk_0_2::TabItem& item);

    // Tabs of every kind, each once however many kinds hold it. Kept as tabs
    // come and go: an alert costs the same at three tabs or three thousand.
    int total() const { return int(bookings.size()); }
    // The tabs of the window: of every kind it is the window of, each once.
    int unreadIn(HWND handle) const;
    // Whether any kind with that window holds tabs.
    bool holdsAlerts(HWND handle) const;
    // The tabs that no window for which `shows` holds has, each once: what
    // no button of those windows shows.
    int unreadNotIn(const std::function<bool(HWND)>& shows) const;
    // Whether a window for which `holder` holds has the tab.
    bool heldBy(const Tab& tab, const std::function<bool(HWND)>& holder) const;

    // What dokk knows of the contact list's button. Windows gives a window
    // its button at every show and every Explorer restart, and the option
    // adds or takes it away; Windows keeps a button taken away across a
    // detach, so a list told of has one unless dokk took it before.
    enum class ContactListButton : quint8 {
        Unsure,         // the window told of: there, unless an earlier attach took it away
        MadeByTheShell, // "TaskbarButtonCreated": there, and the option not yet applied to it
        Added,          // dokk's AddTab took
        Removed,        // dokk's DeleteTab took
    };
    void setContactListButton(ContactListButton button) { listButton = button; }
    ContactListButton contactListButton() const { return listButton; }
    // "Show contact list on the taskbar" as last read from the store; none
    // until it is read.
    void setContactListOption(bool shown) { listOption = shown; }
    std::optional<bool> contactListOption() const { return listOption; }
    // The host reported its layers ready: the option decides from here on.
    void setLayersReady() { layers = true; }
    bool layersReady() const { return layers; }

private:
    // The kind a new alert of this item goes to, or none.
    std::optional<WindowKind> chooseKind(const kavor_sdk_0_2::TabItem& item) const;
    void unbook(const QSet<Tab>& tabs);

    QHash<WindowKind, HWND> windows;
    QHash<WindowKind, QSet<Tab>> alertedTabs;
    QHash<Tab, int> bookings; // every alerted tab, and how many kinds hold it
    ContactListButton listButton = ContactListButton::Unsure;
    std::optional<bool> listOption;
    bool layers = false;
};

uint qHash(const BadgeBooks::Tab& tab, uint seed = 0);
