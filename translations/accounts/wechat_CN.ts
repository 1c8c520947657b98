<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>LoginWeChatWidget</name>
    <message>
        <source>Welcome to Quorlix</source>
        <translation>欢迎使用 Quorlix</translation>
    </message>
    <message>
        <source>Scan below QR code to login using WeChat</source>
        <translation>请使用微信扫描下方二维码登录</translation>
    </message>
    <message>
        <source>Account Log in</source>
        <translation>账号登录</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Please Bind your Phone number</source>
        <translation>请绑定您的手机号码</translation>
    </message>
    <message>
        <source>Cellphone number</source>
        <translation>手机号码</translation>
    </message>
    <message>
        <source>Verification code</source>
        <translation>验证码</translation>
    </message>
    <message>
        <source>Enter your cellphone number</source>
        <translation>请输入手机号码</translation>
    </message>
    <message>
        <source>Enter verification code</source>
        <translation>请输入验证码</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Bind Phone</source>
        <translation>绑定手机</translation>
    </message>
    <message>
        <source>The mobile phone number is bound successfully</source>
        <translation>手机号码绑定成功</translation>
    </message>
    <message>
        <source>The server did not answer. Please try again.</source>
        <translation>服务器没有响应，请重试。</translation>
    </message>
    <message>
        <source>The server's answer could not be read. Please try again.</source>
        <translation>无法读取服务器的响应，请重试。</translation>
    </message>
    <message>
        <source>The server's answer names no account. Please try again.</source>
        <translation>服务器的响应中没有账号，请重试。</translation>
    </message>
    <message>
        <source>WeChat login is not set up on this computer.</source>
        <translation>本机未配置微信登录。</translation>
    </message>
</context>
<context>
    <name>LoginGoogleWidget</name>
    <message>
        <source>Welcome to Quorlix</source>
        <translation>欢迎使用 Quorlix</translation>
    </message>
    <message>
        <source>Login via Google account</source>
        <translation>使用 Google 账号登录</translation>
    </message>
    <message>
        <source>Enter your Google account</source>
        <translation>请输入您的 Google 账号</translation>
    </message>
    <message>
        <source>Enter your password</source>
        <translation>请输入密码</translation>
    </message>
    <message>
        <source>Remember me</source>
        <translation>记住我</translation>
    </message>
    <message>
        <source>Forget password?</source>
        <translation>忘记密码？</translation>
    </message>
    <message>
        <source>Log in</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Create new account</source>
        <translation>创建新账号</translation>
    </message>
    <message>
        <source>Account Log in</source>
        <translation>账号登录</translation>
    </message>
    <message>
        <source>Function not implemented!</source>
        <translation>功能尚未实现！</translation>
    </message>
</context>
</TS>
