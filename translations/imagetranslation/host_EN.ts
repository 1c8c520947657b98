<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ImageTranslationHost</name>
    <message>
        <source>Quorlix Image Translation</source>
        <translation>Quorlix Image Translation</translation>
    </message>
    <message>
        <source>The image translation screens could not be loaded. Please reinstall Quorlix.</source>
        <translation>The image translation screens could not be loaded. Please reinstall Quorlix.</translation>
    </message>
</context>
</TS>
