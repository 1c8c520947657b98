#pragma once

#include <QString>

// The program's font: the first Source Han Sans CN face of the fonts folder
// that loads decides the family of every widget; "Arial" stands in otherwise.
class FontHelper
{
public:
    static FontHelper* getInstance();

    void loadLocalFont();
    QString getFontFamily() const { return m_fontFamily; }
    void setGlobalFont();
    QString getFontStyle(const QString& size, int weight) const;

private:
    FontHelper() = default;

    static FontHelper* m_instance;
    QString m_fontFamily = QStringLiteral("Arial");
    bool m_fontLoaded = false;
};
