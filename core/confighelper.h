#pragma once

#include <QString>
#include <QStringList>

// One INI file, addressed by group and key. Every call opens the file afresh,
// so a read sees whatever any writer stored last and a write is on disk when
// the call returns. Files are never created here: their owners create them.
class ConfigHelper
{
public:
    ConfigHelper() = default;

    void setSettingFilePath(const QString& path);
    QString filePath() const;

    static bool FileExists(const QString& path);

    QString readSettingValue(const QString& group, const QString& key) const;
    bool writeSettingValue(const QString& group, const QString& key, const QString& value) const;
    QStringList readSettingAllGroup() const;
    QStringList readSettingAllKey(const QString& group) const;
    // Reads the stored bytes as Latin-1, one character per byte.
    QStringList readSettingAllValue(const QString& group) const;

    // Family of the application font shipped in the install folder's "fonts".
    static QString getFontFamillyName();

private:
    QString settingFilePath;
};
