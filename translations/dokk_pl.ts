<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL" sourcelanguage="en">
<context>
    <name>dokk</name>
    <message>
        <source>Unread messages</source>
        <translation>Nieprzeczytane wiadomości</translation>
    </message>
    <message>
        <source>1 unread chat</source>
        <translation>1 nieprzeczytany czat</translation>
    </message>
    <message numerus="yes">
        <source>%n unread chats</source>
        <translation>
            <numerusform>%n nieprzeczytany czat</numerusform>
            <numerusform>%n nieprzeczytane czaty</numerusform>
            <numerusform>%n nieprzeczytanych czatów</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>dokksettingsClass</name>
    <message>
        <source>Taskbar</source>
        <translation>Pasek zadań</translation>
    </message>
    <message>
        <source>Show contact list on the taskbar</source>
        <translation>Pokazuj listę kontaktów na pasku zadań</translation>
    </message>
    <message>
        <source>Show the number of unread chats on the badge</source>
        <translation>Pokazuj liczbę nieprzeczytanych czatów na znaczku</translation>
    </message>
    <message>
        <source>Windows shows no badges while taskbar buttons are small or badges are off.</source>
        <translation>Windows nie pokazuje znaczków, gdy przyciski paska zadań są małe lub znaczki są wyłączone.</translation>
    </message>
</context>
</TS>
