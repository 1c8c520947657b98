<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Helper</name>
    <message>
        <source>warning</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>open failed</source>
        <translation>open failed</translation>
    </message>
    <message>
        <source>My Folder</source>
        <translation>My Folder</translation>
    </message>
    <message>
        <source>My Documents</source>
        <translation>My Documents</translation>
    </message>
    <message>
        <source>My Books</source>
        <translation>My Books</translation>
    </message>
    <message>
        <source>My Scans</source>
        <translation>My Scans</translation>
    </message>
    <message>
        <source>My Input files</source>
        <translation>My Input files</translation>
    </message>
    <message>
        <source>My Mobiles</source>
        <translation>My Mobiles</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>New Folder</translation>
    </message>
</context>
<context>
    <name>InitWidget</name>
    <message>
        <source>Quorlix</source>
        <translation>Quorlix</translation>
    </message>
    <message>
        <source>Your documents, organised and in sync.</source>
        <translation>Your documents, organised and in sync.</translation>
    </message>
</context>
</TS>
