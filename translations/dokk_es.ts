<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>dokk</name>
    <message>
        <source>Unread messages</source>
        <translation>Mensajes sin leer</translation>
    </message>
    <message>
        <source>1 unread chat</source>
        <translation>1 chat sin leer</translation>
    </message>
    <message numerus="yes">
        <source>%n unread chats</source>
        <translation>
            <numerusform>%n chat sin leer</numerusform>
            <numerusform>%n chats sin leer</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>dokksettingsClass</name>
    <message>
        <source>Taskbar</source>
        <translation>Barra de tareas</translation>
    </message>
    <message>
        <source>Show contact list on the taskbar</source>
        <translation>Mostrar la lista de contactos en la barra de tareas</translation>
    </message>
    <message>
        <source>Show the number of unread chats on the badge</source>
        <translation>Mostrar el número de chats sin leer en el distintivo</translation>
    </message>
    <message>
        <source>Windows shows no badges while taskbar buttons are small or badges are off.</source>
        <translation>Windows no muestra distintivos mientras los botones de la barra de tareas son pequeños o los distintivos están desactivados.</translation>
    </message>
</context>
</TS>
