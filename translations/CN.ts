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
    <message>
        <source>My Folder</source>
        <translation>我的文件夹</translation>
    </message>
    <message>
        <source>My Documents</source>
        <translation>我的文档</translation>
    </message>
    <message>
        <source>My Books</source>
        <translation>我的书籍</translation>
    </message>
    <message>
        <source>My Scans</source>
        <translation>我的扫描</translation>
    </message>
    <message>
        <source>My Input files</source>
        <translation>我的导入文件</translation>
    </message>
    <message>
        <source>My Mobiles</source>
        <translation>我的手机</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>新建文件夹</translation>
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
