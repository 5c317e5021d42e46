<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en">
<context>
    <name>dokk</name>
    <message>
        <source>Unread messages</source>
        <translation>Непрочитанные сообщения</translation>
    </message>
    <message>
        <source>1 unread chat</source>
        <translation>1 непрочитанный чат</translation>
    </message>
    <message numerus="yes">
        <source>%n unread chats</source>
        <translation>
            <numerusform>%n непрочитанный чат</numerusform>
            <numerusform>%n непрочитанных чата</numerusform>
            <numerusform>%n непрочитанных чатов</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>dokksettingsClass</name>
    <message>
        <source>Taskbar</source>
        <translation>Панель задач</translation>
    </message>
    <message>
        <source>Show contact list on the taskbar</source>
        <translation>Показывать список контактов на панели задач</translation>
    </message>
    <message>
        <source>Show the number of unread chats on the badge</source>
        <translation>Показывать число непрочитанных на значке</translation>
    </message>
    <message>
        <source>Windows shows no badges while taskbar buttons are small or badges are off.</source>
        <translation>Windows не показывает значки, пока кнопки панели задач маленькие или значки отключены.</translation>
    </message>
</context>
</TS>
