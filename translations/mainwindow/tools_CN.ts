<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Helper</name>
    <message>
        <source>Merge PDF</source>
        <translation>合并PDF</translation>
    </message>
    <message>
        <source>Merge multiple PDF files into a single PDF.</source>
        <translation>将多个PDF文件合并为一个PDF。</translation>
    </message>
    <message>
        <source>Image to PDF</source>
        <translation>图片转PDF</translation>
    </message>
    <message>
        <source>Convert image files into PDF.</source>
        <translation>将图片文件转换为PDF。</translation>
    </message>
    <message>
        <source>Image to Word</source>
        <translation>图片转Word</translation>
    </message>
    <message>
        <source>Convert image files into editable Word document.</source>
        <translation>将图片文件转换为可编辑的Word文档。</translation>
    </message>
    <message>
        <source>Image to Excel</source>
        <translation>图片转Excel</translation>
    </message>
    <message>
        <source>Convert  image files into Excel.</source>
        <translation>将图片文件转换为Excel。</translation>
    </message>
    <message>
        <source>Image to PPT</source>
        <translation>图片转PPT</translation>
    </message>
    <message>
        <source>Convert images into editable presentation.</source>
        <translation>将图片转换为可编辑的演示文稿。</translation>
    </message>
    <message>
        <source>Image to Text</source>
        <translation>图片转文本</translation>
    </message>
    <message>
        <source>Recognize the text in images and save results in a Txt file.</source>
        <translation>识别图片中的文字并将结果保存为Txt文件。</translation>
    </message>
    <message>
        <source>Word to PDF</source>
        <translation>Word转PDF</translation>
    </message>
    <message>
        <source>Convert Word document into PDF.</source>
        <translation>将Word文档转换为PDF。</translation>
    </message>
    <message>
        <source>Word to Image</source>
        <translation>Word转图片</translation>
    </message>
    <message>
        <source>Convert Word files into Image.</source>
        <translation>将Word文件转换为图片。</translation>
    </message>
    <message>
        <source>Excel to PDF</source>
        <translation>Excel转PDF</translation>
    </message>
    <message>
        <source>Convert Excel document into PDF.</source>
        <translation>将Excel文档转换为PDF。</translation>
    </message>
    <message>
        <source>PPT to PDF</source>
        <translation>PPT转PDF</translation>
    </message>
    <message>
        <source>Convert PowerPoint presentation file into PDF.</source>
        <translation>将PowerPoint演示文稿转换为PDF。</translation>
    </message>
    <message>
        <source>PDF to JPEG</source>
        <translation>PDF转JPEG</translation>
    </message>
    <message>
        <source>Convert each page of a PDF into a separate JPEG file.</source>
        <translation>将PDF的每一页转换为单独的JPEG文件。</translation>
    </message>
    <message>
        <source>PDF to Word</source>
        <translation>PDF转Word</translation>
    </message>
    <message>
        <source>Convert PDF files into an editable Word file.</source>
        <translation>将PDF文件转换为可编辑的Word文件。</translation>
    </message>
    <message>
        <source>PDF to Excel</source>
        <translation>PDF转Excel</translation>
    </message>
    <message>
        <source>Convert PDF files into Excel.</source>
        <translation>将PDF文件转换为Excel。</translation>
    </message>
    <message>
        <source>PDF to PPT</source>
        <translation>PDF转PPT</translation>
    </message>
    <message>
        <source>Convert PDF files into PPT.</source>
        <translation>将PDF文件转换为PPT。</translation>
    </message>
    <message>
        <source>Extract Pages</source>
        <translation>提取页面</translation>
    </message>
    <message>
        <source>Extract specific pages from a PDF and save them as new PDF.</source>
        <translation>从PDF中提取指定页面并另存为新的PDF。</translation>
    </message>
    <message>
        <source>Sort Pages</source>
        <translation>页面排序</translation>
    </message>
    <message>
        <source>Adjust PDF pages order, delete pages, or rotate pages freely.</source>
        <translation>自由调整PDF页面顺序、删除或旋转页面。</translation>
    </message>
    <message>
        <source>Rotate PDF</source>
        <translation>旋转PDF</translation>
    </message>
    <message>
        <source>Rotate all or specific PDF pages and save them as a new PDF.</source>
        <translation>旋转全部或指定的PDF页面并另存为新的PDF。</translation>
    </message>
    <message>
        <source>Add Watermark</source>
        <translation>添加水印</translation>
    </message>
    <message>
        <source>Apply Watermark and Save</source>
        <translation>添加水印并保存</translation>
    </message>
    <message>
        <source>PDF Password</source>
        <translation>PDF加密</translation>
    </message>
    <message>
        <source>Add a password and encrypt your PDF file.</source>
        <translation>为PDF文件添加密码并加密。</translation>
    </message>
    <message>
        <source>Sign a PDF</source>
        <translation>PDF签名</translation>
    </message>
    <message>
        <source>Add a handwritten or typed signature to your PDF.</source>
        <translation>为PDF添加手写或输入的签名。</translation>
    </message>
    <message>
        <source>Compare Image</source>
        <translation>图片对比</translation>
    </message>
    <message>
        <source>Compare multiple images using split-screen view.</source>
        <translation>以分屏视图对比多张图片。</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>打印</translation>
    </message>
    <message>
        <source>Print the selected files and set the size.</source>
        <translation>打印所选文件并设置尺寸。</translation>
    </message>
    <message>
        <source>AI Assistant</source>
        <translation>AI助手</translation>
    </message>
    <message>
        <source>Understand documents instantly with AI.</source>
        <translation>借助AI即刻理解文档。</translation>
    </message>
    <message>
        <source>Translate Image</source>
        <translation>图片翻译</translation>
    </message>
    <message>
        <source>Translate full images.</source>
        <translation>翻译整张图片。</translation>
    </message>
    <message>
        <source>Edit Image</source>
        <translation>编辑图片</translation>
    </message>
    <message>
        <source>Enhance images by using advanced editor tools.</source>
        <translation>使用高级编辑工具美化图片。</translation>
    </message>
</context>
<context>
    <name>ToolCards</name>
    <message>
        <source>Convert</source>
        <translation>转换</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Utilities</source>
        <translation>实用工具</translation>
    </message>
</context>
<context>
    <name>ToolsWidget</name>
    <message>
        <source>All Tools</source>
        <translation>全部工具</translation>
    </message>
</context>
<context>
    <name>ToolsBarWidget</name>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
</context>
<context>
    <name>ToolLauncher</name>
    <message>
        <source>Printing is not available: its part of the program (%1) is missing or damaged. Reinstalling Quorlix brings it back.</source>
        <translation>无法打印：程序的相应组件（%1）缺失或已损坏。重新安装 Quorlix 即可恢复。</translation>
    </message>
    <message>
        <source>Opening...</source>
        <translation>正在打开...</translation>
    </message>
    <message>
        <source>This tool is not installed on this computer.</source>
        <translation>此工具未安装在本机上。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not installed on this computer.</source>
        <translation>“%1”未安装在本机上。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; stopped unexpectedly.</source>
        <translation>“%1”意外停止。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; ended with an error (code %2).</source>
        <translation>“%1”出错结束（代码 %2）。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be started.</source>
        <translation>无法启动“%1”。</translation>
    </message>
    <message>
        <source>No files selected or no valid files to print.</source>
        <translation>未选择文件或没有可打印的有效文件。</translation>
    </message>
</context>
</TS>
