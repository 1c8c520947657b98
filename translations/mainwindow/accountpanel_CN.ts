<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AccountPanel</name>
    <message>
        <source>Click to log in</source>
        <translation>点击登录</translation>
    </message>
    <message>
        <source>Storage</source>
        <translation>存储空间</translation>
    </message>
    <message>
        <source>Buy Storage</source>
        <translation>购买空间</translation>
    </message>
    <message>
        <source>%1 of %2 Used</source>
        <translation>已使用 %1，共 %2</translation>
    </message>
    <message>
        <source>Edit Profile</source>
        <translation>编辑资料</translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation>退出登录</translation>
    </message>
    <message>
        <source>Acount Type</source>
        <translation>账户类型</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>升级</translation>
    </message>
    <message>
        <source>Standar User</source>
        <translation>标准用户</translation>
    </message>
    <message>
        <source>Cloud Storage</source>
        <translation>云存储</translation>
    </message>
    <message>
        <source>Bound Phone Number</source>
        <translation>绑定的手机号</translation>
    </message>
    <message>
        <source>Bound E-mail</source>
        <translation>绑定的邮箱</translation>
    </message>
    <message>
        <source>Bind</source>
        <translation>绑定</translation>
    </message>
    <message>
        <source>Re-bind</source>
        <translation>重新绑定</translation>
    </message>
    <message>
        <source>Unknown User</source>
        <translation>未知用户</translation>
    </message>
    <message>
        <source>Upgrade successful!</source>
        <translation>升级成功！</translation>
    </message>
    <message>
        <source>Open Browser</source>
        <translation>打开浏览器</translation>
    </message>
    <message>
        <source>Failed to open browser. Please copy the URL manually:
%1</source>
        <translation>无法打开浏览器，请手动复制以下网址：
%1</translation>
    </message>
    <message>
        <source>Bind PhoneNumber</source>
        <translation>绑定手机号</translation>
    </message>
    <message>
        <source>Enter your cellphone number</source>
        <translation>请输入手机号</translation>
    </message>
    <message>
        <source>Bind Email</source>
        <translation>绑定邮箱</translation>
    </message>
    <message>
        <source>Enter your email address</source>
        <translation>请输入邮箱地址</translation>
    </message>
</context>
</TS>
