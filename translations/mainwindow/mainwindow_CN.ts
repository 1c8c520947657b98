<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>InitWidget</name>
    <message>
        <source>Scan / Convert / Share </source>
        <translation>扫描 / 转换 / 分享 </translation>
    </message>
    <message>
        <source>The update package could not be opened. Please try again later.</source>
        <translation>无法打开更新安装包，请稍后再试。</translation>
    </message>
    <message>
        <source>The update package failed its signature check and was not opened.</source>
        <translation>更新安装包未通过签名校验，已拒绝打开。</translation>
    </message>
    <message>
        <source>Your settings folder could not be prepared.</source>
        <translation>无法准备您的设置文件夹。</translation>
    </message>
    <message>
        <source>Your settings file cannot be written. Please check the folder %1.</source>
        <translation>无法写入您的设置文件，请检查文件夹 %1。</translation>
    </message>
    <message>
        <source>Your library database cannot be opened. Nothing was changed; please check the folder %1.</source>
        <translation>无法打开您的文档库数据库，未做任何更改；请检查文件夹 %1。</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Quorlix</source>
        <translation>Quorlix</translation>
    </message>
    <message>
        <source>Importing</source>
        <translation>导入中</translation>
    </message>
    <message>
        <source>My Folder</source>
        <translation>我的文件夹</translation>
    </message>
    <message>
        <source>The delete operation in progress.</source>
        <translation>正在删除。</translation>
    </message>
    <message>
        <source>When %1 is complete.</source>
        <translation>%1完成后，</translation>
    </message>
    <message>
        <source>You can go to </source>
        <translation>您可以前往</translation>
    </message>
    <message>
        <source>%1 </source>
        <translation>%1 </translation>
    </message>
    <message>
        <source>to view the imported documents..</source>
        <translation>查看导入的文档。</translation>
    </message>
</context>
<context>
    <name>UpgradeWidget</name>
    <message>
        <source>New Version Detected !</source>
        <translation>检测到新版本！</translation>
    </message>
    <message>
        <source>Update Now</source>
        <translation>立即更新</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>正在下载...</translation>
    </message>
    <message>
        <source>(0%)</source>
        <translation>(0%)</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Updated Successfully!</source>
        <translation>更新成功！</translation>
    </message>
    <message>
        <source>Download failed, please check network and try again.</source>
        <translation>下载失败，请检查网络后重试。</translation>
    </message>
    <message>
        <source>Download succeeded but file is empty.</source>
        <translation>下载完成，但文件为空。</translation>
    </message>
    <message>
        <source>The downloaded package failed its signature check and was deleted.</source>
        <translation>下载的安装包未通过签名校验，已删除。</translation>
    </message>
</context>
</TS>
