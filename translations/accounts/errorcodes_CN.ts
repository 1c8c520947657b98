<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>Verification code error</source>
        <translation>验证码错误</translation>
    </message>
    <message>
        <source>Invalid mobile phone number</source>
        <translation>手机号码无效</translation>
    </message>
    <message>
        <source>invalid email address</source>
        <translation>邮箱地址无效</translation>
    </message>
    <message>
        <source>Software name is empty</source>
        <translation>软件名称为空</translation>
    </message>
    <message>
        <source>Software version is empty</source>
        <translation>软件版本为空</translation>
    </message>
    <message>
        <source>Service internal error</source>
        <translation>服务内部错误</translation>
    </message>
    <message>
        <source>Password is empty</source>
        <translation>密码为空</translation>
    </message>
    <message>
        <source>Necessary parameters are missing</source>
        <translation>缺少必要参数</translation>
    </message>
    <message>
        <source>Registration failure</source>
        <translation>注册失败</translation>
    </message>
    <message>
        <source>Invalid type parameter</source>
        <translation>类型参数无效</translation>
    </message>
    <message>
        <source>Account does not exist</source>
        <translation>账号不存在</translation>
    </message>
    <message>
        <source>Account already exists</source>
        <translation>账号已存在</translation>
    </message>
    <message>
        <source>Failed to send an authentication email</source>
        <translation>验证邮件发送失败</translation>
    </message>
    <message>
        <source>Decryption error</source>
        <translation>解密错误</translation>
    </message>
    <message>
        <source>Invalid email address</source>
        <translation>邮箱地址无效</translation>
    </message>
    <message>
        <source>Incorrect password</source>
        <translation>密码错误</translation>
    </message>
    <message>
        <source>internal service error</source>
        <translation>服务内部错误</translation>
    </message>
    <message>
        <source>not logged in</source>
        <translation>未登录</translation>
    </message>
    <message>
        <source>The mobile phone number has been registered</source>
        <translation>该手机号码已注册</translation>
    </message>
    <message>
        <source>The email address has been registered</source>
        <translation>该邮箱地址已注册</translation>
    </message>
    <message>
        <source>Keep at least one mobile phone and email binding</source>
        <translation>请至少保留一个手机号码或邮箱绑定</translation>
    </message>
    <message>
        <source>The account needs to be bound to the mobile phone number</source>
        <translation>该账号需要绑定手机号码</translation>
    </message>
    <message>
        <source>Mobile phone number or email address cannot be empty</source>
        <translation>手机号码或邮箱地址不能为空</translation>
    </message>
    <message>
        <source>Quorlix account does not exist</source>
        <translation>Quorlix 账号不存在</translation>
    </message>
    <message>
        <source>No parameters</source>
        <translation>没有参数</translation>
    </message>
    <message>
        <source>Incorrect file format</source>
        <translation>文件格式不正确</translation>
    </message>
    <message>
        <source>File upload failed</source>
        <translation>文件上传失败</translation>
    </message>
    <message>
        <source>File addition failed</source>
        <translation>文件添加失败</translation>
    </message>
    <message>
        <source>File cannot be empty</source>
        <translation>文件不能为空</translation>
    </message>
    <message>
        <source>Thumbnail generation failed</source>
        <translation>缩略图生成失败</translation>
    </message>
    <message>
        <source>Invalid Parameter</source>
        <translation>参数无效</translation>
    </message>
    <message>
        <source>The file exists in the destination folder</source>
        <translation>目标文件夹中已存在该文件</translation>
    </message>
    <message>
        <source>Exceeds the folder level limit</source>
        <translation>超出文件夹层级限制</translation>
    </message>
    <message>
        <source>Internal service error</source>
        <translation>服务内部错误</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>未知错误</translation>
    </message>
</context>
</TS>
