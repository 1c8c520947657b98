#pragma once

#include <QString>

// Where the program's own files are: its folder (the translation files and
// the fonts folder are found from there) and the per-user folders.
class PathHelper
{
public:
    static PathHelper* getInstance();

    void initPaths();
    QString getAppPath() const { return m_appPath; }
    QString getAppFilePath() const { return m_appFilePath; }
    QString getAppFileName() const { return m_appFileName; }
    QString getFontsPath() const;
    QString getConfigPath() const;
    QString getTempPath() const;
    QString getDataPath() const;

private:
    PathHelper() = default;
    static QString programFolder();

    static PathHelper* m_instance;
    QString m_appPath;
    QString m_appFilePath;
    QString m_appFileName;
    bool m_initialized = false;
};
