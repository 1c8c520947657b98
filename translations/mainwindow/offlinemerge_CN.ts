<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>OfflineMerge</name>
    <message>
        <source>The local library could not be read (it may be damaged or in use). Nothing was changed; your local files are kept.</source>
        <translation>无法读取本地文档库（可能已损坏或正被占用）。未做任何更改，您的本地文件均已保留。</translation>
    </message>
    <message>
        <source>There is no local library to upload any more.</source>
        <translation>已没有可上传的本地文档库。</translation>
    </message>
    <message numerus="yes">
        <source>Upload Completed! %n item(s) could not be uploaded and stay in the local library; you will be asked again at the next sign-in.</source>
        <translation>
            <numerusform>上传完成！有 %n 项无法上传，已保留在本地文档库中；下次登录时将再次询问。</numerusform>
        </translation>
    </message>
</context>
</TS>
