<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CameraWidget</name>
    <message>
        <source>Scan Window</source>
        <translation>Scan Window</translation>
    </message>
    <message>
        <source>No Camera</source>
        <translation>No Camera</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>Camera failed to open</source>
        <translation>Camera failed to open</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>No picture has come from the camera yet.</source>
        <translation>No picture has come from the camera yet.</translation>
    </message>
</context>
</TS>
