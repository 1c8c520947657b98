<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>LoginWidget</name>
    <message>
        <source>Welcome to Quorlix</source>
        <translation>欢迎使用 Quorlix</translation>
    </message>
    <message>
        <source>Enter your account</source>
        <translation>请输入账号</translation>
    </message>
    <message>
        <source>Enter your password</source>
        <translation>请输入密码</translation>
    </message>
    <message>
        <source>Remember me</source>
        <translation>记住密码</translation>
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
        <source> Offline control </source>
        <translation> 离线使用 </translation>
    </message>
    <message>
        <source>  Or Log in with  </source>
        <translation>  其他登录方式  </translation>
    </message>
    <message>
        <source>Your account is empty!</source>
        <translation>账号不能为空！</translation>
    </message>
    <message>
        <source>Your password is empty!</source>
        <translation>密码不能为空！</translation>
    </message>
    <message>
        <source>Your account has been logined successfully!</source>
        <translation>登录成功！</translation>
    </message>
    <message>
        <source>Password not remembered: the system keyring is not available.</source>
        <translation>未记住密码：系统密钥环不可用。</translation>
    </message>
    <message>
        <source>The server's answer could not be read. Please try again.</source>
        <translation>无法读取服务器的应答，请重试。</translation>
    </message>
    <message>
        <source>Sign-in failed: the server did not name your account. Please try again.</source>
        <translation>登录失败：服务器未返回账号标识，请重试。</translation>
    </message>
</context>
</TS>
