<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>PrintReport</name>
    <message>
        <source>%1: the file is no longer there.</source>
        <translation>%1：文件已不存在。</translation>
    </message>
    <message>
        <source>%1: its pages could not be prepared for printing.</source>
        <translation>%1：无法为打印准备页面。</translation>
    </message>
    <message>
        <source>%1: its pages could not be prepared in time.</source>
        <translation>%1：未能及时准备好页面。</translation>
    </message>
    <message>
        <source>%1: only %2 of its %3 pages could be prepared in time.</source>
        <translation>%1：%3 页中仅有 %2 页及时准备好。</translation>
    </message>
    <message>
        <source>%1: the picture could not be read.</source>
        <translation>%1：无法读取图片。</translation>
    </message>
    <message>
        <source>%1: the file could not be read.</source>
        <translation>%1：无法读取文件。</translation>
    </message>
    <message>
        <source>%1: it was cut off after its first %2 MB.</source>
        <translation>%1：只打印了前 %2 MB，其余部分被截断。</translation>
    </message>
    <message>
        <source>%1: no application could open it.</source>
        <translation>%1：没有应用程序能打开它。</translation>
    </message>
    <message>
        <source>The file "%1" could not be written.</source>
        <translation>无法写入文件“%1”。</translation>
    </message>
    <message>
        <source>The printer "%1" could not be used.</source>
        <translation>无法使用打印机“%1”。</translation>
    </message>
    <message>
        <source>No printer could be used.</source>
        <translation>没有可用的打印机。</translation>
    </message>
    <message>
        <source>Nothing was printed:</source>
        <translation>没有打印任何内容：</translation>
    </message>
    <message>
        <source>Not everything could be printed:</source>
        <translation>部分内容未能打印：</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>打印</translation>
    </message>
</context>
</TS>
