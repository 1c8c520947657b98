/*
 * Picks one font family for the program and hands it out as the application font and as style
 * sheet text. The first getInstance() call makes the shared object and searches the fonts folder
 * through PathHelper, so the QApplication must already exist. Later calls reuse the family found
 * then.
 */
#include "quorlix_ai/fonthelper.h"

#include "quorlix_ai/pathhelper.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>

FontHelper* FontHelper::m_instance = nullptr;

FontHelper* FontHelper::getInstance()
{
    if (!m_instance) {
        m_instance = new FontHelper;
        m_instance->loadLocalFont();
    }
    return m_instance;
}

void FontHelper::loadLocalFont()
{
    // Order is preference: the search stops at the first face that yields a family, so Medium is
    // tried only if Regular is missing or fails to load.
    static const char* const kFaces[] = {
        "SourceHanSansCN-Regular.ttf", "SourceHanSansCN-Medium.ttf", "SourceHanSansCN-Normal.ttf",
        "SourceHanSansCN-Light.ttf",   "SourceHanSansCN-ExtraLight.ttf", "SourceHanSansCN-Heavy.ttf"};
    const QString folder = PathHelper::getInstance()->getFontsPath();
    for (const char* face : kFaces) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(face);
        if (!QFileInfo::exists(path))
            continue;
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0) {
            qDebug() << "Font load failed (ID=-1):" << path;
            continue;
        }
        // The family name is asked of Qt because it need not match the file name.
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            continue;
        m_fontFamily = families.first();
        m_fontLoaded = true;
        qDebug() << "Font loaded successfully:" << m_fontFamily << "from:" << path;
        return;
    }
    qDebug() << "No Chinese font found";
}

void FontHelper::setGlobalFont()
{
    QFont font(m_fontFamily);
    font.setPointSize(10);
    QApplication::setFont(font);
    qDebug() << "Global font set to:" << m_fontFamily;
}

QString FontHelper::getFontStyle(const QString& size, int weight) const
{
    // getFontStyle("14", 700) gives "font-family: 'Arial'; font-size: 14px; font-weight: bold;"
    // when no face was loaded; a weight of 0 or less adds no weight at all.
    QString style = QStringLiteral("font-family: '%1'; font-size: %2px;").arg(m_fontFamily, size);
    if (weight == 700 || weight == 75)
        style += QStringLiteral(" font-weight: bold;");
    else if (weight >= 1)
        style += QStringLiteral(" font-weight: %1;").arg(weight);
    return style;
}
