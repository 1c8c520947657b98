<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>PrintReport</name>
    <message>
        <source>%1: the file is no longer there.</source>
        <translation>%1: the file is no longer there.</translation>
    </message>
    <message>
        <source>%1: its pages could not be prepared for printing.</source>
        <translation>%1: its pages could not be prepared for printing.</translation>
    </message>
    <message>
        <source>%1: its pages could not be prepared in time.</source>
        <translation>%1: its pages could not be prepared in time.</translation>
    </message>
    <message>
        <source>%1: only %2 of its %3 pages could be prepared in time.</source>
        <translation>%1: only %2 of its %3 pages could be prepared in time.</translation>
    </message>
    <message>
        <source>%1: the picture could not be read.</source>
        <translation>%1: the picture could not be read.</translation>
    </message>
    <message>
        <source>%1: the file could not be read.</source>
        <translation>%1: the file could not be read.</translation>
    </message>
    <message>
        <source>%1: it was cut off after its first %2 MB.</source>
        <translation>%1: it was cut off after its first %2 MB.</translation>
    </message>
    <message>
        <source>%1: no application could open it.</source>
        <translation>%1: no application could open it.</translation>
    </message>
    <message>
        <source>The file "%1" could not be written.</source>
        <translation>The file "%1" could not be written.</translation>
    </message>
    <message>
        <source>The printer "%1" could not be used.</source>
        <translation>The printer "%1" could not be used.</translation>
    </message>
    <message>
        <source>No printer could be used.</source>
        <translation>No printer could be used.</translation>
    </message>
    <message>
        <source>Nothing was printed:</source>
        <translation>Nothing was printed:</translation>
    </message>
    <message>
        <source>Not everything could be printed:</source>
        <translation>Not everything could be printed:</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Print</translation>
    </message>
</context>
</TS>
