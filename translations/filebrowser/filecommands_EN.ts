<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>QObject</name>
    <message>
        <source>These items will be deleted immdiately. You can&apos;t undo this action.</source>
        <translation>These items will be deleted immediately. You can&apos;t undo this action.</translation>
    </message>
    <message>
        <source>These items will be restore immdiately. You can&apos;t undo this action.</source>
        <translation>These items will be restored immediately. You can&apos;t undo this action.</translation>
    </message>
    <message>
        <source>This item will be deleted immdiately. You can&apos;t undo this action.</source>
        <translation>This item will be deleted immediately. You can&apos;t undo this action.</translation>
    </message>
    <message>
        <source>The item will be deleted immdiately. You can&apos;t undo this action.</source>
        <translation>The item will be deleted immediately. You can&apos;t undo this action.</translation>
    </message>
</context>
</TS>
