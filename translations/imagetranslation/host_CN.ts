<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ImageTranslationHost</name>
    <message>
        <source>Quorlix Image Translation</source>
        <translation>Quorlix 图片翻译</translation>
    </message>
    <message>
        <source>The image translation screens could not be loaded. Please reinstall Quorlix.</source>
        <translation>无法加载图片翻译界面。请重新安装 Quorlix。</translation>
    </message>
</context>
</TS>
