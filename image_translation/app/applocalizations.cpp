/*
 * Holds the screen texts in a static table and serves them in one of two languages. A locale name
 * is first cut down to its language code and then to "zh" or "en"; setLocale copies that
 * language's column into m_texts and emits languageChanged, which makes QML read the whole map
 * again. Single lookups go through text, which finds the row by a hash built over the same table.
 * A new text therefore needs just a new row.
 */
#include "image_translation/app/applocalizations.h"

#include <QFontDatabase>
#include <QRegularExpression>
#include <QHash>
#include <QVector>

namespace {

// Keys are plain ASCII and read as Latin-1; both texts are UTF-8 and must go through fromUtf8, or
// the Chinese would come out garbled.
struct Entry
{
    const char* key;
    const char* en;
    const char* zh;
};

// A key may stand here once: a second row with it would replace the first in table(), while keys()
// would list both. Both columns have to be filled even where the texts are equal, since text()
// does not fall back from one language to the other.
const Entry kTexts[] = {
    {"translateImage", "Translate Image", "图片翻译"},
    {"translateImageDescription", "Translate a full image or a selected area with flexible visual translation tools",
     "翻译整张图片或选定区域，提供灵活的视觉翻译工具"},
    {"uploadHint", "Upload a file to translate content while preserving the original layout.",
     "上传文件以翻译内容，同时保留原始布局"},
    {"addFromLocal", "Add From Local", "从本地添加"},
    {"close", "Close", "关闭"},
    {"back", "Back", "返回"},
    {"originalLanguage", "Original Language", "源语言"},
    {"translateTo", "Translate to", "翻译为"},
    {"export", "Export", "导出"},
    {"selectFileToStart", "Select a file to start translation", "选择一个文件开始翻译"},
    {"viewOriginal", "Original", "原图"},
    {"viewTranslation", "Translation", "翻译"},
    {"viewComparison", "Comparison", "对比"},
    {"translateAgain", "Translate Again", "重新翻译"},
    {"copyText", "Copy Text", "复制文本"},
    {"copiedToClipboard", "Copied to clipboard", "已复制到剪贴板"},
    {"translating", "Translating...", "翻译中..."},
    {"translatedBadge", "Translated", "已译"},
    {"addFile", "Add File", "添加文件"},
    {"noTranslationToExport", "No translation result to export", "无翻译内容可导出"},
    {"clickTranslateAgain", "Click 'Translate Again' to start", "请点击 '重新翻译'"},
    {"cannotLoadImage", "Cannot load image", "无法加载图片"},
    {"noImageSelected", "No image selected", "未选择图片"},
    {"selectExportType", "Select Export Type", "选择导出类型"},
    {"exportTranslatedImage", "Translated Image", "翻译图片"},
    {"exportTranslatedText", "Translated Text", "翻译文本"},
    {"exportOriginalAndTranslatedText", "Original and Translated Text", "原文和翻译文本"},
    {"formatLabel", "Format", "文件类型"},
    {"fileNameLabel", "File Name", "文件名称"},
    {"fileNameHint", "Enter file name", "输入文件名称"},
    {"saveTranslatedImageTitle", "Save Translated Image", "保存翻译图片"},
    {"saveTextFileTitle", "Save Text File", "保存翻译文本"},
    {"exportFailed", "Export Failed", "导出失败"},
    {"ok", "OK", "好的"},
    {"originalTextLabel", "Original Text:", "原文："},
    {"translatedTextLabel", "Translated Text:", "翻译文本："},
    {"exportDateLabel", "Export Date:", "导出日期："},
    {"originalImageLabel", "Original Image:", "原图片："},
    {"translationTimedOut", "The translation service did not answer in time. Please try again.",
     "翻译服务未及时响应，请重试。"},
    // The file type of the open and save dialogs, before its patterns.
    {"imageFileType", "Images", "图片"},
    {"textFileType", "Text Files", "文本文件"},
    // The same in both languages.
    {"failedToPickFile", "Failed to pick file", "Failed to pick file"},
    {"enterFileName", "Please enter a file name", "Please enter a file name"},
    {"exportFailedPrefix", "Export failed: ", "Export failed: "},
    {"noOriginalText", "(No original text available)", "(No original text available)"},
    {"unsupportedFormatTitle", "Unsupported Format", "Unsupported Format"},
    {"unsupportedFormatText", "图片翻译服务仅支持 PNG 和 JPG/JPEG 格式的图片。\n\n请选择 PNG 或 JPG 格式的图片文件。",
     "图片翻译服务仅支持 PNG 和 JPG/JPEG 格式的图片。\n\n请选择 PNG 或 JPG 格式的图片文件。"},
    {"unsupportedFormatButton", "OK", "OK"},
    {"loadFailedTitle", "文件加载失败", "文件加载失败"},
    {"loadFailedText", "以下文件无法加载（可能无权限或文件损坏）：", "以下文件无法加载（可能无权限或文件损坏）："},
    {"loadFailedButton", "确定", "确定"},
};

// Built on the first call and then kept. The hash stores addresses of rows, which stay valid
// because kTexts lives as long as the program.
const QHash<QString, const Entry*>& table()
{
    static const QHash<QString, const Entry*> byKey = [] {
        QHash<QString, const Entry*> h;
        for (const Entry& e : kTexts)
            h.insert(QString::fromLatin1(e.key), &e);
        return h;
    }();
    return byKey;
}

} // namespace

AppLocalizations::AppLocalizations(QObject* parent)
    : QObject(parent)
{
    // m_language already starts as "en", but m_texts is still empty, so setLocale does not return
    // early and fills the map.
    setLocale(QStringLiteral("en"));
}

// The language code of a locale name: "zh" of "zh_TW" or "zh-Hant-TW".
static QString languageCode(const QString& locale)
{
    return locale.section(QRegularExpression(QStringLiteral("[-_]")), 0, 0).toLower();
}

QString AppLocalizations::languageOf(const QString& locale)
{
    return languageCode(locale) == QLatin1String("zh") ? QStringLiteral("zh") : QStringLiteral("en");
}

// Tells real English from the fallback: languageOf gives "en" for both "en_US" and "fr_FR", while
// this is false for "fr_FR". AppShell::systemLocale needs the difference to move on to the next
// preferred language.
bool AppLocalizations::isSupported(const QString& locale)
{
    const QString code = languageCode(locale);
    return code == QLatin1String("zh") || code == QLatin1String("en");
}

// language has to be a code from languageOf; "zh_TW" passed straight in would get the English
// text. An unknown key gives a null string.
QString AppLocalizations::text(const QString& language, const QString& key)
{
    const Entry* e = table().value(key);
    if (!e)
        return QString();
    return QString::fromUtf8(language == QLatin1String("zh") ? e->zh : e->en);
}

QStringList AppLocalizations::keys()
{
    QStringList out;
    for (const Entry& e : kTexts)
        out.append(QString::fromLatin1(e.key));
    return out;
}

void AppLocalizations::setLocale(const QString& locale)
{
    const QString language = languageOf(locale);
    // Going from "zh_TW" to "zh_CN" changes nothing and emits nothing. The test for an empty map
    // lets the constructor's first call through.
    if (language == m_language && !m_texts.isEmpty())
        return;
    m_language = language;
    m_texts.clear();
    for (const Entry& e : kTexts)
        m_texts.insert(QString::fromLatin1(e.key), text(language, QString::fromLatin1(e.key)));
    // Emitted after the map is complete, because bindings read it again during the signal.
    emit languageChanged();
}

QString AppLocalizations::fontFamily() const
{
    // Source Han Sans is the theme's face; the same design ships as Noto
    // Sans CJK, and fontconfig picks whatever is closest when neither is there.
    const QStringList families = QFontDatabase().families();
    // Tried in order of preference, by exact family name. The property is CONSTANT, so the result
    // must not come to depend on the language without a notify signal.
    for (const QString& wanted : {QStringLiteral("Source Han Sans CN"), QStringLiteral("Noto Sans CJK SC")}) {
        if (families.contains(wanted))
            return wanted;
    }
    return QStringLiteral("SourceHanSansCN");
}
