<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>SyncRounds</name>
    <message>
        <source>Your cloud storage space is insufficient.  Please consider purchasing additional space promptly.</source>
        <translation>您的云存储空间不足。 请尽快购买更多空间。</translation>
    </message>
    <message>
        <source>Your cloud storage space is insufficient. Please consider purchasing additional space promptly.</source>
        <translation>您的云存储空间不足。请尽快购买更多空间。</translation>
    </message>
    <message>
        <source>the signature %1</source>
        <translation>签名 %1</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message numerus="yes">
        <source>%n more</source>
        <translation>
            <numerusform>另有 %n 个</numerusform>
        </translation>
    </message>
    <message>
        <source>Not uploaded to the cloud: %1. The next sync tries again.</source>
        <translation>未上传到云端：%1。下次同步时将重试。</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Syncing ...</source>
        <translation>同步中...</translation>
    </message>
    <message>
        <source>No Internet ...</source>
        <translation>无网络连接...</translation>
    </message>
    <message>
        <source>Your account is logged out!</source>
        <translation>您的账号已注销！</translation>
    </message>
</context>
</TS>
