<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>FolderWidget</name>
    <message numerus="yes">
        <source>%n file(s) not imported.</source>
        <translation>
            <numerusform>%n file was not imported.</numerusform>
            <numerusform>%n files were not imported.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) could not be stored in the library and were not imported.</source>
        <translation>
            <numerusform>%n file could not be stored in the library and was not imported.</numerusform>
            <numerusform>%n files could not be stored in the library and were not imported.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) could not be stored in the library.</source>
        <translation>
            <numerusform>%n file could not be stored in the library.</numerusform>
            <numerusform>%n files could not be stored in the library.</numerusform>
        </translation>
    </message>
</context>
</TS>
