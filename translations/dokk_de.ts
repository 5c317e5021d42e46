<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>dokk</name>
    <message>
        <source>Unread messages</source>
        <translation>Ungelesene Nachrichten</translation>
    </message>
    <message>
        <source>1 unread chat</source>
        <translation>1 ungelesener Chat</translation>
    </message>
    <message numerus="yes">
        <source>%n unread chats</source>
        <translation>
            <numerusform>%n ungelesener Chat</numerusform>
            <numerusform>%n ungelesene Chats</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>dokksettingsClass</name>
    <message>
        <source>Taskbar</source>
        <translation>Taskleiste</translation>
    </message>
    <message>
        <source>Show contact list on the taskbar</source>
        <translation>Kontaktliste in der Taskleiste anzeigen</translation>
    </message>
    <message>
        <source>Show the number of unread chats on the badge</source>
        <translation>Anzahl ungelesener Chats im Badge anzeigen</translation>
    </message>
    <message>
        <source>Windows shows no badges while taskbar buttons are small or badges are off.</source>
        <translation>Windows zeigt keine Badges, solange die Taskleistenschaltflächen klein oder Badges ausgeschaltet sind.</translation>
    </message>
</context>
</TS>
