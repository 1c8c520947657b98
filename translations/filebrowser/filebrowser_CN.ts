<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>FileWidget</name>
    <message>
        <source>Downloaded</source>
        <translation>已下载</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>下载失败</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>正在下载...</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>文件名</translation>
    </message>
    <message>
        <source>State</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Opened</source>
        <translation>打开时间</translation>
    </message>
    <message>
        <source>Deleted</source>
        <comment>table column: when the file went to the recycle bin</comment>
        <translation>删除时间</translation>
    </message>
    <message>
        <source>Deleted</source>
        <comment>the recycle bin view</comment>
        <translation>回收站</translation>
    </message>
    <message>
        <source>Date Created</source>
        <translation>创建日期</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>No deleted files yet.</source>
        <translation>还没有已删除的文件。</translation>
    </message>
    <message>
        <source>The Trash saves files when deleted within 7 days.</source>
        <translation>回收站保存 7 天内删除的文件。</translation>
    </message>
    <message>
        <source>There are no files.</source>
        <translation>这里没有文件。</translation>
    </message>
    <message>
        <source>Any files you have viewed or worked on will appear here.</source>
        <translation>您查看或处理过的文件将显示在这里。</translation>
    </message>
    <message>
        <source>There are no recent files.</source>
        <translation>没有最近使用的文件。</translation>
    </message>
    <message>
        <source>Any files you have viewed or worked with recently will appear here.</source>
        <translation>您最近查看或处理过的文件将显示在这里。</translation>
    </message>
    <message>
        <source>Recent</source>
        <translation>最近使用</translation>
    </message>
    <message>
        <source>My Folder</source>
        <translation>我的文件夹</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>新建文件夹</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>分享</translation>
    </message>
    <message>
        <source>Share by Email</source>
        <translation>通过邮件分享</translation>
    </message>
    <message>
        <source>Share by Link</source>
        <translation>通过链接分享</translation>
    </message>
    <message>
        <source>Clear Recent</source>
        <translation>清除最近使用</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>恢复</translation>
    </message>
    <message>
        <source>Delete Selected</source>
        <translation>删除所选</translation>
    </message>
    <message>
        <source>Empty</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>Folder</source>
        <comment>the kind of a folder row</comment>
        <translation>文件夹</translation>
    </message>
    <message numerus="yes">
        <source>%1 items / %2 selected</source>
        <translation>
            <numerusform>%1 项 / 已选 %2 项</numerusform>
        </translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>重命名</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Move to</source>
        <translation>移动到</translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation>复制到</translation>
    </message>
    <message>
        <source>Unselected All</source>
        <translation>取消全选</translation>
    </message>
    <message>
        <source>Selected All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Search Keyword</source>
        <translation>搜索关键字</translation>
    </message>
    <message>
        <source>My Folder &gt; </source>
        <translation>我的文件夹 &gt; </translation>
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
        <source>My Input Files</source>
        <translation>我的导入文件</translation>
    </message>
    <message>
        <source>My Mobiles</source>
        <translation>我的手机</translation>
    </message>
    <message>
        <source>My Documents &gt; </source>
        <translation>我的文档 &gt; </translation>
    </message>
    <message>
        <source>My Books &gt; </source>
        <translation>我的书籍 &gt; </translation>
    </message>
    <message>
        <source>My Scans &gt; </source>
        <translation>我的扫描 &gt; </translation>
    </message>
    <message>
        <source>My Input Files &gt; </source>
        <translation>我的导入文件 &gt; </translation>
    </message>
    <message>
        <source>My Mobiles &gt; </source>
        <translation>我的手机 &gt; </translation>
    </message>
</context>
<context>
    <name>FolderWidget</name>
    <message>
        <source>The camera cannot be opened: its part of the program (%1) is missing or damaged. Reinstalling Quorlix brings it back.</source>
        <translation>无法打开摄像头：程序的相应组件（%1）缺失或已损坏。重新安装 Quorlix 即可恢复。</translation>
    </message>
    <message>
        <source>Recent</source>
        <translation>最近使用</translation>
    </message>
    <message>
        <source>My Folder</source>
        <translation>我的文件夹</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>Deleted</source>
        <comment>the recycle bin view</comment>
        <translation>回收站</translation>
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
        <source>My Input Files</source>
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
    <message>
        <source>Create New File + </source>
        <translation>新建文件 + </translation>
    </message>
    <message>
        <source>Create from document camera</source>
        <translation>从文档摄像头创建</translation>
    </message>
    <message>
        <source>Create from scanner</source>
        <translation>从扫描仪创建</translation>
    </message>
    <message>
        <source>Import the files</source>
        <translation>导入文件</translation>
    </message>
    <message>
        <source>%1: the name is longer than %2 characters</source>
        <translation>%1：文件名超过 %2 个字符</translation>
    </message>
    <message>
        <source>%1 is a folder, choose the files in it</source>
        <translation>%1 是文件夹，请选择其中的文件</translation>
    </message>
    <message>
        <source>%1 is already in your library</source>
        <translation>%1 已在您的文件库中</translation>
    </message>
    <message>
        <source>%1 cannot be read</source>
        <translation>无法读取 %1</translation>
    </message>
    <message>
        <source>%1 could not be copied</source>
        <translation>无法复制 %1</translation>
    </message>
    <message>
        <source>Not imported: %1</source>
        <translation>未导入：%1</translation>
    </message>
    <message>
        <source>The scanner program is not installed.</source>
        <translation>未安装扫描程序。</translation>
    </message>
    <message>
        <source>The scanner program could not be started.</source>
        <translation>无法启动扫描程序。</translation>
    </message>
    <message>
        <source>The scanner brought no new pages.</source>
        <translation>扫描没有产生新的页面。</translation>
    </message>
    <message>
        <source>Select files</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <source>copying</source>
        <translation>正在复制</translation>
    </message>
    <message>
        <source>datebase storage</source>
        <translation>正在存入数据库</translation>
    </message>
    <message numerus="yes">
        <source>%n more</source>
        <translation>
            <numerusform>另外 %n 个</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Only pictures, PDF, text and Office files can be imported; %n file(s) left out.</source>
        <translation>
            <numerusform>只能导入图片、PDF、文本和 Office 文件；已略过 %n 个文件。</numerusform>
        </translation>
    </message>
    <message>
        <source>The disk of your library (%1) is full. Free some space on it, then import the files again.</source>
        <translation>文件库所在的磁盘（%1）已满。请先在该磁盘上释放一些空间，再重新导入这些文件。</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) not imported.</source>
        <translation>
            <numerusform>有 %n 个文件未导入。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) could not be stored in the library and were not imported.</source>
        <translation>
            <numerusform>有 %n 个文件无法存入文件库，未导入。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) could not be stored in the library.</source>
        <translation>
            <numerusform>有 %n 个文件无法存入文件库。</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FileListItemDelegate</name>
    <message>
        <source>File names should not contain the following characters: \ / : * ? &quot; &lt; &gt; |</source>
        <translation>文件名不能包含下列字符：\ / : * ? &quot; &lt; &gt; |</translation>
    </message>
    <message>
        <source>File type can not be modified</source>
        <translation>不能修改文件类型</translation>
    </message>
</context>
<context>
    <name>FileTableItemDelegate</name>
    <message>
        <source>File names should not contain the following characters: \ / : * ? &quot; &lt; &gt; |</source>
        <translation>文件名不能包含下列字符：\ / : * ? &quot; &lt; &gt; |</translation>
    </message>
    <message>
        <source>File type can not be modified</source>
        <translation>不能修改文件类型</translation>
    </message>
</context>
</TS>
