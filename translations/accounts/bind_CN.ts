<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>BindWidget</name>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Enter verification code</source>
        <translation>请输入验证码</translation>
    </message>
    <message>
        <source>Invalid mobile phone number</source>
        <translation>手机号码无效</translation>
    </message>
    <message>
        <source>Invalid email address</source>
        <translation>邮箱地址无效</translation>
    </message>
</context>
</TS>
