<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="uk_UA" sourcelanguage="en">
<context>
    <name>dokk</name>
    <message>
        <source>Unread messages</source>
        <translation>Непрочитані повідомлення</translation>
    </message>
    <message>
        <source>1 unread chat</source>
        <translation>1 непрочитаний чат</translation>
    </message>
    <message numerus="yes">
        <source>%n unread chats</source>
        <translation>
            <numerusform>%n непрочитаний чат</numerusform>
            <numerusform>%n непрочитані чати</numerusform>
            <numerusform>%n непрочитаних чатів</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>dokksettingsClass</name>
    <message>
        <source>Taskbar</source>
        <translation>Панель завдань</translation>
    </message>
    <message>
        <source>Show contact list on the taskbar</source>
        <translation>Показувати список контактів на панелі завдань</translation>
    </message>
    <message>
        <source>Show the number of unread chats on the badge</source>
        <translation>Показувати кількість непрочитаних на значку</translation>
    </message>
    <message>
        <source>Windows shows no badges while taskbar buttons are small or badges are off.</source>
        <translation>Windows не показує значки, поки кнопки панелі завдань малі або значки вимкнено.</translation>
    </message>
</context>
</TS>
