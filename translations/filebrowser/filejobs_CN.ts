<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>FileWidget</name>
    <message>
        <source>%1 files are only in the cloud and were not copied; download them first, then copy them.</source>
        <translation>有 %1 个文件只在云端，未复制；请先下载再复制。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be found in the library; it was left as it is.</source>
        <translation>“%1”在文件库中找不到，已保持原样。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot go into a folder inside itself.</source>
        <translation>“%1”不能放入它自己内部的文件夹。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be copied (%2); it was left as it is.</source>
        <translation>“%1”无法复制（%2），已保持原样。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is only in the cloud; download it first, then copy it.</source>
        <translation>“%1”只在云端，请先下载再复制。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no longer on the disk; it was left as it is.</source>
        <translation>“%1”已不在磁盘上，已保持原样。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was left as it is: the library folder cannot be written.</source>
        <translation>“%1”已保持原样：文件库文件夹无法写入。</translation>
    </message>
    <message>
        <source>A file could not be removed from the disk.</source>
        <translation>有文件无法从磁盘删除。</translation>
    </message>
    <message>
        <source>A folder could not be removed from the disk.</source>
        <translation>有文件夹无法从磁盘删除。</translation>
    </message>
    <message>
        <source>A folder whose place in the library cannot be found was left in the recycle bin.</source>
        <translation>在文件库中找不到位置的文件夹已留在回收站中。</translation>
    </message>
    <message>
        <source>Copy files</source>
        <translation>复制文件</translation>
    </message>
    <message>
        <source>Copy folders</source>
        <translation>复制文件夹</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Delete files completely</source>
        <translation>彻底删除文件</translation>
    </message>
    <message>
        <source>Delete folders completely</source>
        <translation>彻底删除文件夹</translation>
    </message>
    <message>
        <source>Merge ...</source>
        <translation>合并中...</translation>
    </message>
    <message>
        <source>Move files</source>
        <translation>移动文件</translation>
    </message>
    <message>
        <source>Move folders</source>
        <translation>移动文件夹</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>移动</translation>
    </message>
    <message>
        <source>Nothing was deleted: the library folder cannot be written.</source>
        <translation>未删除任何内容：文件库文件夹无法写入。</translation>
    </message>
    <message>
        <source>Original folders</source>
        <translation>原文件夹</translation>
    </message>
    <message>
        <source>Restore folders</source>
        <translation>还原文件夹</translation>
    </message>
    <message>
        <source>The chosen folder is no longer in the library; nothing was moved or copied.</source>
        <translation>所选文件夹已不在文件库中，未移动或复制任何内容。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was moved, but the original could not be removed from the disk; it will be removed at the next start.</source>
        <translation>“%1”已移动，但原文件无法从磁盘删除；将在下次启动时删除。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was moved, but the original could not be removed from the disk; it stays there as a copy the library does not show.</source>
        <translation>“%1”已移动，但原文件无法从磁盘删除；它作为文件库中不显示的副本留在原处。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be restored: the folder it belongs in can no longer be found. It stays in the recycle bin.</source>
        <translation>“%1”无法还原：找不到它所属的文件夹。它仍留在回收站中。</translation>
    </message>
</context>
</TS>
