<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>RegisterWidget</name>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>Create your account</source>
        <translation>创建您的账号</translation>
    </message>
    <message>
        <source>Create via Cellphone</source>
        <translation>手机号注册</translation>
    </message>
    <message>
        <source>Create via Email</source>
        <translation>邮箱注册</translation>
    </message>
    <message>
        <source>Cellphone number</source>
        <translation>手机号码</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>邮箱</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>昵称</translation>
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
        <source>Enter your email address</source>
        <translation>请输入邮箱地址</translation>
    </message>
    <message>
        <source>Enter at least 6 characters password</source>
        <translation>请输入至少 6 位密码</translation>
    </message>
    <message>
        <source>Enter your Nickname</source>
        <translation>请输入昵称</translation>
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
        <source>Create Now</source>
        <translation>立即创建</translation>
    </message>
    <message>
        <source>I agree to the</source>
        <translation>我已阅读并同意</translation>
    </message>
    <message>
        <source>Terms of Use</source>
        <translation>《使用条款》</translation>
    </message>
    <message>
        <source>and</source>
        <translation>和</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>《隐私政策》</translation>
    </message>
    <message>
        <source>The verification code has been sent to your mobile phone </source>
        <translation>验证码已通过短信发送至手机 </translation>
    </message>
    <message>
        <source> via SMS.</source>
        <translation> ，请查收。</translation>
    </message>
    <message>
        <source>Please check your inbox for verification code sent to </source>
        <translation>验证码已发送，请查收邮箱 </translation>
    </message>
    <message>
        <source>Your account has been created successfully! </source>
        <translation>账号创建成功！</translation>
    </message>
</context>
<context>
    <name>AccountQuery</name>
    <message>
        <source>The service sent a reply that cannot be read</source>
        <translation>服务返回的内容无法读取</translation>
    </message>
</context>
</TS>
