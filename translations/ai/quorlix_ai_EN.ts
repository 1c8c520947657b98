<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>ContentWidget</name>
    <message>
        <source>Interpret on-screen images or video content and uncover related insights with Al</source>
        <translation>Interpret on-screen images or video content and uncover related insights with AI</translation>
    </message>
</context>
</TS>
