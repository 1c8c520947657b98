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
