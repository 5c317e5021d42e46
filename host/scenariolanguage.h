// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <QStringList>

#include <vector>

struct ScenarioCommand;

// What a scenario line does: one for every form below. The player carries
// each out; a form it does not know fails the build (-Wswitch).
enum class ScenarioAction {
    None, // a blank line or a comment
    Profile,
    Windows,
    WindowsBuild,
    Fail,
    Attach,
    Detach,
    Unload,
    Open,
    OpenHidden,
    Close,
    ContactList,
    ContactListHidden,
    Show,
    Hide,
    Layers,
    Alert,
    Activate,
    CloseTab,
    ShowContactList,
    ShowCount,
    Explorer,
    Taskbar,
    Regedit,
    Scale,
    Monitor,
    Move,
    MoveToMonitor,
    DesktopMove,
    DesktopSwitch,
    Minimize,
    Restore,
    Elevated,
    MessageIcon,
    SettingsOpen,
    SettingsClose,
    ExpectAttach,
    ExpectOverlayCount,
    ExpectOverlay,
    ExpectOverlaySize,
    ExpectShownCount,
    ExpectShown,
    ExpectShownOnCount,
    ExpectShownOn,
    ExpectDescription,
    ExpectButton,
    ExpectSetting,
    ExpectPageHint,
    ExpectLeaks,
    ExpectRefusedCalls,
    ExpectCalls,
};

// What a word after the verb may be.
enum class WordKind {
    Choice,         // one of the choices
    ProfileName,    // any name whose settings stay inside the settings folder
    WindowsVersion, // vista, 7, 8, 8.1, 10, 11 or a number such as 0x80
    Build,          // a build number of Windows 10 or 11
    Dword,          // a registry DWORD, 0 to 4294967295, or absent
    MonitorName,    // a word of letters, digits, '-' and '_' that starts with a letter
    TabType,        // chat, conf or a number from 0 to 255
    Text,           // any word
    UnreadCount,    // a number from 1
    Pixels,         // a number of pixels, or none
    CallCount,      // a number from 0
};

struct ScenarioWord
{
    WordKind kind;
    const char* label = nullptr;   // how the usage names it; none: by its choices
    const char* choices = nullptr; // a Choice's words, "a|b|c"
    const char* what = nullptr;    // what an error calls a Choice ("failure")
};

// One form of a scenario line. The scenario language is this table: the
// checker, the player, dokk-host --help and the fuzzer's dictionary all read
// it, and a line that fits none of a verb's forms gets its error from it too
// (what is wrong, then the forms that fit).
struct ScenarioForm
{
    ScenarioAction action;
    const char* verb; // the first word, or "expect" and the word that says what is checked
    std::vector<ScenarioWord> words;
    const char* help = nullptr; // said after the usage in --help
};

const std::vector<ScenarioForm>& scenarioForms();

// Whether the action is an `expect` line's, which checks and does nothing.
bool isExpectation(ScenarioAction action);

// "fail taskbar|hrinit|bitmap|icon", "alert TYPE TEXT1 TEXT2 TEXT3".
QString scenarioUsage(const ScenarioForm& form);
// The scenario lines' part of --help.
QString scenarioHelp();
// Every verb and every word a choice offers, once each.
QStringList scenarioKeywords();

// Finds the command's form and checks its words: why it is not well formed
// (what is wrong where the line goes furthest along a form, and the forms
// that fit), or an empty text when it is, with command->action set.
QString checkScenarioCommand(ScenarioCommand* command);
