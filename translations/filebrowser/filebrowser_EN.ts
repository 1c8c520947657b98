<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>FileWidget</name>
    <message numerus="yes">
        <source>%1 items / %2 selected</source>
        <translation>
            <numerusform>%1 item / %2 selected</numerusform>
            <numerusform>%1 items / %2 selected</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FolderWidget</name>
    <message>
        <source>datebase storage</source>
        <translation>database storage</translation>
    </message>
</context>
</TS>
