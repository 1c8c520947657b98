<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Helper</name>
    <message>
        <source>Networkreply Error ...</source>
        <translation>网络请求出错……</translation>
    </message>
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
    <message>
        <source>the cloud answered %1</source>
        <translation>云端返回 %1</translation>
    </message>
    <message>
        <source>the cloud stopped answering</source>
        <translation>云端没有响应</translation>
    </message>
    <message>
        <source>the connection to the cloud broke off</source>
        <translation>与云端的连接中断</translation>
    </message>
    <message>
        <source>the cloud&apos;s answer could not be read</source>
        <translation>无法读取云端的应答</translation>
    </message>
    <message>
        <source>the cloud refused it: %1</source>
        <translation>云端拒绝接收：%1</translation>
    </message>
    <message>
        <source>the cloud refused it (code %1)</source>
        <translation>云端拒绝接收（代码 %1）</translation>
    </message>
</context>
<context>
    <name>NetHelper</name>
    <message>
        <source>The reply is larger than %1 bytes and was refused</source>
        <translation>云端的应答超过 %1 字节，已被拒绝</translation>
    </message>
    <message>
        <source>The reply needs %1 MB free on disk in %2, for itself and for the library to store it, but only %3 MB are free</source>
        <translation>云端的应答需要 %2 所在磁盘有 %1 MB 可用空间（应答本身及文档库保存它所需），但只剩 %3 MB 可用</translation>
    </message>
    <message>
        <source>The reply could not be stored: no library is open</source>
        <translation>云端的应答无法保存：没有打开的文档库</translation>
    </message>
    <message>
        <source>the files made there keep disappearing</source>
        <translation>在那里创建的文件不断消失</translation>
    </message>
    <message>
        <source>The reply could not be stored in %1: %2</source>
        <translation>云端的应答无法保存到 %1：%2</translation>
    </message>
</context>
<context>
    <name>EnvelopeReader</name>
    <message>
        <source>One entry of the reply is larger than %1 MB and cannot be read</source>
        <translation>云端应答中有一项超过 %1 MB，无法读取</translation>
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
<context>
    <name>SysnProcessWidget</name>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Upload to Cloud</source>
        <translation>上传到云端</translation>
    </message>
    <message>
        <source>Do you want to upload your current local files to the Quorlix Cloud? Click &quot;Upload&quot; to continue.</source>
        <translation>是否将当前的本地文件上传到 Quorlix 云端？点击“上传”继续。</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>上传</translation>
    </message>
    <message>
        <source>Uploading... 0%</source>
        <translation>正在上传... 0%</translation>
    </message>
    <message>
        <source>Uploading... %1%</source>
        <translation>正在上传... %1%</translation>
    </message>
    <message>
        <source>Upload Completed!</source>
        <translation>上传完成！</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Upload failed</source>
        <translation>上传失败</translation>
    </message>
    <message>
        <source>Click &quot;Try again&quot; to continue. Click &quot;Cancel&quot; to cancel upload.</source>
        <translation>点击“重试”继续，点击“取消”取消上传。</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>重试</translation>
    </message>
</context>
<context>
    <name>SelectWidget</name>
    <message>
        <source>Move selected documents to ...</source>
        <translation>将所选文档移动到 ...</translation>
    </message>
    <message>
        <source>Copy selected documents to ...</source>
        <translation>将所选文档复制到 ...</translation>
    </message>
    <message>
        <source>Save to ...</source>
        <translation>保存到 ...</translation>
    </message>
    <message>
        <source>Select the file or folder you want to add</source>
        <translation>选择要添加的文件或文件夹</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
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
        <source>My Input Files</source>
        <translation>我的导入文件</translation>
    </message>
    <message>
        <source>My Mobiles</source>
        <translation>我的手机</translation>
    </message>
</context>
<context>
    <name>DownLoadWidget</name>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Download to</source>
        <translation>下载到</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>open</source>
        <translation>选择文件夹</translation>
    </message>
</context>
<context>
    <name>ShareByLinkWidget</name>
    <message>
        <source>Share</source>
        <translation>分享</translation>
    </message>
    <message>
        <source>Scan the QR code to download the file or copy link</source>
        <translation>扫描二维码下载文件，或复制链接</translation>
    </message>
    <message>
        <source>URL link</source>
        <translation>链接地址</translation>
    </message>
    <message>
        <source>Copy Link</source>
        <translation>复制链接</translation>
    </message>
</context>
<context>
    <name>ReMindMessageBox</name>
    <message>
        <source>Remind</source>
        <translation>提醒</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>FolderTreeItemDelegate</name>
    <message>
        <source>DownLoad Mobile App</source>
        <translation>下载手机应用</translation>
    </message>
</context>
<context>
    <name>SelectTreeItemDelegate</name>
    <message>
        <source>DownLoad Mobile App</source>
        <translation>下载手机应用</translation>
    </message>
</context>
<context>
    <name>EditMenu</name>
    <message>
        <source>&amp;Undo</source>
        <translation>撤销(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>重做(&amp;R)</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>剪切(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>复制(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>粘贴(&amp;P)</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
</context>
</TS>
