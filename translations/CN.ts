<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Helper</name>
    <message>
        <source>warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>open failed</source>
        <translation>打开失败</translation>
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
        <translation>您的文档，井然有序，随时同步。</translation>
    </message>
</context>
</TS>
