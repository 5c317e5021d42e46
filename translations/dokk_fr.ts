<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>dokk</name>
    <message>
        <source>Unread messages</source>
        <translation>Messages non lus</translation>
    </message>
    <message>
        <source>1 unread chat</source>
        <translation>1 conversation non lue</translation>
    </message>
    <message numerus="yes">
        <source>%n unread chats</source>
        <translation>
            <numerusform>%n conversation non lue</numerusform>
            <numerusform>%n conversations non lues</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>dokksettingsClass</name>
    <message>
        <source>Taskbar</source>
        <translation>Barre des tâches</translation>
    </message>
    <message>
        <source>Show contact list on the taskbar</source>
        <translation>Afficher la liste de contacts dans la barre des tâches</translation>
    </message>
    <message>
        <source>Show the number of unread chats on the badge</source>
        <translation>Afficher le nombre de non-lus sur le badge</translation>
    </message>
    <message>
        <source>Windows shows no badges while taskbar buttons are small or badges are off.</source>
        <translation>Windows n’affiche aucun badge tant que les boutons de la barre des tâches sont petits ou que les badges sont désactivés.</translation>
    </message>
</context>
</TS>
