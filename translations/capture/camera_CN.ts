<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CameraWidget</name>
    <message>
        <source>Scan Window</source>
        <translation>扫描窗口</translation>
    </message>
    <message>
        <source>No Camera</source>
        <translation>未检测到摄像头</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>分辨率</translation>
    </message>
    <message>
        <source>Camera failed to open</source>
        <translation>摄像头打开失败</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>No picture has come from the camera yet.</source>
        <translation>未获取到有效的实时检测画面！</translation>
    </message>
</context>
</TS>
