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
    <message>
        <source>Your library could not be brought up to date with the cloud, so nothing was copied. The local library is kept as it is; try again when the connection is steady.</source>
        <translation>您的文档库未能与云端同步，因此没有复制任何内容。本地文档库保持原样；请在网络稳定后重试。</translation>
    </message>
    <message numerus="yes">
        <source>The local library was copied into this account, but %n item(s) could not be uploaded yet. They stay in your library and go up with the next sync.</source>
        <translation>
            <numerusform>本地文档库已复制到此账号，但有 %n 项暂未能上传。它们保留在您的文档库中，将在下次同步时上传。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Upload Completed! %n item(s) could not be uploaded and stay in the local library; you will be asked again at the next sign-in.</source>
        <translation>
            <numerusform>上传完成！有 %n 项无法上传，已保留在本地文档库中；下次登录时将再次询问。</numerusform>
        </translation>
    </message>
</context>
</TS>
