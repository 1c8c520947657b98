<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>FileWidget</name>
    <message>
        <source>No Internet ...</source>
        <translation>无网络连接...</translation>
    </message>
    <message>
        <source>This name cannot be used: %1</source>
        <translation>此名称不可使用：%1</translation>
    </message>
    <message>
        <source>The folder of %1 cannot be found.</source>
        <translation>找不到 %1 所在的文件夹。</translation>
    </message>
    <message>
        <source>File does not exist: %1</source>
        <translation>文件不存在：%1</translation>
    </message>
    <message>
        <source>%1 could not be renamed.</source>
        <translation>%1 无法重命名。</translation>
    </message>
    <message>
        <source> already exists</source>
        <translation> 已存在</translation>
    </message>
    <message>
        <source>Cannot save into %1</source>
        <translation>无法保存到 %1</translation>
    </message>
    <message>
        <source>The mail program could not be opened.</source>
        <translation>无法打开邮件程序。</translation>
    </message>
    <message>
        <source>This type of file does not support editing.</source>
        <translation>此类型的文件不支持编辑。</translation>
    </message>
    <message>
        <source>Remind</source>
        <translation>提醒</translation>
    </message>
    <message>
        <source>Some items could not be moved to the Trash.</source>
        <translation>部分项目无法移至废纸篓。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Are you sure you want to delete the recent files?</source>
        <translation>确定要删除最近文件吗？</translation>
    </message>
    <message>
        <source>These items will be deleted immdiately. You can't undo this action.</source>
        <translation>这些项目将被立即删除，此操作无法撤销。</translation>
    </message>
    <message>
        <source>Are you sure you want to restore the selected files?</source>
        <translation>确定要恢复所选文件吗？</translation>
    </message>
    <message>
        <source>These items will be restore immdiately. You can't undo this action.</source>
        <translation>这些项目将被立即恢复，此操作无法撤销。</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected files?</source>
        <translation>确定要删除所选文件吗？</translation>
    </message>
    <message>
        <source>Are you sure you want to empty the trash?</source>
        <translation>确定要清空废纸篓吗？</translation>
    </message>
    <message>
        <source>This item will be deleted immdiately. You can't undo this action.</source>
        <translation>此项目将被立即删除，此操作无法撤销。</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected file?</source>
        <translation>确定要删除所选文件吗？</translation>
    </message>
    <message>
        <source>The item will be deleted immdiately. You can't undo this action.</source>
        <translation>该项目将被立即删除，此操作无法撤销。</translation>
    </message>
</context>
<context>
    <name>MoveToBinJob</name>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Deleted</source>
        <translation>已删除</translation>
    </message>
    <message>
        <source>Delete folders</source>
        <translation>删除文件夹</translation>
    </message>
    <message>
        <source>Delete files</source>
        <translation>删除文件</translation>
    </message>
    <message>
        <source>Process files</source>
        <translation>处理文件</translation>
    </message>
</context>
</TS>
