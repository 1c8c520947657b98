<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>SubTitleWidget</name>
    <message>
        <source>AI Assistant</source>
        <translation>AI 助手</translation>
    </message>
    <message>
        <source>Add files</source>
        <translation>添加文件</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>ContentWidget</name>
    <message>
        <source>Interpret on-screen images or video content and uncover related insights with Al</source>
        <translation>借助 AI 解读屏幕上的图片或视频内容，发现相关信息</translation>
    </message>
    <message>
        <source>AI Assistant</source>
        <translation>AI 助手</translation>
    </message>
    <message>
        <source>Add From Local</source>
        <translation>从本地添加</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
    <message>
        <source>Select a file to preview</source>
        <translation>选择文件以预览</translation>
    </message>
    <message>
        <source>Ask AI Assistant</source>
        <translation>询问 AI 助手</translation>
    </message>
    <message>
        <source>AI-generated analysis results will appear here...</source>
        <translation>AI 生成的分析结果将显示在这里...</translation>
    </message>
    <message>
        <source>Ask a question about this document</source>
        <translation>就此文档提出问题</translation>
    </message>
    <message>
        <source>Select Images</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <source>All Supported Files (*.png *.jpg *.jpeg *.bmp *.tiff *.tif *.pdf *.doc *.docx *.xls *.xlsx *.ppt *.pptx);;Image Files (*.png *.jpg *.jpeg *.bmp *.tiff *.tif);;Document Files (*.pdf *.doc *.docx *.xls *.xlsx *.ppt *.pptx)</source>
        <translation>所有支持的文件 (*.png *.jpg *.jpeg *.bmp *.tiff *.tif *.pdf *.doc *.docx *.xls *.xlsx *.ppt *.pptx);;图片文件 (*.png *.jpg *.jpeg *.bmp *.tiff *.tif);;文档文件 (*.pdf *.doc *.docx *.xls *.xlsx *.ppt *.pptx)</translation>
    </message>
    <message>
        <source>Cannot preview this image</source>
        <translation>无法预览此图片</translation>
    </message>
    <message>
        <source>,Please output in plain text format without Markdown format or any icons.</source>
        <translation>，请以纯文本格式输出，不要使用 Markdown 格式或任何图标。</translation>
    </message>
    <message>
        <source>Please analyze this image/file and describe what you see in detail. Include information about the main content, colors, objects, and any text that may be present.</source>
        <translation>请详细分析这张图片或这个文件，描述你看到的内容，包括主要内容、颜色、物体以及其中可能出现的文字。</translation>
    </message>
    <message>
        <source>Please select a file first.</source>
        <translation>请先选择一个文件。</translation>
    </message>
    <message>
        <source>Cannot read this file:
%1</source>
        <translation>无法读取此文件：
%1</translation>
    </message>
    <message>
        <source>Analyzing...</source>
        <translation>正在分析...</translation>
    </message>
    <message>
        <source>Uploading file...</source>
        <translation>正在上传文件...</translation>
    </message>
    <message>
        <source>File uploaded: %1

Analyzing with AI...</source>
        <translation>文件已上传：%1

正在由 AI 分析...</translation>
    </message>
    <message>
        <source>File upload failed:
%1</source>
        <translation>文件上传失败：
%1</translation>
    </message>
    <message>
        <source>No analysis result returned.</source>
        <translation>未返回分析结果。</translation>
    </message>
    <message>
        <source>Failed to connect to AI service:
%1</source>
        <translation>连接 AI 服务失败：
%1</translation>
    </message>
    <message>
        <source>The answer was stopped.</source>
        <translation>已停止回答。</translation>
    </message>
</context>
<context>
    <name>AiServiceClient</name>
    <message>
        <source>The AI service did not answer in time</source>
        <translation>AI 服务未能及时回答</translation>
    </message>
    <message>
        <source>Not connected to AI service</source>
        <translation>未连接到 AI 服务</translation>
    </message>
    <message>
        <source>AI service error: code %1</source>
        <translation>AI 服务错误：代码 %1</translation>
    </message>
    <message>
        <source>The connection to the AI service was lost</source>
        <translation>与 AI 服务的连接已断开</translation>
    </message>
    <message>
        <source>WebSocket error: %1</source>
        <translation>WebSocket 错误：%1</translation>
    </message>
    <message>
        <source>File not found: </source>
        <translation>找不到文件：</translation>
    </message>
    <message>
        <source>Cannot open file: </source>
        <translation>无法打开文件：</translation>
    </message>
    <message>
        <source>Upload failed: %1</source>
        <translation>上传失败：%1</translation>
    </message>
    <message>
        <source>Network error: %1</source>
        <translation>网络错误：%1</translation>
    </message>
    <message>
        <source>Invalid response from server</source>
        <translation>服务器响应无效</translation>
    </message>
    <message>
        <source>Server response missing fileId</source>
        <translation>服务器响应缺少文件 ID</translation>
    </message>
    <message>
        <source>The AI service sent a message larger than %1 MB</source>
        <translation>AI 服务发来的消息超过 %1 MB</translation>
    </message>
    <message>
        <source>The AI service&apos;s reply to the upload is larger than %1 MB</source>
        <translation>AI 服务对上传的答复超过 %1 MB</translation>
    </message>
</context>
</TS>
