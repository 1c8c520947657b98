<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>open failed</source>
        <translation>打开失败</translation>
    </message>
</context>
<context>
    <name>ScannerLoadWidget</name>
    <message>
        <source>Select Scanner Source</source>
        <translation>选择扫描仪来源</translation>
    </message>
    <message>
        <source>Source:</source>
        <translation>来源：</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>选择</translation>
    </message>
    <message>
        <source>Scanning</source>
        <translation>正在扫描</translation>
    </message>
    <message>
        <source>Hide Params</source>
        <translation>隐藏参数</translation>
    </message>
    <message>
        <source>Show Params</source>
        <translation>显示参数</translation>
    </message>
    <message>
        <source>Please select a scanner.</source>
        <translation>请选择一台扫描仪。</translation>
    </message>
    <message>
        <source>Failed to open scanner window.</source>
        <translation>无法打开扫描窗口。</translation>
    </message>
    <message>
        <source>No parameters available</source>
        <translation>没有可用的参数</translation>
    </message>
</context>
<context>
    <name>ScannerWindow</name>
    <message>
        <source>No folder was given for the scanned pages.</source>
        <translation>未指定存放扫描页面的文件夹。</translation>
    </message>
    <message>
        <source>The folder for the scanned pages does not exist or cannot be written:
%1</source>
        <translation>存放扫描页面的文件夹不存在或无法写入：
%1</translation>
    </message>
    <message>
        <source>Reading the scanner&apos;s settings...</source>
        <translation>正在读取扫描仪设置...</translation>
    </message>
    <message>
        <source>Scanning page %1...</source>
        <translation>正在扫描第 %1 页...</translation>
    </message>
    <message>
        <source>Scan with %1</source>
        <translation>使用 %1 扫描</translation>
    </message>
    <message>
        <source>Source:</source>
        <translation>来源：</translation>
    </message>
    <message>
        <source>Mode:</source>
        <translation>模式：</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>分辨率：</translation>
    </message>
    <message>
        <source>Area:</source>
        <translation>区域：</translation>
    </message>
    <message>
        <source>Scanned pages:</source>
        <translation>已扫描的页面：</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>扫描</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>The scanner could not be opened: %1</source>
        <translation>无法打开扫描仪：%1</translation>
    </message>
    <message>
        <source>Flatbed</source>
        <translation>平板</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>彩色</translation>
    </message>
    <message>
        <source>Gray</source>
        <translation>灰度</translation>
    </message>
    <message>
        <source>Line art</source>
        <translation>黑白</translation>
    </message>
    <message>
        <source>%1 dpi</source>
        <translation>%1 dpi</translation>
    </message>
    <message>
        <source>Whole area (%1 x %2 mm)</source>
        <translation>整个区域（%1 x %2 毫米）</translation>
    </message>
    <message>
        <source>Whole area</source>
        <translation>整个区域</translation>
    </message>
    <message>
        <source>Ready.</source>
        <translation>就绪。</translation>
    </message>
    <message>
        <source>Starting the scanner...</source>
        <translation>正在启动扫描仪...</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>正在取消...</translation>
    </message>
    <message>
        <source>The scanner sent a page longer than %1 lines without ending it; the scan was stopped.</source>
        <translation>扫描仪发送的页面超过 %1 行仍未结束，扫描已停止。</translation>
    </message>
    <message>
        <source>The scanner did not answer in time.</source>
        <translation>扫描仪未能及时响应。</translation>
    </message>
    <message>
        <source>A scanned page could not be saved: %1</source>
        <translation>无法保存扫描页面：%1</translation>
    </message>
    <message>
        <source>The document feeder jammed.</source>
        <translation>自动进纸器卡纸。</translation>
    </message>
    <message>
        <source>There is no document in the feeder.</source>
        <translation>进纸器中没有文档。</translation>
    </message>
    <message>
        <source>The scanner cover is open.</source>
        <translation>扫描仪盖板未合上。</translation>
    </message>
    <message>
        <source>The scanner is busy.</source>
        <translation>扫描仪正忙。</translation>
    </message>
    <message>
        <source>Access to the scanner was denied.</source>
        <translation>没有访问扫描仪的权限。</translation>
    </message>
    <message>
        <source>The scanner reported an input/output error.</source>
        <translation>扫描仪报告了输入/输出错误。</translation>
    </message>
    <message>
        <source>There is not enough memory for the scan.</source>
        <translation>内存不足，无法扫描。</translation>
    </message>
    <message>
        <source>The scan failed: %1</source>
        <translation>扫描失败：%1</translation>
    </message>
    <message numerus="yes">
        <source>%n page(s) scanned.</source>
        <translation>
            <numerusform>已扫描 %n 页。</numerusform>
        </translation>
    </message>
    <message>
        <source>The scan was cancelled.</source>
        <translation>扫描已取消。</translation>
    </message>
    <message>
        <source>Document feeder</source>
        <translation>自动进纸器</translation>
    </message>
</context>
</TS>
