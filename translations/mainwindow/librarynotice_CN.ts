<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>LibraryNotice</name>
    <message>
        <source>Library damaged</source>
        <translation>文档库已损坏</translation>
    </message>
    <message>
        <source>Your library database is damaged and cannot be used.</source>
        <translation>您的文档库数据库已损坏，无法使用。</translation>
    </message>
    <message>
        <source>Nothing was written to it, and your documents are still in your folder. The file is %1. To start afresh, move that file somewhere else (keep it as a copy) and sign in again: you get a new library, which the next sync of an account fills from the cloud.</source>
        <translation>程序没有向其中写入任何内容，您的文档仍在您的文件夹中。该文件位于 %1。如需重新开始，请将该文件移到别处（保留作为副本）后重新登录：您将得到一个新的文档库，登录账号后的下一次同步会从云端将其填充。</translation>
    </message>
    <message>
        <source>Library not synchronised</source>
        <translation>文档库未同步</translation>
    </message>
    <message>
        <source>Your library could not be brought up to date with the cloud.</source>
        <translation>您的文档库无法与云端同步到最新。</translation>
    </message>
    <message>
        <source>%1. Nothing in your library was changed or lost. Once that is put right (on a full disk: make room), press the sync button; the next sync brings the library up to date.</source>
        <translation>%1。您的文档库没有任何更改或丢失。问题解决后（磁盘已满时：请腾出空间），请按同步按钮；下一次同步会将文档库更新到最新。</translation>
    </message>
</context>
</TS>
